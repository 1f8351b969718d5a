// QXTEngineInstruct: the component's instructions for the platform's instruction service. "ShowTrade"
// and "ShowTradeMini" show or hide the trading panel and the mini order bar by asking the client's frame
// (through the same service) and keep the windows' states in the engine's global settings;
// "OptionEnquiry" goes to the trade monitor window while it exists; "StartTradeMonitor" makes that window.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Value.h"
#include "framework/kernel/InstructProviderLiar.h"

// The global settings that hold the windows' states ("QXTrade"/"Global", ints).
inline constexpr wchar_t kTradeMiniShowKey[] = L"TradeMiniShow";
inline constexpr wchar_t kTradeMiniSizeKey[] = L"TradeMiniSize";
inline constexpr wchar_t kTradeMainShowKey[] = L"TradeMainShow";
inline constexpr wchar_t kTradeMainSizeKey[] = L"TradeMainSize";
inline constexpr wchar_t kTradeMainStateKey[] = L"TradeMainState";
inline constexpr wchar_t kMiniMoneyKey[] = L"MiniMoney";

// The framework module state that a Windows build switches to at each entry point has no counterpart in
// this window layer, so ExecuteInstruct switches nothing.
//
// Keeps no state of its own, so any thread may call it; the engine and the instruction service are
// looked up at each instruction. The trade monitor's functions that two of the instructions reach run on
// the UI thread, which is where the platform runs instructions of windows.
class QXTEngineInstruct final : public Olvex::Kernel::InstructProviderLiar {
public:
    QXTEngineInstruct() = default;
    ~QXTEngineInstruct() override = default;

    // "ShowTrade", "ShowTradeMini", "OptionEnquiry", "StartTradeMonitor", each with its display name as
    // "Name" and "Description".
    std::shared_ptr<std::vector<Olvex::Utility::OptionMap>> GetInstructList() override;
    // `result` becomes {"Done": true} whatever happens; `option` is not read. Without the engine service
    // the two window instructions change nothing.
    void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                         const Json::Value& option) override;

    // Whether an account of the login type (a decimal text) is logged in; the empty text: any account.
    // False without the engine service.
    static bool IsLoginTypeLogged(const std::wstring& loginType);

private:
    static void ShowTradeMini(const Json::Value& param);
    static void ShowTrade(const Json::Value& param);
};
