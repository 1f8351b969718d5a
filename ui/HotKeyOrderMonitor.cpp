// The hot-key order monitor window, its commands and its provider.
#include "ui/HotKeyOrderMonitor.h"

#include <limits>
#include <new>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Window.h"

using Olvex::Utility::Handle;
using Olvex::Utility::OptionMap;
namespace Interface = Olvex::Interface;
namespace Port = Olvex::Port;

// Takes plain decimal digits only; a sign, a space or a hexadecimal letter makes the whole text
// count as no control. Zero is the result for every refusal, so the caller needs no separate error
// path.
std::uint64_t ParseOrderControl(const std::wstring& text) {
    if (text.empty())
        return 0;
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return 0;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - L'0');
        // Tested before the multiplication, because unsigned arithmetic would wrap silently and
        // could produce some other address. With 1844674407370955161 read so far, a next digit of
        // 5 still fits and gives the largest value, while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    // A well-formed number is not enough: it is used as an object's address later, so it must name
    // a control that is alive now.
    return COrderUniformControl::IsLive(value) ? value : 0;
}

// The constructor cannot report failure. Without the frame, the panel, the panel's window or the
// created dialog, the object exists with no dialog, and the other methods have to cope with that.
CWHotKeyOrderMonitor::CWHotKeyOrderMonitor(const OptionMap& params) : QXTContentWindow2(params) {
    Handle<Interface::UIFrameI> frame = Olvex::Kernel::GetUIFrameService();
    if (!frame)
        return;
    const std::wstring& persistent = Olvex::Utility::GetMapString(params, L"PersistentDataID");
    if (!persistent.empty())
        SetPersistentDataID(persistent, OptionMap());
    const std::wstring& transient = Olvex::Utility::GetMapString(params, L"TransientDataID");
    if (!transient.empty())
        SetTransientDataID(transient, OptionMap());

    Handle<Interface::ContentWindowI> panel;
    frame->FindContentWindow(panel, L"CWComboTradePanel");
    if (panel) {
        HWND panelWindow = panel->GetHwnd();
        if (Port::IsWindow(panelWindow)) {
            auto dialog = std::make_unique<CDlgHotKeyOrderMonitor>(
                ParseOrderControl(Olvex::Utility::GetMapString(params, L"OrderControl")));
            // The dialog stays in the local pointer until it is created, placed and shown, so
            // dialog_ never holds one whose creation failed. A failed one is destroyed at the end
            // of this block.
            if (dialog->CreateInWindow(CDlgHotKeyOrderMonitor::kTemplateId, panelWindow)) {
                Port::SetParent(dialog->m_hWnd, panelWindow);
                RECT client{};
                Port::GetClientRect(panelWindow, &client);
                // Covers the panel's whole client area. The resulting size change is also what
                // lays out the dialog's contents for the panel's real size.
                dialog->MoveWindow(client.left, client.top, client.right - client.left,
                                   client.bottom - client.top, true);
                dialog->ShowWindow(SW_SHOW);
                dialog->BringWindowToTop();
                dialog_ = std::move(dialog);
            }
        }
    }
    // Attached only when there is a live window, as the base class would otherwise be given a null
    // handle.
    if (HWND window = DialogWindow()) {
        SetType(Olvex::Utility::GetMapString(params, L"Type"));
        AttachHwnd(window);
    }
}

CWHotKeyOrderMonitor::~CWHotKeyOrderMonitor() {
    // Comes first, so that the base class lets go of the window handle before the window is
    // destroyed.
    Detach();
    if (dialog_) {
        // The dialog's window is a child of the panel's and vanishes with it, so the object may
        // outlive its window and must not destroy it twice.
        if (Port::IsWindow(dialog_->m_hWnd))
            dialog_->DestroyWindow();
        dialog_.reset();
    }
}

// The common guard of the methods that act on the window: null both when no dialog was made and
// when its window has already been destroyed.
HWND CWHotKeyOrderMonitor::DialogWindow() const {
    return dialog_ && Port::IsWindow(dialog_->m_hWnd) ? dialog_->m_hWnd : nullptr;
}

void CWHotKeyOrderMonitor::SetParent(HWND parent) {
    QXTContentWindow2::SetParent(parent);
    if (HWND window = DialogWindow())
        Port::SetParent(window, parent);
}

HWND CWHotKeyOrderMonitor::GetParent() {
    HWND window = DialogWindow();
    return window ? Port::GetParent(window) : nullptr;
}

void CWHotKeyOrderMonitor::Redraw() {
    QXTContentWindow2::Redraw();
    if (HWND window = DialogWindow())
        Port::InvalidateRect(window, nullptr, true);
}

void CWHotKeyOrderMonitor::Show(bool show) {
    QXTContentWindow2::Show(show);
}

