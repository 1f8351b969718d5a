// Account configuration operations: the per-account configuration files through the store, the account
// keys that name an account in the store, and the binding of entity accounts to virtual accounts.
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

// These texts reach the caller through the error parameter, and the tests compare them letter for
// letter, so a change of wording, even of the full-width exclamation mark, has to be made in both
// places.
constexpr wchar_t kUnsupportedLoginType[] = L"绑定虚拟账号失败:不支持的登录类型！";
constexpr wchar_t kNoManager[] = L"绑定虚拟账号失败:获取虚拟账号服务接口失败！";
constexpr wchar_t kNoVirtualAccount[] = L"绑定虚拟账号失败:获取虚拟账号失败！";
constexpr wchar_t kSingleAccountOnly[] = L"绑定虚拟账号失败:当前系统不允许虚拟账号绑定多个实体账号！";
constexpr wchar_t kBindRefused[] = L"绑定虚拟账号失败:绑定实体账号失败！";

// The entity account an account record or a bare id names: the record's "EAccountID", else the value.
Json::Value EntityIdOf(const Json::Value& account) {
    // The record {"EAccountID":"A"} and the bare value "A" both give "A", so the two forms can be
    // compared. An object without the member gives null, as does a null account.
    return account.isObject() ? GetJsonMember(account, L"EAccountID", Json::Value()) : account;
}

}  // namespace

// ---- Configuration files ------------------------------------------------------------------------------
// Each asks for the key through the engine's own operation, which releases the account-key lock before
// the store is called.

void QXTEngineInterface::SaveAccountConfig(int fileType, const Json::Value& account) {
    // The key is held in a local so that the pointer from c_str() stays valid until the store call
    // returns. A null account goes to the store under the empty key.
    const std::wstring key = GetAccountKey(account);
    configStore_.Save(fileType, key.c_str());
}

void QXTEngineInterface::OpenAccountConfig(const wchar_t* path, int fileType, const Json::Value& account) {
    const std::wstring key = GetAccountKey(account);
    configStore_.Open(path, fileType, key.c_str());
}

// Even a read has a side effect: a non-null account that has no key yet gets one here, after which
// ForgetAccount reports true for it.
int QXTEngineInterface::GetAccountConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                                            int fileType, const Json::Value& account) {
    const std::wstring accountKey = GetAccountKey(account);
    return configStore_.GetInt(section, key, defaultValue, fileType, accountKey.c_str());
}

// The mode goes to the store unchanged. The tests rely on mode 2 writing the file at once and on
// mode 3 holding the value back until SaveAccountConfig.
void QXTEngineInterface::SetAccountConfigInt(const wchar_t* section, const wchar_t* key, int value,
                                             int fileType, int mode, const Json::Value& account) {
    const std::wstring accountKey = GetAccountKey(account);
    configStore_.SetInt(section, key, value, fileType, mode, accountKey.c_str());
}

void QXTEngineInterface::SetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                                const wchar_t* value, int fileType, int mode,
                                                const Json::Value& account) {
    const std::wstring accountKey = GetAccountKey(account);
    configStore_.SetString(section, key, value, fileType, mode, accountKey.c_str());
}

// Callers should fill the buffer beforehand: when no file of this type is open for the account,
// the tests expect the store to leave it as it was, without even copying the default.
void QXTEngineInterface::GetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                                const wchar_t* defaultValue, wchar_t* buffer, int bufferLen,
                                                int fileType, const Json::Value& account) {
    const std::wstring accountKey = GetAccountKey(account);
    configStore_.GetString(section, key, defaultValue, buffer, bufferLen, fileType, accountKey.c_str());
}

void QXTEngineInterface::GetAccountConfigJson(const wchar_t* section, const wchar_t* key,
                                              const Json::Value& defaultValue, Json::Value& out, int fileType,
                                              const Json::Value& account) {
    const std::wstring accountKey = GetAccountKey(account);
    configStore_.GetJson(section, key, defaultValue, out, fileType, accountKey.c_str());
}

void QXTEngineInterface::RemoveAccountConfig(const wchar_t* section, const wchar_t* key, int fileType,
                                             int mode, const Json::Value& account) {
    const std::wstring accountKey = GetAccountKey(account);
    configStore_.Remove(section, key, fileType, mode, accountKey.c_str());
}

// ---- Account keys -------------------------------------------------------------------------------------

std::wstring QXTEngineInterface::GetAccountKey(const Json::Value& account) {
    // Null gets no map entry; its key is the empty text, the same in every engine.
    if (account.isNull())
        return std::wstring();
    // Lookup and insertion share one lock. Otherwise two threads could both miss the record, and
    // the one whose emplace came second would return a key that the map does not hold.
    Olvex::Port::SectionGuard guard(accountKeyLock_);
    // The whole record is the map key, so the same EAccountID with LoginType 1 and with LoginType
    // 2 gets two different keys.
    auto found = accountKeys_.find(account);
    if (found != accountKeys_.end())
        return found->second;
    std::wstring key = Olvex::Utility::NewGuidText();
    accountKeys_.emplace(account, key);
    return key;
}

