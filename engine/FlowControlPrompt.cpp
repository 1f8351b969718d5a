// PromptOrderFlowControl: while the account is held back by flow control, keeps the caller waiting in the
// modal prompt and tells it whether the user gave the request up.
#include "Olvex/Interface/UIServices.h"
#include "engine/QXTEngineInterface.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/Window.h"
#include "port/Wnd.h"
#include "ui/OrderFlowCtrlTipDlg.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;
namespace Port = Olvex::Port;

namespace {

constexpr int kTradeLogLevel = 14;

// A window of another object (the caller's, the frame's) lent to the prompt as its owner; the wrapper
// lets it go again without destroying it.
class LentWindow {
public:
    explicit LentWindow(HWND hwnd) {
        if (hwnd)
            wnd_.Attach(hwnd);
    }
    ~LentWindow() { wnd_.Detach(); }
    LentWindow(const LentWindow&) = delete;
    LentWindow& operator=(const LentWindow&) = delete;

    Port::CWnd* Get() { return wnd_.m_hWnd ? &wnd_ : nullptr; }

private:
    Port::CWnd wnd_;
};

// The caller's window, else the client's main window, else the focus window (which may be none). A
// parent handle that names no live window is passed over.
HWND ChooseOwner(HWND parent) {
    if (parent && Port::IsWindow(parent))
        return parent;
    if (Handle<Interface::UIFrameI> frame = Olvex::Kernel::GetUIFrameService()) {
        HWND main = frame->GetMainWnd();
        if (main && Port::IsWindow(main))
            return main;
    }
    return Port::GetFocus();
}

}  // namespace

bool QXTEngineInterface::PromptOrderFlowControl(const Json::Value& account, HWND parent) {
    if (!IsInOrderFlowControl(account))
        return false;
    // Dialog templates are process-wide in this window layer: there is no module state to switch to.
    LentWindow owner(ChooseOwner(parent));
    COrderFlowCtrlTipDlg prompt(account, owner.Get());
    if (prompt.DoModal() != IDCANCEL)
        return false;
    WriteAccountLog(kTradeLogLevel, account, L"进入流控状态，客户取消下单操作", L"", L"交易引擎");
    return true;
}
