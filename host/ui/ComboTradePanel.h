// The frame's combo trade panel "CWComboTradePanel": a content window with the panel's own child windows
// (contract, price and volume fields, buy and sell buttons) and the panel's order control.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostContentWindow.h"
#include "platform/KZCtrls/OrderUniformControl.h"

namespace Olvex::Host {

// UI thread only, like every content window. The order control lives as long as the panel object, so
// that a window made over the panel may keep its address; Close ends the panel's windows only.
class ComboTradePanel final : public HostContentWindow {
public:
    static constexpr wchar_t kType[] = L"CWComboTradePanel";
    // The child windows' control ids.
    static constexpr int kContractField = 2001;
    static constexpr int kPriceField = 2002;
    static constexpr int kVolumeField = 2003;
    static constexpr int kBuyButton = 2004;
    static constexpr int kSellButton = 2005;

    // A visible panel of 1000 by 400 pixels at (x, y) of `parent`'s client area.
    ComboTradePanel(HWND parent, int x, int y);
    ~ComboTradePanel() override;

    // Shows or hides the panel; showing it shows its own child windows again too (a window laid over the
    // panel may have hidden them), as the panel lays itself out when the frame shows it.
    void Show(bool show) override;

    COrderUniformControl& OrderControl() { return *orderControl_; }
    // The order control's address as a content window's "OrderControl" parameter gives it: decimal text.
    std::uint64_t OrderControlAddress() const { return orderControl_->GetAddress(); }

private:
    std::unique_ptr<COrderUniformControl> orderControl_;
};

}  // namespace Olvex::Host
