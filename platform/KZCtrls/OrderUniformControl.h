// The control library's order control: the account, request map, logger id and guide texts that a
// trading window keeps, the operations through which it places and cancels orders with the control's
// confirmation, and the virtual operations it overrides. Orders and cancels go out through the engine
// service, which the control finds in the platform's service registry (see SetPlatformKernel).
//
// Live controls: every control registers its address on construction and withdraws it on destruction, so
// that an address handed over as text (a content window's "OrderControl" parameter) is turned back into a
// control only through FindLive, never by a cast. Controls live on the UI thread; an answer of FindLive
// holds until that thread runs code that may destroy controls.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Api.h"
#include "OlvexUtility/Handle"
#include "framework/json/Json.h"
#include "port/WinTypes.h"

class OLVEX_API COrderUniformControl {
public:
    // Option bit of the two order operations: send without asking the trader (an unattended call such as
    // the timed cancel-all). The control itself never asks: a window that wants the trader's consent asks
    // before it calls, so the bit only states that no one may be asked.
    static constexpr unsigned int kNoConfirmation = 0x10000;

    // `tradeAccount` is the account record (null for none yet).
    explicit COrderUniformControl(const Json::Value& tradeAccount);
    virtual ~COrderUniformControl();
    COrderUniformControl(const COrderUniformControl&) = delete;
    COrderUniformControl& operator=(const COrderUniformControl&) = delete;

    // In this order.
    virtual void OnUserCfgChanged();
    virtual void OnGlobalCfgChanged() {}
    // Whether the control wants a message of the message centre; true for every message by default.
    virtual bool IsConcernedMsg(DWORD msgId, const Json::Value& param);
    // The control's handling of a trade reply; true when it took it (by default it takes none).
    virtual bool OnStepDataReturn(HWND hwnd, const Json::Value& head, const Json::Value& body);
    // The reaction to a lost trade connection: nothing to undo here; 0.
    virtual long OnConnectFail();
    virtual void UpdateCancelItems();
    // The update after an order push; the control keeps no order list of its own, so there is nothing to
    // refresh: true.
    virtual bool UpdateTradeItems(HWND hwnd, const Json::Value& account, const Json::Value& head,
                                  const Json::Value& body, bool refresh);

    void UpdateTradeAccount(const Json::Value& account);
    // Cancels each order of the array (its "65" order number; an element without one is skipped) through
    // the engine's DoTradeAction(trade account, 6022, {"65": number}, null, hwnd), hwnd being the window
    // that asks, so that the engine's flow-control prompt can hold the cancel back. Answers how many
    // cancels the engine handed to the account (0 for an array with nothing to cancel); -1 when it took
    // none of them, and without a trade account, an engine or an array. The account's replies tell how
    // each cancel ended. UI thread: the engine may run a modal prompt inside the call.
    int CancelOrderByFilterWithConformProcess(const Json::Value& orders, HWND hwnd, unsigned int options);
    // Sends the order record through the engine's DoTradeAction(trade account, 6021, order, null, hwnd).
    // Answers 0 when the engine handed it to the account (the account's replies tell the outcome); -1
    // when it did not (no trade account, no engine, an order that is no record, the request given up at
    // the flow-control prompt, or an answer with "ErrorCode"). `origin` and `confirmed` are not read.
    // UI thread, as above.
    int InsertOrderWithConfirmProcess(const Json::Value& order, HWND hwnd, int origin, unsigned int options,
                                      bool confirmed);
    // The same for another account than the trade account (an order that belongs to the account whose
    // work released it).
    int InsertOrderOfAccount(const Json::Value& account, const Json::Value& order, HWND hwnd);
    // Ends every smart-order task of this control.
    void EndSmartOrder();
    std::uint64_t GetEndSmartOrderCount() const { return endSmartOrders_; }

    // The live control at that address, null when none lives there.
    static COrderUniformControl* FindLive(std::uint64_t address);
    static bool IsLive(std::uint64_t address) { return FindLive(address) != nullptr; }
    // The address as FindLive takes it.
    std::uint64_t GetAddress() const { return reinterpret_cast<std::uintptr_t>(this); }

    // The platform's kernel, through which every control finds the engine; the host hands it over when it
    // starts and takes it back (an empty handle) when it stops. Any thread.
    static void SetPlatformKernel(Olvex::Utility::Handle<Olvex::Interface::KernelI> kernel);

    Json::Value m_tradeAccount;
    std::map<std::wstring, std::wstring> m_requestMap;
    int m_loggerId = 0;
    std::set<std::wstring> m_guideTexts;

private:
    std::uint64_t endSmartOrders_ = 0;
};
