// The simulated UI frame: main window and open content windows.
#include "host/ui/UIFrame.h"

#include <utility>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "port/WinUser.h"

namespace Olvex::Host {

namespace {

// Keeps the main window and the content windows held open by type, both guarded by mutex_. Methods
// that make or end windows turn back off the UI thread, so two threads never change this state at
// once, and they do the window work itself between or after the locked sections. Start has to come
// before OpenComboTradePanel, which needs the main window.
constexpr wchar_t kMainWindowClass[] = L"OlvexMainFrame";

}  // namespace

UIFrame::UIFrame(UiThread& ui) : HostService(Interface::kUIFrameServiceId), ui_(ui) {}

UIFrame::~UIFrame() = default;

bool UIFrame::Start() {
    if (!ui_.IsUiThread())
        return false;
    {
        Port::MutexLock lock(mutex_);
        // A handle whose window has been destroyed does not count, so Start can then make a new
        // one.
        if (mainWnd_ && Port::IsWindow(mainWnd_))
            return false;
    }
    Port::WindowSpec spec;
    spec.className = kMainWindowClass;
    spec.text = L"Olvex";
    spec.style = WS_POPUP | WS_VISIBLE;
    spec.rect = RECT{0, 0, 1200, 800};
    HWND main = Port::CreateHeadlessWindow(nullptr, nullptr, spec);
    Port::MutexLock lock(mutex_);
    mainWnd_ = main;
    return true;
}

void UIFrame::CloseAll() {
    if (!ui_.IsUiThread())
        return;
    std::map<std::wstring, Utility::Handle<HostContentWindow>> open;
    HWND main;
    {
        Port::MutexLock lock(mutex_);
        // Emptying the map first means that a lookup made during the closing finds nothing.
        open.swap(open_);
        main = mainWnd_;
        mainWnd_ = nullptr;
    }
    // Without the lock: a window's Close may ask the frame again.
    for (auto& [type, window] : open)
        window->Close(0);
    // Lets the content windows go before their parent window is destroyed.
    open.clear();
    if (main && Port::IsWindow(main))
        Port::DestroyWindow(main);
}

HWND UIFrame::GetMainWnd() {
    Port::MutexLock lock(mutex_);
    return mainWnd_;
}

void UIFrame::FindContentWindow(Utility::Handle<Interface::ContentWindowI>& window,
                                const std::wstring& type) {
    Utility::Handle<HostContentWindow> found;
    {
        Port::MutexLock lock(mutex_);
        auto it = open_.find(type);
        if (it != open_.end())
            found = it->second;
    }
    // `found` holds the object while the caller's handle is made; with no match this empties the
    // caller's handle.
    window = Utility::Handle<Interface::ContentWindowI>(found.get());
}

bool UIFrame::OpenComboTradePanel() {
    if (!ui_.IsUiThread())
        return false;
    HWND main;
    {
        Port::MutexLock lock(mutex_);
        if (open_.count(ComboTradePanel::kType) != 0 || !mainWnd_)
            return false;
        main = mainWnd_;
    }
    Utility::Handle<HostContentWindow> panel(new ComboTradePanel(main, 0, 400));
    Port::MutexLock lock(mutex_);
    open_[ComboTradePanel::kType] = panel;
    return true;
}

bool UIFrame::CloseComboTradePanel() {
    if (!ui_.IsUiThread())
        return false;
    Utility::Handle<HostContentWindow> panel;
    {
        Port::MutexLock lock(mutex_);
        auto it = open_.find(ComboTradePanel::kType);
        if (it == open_.end())
            return false;
        // The local handle keeps the panel alive through Close after the map entry is erased.
        panel = std::move(it->second);
        open_.erase(it);
    }
    panel->Close(0);
    return true;
}

Utility::Handle<ComboTradePanel> UIFrame::ComboPanel() {
    Port::MutexLock lock(mutex_);
    auto it = open_.find(ComboTradePanel::kType);
    if (it == open_.end())
        return {};
    // Only OpenComboTradePanel stores under this key, so the entry is a ComboTradePanel.
    return Utility::Handle<ComboTradePanel>(it->second);
}

}  // namespace Olvex::Host
