// The component's four instructions: the trade bar's and the trading panel's show and hide, the option
// enquiry and the trade monitor's start.
#include "ui/QXTEngineInstruct.h"

#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/Handle"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "ui/TradeMonitorDlg.h"

namespace Interface = Olvex::Interface;
namespace Kernel = Olvex::Kernel;
using Olvex::Utility::Handle;

namespace {

constexpr wchar_t kFullScreenPath[] = L"jpath://CfgB/Olvex/System/Global/FullScreen";
constexpr wchar_t kTradeMiniWindow[] = L"CWDlgTradeMini";
constexpr wchar_t kTradePanelWindow[] = L"CWComboTradePanel";
constexpr wchar_t kMoneyBarWindow[] = L"CWMiniMoneyBar";

// The state code of a window that counts as hidden, the one stored when it is shown, and the one that
// asks for the panel to fill the frame; and the panel's state that asks for a window of its own.
constexpr int kSizeHidden = 8;
constexpr int kSizeShown = 4;
constexpr int kSizeMaximized = 12;
constexpr int kStatePopup = 2;
// What GetGlobalInt answers for a key that is not stored.
constexpr int kNotStored = -1;

struct InstructRecord {
    const wchar_t* instruct;
    const wchar_t* name;
};

const InstructRecord kInstructs[] = {
    {L"ShowTrade", L"F12交易面板"},
    {L"ShowTradeMini", L"Mini下单条"},
    {L"OptionEnquiry", L"期权询价"},
    {L"StartTradeMonitor", L"交易监控"},
};

// Asks the client's frame to carry out `name`; its answer is not looked at. Nothing without the service.
void RequestFrame(const Handle<Interface::InstructSvcI>& instructs, const wchar_t* name,
                  const Json::Value& param) {
    if (!instructs)
        return;
    Json::Value ignored;
    instructs->ExecuteInstruct(ignored, name, param, Json::Value());
}

// The caller's parameter with the login dialog's two members set. A parameter that is not an object has
// no members to keep, so the request then carries only those two.
Json::Value LoginRequest(const Json::Value& param, const wchar_t* invokeType) {
    Json::Value request = param.isObject() ? param : Json::Value(Json::objectValue);
    request[L"MainLogin"] = L"1";
    request[L"InvokeType"] = invokeType;
    return request;
}

int ReadGlobalInt(Interface::QXTEngineI& engine, const wchar_t* key) {
    int value = kNotStored;
    return engine.GetGlobalInt(key, &value);
}

bool LoggedIn(Interface::QXTEngineI& engine, const std::wstring& loginType) {
    if (loginType.empty())
        return !engine.GetLoggedAccountIds().empty();
    return !engine.GetLoggedAccount(Olvex::Utility::WStringToInt(loginType)).isNull();
}

Json::Value FrameWindow(const wchar_t* type) {
    Json::Value param(Json::objectValue);
    param[L"FrameCW"] = type;
    return param;
}

}  // namespace

std::shared_ptr<std::vector<Olvex::Utility::OptionMap>> QXTEngineInstruct::GetInstructList() {
    auto list = std::make_shared<std::vector<Olvex::Utility::OptionMap>>();
    for (const InstructRecord& record : kInstructs)
        list->push_back(
            {{L"Instruct", record.instruct}, {L"Name", record.name}, {L"Description", record.name}});
    return list;
}

void QXTEngineInstruct::ExecuteInstruct(Json::Value& result, const std::wstring& instruct,
                                        const Json::Value& param, const Json::Value&) {
    result = Json::Value(Json::objectValue);
    result[L"Done"] = true;
    if (instruct == L"ShowTradeMini") {
        ShowTradeMini(param);
    } else if (instruct == L"ShowTrade") {
        ShowTrade(param);
    } else if (instruct == L"OptionEnquiry") {
        // Reaches the trade monitor only while it exists; the enquiry never makes the window.
        PassInstructToTradeMonitorDlg(Json::Value(instruct), param);
    } else if (instruct == L"StartTradeMonitor") {
        CreateTradeMonitorDlg();
    }
}

bool QXTEngineInstruct::IsLoginTypeLogged(const std::wstring& loginType) {
    Handle<Interface::QXTEngineI> engine = Kernel::GetQXTEngineService();
    return engine && LoggedIn(*engine, loginType);
}

