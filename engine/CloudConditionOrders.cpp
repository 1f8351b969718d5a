// Cloud condition orders: the gates in front of the platform's cloud service (cloud flag, trading
// connection, trade lock, cloud login and account binding, with the prompts that open the platform's
// dialogs), the condition-order panel, and starting, pausing and deleting a condition order.
//
// Every operation here shows modal boxes or runs modal platform dialogs, so it runs on the UI thread.
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/Mouse.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

constexpr wchar_t kCaption[] = L"提示";
constexpr wchar_t kNoCloud[] = L"暂不支持云功能。";
constexpr wchar_t kAskLogin[] = L"您还没有登录云账号，无法使用该功能。是否现在登录？";
constexpr wchar_t kAskBind[] = L"您还没有绑定云账号，无法使用云条件单。是否现在绑定？";
constexpr wchar_t kDisconnected[] = L"交易链接已断开，无法使用云条件单系统！";
constexpr wchar_t kLocked[] = L"交易已锁定，无法使用云条件单系统！";

constexpr UINT kNoticeTopmost = MB_ICONINFORMATION | MB_TOPMOST;
constexpr UINT kQuestionTopmost = MB_ICONQUESTION | MB_YESNO | MB_TOPMOST;
constexpr UINT kNotice = MB_ICONINFORMATION;

// The client's main window; null without the UI frame service.
HWND MainWindow() {
    Handle<Interface::UIFrameI> frame = Olvex::Kernel::GetUIFrameService();
    return frame ? frame->GetMainWnd() : nullptr;
}

Json::Value AccountIdOf(const Json::Value& account) {
    return GetJsonMember(account, L"EAccountID", Json::Value());
}

// The account object of the record; empty without the manager or the account.
Handle<Interface::EntityAccountI> EntityAccountOf(const Json::Value& account) {
    Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr();
    Handle<Interface::EntityAccountI> entity;
    if (manager)
        manager->GetAccount(entity, AccountIdOf(account));
    return entity;
}

// Runs a platform instruction with a null option; false without the instruction service.
bool RunInstruct(const std::wstring& instruct, const Json::Value& param) {
    Handle<Interface::InstructSvcI> instructs = Olvex::Kernel::GetInstructSvc();
    if (!instructs)
        return false;
    Json::Value result;
    instructs->ExecuteInstruct(result, instruct, param, Json::Value());
    return true;
}

std::wstring BoundCloudAccount(Interface::CloudServiceI& cloud, const Json::Value& account) {
    std::wstring bound;
    cloud.GetBoundAccount(bound, AccountIdOf(account));
    return bound;
}

// The account object answers a JSON text; an object whose "ErrorCode" holds anything but the empty
// text, 0, false or null is a refusal. Any other answer (an empty text included) counts as done.
bool IsCloudRefusal(const std::wstring& answer) {
    const Json::Value parsed = ParseJsonText(answer);
    if (!parsed.isObject())
        return false;
    const Json::Value code = GetJsonMember(parsed, L"ErrorCode", Json::Value());
    if (code.isNull())
        return false;
    if (code.isString())
        return !code.asString().empty();
    if (code.isBool())
        return code.asBool();
    if (code.isIntegral() || code.type() == Json::realValue)
        return code.asDouble() != 0.0;
    return true;
}

struct ConditionOrderCommand {
    const wchar_t* command;
    const wchar_t* label;
    const wchar_t* operation;
};

constexpr ConditionOrderCommand kCommands[] = {
    {.command = L"start", .label = L"启动", .operation = L"StartConditionOrder"},
    {.command = L"stop", .label = L"暂停", .operation = L"StopConditionOrder"},
    {.command = L"delete", .label = L"删除", .operation = L"DeleteConditionOrder"},
};

}  // namespace

bool QXTEngineInterface::IsCloudEnabled() {
    return cloudEnabled_;
}

bool QXTEngineInterface::CheckCloudEnabled(HWND parent) {
    const HWND owner = parent != nullptr ? parent : MainWindow();
    if (!cloudEnabled_ && owner != nullptr)
        QXUI_MsgBox(owner, kNoCloud, kCaption, 0, kNoticeTopmost);
    return cloudEnabled_;
}

