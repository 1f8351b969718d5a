// The frame's combo trade panel and its child windows.
#include "host/ui/ComboTradePanel.h"

#include "port/Controls.h"
#include "port/WinUser.h"

namespace Olvex::Host {

namespace {

// Builds a visible panel window under the given parent and fills it from a fixed table of child
// controls. The table drives both construction and Show, so a row added to it is created and shown
// again without further code. The ids tie the two passes together: construction gives each control
// its id, and Show finds the control by it.
struct Child {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    RECT rect;
};

const Child kChildren[] = {
    {ComboTradePanel::kContractField, L"Edit", L"rb2501", {10, 10, 210, 34}},
    {ComboTradePanel::kPriceField, L"Edit", L"3500", {220, 10, 320, 34}},
    {ComboTradePanel::kVolumeField, L"Edit", L"1", {330, 10, 390, 34}},
    {ComboTradePanel::kBuyButton, Port::kButtonClass, L"买入", {10, 50, 110, 80}},
    {ComboTradePanel::kSellButton, Port::kButtonClass, L"卖出", {120, 50, 220, 80}},
};

}  // namespace

ComboTradePanel::ComboTradePanel(HWND parent, int x, int y)
    : HostContentWindow(kType, L"组合交易面板", parent, RECT{x, y, x + 1000, y + 400}, true),
      orderControl_(std::make_unique<COrderUniformControl>(Json::Value())) {
    HWND panel = GetHwnd();
    for (const Child& child : kChildren) {
        Port::DialogControl control;
        control.id = child.id;
        control.className = child.className;
        control.text = child.text;
        control.rect = child.rect;
        Port::CreateControl(panel, control);
    }
}

ComboTradePanel::~ComboTradePanel() = default;

void ComboTradePanel::Show(bool show) {
    HostContentWindow::Show(show);
    HWND panel = GetHwnd();
    // Hiding stops here because the children are left as they are; a null handle means the panel's
    // window is already gone.
    if (!show || !panel)
        return;
    for (const Child& child : kChildren) {
        if (HWND control = Port::GetDlgItem(panel, child.id))
            Port::ShowWindow(control, SW_SHOW);
    }
}

}  // namespace Olvex::Host
