// The frame-side test doubles.
#include "ui/testing/FakeFrame.h"

#include <algorithm>
#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "port/Window.h"

namespace Olvex::Ui::testing {

// Child i fills a full-width row 20 pixels high with id 100 + i, so the third child (i = 2) spans
// y 40 to 60 and has id 102. Rows are not limited by the panel's height, and a count of zero
// creates no children.
FakePanel::FakePanel(int width, int height, int children) {
    SetType(L"CWComboTradePanel");
    window_ = Port::CreateHeadlessWindow(
        nullptr, nullptr,
        Port::WindowSpec{.className = L"Panel", .style = WS_VISIBLE, .rect = RECT{0, 0, width, height}});
    for (int i = 0; i < children; ++i) {
        children_.push_back(
            Port::CreateHeadlessWindow(nullptr, nullptr,
                                       Port::WindowSpec{.className = L"PanelChild",
                                                        .style = WS_CHILD | WS_VISIBLE,
                                                        .rect = RECT{0, 20 * i, width, 20 * i + 20},
                                                        .parent = window_,
                                                        .id = 100 + i}));
    }
}

FakePanel::~FakePanel() {
    // The handle is checked first because the window can be destroyed before this object is.
    if (Port::IsWindow(window_))
        Port::DestroyWindow(window_);
}

void FakePanel::Show(bool show) {
    ContentWindow::Show(show);
    // Counts show requests, not changes of state: a second Show(true) counts again, while hiding
    // leaves the counter alone.
    if (show)
        ++showTrue_;
    Port::ShowWindow(window_, show ? SW_SHOW : SW_HIDE);
}

RecordingContentWindow::RecordingContentWindow(std::wstring type) {
    SetType(std::move(type));
}

void RecordingContentWindow::SetParent(HWND newParent) {
    ContentWindow::SetParent(newParent);
    parent = newParent;
}

void RecordingContentWindow::Move(int x, int y, int width, int height) {
    // RECT stores edges rather than a size, so Move(10, 5, 100, 20) is recorded as {10, 5, 110,
    // 25}. Only the latest placement is kept.
    place = RECT{x, y, x + width, y + height};
    ++moves;
}

FakeUIFrame::FakeUIFrame() : ServiceInterface(Interface::kUIFrameServiceId, 1) {}

void FakeUIFrame::FindContentWindow(Handle<Interface::ContentWindowI>& window, const std::wstring& type) {
    // Misses are counted too. An unmatched type overwrites the caller's handle with an empty one.
    ++finds;
    window = type == L"CWComboTradePanel" ? Handle<Interface::ContentWindowI>(panel)
                                          : Handle<Interface::ContentWindowI>();
}

FakeContentWindowSvc::FakeContentWindowSvc() : ServiceInterface(Interface::kContentWindowSvcId, 1) {}

void FakeContentWindowSvc::RegisterProvider(Handle<Interface::ContentWindowProviderI> provider) {
    providers.push_back(provider);
}

void FakeContentWindowSvc::UnregisterProvider(Handle<Interface::ContentWindowProviderI> provider) {
    auto it = std::find(providers.begin(), providers.end(), provider);
    // Erasing end() is undefined, so an unknown provider is ignored. One registered twice loses
    // only its first entry.
    if (it == providers.end())
        return;
    providers.erase(it);
}

void FakeContentWindowSvc::CreateContentWindow(Handle<Interface::ContentWindowI>& window,
                                               const std::wstring& type, const Utility::OptionMap&) {
    // Cleared first, so a type absent from types yields an empty handle rather than the caller's
    // old value.
    window = Handle<Interface::ContentWindowI>();
    if (!types.count(type))
        return;
    Handle<RecordingContentWindow> made_(new RecordingContentWindow(type));
    made.push_back(made_);
    window = made_;
}

Handle<RecordingContentWindow> FakeContentWindowSvc::Made(const std::wstring& type) const {
    // Searches from the newest, so after two creations of one type the later window is returned.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if ((*it)->GetType() == type)
            return *it;
    }
    return Handle<RecordingContentWindow>();
}

UiTestPlatform::UiTestPlatform() {
    scope.platform.kernel->SetCanCache(false);
    scope.platform.registry->SetService(Interface::kUIFrameServiceId,
                                        Handle<Interface::ServiceInterfaceI>(frame.get()));
    scope.platform.registry->SetService(Interface::kContentWindowSvcId,
                                        Handle<Interface::ServiceInterfaceI>(windows.get()));
}

// The destructor body runs before members are destroyed, so both services leave the registry while
// frame and windows still exist.
UiTestPlatform::~UiTestPlatform() {
    RemoveFrame();
    RemoveContentWindows();
}

void UiTestPlatform::RemoveFrame() {
    scope.platform.registry->RemoveService(Interface::kUIFrameServiceId);
}

void UiTestPlatform::RemoveContentWindows() {
    scope.platform.registry->RemoveService(Interface::kContentWindowSvcId);
}

}  // namespace Olvex::Ui::testing