bool QXTEngineInterface::CheckCloudAccount(const Json::Value& account, HWND) {
    Handle<Interface::CloudServiceI> cloud = Olvex::Kernel::GetCloudService();
    if (!cloud)
        return false;
    // A prompt must not find the mouse held by a drag or a clipped cursor.
    Olvex::Port::ClipCursor(nullptr);
    Olvex::Port::ReleaseCapture();
    const HWND owner = MainWindow();

    if (!cloud->IsCloudSupported(account)) {
        QXUI_MsgBox(owner, kNoCloud, kCaption, 0, kNoticeTopmost);
        return false;
    }
    if (!cloud->IsLoggedIn()) {
        if (QXUI_MsgBox(owner, kAskLogin, kCaption, 0, kQuestionTopmost) == IDYES)
            RunInstruct(L"PopCloudLoginDlg", Json::Value());
        // The dialog is modal: what the user did there is the state now, whatever was answered.
        if (!cloud->IsLoggedIn())
            return false;
    }
    if (!BoundCloudAccount(*cloud, account).empty())
        return true;
    if (QXUI_MsgBox(owner, kAskBind, kCaption, 0, kQuestionTopmost) == IDYES)
        RunInstruct(L"PopCloudAccountMgrDlg", Json::Value());
    return !BoundCloudAccount(*cloud, account).empty();
}

bool QXTEngineInterface::PopConditionOrderParamPanel(const Json::Value&, const Json::Value& preOrderParam,
                                                     const Json::Value&) {
    Json::Value param(Json::objectValue);
    param[L"PreOrderParam"] = preOrderParam;
    param[L"WorkMode"] = 0;
    return RunInstruct(L"PopConditionOrderParamPanel", param);
}

bool QXTEngineInterface::ControlConditionOrder(const Json::Value& account, int command, int conditionOrderId,
                                               HWND parent) {
    Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
    if (!engine || !Olvex::Kernel::GetCloudService() || conditionOrderId == -1)
        return false;
    // A command outside the table would send an operation without a name; it never reaches the cloud.
    if (command < 0 || command >= static_cast<int>(std::size(kCommands)))
        return false;
    const ConditionOrderCommand& chosen = kCommands[command];
    Json::Value request(Json::objectValue);
    request[L"command"] = chosen.command;
    request[L"type"] = L"1";
    return engine->CallCloudConditionOrderOp(account, chosen.label, request,
                                             Olvex::Utility::IntToWString(conditionOrderId), Json::Value(),
                                             parent, chosen.operation);
}

bool QXTEngineInterface::CallCloudConditionOrderOp(const Json::Value& account, const std::wstring& label,
                                                   const Json::Value& request, const std::wstring& idText,
                                                   const Json::Value& extra, HWND parent,
                                                   const std::wstring& operation) {
    if (!CanUseCloudConditionOrder(account, parent))
        return false;
    Handle<Interface::EntityAccountI> entity = EntityAccountOf(account);
    if (!entity)
        return false;
    std::wstring answer;
    entity->ConditionOrderOp(answer, label, request, idText, extra, parent, operation);
    // The caller must not be told that an order was started, paused or deleted when the cloud refused.
    return !IsCloudRefusal(answer);
}

bool QXTEngineInterface::CanUseCloudConditionOrder(const Json::Value& account, HWND parent) {
    const HWND window = parent != nullptr ? parent : MainWindow();
    if (Handle<Interface::EntityAccountI> entity = EntityAccountOf(account)) {
        Json::Value status;
        entity->GetStatus(status, Json::Value());
        if (GetJsonString(status, L"ConnectStatus", L"Failed") != L"OK") {
            QXUI_MsgBox(window, kDisconnected, kCaption, 0, kNotice);
            return false;
        }
    }
    if (IsTradeLocked()) {
        QXUI_MsgBox(window, kLocked, kCaption, 0, kNotice);
        return false;
    }
    return CheckCloudAccount(account, window);
}
