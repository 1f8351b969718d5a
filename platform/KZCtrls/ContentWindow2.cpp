// The content-window class's state and the frame's calls.
#include "platform/KZCtrls/ContentWindow2.h"

#include "port/Window.h"

// Records what the frame last asked of a content window. Only Show acts on a real window, the
// attached one; parent, place and redraw requests are just stored or counted.
QXTContentWindow2::QXTContentWindow2(const Olvex::Utility::OptionMap& params) : params_(params) {}

QXTContentWindow2::~QXTContentWindow2() = default;

void QXTContentWindow2::SetParent(HWND parent) {
    parent_ = parent;
}

void QXTContentWindow2::Redraw() {
    ++redraws_;
}

void QXTContentWindow2::Show(bool show) {
    shown_ = show;
    // Covers both no attached window and one already destroyed. The flag is stored either way, but
    // AttachHwnd doesn't apply it, so a window attached later needs another Show.
    if (Olvex::Port::IsWindow(attached_))
        Olvex::Port::ShowWindow(attached_, show ? SW_SHOW : SW_HIDE);
}

void QXTContentWindow2::Move(int x, int y, int width, int height) {
    // The sums are formed in 64 bits, which avoids signed overflow in int. For example, x 10 and
    // width 300 give right 310.
    place_ = RECT{x, y, static_cast<LONG>(static_cast<std::int64_t>(x) + width),
                  static_cast<LONG>(static_cast<std::int64_t>(y) + height)};
}

void QXTContentWindow2::AttachHwnd(HWND hwnd) {
    attached_ = hwnd;
}

void QXTContentWindow2::OnOlvexNotify(int msgId, const Json::Value& /*first*/,
                                      const Json::Value& /*second*/) {
    // Stored before the count goes up, so a reader that sees the new count finds this id or a
    // later one.
    lastNotifyId_ = msgId;
    ++notifies_;
}

std::shared_ptr<std::vector<Olvex::Utility::OptionMap>> QXTContentWindow2::BuildMenu(
    HMENU /*menu*/, int /*first*/, int /*second*/, int /*third*/,
    const std::vector<Olvex::Utility::OptionMap>& /*items*/) {
    return nullptr;
}

std::uint64_t QXTContentWindow2::GetNotifyCount() const {
    return notifies_.load();
}

int QXTContentWindow2::GetLastNotifyId() const {
    return lastNotifyId_.load();
}
