// The test provider's content window and its dialog.
#include "host/testing/TestContentWindows.h"

#include <cwchar>

#include "Olvex/Interface/ServiceIds.h"
#include "platform/KZCtrls/MsgBox.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Controls.h"
#include "port/WinUser.h"

namespace Olvex::Host::testing {

namespace {

// Puts a small monitor dialog over a panel that is already open and drives it by JSON commands.
// The provider makes a window for each matching request; its constructor looks up the panel
// through the frame, creates the dialog inside it and adopts the dialog's handle. Without a panel
// the window exists with no dialog, and its JSON commands do nothing. The End command and the
// button share one flag, which decides whether a click asks first.
constexpr UINT kTemplateId = 9901;

void RegisterTemplate() {
    Port::DialogTemplate dialog;
    dialog.style = WS_CHILD | WS_VISIBLE;
    dialog.rect = {0, 0, 1000, 400};
    Port::DialogControl log;
    log.id = kTestLogId;
    log.className = Port::kRichEditClass;
    log.rect = {10, 10, 990, 340};
    log.style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
    Port::DialogControl button;
    button.id = kTestButtonId;
    button.className = Port::kButtonClass;
    button.text = L"中止";
    button.rect = {450, 350, 550, 380};
    dialog.controls = {log, button};
    Port::RegisterDialogTemplate(kTemplateId, dialog);
}

}  // namespace

OLVEX_BEGIN_MESSAGE_MAP(TestMonitorDialog, Port::CDialog)
Port::OnBnClicked<&TestMonitorDialog::OnButton>(kTestButtonId),
    OLVEX_END_MESSAGE_MAP()

        TestMonitorDialog::TestMonitorDialog(std::uint64_t orderControl)
    : Port::CDialog(kTemplateId), orderControl_(orderControl) {}

// Leaves the dialog open: only the flag and the caption change, and the next click closes it
// without asking.
void TestMonitorDialog::End() {
    ended_ = true;
    Port::SetWindowTextW(Port::GetDlgItem(m_hWnd, kTestButtonId), L"确认");
}

void TestMonitorDialog::OnButton() {
    if (!ended_) {
        // Counted before the box shows, so a declined question counts too; a click after End()
        // does not.
        ++asked;
        if (QXUI_MsgBox(this, L"中止所有的任务吗？", L"提示", 0, MB_OKCANCEL) != IDOK)
            return;
    }
    EndDialog(IDCANCEL);
    // Looked up by number at click time instead of through a kept pointer; a null result skips
    // ending the orders.
    if (COrderUniformControl* control = COrderUniformControl::FindLive(orderControl_))
        control->EndSmartOrder();
}

TestMonitorWindow::TestMonitorWindow(const Utility::OptionMap& params, Interface::UIFrameI& frame)
    : HostContentWindow(L"TestMonitor") {
    Utility::Handle<Interface::ContentWindowI> panel;
    frame.FindContentWindow(panel, L"CWComboTradePanel");
    if (!panel || !panel->GetHwnd())
        return;
    RegisterTemplate();
    const std::wstring& address = Utility::GetMapString(params, L"OrderControl");
    // Parsed as decimal: "1234" gives 1234, while text without leading digits, or "0x1F", gives 0.
    dialog_ = std::make_unique<TestMonitorDialog>(std::wcstoull(address.c_str(), nullptr, 10));
    if (dialog_->CreateInWindow(kTemplateId, panel->GetHwnd()))
        Adopt(dialog_->m_hWnd);
}

TestMonitorWindow::~TestMonitorWindow() {
    dialog_.reset();
}

void TestMonitorWindow::Do(Json::Value& result, const Json::Value& param) {
    // Reset first, so every path, including an unknown function, returns an empty value.
    result = Json::Value();
    if (!dialog_ || !dialog_->m_hWnd)
        return;
    const std::wstring function = GetJsonString(param, L"Function", L"");
    if (function == L"Append")
        Port::RichEditAppend(Port::GetDlgItem(dialog_->m_hWnd, kTestLogId),
                             GetJsonString(param, L"Text", L"") + L"\r\n", 0);
    else if (function == L"End")
        dialog_->End();
}

std::shared_ptr<std::wstring> TestMonitorWindow::ExecuteCommand(const std::wstring& command,
                                                                const Utility::OptionMap& params) {
    // With Value "5" the answer is "ran Echo 5".
    if (command == L"Echo")
        return std::make_shared<std::wstring>(L"ran Echo " + Utility::GetMapString(params, L"Value"));
    // A null pointer here, as distinct from an empty string; other commands go to the base class.
    if (command == L"Nothing")
        return nullptr;
    return HostContentWindow::ExecuteCommand(command, params);
}

void TestWindowProvider::CreateContentWindow(Utility::Handle<Interface::ContentWindowI>& window,
                                             const std::wstring& type, const Utility::OptionMap& params) {
    // For another type the caller's handle stays as it was.
    if (type != L"TestMonitor")
        return;
    // Recorded before construction, so a window that finds no panel is listed too.
    made.push_back(params);
    window = Utility::Handle<Interface::ContentWindowI>(new TestMonitorWindow(params, *frame_));
}

std::shared_ptr<std::vector<Utility::OptionMap>> TestWindowProvider::GetContentWindowTypes() {
    return std::make_shared<std::vector<Utility::OptionMap>>(
        std::vector<Utility::OptionMap>{{{L"Type", L"TestMonitor"},
                                         {L"Name", L"Test monitor"},
                                         {L"Public", L"false"},
                                         {L"MenuName", L"Test"}}});
}

}  // namespace Olvex::Host::testing
