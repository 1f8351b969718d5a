// The account queries: each finds the platform's account object of a trade account and hands the request
// on; two of them drop the head row of the answer, and the contract query can translate a contract
// pointer into exchange and contract codes first.
#include "OlvexUtility/Handle"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/CriticalSection.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

// Throws NullHandleException without the manager, as every query but PassToAccountObjects does.
Handle<Interface::EntityAccountI> FindAccountObject(const Json::Value& account) {
    Handle<Interface::EntityAccountI> object;
    // Only the EAccountID member of the record matters for the lookup; a record without it asks
    // the manager for the null id.
    Olvex::Kernel::GetEntityAccountMgr()->GetAccount(object,
                                                     GetJsonMember(account, L"EAccountID", Json::Value()));
    // The handle may be empty when the manager has no such account. Callers must test it before
    // use, and the queries here then answer null.
    return object;
}

// Element 0 of an answer array is its head row (the column description).
void RemoveHeadRow(Json::Value& answer) {
    // An empty array has no element 0, and an answer that is not an array is left as it is. An
    // array with only a head row becomes empty, while [head, r1, r2] becomes [r1, r2].
    if (answer.isArray() && !answer.empty())
        answer.removeIndex(0, nullptr);
}

}  // namespace

Json::Value QXTEngineInterface::QueryAccountRows(const Json::Value& account, const Json::Value& request) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(account);
    if (!object)
        return Json::Value();
    Json::Value rows;
    object->QueryRows(rows, request);
    RemoveHeadRow(rows);
    return rows;
}

// Unlike QueryAccountRows, this returns the platform's answer whole, so a head row in it stays.
Json::Value QXTEngineInterface::QueryAccountRecords(const Json::Value& account, const Json::Value& request) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(account);
    if (!object)
        return Json::Value();
    Json::Value records;
    object->QueryRecords(records, request);
    return records;
}

Json::Value QXTEngineInterface::QueryAccountData(const Json::Value& account, const Json::Value& first,
                                                 const Json::Value& second) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(account);
    if (!object)
        return Json::Value();
    Json::Value answer;
    object->QueryData(answer, first, second, Json::Value());
    return answer;
}

Json::Value QXTEngineInterface::QueryContractInfo(const Json::Value& account, const Json::Value& request,
                                                  const Json::Value& params) {
    // The engine's lock is held until the function returns, through the platform's queries as
    // well. As it is re-entrant, engine operations called from here on this thread may take it
    // again.
    Olvex::Port::SectionGuard guard(accountKeyLock_);
    Json::Value target = account;
    if (target.isNull()) {
        // With no account logged in there is no current account to fall back on, so the answer is
        // null and the platform is not asked.
        if (GetLoggedAccountIds().empty())
            return Json::Value();
        target = GetCurrentAccount();
    }
    Handle<Interface::EntityAccountI> object = FindAccountObject(target);
    if (!object)
        return Json::Value();

    Json::Value answer;
    // The head row is dropped only for null params; the branches below return the platform's
    // answer whole.
    if (params.isNull()) {
        object->QueryContract(answer, request, params, Json::Value());
        RemoveHeadRow(answer);
        return answer;
    }
    const Json::Value contractInfo(L"ContractInfo");
    // A request for ContractInfo is the very query that the translation uses, so its pointer is
    // passed on untranslated.
    if (!HasJsonMember(params, Json::Value(L"STKPTR")) || request == contractInfo) {
        object->QueryContract(answer, request, params, Json::Value());
        return answer;
    }

    // A contract named by its pointer is first turned into exchange and contract codes.
    Json::Value pointer(Json::objectValue);
    pointer[L"STKPTR"] = GetJsonMember(params, L"STKPTR", Json::Value());
    Json::Value info;
    // The first of two queries: it carries nothing but the pointer, and its answer supplies both
    // codes for the second.
    object->QueryContract(info, contractInfo, pointer, Json::Value());
    Json::Value exchange = GetJsonMember(info, L"54", Json::Value());
    Json::Value code = GetJsonMember(info, L"63", Json::Value());
    // Both codes are needed to name the contract. If either is absent, the second query is not
    // made and the answer is null.
    if (exchange.isNull() || code.isNull())
        return Json::Value();
    // Works on a copy, as params belongs to the caller. For example, {"STKPTR":p,"X":1} becomes
    // {"X":1,"54":exchange,"63":code}; codes already in params are overwritten.
    Json::Value named = params;
    named[L"54"] = exchange;
    named[L"63"] = code;
    named.removeMember(L"STKPTR");
    object->QueryContract(answer, request, named, Json::Value());
    return answer;
}

// A null account means the current one. Unlike QueryContractInfo, this does not check first
// whether an account is logged in.
Json::Value QXTEngineInterface::QueryOrders(const Json::Value& account, const Json::Value& first,
                                            const Json::Value& second) {
    Handle<Interface::EntityAccountI> object =
        FindAccountObject(account.isNull() ? GetCurrentAccount() : account);
    if (!object)
        return Json::Value();
    Json::Value orders;
    object->QueryOrders(orders, first, second);
    return orders;
}

// Chooses the account as QueryOrders does, and likewise returns the answer with nothing removed.
Json::Value QXTEngineInterface::QueryPositions(const Json::Value& account, const Json::Value& first,
                                               const Json::Value& second) {
    Handle<Interface::EntityAccountI> object =
        FindAccountObject(account.isNull() ? GetCurrentAccount() : account);
    if (!object)
        return Json::Value();
    Json::Value positions;
    object->QueryPositions(positions, first, second);
    return positions;
}

// The two halves are independent: a missing manager or account object skips its own half without
// an exception. A null account is not replaced by the current one.
void QXTEngineInterface::PassToAccountObjects(const Json::Value& account, const Json::Value& value) {
    if (Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr()) {
        Handle<Interface::EntityAccountI> object;
        manager->GetAccount(object, GetJsonMember(account, L"EAccountID", Json::Value()));
        if (object)
            object->Operation32(value);
    }
    // A record with both EAccountID and VAccountID reaches both objects, the entity account first.
    if (Handle<Interface::VirtualAccountMgrI> manager = Olvex::Kernel::GetVirtualAccountMgr()) {
        Handle<Interface::VirtualAccountI> virtualAccount;
        manager->GetVirtualAccount(virtualAccount, GetJsonMember(account, L"VAccountID", Json::Value()));
        if (virtualAccount)
            virtualAccount->Operation35(value);
    }
}