void CWHotKeyOrderMonitor::Move(int x, int y, int width, int height) {
    QXTContentWindow2::Move(x, y, width, height);
    if (DialogWindow())
        dialog_->MoveWindow(x, y, width, height, true);
}

std::shared_ptr<std::vector<OptionMap>> CWHotKeyOrderMonitor::BuildMenu(HMENU menu, int first, int second,
                                                                        int third,
                                                                        const std::vector<OptionMap>& items) {
    return QXTContentWindow2::BuildMenu(menu, first, second, third, items);
}

void CWHotKeyOrderMonitor::OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) {
    QXTContentWindow2::OnOlvexNotify(msgId, first, second);
}

BOOL CWHotKeyOrderMonitor::PreTranslateMessage(MSG* message) {
    // FALSE tells the caller that the message was not consumed and must be dispatched as usual.
    return DialogWindow() ? dialog_->PreTranslateMessage(message) : FALSE;
}

HWND CWHotKeyOrderMonitor::GetHwnd() {
    return dialog_ ? dialog_->m_hWnd : nullptr;
}

// Stops notifications and drops the embedded windows, but the dialog stays up until the destructor
// runs. Calls that arrive between the two still find it.
void CWHotKeyOrderMonitor::Close(int) {
    if (Handle<MyMsgHandler> handler = GetHandler())
        handler->UnsubscribeAll();
    if (dialog_)
        dialog_->ReleaseContentWindows();
}

std::shared_ptr<std::wstring> CWHotKeyOrderMonitor::ExecuteCommand(const std::wstring& command,
                                                                   const OptionMap&) {
    // Commands are ignored without a live window. The result is null in every case, so a caller
    // cannot tell an unknown command from one that was carried out.
    HWND window = DialogWindow();
    if (!window)
        return nullptr;
    if (command == L"UpdateWindowData")
        Port::PostMessageW(window, kMonitorUpdateWindowDataMessage, 0, 0);
    else if (command == L"NewParam")
        Port::PostMessageW(window, kMonitorNewParamMessage, 0, 0);
    else if (command == L"SaveParam")
        Port::SendMessageW(window, kMonitorSaveParamMessage, 0, 0);
    return nullptr;
}

void CWHotKeyOrderMonitor::Do(Json::Value& result, const Json::Value& param) {
    // The caller's result is cleared even for an unknown function, so no old value can be taken
    // for an answer.
    result = Json::Value();
    const std::wstring function = GetJsonString(param, L"Function", L"");
    if (function == L"AddReorderStateMsg") {
        const std::wstring reorderId = GetJsonString(param, L"ReorderId", L"");
        const std::wstring stateMsg = GetJsonString(param, L"StateMsg", L"");
        if (!stateMsg.empty() && dialog_)
            dialog_->AppendStateMsg(reorderId, stateMsg);
    } else if (function == L"EndMonitor") {
        if (HWND window = DialogWindow())
            Port::PostMessageW(window, CDlgHotKeyOrderMonitor::kEndMonitorMessage, 0, 0);
    }
}

void CWHotKeyOrderMonitorProvider::CreateContentWindow(Handle<Interface::ContentWindowI>& window,
                                                       const std::wstring& type, const OptionMap& params) {
    // Emptied first, so each early return leaves the caller with no window instead of the one held
    // before.
    window = Handle<Interface::ContentWindowI>();
    if (type != kHotKeyOrderMonitorType)
        return;
    OptionMap copy = params;
    // The constructor reads the type from its parameters, and the caller's map is constant, hence
    // the copy.
    copy[L"Type"] = type;
    Handle<Interface::ContentWindowI> made(new (std::nothrow) CWHotKeyOrderMonitor(copy));
    // Catches only a failed allocation. A window that found no panel is still handed out, so a
    // caller that needs the dialog has to check for it.
    if (!made)
        return;
    made->SetType(type);
    const std::wstring& persistent = Olvex::Utility::GetMapString(copy, L"PersistentDataID");
    // The constructor returns before setting the data ids when there is no frame, so setting them
    // here covers that case too.
    if (!persistent.empty())
        made->SetPersistentDataID(persistent, OptionMap());
    const std::wstring& transient = Olvex::Utility::GetMapString(copy, L"TransientDataID");
    if (!transient.empty())
        made->SetTransientDataID(transient, OptionMap());
    window = made;
}

std::shared_ptr<std::vector<OptionMap>> CWHotKeyOrderMonitorProvider::GetContentWindowTypes() {
    // The type entry uses the constant that CreateContentWindow compares with, so a type taken
    // from this list is one the provider accepts.
    return std::make_shared<std::vector<OptionMap>>(
        std::vector<OptionMap>{{{L"Type", kHotKeyOrderMonitorType},
                                {L"Name", L"热键下单监控"},
                                {L"Public", L"false"},
                                {L"MenuName", L"热键下单监控"}}});
}
