// The control library's content-window class: what a content window of a component keeps for the frame
// (its creation parameters, parent, shown flag, place, its window) and the frame's calls on it. A content
// window derives from it and from the kernel's content window; where both declare an operation
// (SetParent, Redraw, Show, Move, BuildMenu, OnOlvexNotify) one override serves both.
// UI thread only, like every content window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Olvex/Interface/Common.h"
#include "OlvexUtility/Api.h"
#include "framework/json/Json.h"
#include "port/WinTypes.h"

class OLVEX_API QXTContentWindow2 {
public:
    // `params` are the creation parameters ("Type", "PersistentDataID", "TransientDataID", ...).
    explicit QXTContentWindow2(const Olvex::Utility::OptionMap& params);
    virtual ~QXTContentWindow2();
    QXTContentWindow2(const QXTContentWindow2&) = delete;
    QXTContentWindow2& operator=(const QXTContentWindow2&) = delete;

    // Stores the parent; the window itself is re-parented by the caller.
    virtual void SetParent(HWND parent);
    // Counts a redraw request; the caller invalidates its window.
    virtual void Redraw();
    // Stores the flag and shows or hides the attached window.
    virtual void Show(bool show);
    // Stores the place; the caller moves its window.
    virtual void Move(int x, int y, int width, int height);
    // The window that stands for this content window (null: none).
    virtual void AttachHwnd(HWND hwnd);
    // A message of the normal message centre, on the centre's thread: counted and kept as the last one.
    virtual void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second);
    // The context menu's entries: this class adds none (a null pointer).
    virtual std::shared_ptr<std::vector<Olvex::Utility::OptionMap>> BuildMenu(
        HMENU menu, int first, int second, int third, const std::vector<Olvex::Utility::OptionMap>& items);

    const Olvex::Utility::OptionMap& GetCreateParams() const { return params_; }
    HWND GetStoredParent() const { return parent_; }
    bool GetShownFlag() const { return shown_; }
    RECT GetPlace() const { return place_; }
    HWND GetAttachedHwnd() const { return attached_; }
    std::uint64_t GetRedrawCount() const { return redraws_; }
    std::uint64_t GetNotifyCount() const;
    int GetLastNotifyId() const;

private:
    Olvex::Utility::OptionMap params_;
    HWND parent_ = nullptr;
    bool shown_ = false;
    RECT place_{0, 0, 0, 0};
    HWND attached_ = nullptr;
    std::uint64_t redraws_ = 0;
    // Written on the centre's thread, read on the UI thread.
    std::atomic<std::uint64_t> notifies_{0};
    std::atomic<int> lastNotifyId_{0};
};
