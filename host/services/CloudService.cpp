// The simulated cloud service and its login and account-manager dialogs.
#include "host/services/CloudService.h"

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace {

// Answers the cloud queries from fields that the setters fill, with mutex_ held throughout by
// every operation that touches them. An empty user_ means logged out: the binding, group id and
// user queries then answer empty or null, while the stored values stay and show again after the
// next login. ExecuteInstruct plays the two dialogs by copying what was prepared for them into the
// same user_ and bindings_ that the queries read.
constexpr wchar_t kLoginDialog[] = L"PopCloudLoginDlg";
constexpr wchar_t kAccountMgrDialog[] = L"PopCloudAccountMgrDlg";

}  // namespace

CloudService::CloudService() : HostService(Interface::kCloudServiceId) {}

CloudService::~CloudService() = default;

void CloudService::SetSupported(bool supported) {
    Port::MutexLock lock(mutex_);
    supported_ = supported;
}

void CloudService::SetLoggedInUser(const std::wstring& user) {
    Port::MutexLock lock(mutex_);
    user_ = user;
}

void CloudService::SetBinding(const Json::Value& accountId, const std::wstring& cloudAccount) {
    Port::MutexLock lock(mutex_);
    // A null id is ignored, so this setter never makes an entry for an account without an id.
    // Unbinding an id that has no entry changes nothing.
    if (accountId.isNull())
        return;
    if (cloudAccount.empty())
        bindings_.erase(accountId);
    else
        bindings_[accountId] = cloudAccount;
}

void CloudService::SetLoginDialogUser(const std::wstring& user) {
    Port::MutexLock lock(mutex_);
    loginDialogUser_ = user;
}

// Only prepares the dialog. A null id or empty cloud account is accepted here and makes the dialog
// close without a change when it runs.
void CloudService::SetAccountMgrDialogBinding(const Json::Value& accountId,
                                              const std::wstring& cloudAccount) {
    Port::MutexLock lock(mutex_);
    dialogAccount_ = accountId;
    dialogCloudAccount_ = cloudAccount;
}

void CloudService::SetJgid(const std::wstring& jgid) {
    Port::MutexLock lock(mutex_);
    jgid_ = jgid;
}

void CloudService::SetUserUuid(const std::wstring& uuid) {
    Port::MutexLock lock(mutex_);
    uuid_ = uuid;
}

std::vector<std::wstring> CloudService::Dialogs() const {
    Port::MutexLock lock(mutex_);
    return dialogs_;
}

Json::Value CloudService::State() const {
    Port::MutexLock lock(mutex_);
    Json::Value state(Json::objectValue);
    state[L"Supported"] = supported_;
    state[L"User"] = user_;
    Json::Value bindings(Json::objectValue);
    // Reads the map directly, so bindings are listed even while logged out, when GetBoundAccount
    // answers empty. The ids become text because JSON member names must be strings.
    for (const auto& [id, cloudAccount] : bindings_)
        bindings[JsonToString(id)] = cloudAccount;
    state[L"Bindings"] = bindings;
    Json::Value dialogs(Json::arrayValue);
    for (const std::wstring& name : dialogs_)
        dialogs.append(Json::Value(name));
    state[L"Dialogs"] = dialogs;
    return state;
}

bool CloudService::IsCloudSupported(const Json::Value& account) {
    Port::MutexLock lock(mutex_);
    return supported_ && !GetJsonMember(account, L"EAccountID", Json::Value()).isNull();
}

bool CloudService::IsLoggedIn() {
    Port::MutexLock lock(mutex_);
    return !user_.empty();
}

void CloudService::GetBoundAccount(std::wstring& cloudAccount, const Json::Value& accountId) {
    Port::MutexLock lock(mutex_);
    // Cleared first, so that the caller's earlier text does not survive a logout or an unknown
    // account.
    cloudAccount.clear();
    if (user_.empty())
        return;
    auto found = bindings_.find(accountId);
    if (found != bindings_.end())
        cloudAccount = found->second;
}

void CloudService::GetLoginInfo(Json::Value& info) {
    Port::MutexLock lock(mutex_);
    info = Json::Value(Json::objectValue);
    info[L"loginName"] = user_;
}

void CloudService::GetJgid(std::wstring& jgid) {
    Port::MutexLock lock(mutex_);
    // The group id is the login's: none while logged out.
    jgid = user_.empty() ? std::wstring() : jgid_;
}

void CloudService::GetCurrentUser(Json::Value& user) {
    Port::MutexLock lock(mutex_);
    user = Json::Value();
    if (!user_.empty())
        user[L"UserName"] = user_;
}

void CloudService::GetUserInfo(Json::Value& info, const Json::Value& user) {
    Port::MutexLock lock(mutex_);
    info = Json::Value();
    // The login check is needed as well as the comparison: while logged out user_ is empty and
    // would equal the default used for a record without "UserName".
    if (!user_.empty() && GetJsonString(user, L"UserName", L"") == user_)
        info[L"UUID"] = uuid_;
}

std::shared_ptr<std::vector<Utility::OptionMap>> CloudService::GetInstructList() {
    auto list = std::make_shared<std::vector<Utility::OptionMap>>();
    list->push_back({{L"Instruct", kLoginDialog}, {L"Name", L"云账号登录"}, {L"Description", L""}});
    list->push_back({{L"Instruct", kAccountMgrDialog}, {L"Name", L"云账号管理"}, {L"Description", L""}});
    return list;
}

void CloudService::ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value&,
                                   const Json::Value&) {
    result = Json::Value();
    Port::MutexLock lock(mutex_);
    if (instruct == kLoginDialog) {
        // Noted before the outcome is decided, so a cancelled login is listed too.
        dialogs_.push_back(instruct);
        if (!loginDialogUser_.empty())
            user_ = loginDialogUser_;
    } else if (instruct == kAccountMgrDialog) {
        dialogs_.push_back(instruct);
        // Written directly because mutex_ is already held here and SetBinding would lock it again.
        if (!user_.empty() && !dialogAccount_.isNull() && !dialogCloudAccount_.empty())
            bindings_[dialogAccount_] = dialogCloudAccount_;
    } else {
        return;
    }
    // Means that the dialog ran, not that it changed anything: a cancelled login also answers
    // true. Unknown instructions have returned above with a null result.
    result[L"Done"] = true;
}

}  // namespace Olvex::Host
