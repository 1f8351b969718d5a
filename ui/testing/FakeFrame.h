// Test doubles of the frame side for the monitor's tests: a UI frame service whose combo trade panel is a
// content window with a headless window and child windows, a content-window service that makes recording
// money bars and captions and keeps the providers registered with it, and a fixture that puts both into
// the kernel test platform. Test-only; nothing of the product links it.
//
// Surface: FakePanel, RecordingContentWindow, FakeUIFrame, FakeContentWindowSvc, UiTestPlatform.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Handle"
#include "framework/kernel/ContentWindow.h"
#include "framework/kernel/ServiceInterface.h"
#include "framework/kernel/testing/FakePlatform.h"

namespace Olvex::Ui::testing {

using Utility::Handle;

// The combo trade panel: a visible headless window of the calling thread, `width` by `height`, with
// `children` visible child windows. Show shows or hides the window and is counted. Destroys its window.
class FakePanel final : public Kernel::ContentWindow {
public:
    FakePanel(int width, int height, int children);
    ~FakePanel() override;

    HWND GetHwnd() override { return window_; }
    void Show(bool show) override;

    const std::vector<HWND>& Children() const { return children_; }
    int ShowTrueCalls() const { return showTrue_; }

private:
    HWND window_ = nullptr;
    std::vector<HWND> children_;
    int showTrue_ = 0;
};

// A platform content window ("MoneyBar", "TradePanelCaption") that records what the monitor asks of it.
class RecordingContentWindow final : public Kernel::ContentWindow {
public:
    explicit RecordingContentWindow(std::wstring type);

    void SetParent(HWND parent) override;
    void Move(int x, int y, int width, int height) override;

    HWND parent = nullptr;
    RECT place{0, 0, 0, 0};
    int moves = 0;
};

// "Olvex.Platform.Service.UIFrame": FindContentWindow answers the panel for "CWComboTradePanel" while one
// is open, and nothing for any other type; GetMainWnd answers `mainWnd`.
class FakeUIFrame final : public Kernel::ServiceInterface, public Interface::UIFrameI {
public:
    FakeUIFrame();

    HWND GetMainWnd() override { return mainWnd; }
    void FindContentWindow(Handle<Interface::ContentWindowI>& window, const std::wstring& type) override;

    Handle<FakePanel> panel;  // empty: no panel open
    HWND mainWnd = nullptr;
    int finds = 0;
};

// "Olvex.Platform.Service.ContentWindowSvc": makes a RecordingContentWindow for each type in `types`
// (both known ones by default) and keeps each window it made; keeps the registered providers in order.
class FakeContentWindowSvc final : public Kernel::ServiceInterface, public Interface::ContentWindowSvcI {
public:
    FakeContentWindowSvc();

    void RegisterProvider(Handle<Interface::ContentWindowProviderI> provider) override;
    void UnregisterProvider(Handle<Interface::ContentWindowProviderI> provider) override;
    void CreateContentWindow(Handle<Interface::ContentWindowI>& window, const std::wstring& type,
                             const Utility::OptionMap& params) override;

    // The last window made of the type, empty when none.
    Handle<RecordingContentWindow> Made(const std::wstring& type) const;

    std::set<std::wstring> types{L"MoneyBar", L"TradePanelCaption"};
    std::vector<Handle<Interface::ContentWindowProviderI>> providers;
    std::vector<Handle<RecordingContentWindow>> made;
};

// The kernel test platform with the frame and the content-window service registered; the kernel forbids
// caching, so a test may take either away with Remove.
class UiTestPlatform {
public:
    UiTestPlatform();
    ~UiTestPlatform();

    void RemoveFrame();
    void RemoveContentWindows();

    Kernel::testing::PlatformScope scope;
    Handle<FakeUIFrame> frame{new FakeUIFrame};
    Handle<FakeContentWindowSvc> windows{new FakeContentWindowSvc};
};

}  // namespace Olvex::Ui::testing
