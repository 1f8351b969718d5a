// The control library's order control: the account, request map, logger id and guide texts that a
// trading window keeps, the operations through which it places and cancels orders with the control's
// confirmation, and the virtual operations it overrides. The order handling itself is not here yet: the
// two order operations place nothing and answer -1.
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

#include "OlvexUtility/Api.h"
#include "framework/json/Json.h"
#include "port/WinTypes.h"

class OLVEX_API COrderUniformControl {
public:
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
    // The reaction to a lost trade connection; 0.
    virtual long OnConnectFail();
    virtual void UpdateCancelItems();
    virtual bool UpdateTradeItems(HWND hwnd, const Json::Value& account, const Json::Value& head,
                                  const Json::Value& body, bool refresh);

    void UpdateTradeAccount(const Json::Value& account);
    // Cancels the orders after the control's confirmation; -1 (nothing cancelled) for now.
    int CancelOrderByFilterWithConformProcess(const Json::Value& orders, HWND hwnd, unsigned int options);
    // Sends one order after the control's confirmation; -1 (nothing sent) for now.
    int InsertOrderWithConfirmProcess(const Json::Value& order, HWND hwnd, int origin, unsigned int options,
                                      bool confirmed);
    // Ends every smart-order task of this control.
    void EndSmartOrder();
    std::uint64_t GetEndSmartOrderCount() const { return endSmartOrders_; }

    // The live control at that address, null when none lives there.
    static COrderUniformControl* FindLive(std::uint64_t address);
    static bool IsLive(std::uint64_t address) { return FindLive(address) != nullptr; }
    // The address as FindLive takes it.
    std::uint64_t GetAddress() const { return reinterpret_cast<std::uintptr_t>(this); }

    Json::Value m_tradeAccount;
    std::map<std::wstring, std::wstring> m_requestMap;
    int m_loggerId = 0;
    std::set<std::wstring> m_guideTexts;

private:
    std::uint64_t endSmartOrders_ = 0;
};