bool QXTEngineInterface::ForgetAccount(const Json::Value& account) {
    // The guard covers the store call and the erase together, so no other thread can fetch the old
    // key from the map between the two.
    Olvex::Port::SectionGuard guard(accountKeyLock_);
    // Null stands for all accounts: the store gets the empty key and all keys are dropped, so an
    // account used later receives a new one. The smart order registry is cleared in this case
    // only.
    if (account.isNull()) {
        configStore_.RemoveAccount(std::wstring());
        accountKeys_.clear();
        ClearSmartOrderRegistry();
        return true;
    }
    // This test must come before GetAccountKey, which would create a key for an unknown record and
    // make the function report success for an account that was never used.
    if (accountKeys_.find(account) == accountKeys_.end())
        return false;
    // The lock is re-entrant: the key comes through the engine's own operation like every other use.
    const std::wstring key = GetAccountKey(account);
    configStore_.RemoveAccount(key);
    accountKeys_.erase(account);
    return true;
}

// ---- Virtual accounts of the login types -------------------------------------------------------------

Json::Value QXTEngineInterface::GetLoginTypeVAccount(int loginType) {
    // Returns a copy, or null for a login type without a virtual account, so changing the result
    // does not alter the engine's map.
    auto found = loginTypeVAccounts_.find(loginType);
    return found != loginTypeVAccounts_.end() ? found->second : Json::Value();
}

// Returns 1 when the account is bound, whether now or before, -1 when the single-account rule
// forbids it and 0 for other failures. The error is written only on 0 and -1, vAccountOut only on
// 1.
int QXTEngineInterface::BindToVirtualAccount(const Json::Value& vAccountRecord,
                                             const Json::Value& entityAccount, bool singleAccountRule,
                                             Json::Value& vAccountOut, std::wstring& error) {
    Handle<Interface::VirtualAccountMgrI> manager = Olvex::Kernel::GetVirtualAccountMgr();
    if (!manager) {
        error = kNoManager;
        return 0;
    }
    Handle<Interface::VirtualAccountI> virtualAccount;
    manager->GetVirtualAccount(virtualAccount, vAccountRecord);
    if (!virtualAccount) {
        error = kNoVirtualAccount;
        return 0;
    }
    std::set<Json::Value> bound;
    virtualAccount->GetEntityAccounts(bound, Json::Value());
    // An account that is bound already (a second login of the same account) needs no second binding,
    // and does not count against the one account that the single-account rule allows.
    const Json::Value entityId = EntityIdOf(entityAccount);
    bool boundAlready = false;
    // A null id is not looked up among the bound accounts; it goes on to the checks below, and the
    // platform decides whether to bind it.
    if (!entityId.isNull()) {
        for (const Json::Value& element : bound) {
            if (EntityIdOf(element) == entityId) {
                boundAlready = true;
                break;
            }
        }
    }
    if (!boundAlready) {
        // With B bound and the rule on, binding A ends here with -1. With A itself bound, this
        // block is skipped and the result is 1.
        if (singleAccountRule && !bound.empty()) {
            error = kSingleAccountOnly;
            return -1;
        }
        if (!virtualAccount->BindEntityAccount(entityAccount)) {
            error = kBindRefused;
            return 0;
        }
    }
    vAccountOut = vAccountRecord;
    return 1;
}

int QXTEngineInterface::BindVirtualAccount(int loginType, const Json::Value& entityAccount,
                                           Json::Value& vAccountOut, std::wstring& error) {
    auto found = loginTypeVAccounts_.find(loginType);
    if (found == loginTypeVAccounts_.end()) {
        error = kUnsupportedLoginType;
        return 0;
    }
    return BindToVirtualAccount(found->second, entityAccount, singleAccount_, vAccountOut, error);
}

// A failed lookup of the login type or account type returns 0 and leaves the error as it was,
// unlike BindVirtualAccount. Only BindToVirtualAccount fills it.
int QXTEngineInterface::BindVirtualAccountOfType(int loginType, int accountType,
                                                 const Json::Value& entityAccount, Json::Value& vAccountOut,
                                                 std::wstring& error) {
    auto found = loginTypeVAccounts_.find(loginType);
    if (found == loginTypeVAccounts_.end())
        return 0;
    auto types = loginTypeAccountTypes_.find(loginType);
    if (types == loginTypeAccountTypes_.end() || types->second.count(accountType) == 0)
        return 0;
    // The plain login types have no virtual account of their own to bind to.
    if (loginType < 99)
        return 1;
    // The false switches the single-account rule off whatever singleAccount_ says, so several
    // entity accounts may share this virtual account.
    return BindToVirtualAccount(found->second, entityAccount, false, vAccountOut, error);
}
