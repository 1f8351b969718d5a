// The login records, the current trade account and the announcement of its change, and the account cache
// kept in the platform's account record.
#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/StringUtil.h"
#include "engine/OperationResult.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/CriticalSection.h"

using Olvex::Port::SectionGuard;
using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

// Two kinds of state meet here. The login records, the current account and its change counter are
// guarded by loginLock_, while the cache lives in the platform's account object, found by the
// EAccountID member; the handle is empty when there is no manager. A change of the current account
// is decided under loginLock_ and announced after its release. accountChangeLock_ spans both
// steps, so announcements from several threads keep the order of the decisions, and where both
// locks are needed it is taken first.
Handle<Interface::EntityAccountI> FindAccountObject(const Json::Value& account) {
    Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr();
    Handle<Interface::EntityAccountI> object;
    if (manager)
        manager->GetAccount(object, GetJsonMember(account, L"EAccountID", Json::Value()));
    return object;
}

}  // namespace

void QXTEngineInterface::AddLoginRecord(int loginType, const Json::Value& accountId) {
    Json::Value record(Json::objectValue);
    record[L"AccountID"] = accountId;
    record[L"LoginType"] = loginType;
    SectionGuard guard(loginLock_);
    loginRecords_.push_back(std::move(record));
}

void QXTEngineInterface::ClearLoginRecords() {
    SectionGuard guard(loginLock_);
    loginRecords_.clear();
}

std::set<Json::Value> QXTEngineInterface::GetLoggedAccountIds() {
    std::set<Json::Value> ids;
    SectionGuard guard(loginLock_);
    for (const Json::Value& record : loginRecords_)
        ids.insert(record[L"AccountID"]);
    return ids;
}

// The oldest matching record wins, and -1 matches any login type. Without a match the result is
// null.
Json::Value QXTEngineInterface::GetLoggedAccount(int loginType) {
    SectionGuard guard(loginLock_);
    for (const Json::Value& record : loginRecords_) {
        if (loginType == -1 || record[L"LoginType"].asInt() == loginType)
            return record[L"AccountID"];
    }
    return Json::Value();
}

Json::Value QXTEngineInterface::GetCurrentAccount() {
    SectionGuard guard(loginLock_);
    return currentAccount_;
}

// The caller must hold loginLock_. An equal account leaves the change marked as unchanged and the
// counter alone; a real change gets a number of its own, by which the announcement can later tell
// whether it has been overtaken.
QXTEngineInterface::AccountChange QXTEngineInterface::ReplaceCurrentAccountLocked(
    const Json::Value& account) {
    AccountChange change;
    if (account == currentAccount_)
        return change;
    change.changed = true;
    change.previous = currentAccount_;
    currentAccount_ = account;
    change.current = account;
    change.decision = ++accountDecisions_;
    return change;
}

void QXTEngineInterface::AnnounceAccountChange(const AccountChange& change) {
    if (!change.changed)
        return;
    if (!change.previous.isNull()) {
        OperationResult result{};
        Json::Value operation(Json::objectValue);
        operation[L"Operation"] = L"QuitTradeFinalProcess";
        // This runs without loginLock_, because an observer may call back into this class and even
        // change the current account on the same thread.
        static_cast<Interface::QXTI*>(this)->OnOperation(&result, Json::Value(), operation, Json::Value());
        SectionGuard guard(loginLock_);
        // If B replaces A and an observer of the quit sets C, the counter is one past B's number
        // by now. C has been announced already, so announcing B would leave listeners with an
        // outdated account.
        if (accountDecisions_ != change.decision)
            return;
    }
    Olvex::Kernel::PostNormalMsg(Interface::MSG_TRADE_ACCOUNT_CHANGED, change.current);
    if (Handle<Interface::EntityAccountI> object = FindAccountObject(change.current))
        object->Operation40();
}

void QXTEngineInterface::SetCurrentAccount(const Json::Value& account) {
    SectionGuard order(accountChangeLock_);
    AccountChange change;
    {
        SectionGuard guard(loginLock_);
        change = ReplaceCurrentAccountLocked(account);
    }
    AnnounceAccountChange(change);
}

Json::Value QXTEngineInterface::RemoveLoginRecord(int loginType, const Json::Value& accountId) {
    SectionGuard order(accountChangeLock_);
    AccountChange change;
    Json::Value result;
    {
        SectionGuard guard(loginLock_);
        int othersOfType = 0;
        // Matching duplicates go together. Erasing returns the next position, so the iterator
        // moves on by itself only when a record is kept.
        for (auto it = loginRecords_.begin(); it != loginRecords_.end();) {
            if ((*it)[L"LoginType"].asInt() != loginType) {
                ++it;
            } else if ((*it)[L"AccountID"] == accountId) {
                it = loginRecords_.erase(it);
            } else {
                ++othersOfType;
                ++it;
            }
        }

        // Points into loginRecords_, so it holds only under the lock and while the list is
        // unchanged. The first record of the removed type is preferred, then the first of the
        // list.
        const Json::Value* chosen = nullptr;
        if (othersOfType > 0) {
            for (const Json::Value& record : loginRecords_) {
                if (record[L"LoginType"].asInt() == loginType) {
                    chosen = &record[L"AccountID"];
                    break;
                }
            }
        } else if (!loginRecords_.empty()) {
            chosen = &loginRecords_.front()[L"AccountID"];
        }

        // An empty list clears the current account. A chosen record with a null id leaves it as it
        // was; the caller gets null in both cases.
        if (chosen == nullptr) {
            change = ReplaceCurrentAccountLocked(Json::Value());
        } else if (!chosen->isNull()) {
            result = *chosen;
            // The current account is an account record for every reader; a bare id becomes one.
            if (result.isObject()) {
                change = ReplaceCurrentAccountLocked(result);
            } else {
                Json::Value record(Json::objectValue);
                record[L"EAccountID"] = result;
                change = ReplaceCurrentAccountLocked(record);
            }
        }
    }
    AnnounceAccountChange(change);
    return result;
}

bool QXTEngineInterface::ClearAccountCache(const Json::Value& account) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(account);
    if (!object)
        return false;
    // Null and not an empty object is stored; SetAccountCache accepts that as a fresh start.
    object->SetInfoValue(L"Cache", Json::Value());
    return true;
}

Json::Value QXTEngineInterface::GetAccountCache(const Json::Value& account, int key) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(account);
    if (!object)
        return Json::Value();
    Json::Value info;
    object->GetInfo(info, std::wstring());
    Json::Value cache = GetJsonMember(info, L"Cache", Json::Value());
    if (cache.isNull())
        return Json::Value();
    return GetJsonMember(cache, Olvex::Utility::IntToWString(key), Json::Value());
}

void QXTEngineInterface::SetAccountCache(const Json::Value& account, int key, const Json::Value& value) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(account);
    if (!object)
        return;
    // Read, change and write back under one lock, so that two writers of one account keep both entries.
    SectionGuard guard(loginLock_);
    Json::Value info;
    object->GetInfo(info, std::wstring());
    Json::Value cache = GetJsonMember(info, L"Cache", Json::Value());
    // A text, number or array under Cache is not overwritten. Null passes, because the indexing
    // below turns it into an object.
    if (!cache.isNull() && !cache.isObject())
        return;
    cache[Olvex::Utility::IntToWString(key)] = value;
    Json::Value members(Json::objectValue);
    members[L"Cache"] = std::move(cache);
    object->UpdateInfo(members);
}
