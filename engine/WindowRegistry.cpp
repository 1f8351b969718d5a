// The trade window registry: the main window, the stack of trade windows that hand the focus back to each
// other as they close, and the window that is active in trading.
#include <algorithm>
#include <vector>

#include "engine/QXTEngineInterface.h"
#include "port/CriticalSection.h"
#include "port/WinUser.h"
#include "port/Window.h"

using Olvex::Port::SectionGuard;

namespace {

// True when `hwnd` lies anywhere in the tree of child windows below `parent`, searched depth first in
// z-order. The walk keeps its own stack of siblings still to visit, so a deep tree cannot exhaust the
// thread's stack.
bool IsDescendantWindow(HWND parent, HWND hwnd) {
    std::vector<HWND> pending;
    HWND next = Olvex::Port::GetWindow(parent, GW_CHILD);
    while (next != nullptr || !pending.empty()) {
        if (next == nullptr) {
            next = pending.back();
            pending.pop_back();
        }
        if (next == hwnd)
            return true;
        // The child's own tree comes before its later siblings.
        if (HWND sibling = Olvex::Port::GetWindow(next, GW_HWNDNEXT))
            pending.push_back(sibling);
        next = Olvex::Port::GetWindow(next, GW_CHILD);
    }
    return false;
}

}  // namespace

void QXTEngineInterface::SetMainWindow(HWND hwnd) {
    SectionGuard guard(windowLock_);
    mainWindow_ = hwnd;
    if (activeWindow_ == nullptr)
        activeWindow_ = hwnd;
}

void QXTEngineInterface::PushWindow(HWND hwnd) {
    SectionGuard guard(windowLock_);
    windowStack_.push_back(hwnd);
}

HWND QXTEngineInterface::PopWindow(HWND hwnd) {
    SectionGuard guard(windowLock_);
    auto found = std::find(windowStack_.begin(), windowStack_.end(), hwnd);
    if (found != windowStack_.end())
        windowStack_.erase(found);
    for (auto it = windowStack_.rbegin(); it != windowStack_.rend(); ++it) {
        if (Olvex::Port::IsWindow(*it))
            return *it;
    }
    return mainWindow_;
}

void QXTEngineInterface::ActivateWindow(HWND hwnd) {
    SectionGuard guard(windowLock_);
    auto found = std::find(windowStack_.begin(), windowStack_.end(), hwnd);
    if (found != windowStack_.end()) {
        windowStack_.erase(found);
        windowStack_.push_back(hwnd);
    }
    activeWindow_ = hwnd != nullptr ? hwnd : mainWindow_;
}

bool QXTEngineInterface::IsActiveWindowOrChild(HWND hwnd) {
    SectionGuard guard(windowLock_);
    if (hwnd == activeWindow_)
        return true;
    return activeWindow_ != nullptr && IsDescendantWindow(activeWindow_, hwnd);
}
