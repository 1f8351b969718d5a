// Instructions held back while trading is locked, the observers told when the trade account quits, the
// small account and contract tests, and the position overview instruction.
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Exception.h"
#include "OlvexUtility/StringUtil.h"
#include "engine/OperationResult.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ContractKey.h"
#include "framework/kernel/ServiceGetters.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/CriticalSection.h"
#include "port/WinUser.h"

using Olvex::Port::SectionGuard;
using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

using HeldInstructs = std::vector<std::pair<std::wstring, Json::Value>>;

// ---- Held-back instructions --------------------------------------------------------------------------

bool QXTEngineInterface::QueueInstructWhileLocked(const Json::Value& key, const std::wstring& instruct,
                                                  const Json::Value& param, const Json::Value& option) {
    if (!static_cast<Interface::QXTEngineI*>(this)->IsTradeLocked()) {
        // Run on the caller's thread without any engine lock: the instruction may call the engine.
        if (Handle<Interface::InstructSvcI> service = Olvex::Kernel::GetInstructSvc()) {
            Json::Value result;
            service->ExecuteInstruct(result, instruct, param, option);
        }
        return true;
    }
    Json::Value held(Json::objectValue);
    held[L"Param"] = param;
    held[L"Option"] = option;
    SectionGuard guard(heldBackLock_);
    heldBack_[key].emplace_back(instruct, std::move(held));
    return true;
}

HeldInstructs QXTEngineInterface::TakeQueuedInstructs(const Json::Value& key) {
    SectionGuard guard(heldBackLock_);
    auto found = heldBack_.find(key);
    if (found == heldBack_.end())
        return {};
    HeldInstructs taken = std::move(found->second);
    heldBack_.erase(found);
    return taken;
}

void QXTEngineInterface::DropQueuedInstructs(const Json::Value& key) {
    SectionGuard guard(heldBackLock_);
    heldBack_.erase(key);
}

// ---- Quit observers ----------------------------------------------------------------------------------

bool QXTEngineInterface::AddQuitObserver(Handle<Interface::QuitObserverI> observer) {
    SectionGuard guard(observerLock_);
    quitObservers_.insert(std::move(observer));
    return true;
}

bool QXTEngineInterface::RemoveQuitObserver(Handle<Interface::QuitObserverI> observer) {
    SectionGuard guard(observerLock_);
    quitObservers_.erase(observer);
    return true;
}

int QXTEngineInterface::OnOperation(OperationResult*, const Json::Value&, const Json::Value& operation,
                                    const Json::Value& value) {
    if (GetJsonString(operation, L"Operation", std::wstring()) != L"QuitTradeFinalProcess")
        return 0;
    // The account-change lock first, as a change of the current account takes it before it tells the
    // observers: an observer that changes the account then finds both locks in the same order.
    SectionGuard order(accountChangeLock_);
    SectionGuard guard(observerLock_);
    // A copy, so that an observer may add or remove observers (itself too) while the others are told;
    // the copy's handles also keep every observer alive until its call has returned.
    const std::set<Handle<Interface::QuitObserverI>> observers = quitObservers_;
    for (const Handle<Interface::QuitObserverI>& observer : observers) {
        if (observer)
            observer->OnQuitTrade(operation, value);
    }
    return 0;
}

// ---- Account and contract tests ----------------------------------------------------------------------

Json::Value QXTEngineInterface::Reserved47(const Json::Value&, const Json::Value&, const Json::Value&) {
    return Json::Value();
}

bool QXTEngineInterface::IsPlainContract(const std::wstring& code) {
    const std::wstring upper = Olvex::Utility::ToUpperAscii(code);
    return upper.find(L"TAS") == std::wstring::npos && upper.find(L'&') == std::wstring::npos;
}

bool QXTEngineInterface::CheckConnected(const Json::Value& account, HWND parent) {
    if (!Olvex::Kernel::GetQXTEngineService())
        return false;
    Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr();
    if (!manager)
        return false;
    Handle<Interface::EntityAccountI> object;
    manager->GetAccount(object, GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!object)
        return false;
    Json::Value status;
    object->GetStatus(status, Json::Value());
    if (GetJsonString(status, L"ConnectStatus", L"Failed") == L"OK")
        return true;
    QXUI_MsgBox(parent, L"与服务器的链接已断开！", L"提示", 0, MB_ICONINFORMATION);
    return false;
}

bool QXTEngineInterface::IsCurrentAccount(const Json::Value& eAccountId) {
    SectionGuard guard(loginLock_);
    return GetJsonMember(currentAccount_, L"EAccountID", Json::Value()) == eAccountId;
}

bool QXTEngineInterface::IsAccountLoggedIn(const Json::Value& eAccountId) {
    // The login records keep bare id values; an id kept as an account record is compared by its
    // "EAccountID". No logged account has a null id.
    if (eAccountId.isNull())
        return false;
    for (const Json::Value& id : static_cast<Interface::QXTEngineI*>(this)->GetLoggedAccountIds()) {
        const Json::Value bare = id.isObject() ? GetJsonMember(id, L"EAccountID", Json::Value()) : id;
        if (bare == eAccountId)
            return true;
    }
    return false;
}

// ---- Position overview -------------------------------------------------------------------------------

void QXTEngineInterface::ViewTradeInfo() {
    Interface::QXTEngineI& engine = *this;
    Handle<Interface::InstructSvcI> service = Olvex::Kernel::GetInstructSvc();
    if (!service)
        return;
    const Json::Value account = engine.GetCurrentAccount();
    if (account.isNull())
        return;
    Json::Value positions;
    try {
        positions = engine.QueryPositions(account, Json::Value(), Json::Value());
    } catch (const Olvex::Utility::NullHandleException&) {
        // Without the entity-account manager the account holds nothing that can be shown, as for an
        // account that the manager does not know; that is no fault to hand the caller.
    }

    Json::Value list(Json::arrayValue);
    if (positions.isArray() || positions.isObject()) {
        Handle<Interface::QXTContractI> contracts = Olvex::Kernel::GetQXTContractService();
        for (const Json::Value& position : positions) {
            if (!contracts)
                break;
            Json::Value contract(Json::objectValue);
            contract[L"ExchangeCode"] = GetJsonMember(position, L"54", Json::Value());
            contract[L"ContractCode"] = GetJsonMember(position, L"63", Json::Value());
            const ContractKey key = contracts->ContractToKey(account, contract);
            if (key.MarketID >= 0)
                list.append(key.ToJson());
        }
    }

    Json::Value param(Json::objectValue);
    param[L"PosList"] = list.empty() ? Json::Value() : list;
    param[L"Caption"] = L"交易信息";
    Json::Value option(Json::objectValue);
    option[L"CallLater"] = true;
    Json::Value result;
    service->ExecuteInstruct(result, L"ViewTradeInfo", param, option);
}