void QXTEngineInstruct::ShowTradeMini(const Json::Value& param) {
    Handle<Interface::QXTEngineI> engine = Kernel::GetQXTEngineService();
    if (!engine)
        return;
    Handle<Interface::InstructSvcI> instructs = Kernel::GetInstructSvc();
    if (!LoggedIn(*engine, GetJsonString(param, L"LoginType", L""))) {
        RequestFrame(instructs, L"QXTIShowLogin", LoginRequest(param, L"1"));
        return;
    }
    const int show = ReadGlobalInt(*engine, kTradeMiniShowKey);
    const int size = ReadGlobalInt(*engine, kTradeMiniSizeKey);
    const bool up = size != kSizeHidden && size != kNotStored && show != 1 && show != kNotStored;
    if (up) {
        RequestFrame(instructs, L"HideFrameCW", FrameWindow(kTradeMiniWindow));
        // Written without the frame too: the bar counts as hidden by this instruction from now on.
        engine->SetGlobalInt(kTradeMiniShowKey, 1);
    } else if (instructs) {
        RequestFrame(instructs, L"ShowFrameCW", FrameWindow(kTradeMiniWindow));
        engine->SetGlobalInt(kTradeMiniSizeKey, kSizeShown);
        engine->SetGlobalInt(kTradeMiniShowKey, 0);
    }
}

void QXTEngineInstruct::ShowTrade(const Json::Value& param) {
    Handle<Interface::QXTEngineI> engine = Kernel::GetQXTEngineService();
    if (!engine)
        return;
    Handle<Interface::InstructSvcI> instructs = Kernel::GetInstructSvc();
    const bool fullScreen = Kernel::GetConfigBool(kFullScreenPath);
    if (fullScreen)
        RequestFrame(instructs, L"FullScreen", Json::Value());
    if (!LoggedIn(*engine, GetJsonString(param, L"LoginType", L""))) {
        RequestFrame(instructs, L"QXTIShowLogin", LoginRequest(param, L"0"));
        return;
    }
    const int show = ReadGlobalInt(*engine, kTradeMainShowKey);
    const int size = ReadGlobalInt(*engine, kTradeMainSizeKey);
    if (size == kSizeHidden || show == 1) {
        engine->SetGlobalInt(kTradeMainShowKey, 0);
        const int miniMoney = ReadGlobalInt(*engine, kMiniMoneyKey);
        engine->SetGlobalInt(kMiniMoneyKey, 0);
        Json::Value showPanel(Json::objectValue);
        showPanel[L"ShowCWs"] = kTradePanelWindow;
        showPanel[L"HideCWs"] = kMoneyBarWindow;
        if (size == kSizeHidden) {
            engine->SetGlobalInt(kTradeMainSizeKey, kSizeShown);
            if (instructs) {
                RequestFrame(instructs, L"ShowHideFrameCWs", showPanel);
                if (miniMoney == 1) {
                    // The money bar stood in the panel's place at its own height: the panel gets its
                    // height back.
                    Json::Value fixHeight = showPanel;
                    fixHeight[L"FixHeight"] = L"0";
                    RequestFrame(instructs, L"SetFixHeight", fixHeight);
                    Kernel::PostNormalMsg(Interface::MSG_TRADE_PANEL_SHOWN, Json::Value());
                }
            }
        } else {
            engine->SetGlobalInt(kTradeMainSizeKey, size);
            RequestFrame(instructs, L"ShowHideFrameCWs", showPanel);
            if (size == kSizeMaximized)
                RequestFrame(instructs, L"MaximizeFrameCW", showPanel);
            if (ReadGlobalInt(*engine, kTradeMainStateKey) == kStatePopup) {
                Json::Value popup = FrameWindow(kTradePanelWindow);
                popup[L"Left"] = L"0";
                popup[L"Top"] = L"400";
                popup[L"Width"] = L"1000";
                popup[L"Height"] = L"400";
                RequestFrame(instructs, L"PopupFrameCW", popup);
            }
        }
    } else if (!fullScreen) {
        Json::Value hide(Json::objectValue);
        hide[L"HideCWs"] = L"CWMiniMoneyBar,CWComboTradePanel";
        RequestFrame(instructs, L"ShowHideFrameCWs", hide);
        // Written without the frame too, as for the bar.
        engine->SetGlobalInt(kTradeMainShowKey, 1);
    }
}
