// The hot-key order monitor as a content window of the frame: CWHotKeyOrderMonitor places its dialog over
// the open combo trade panel and takes other components' commands through Do ("AddReorderStateMsg",
// "EndMonitor"); CWHotKeyOrderMonitorProvider makes it for the content-window service by type name.
//
// The framework module state that a Windows build switches to at each entry point has no counterpart in
// this window layer, so no entry point switches anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Handle"
#include "framework/json/Value.h"
#include "framework/kernel/ContentWindow.h"
#include "framework/kernel/MsgReceiver.h"
#include "platform/KZCtrls/ContentWindow2.h"
#include "ui/DlgHotKeyOrderMonitor.h"

inline constexpr wchar_t kHotKeyOrderMonitorType[] = L"CWHotKeyOrderMonitor";

// Window messages the monitor window hands its dialog for the frame's commands.
inline constexpr UINT kMonitorNewParamMessage = 40002;
inline constexpr UINT kMonitorSaveParamMessage = 40003;
inline constexpr UINT kMonitorUpdateWindowDataMessage = 40014;

// The "OrderControl" creation parameter: the decimal address of an order control of this process. It is
// never taken as an address on its own word: the text must be a plain unsigned decimal number that fits
// 64 bits and names a control that the control library's registry holds as live. Anything else (missing,
// signed, with other characters, too large, or no live control there) gives 0, no order control.
std::uint64_t ParseOrderControl(const std::wstring& text);

// UI thread only, like every content window. Without the UI frame service or an open combo trade panel
// there is no dialog: the operations that need it answer null, 0 or nothing, and Do drops its commands.
class CWHotKeyOrderMonitor final : public virtual Olvex::Interface::Do2I,
                                   public QXTContentWindow2,
                                   public Olvex::Kernel::MsgReceiver,
                                   public Olvex::Kernel::ContentWindow {
public:
    // `params`: "Type", "PersistentDataID", "TransientDataID", "OrderControl".
    explicit CWHotKeyOrderMonitor(const Olvex::Utility::OptionMap& params);
    ~CWHotKeyOrderMonitor() override;

    // One override each for the content-window interface and the control library's class.
    void SetParent(HWND parent) override;
    HWND GetParent() override;
    void Redraw() override;
    void Show(bool show) override;
    void Move(int x, int y, int width, int height) override;
    std::shared_ptr<std::vector<Olvex::Utility::OptionMap>> BuildMenu(
        HMENU menu, int first, int second, int third,
        const std::vector<Olvex::Utility::OptionMap>& items) override;
    // The receiver's callback goes to the control library's class.
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override;

    BOOL PreTranslateMessage(MSG* message) override;
    HWND GetHwnd() override;
    // Unsubscribes every message and drops the dialog's embedded content windows.
    void Close(int value) override;
    // "UpdateWindowData" posts 40014, "NewParam" posts 40002, "SaveParam" sends 40003 to the dialog;
    // other commands do nothing. Always a null pointer.
    std::shared_ptr<std::wstring> ExecuteCommand(const std::wstring& command,
                                                 const Olvex::Utility::OptionMap& params) override;

    // {"Function": "AddReorderStateMsg", "ReorderId", "StateMsg"} or {"Function": "EndMonitor"};
    // `result` is always null.
    void Do(Json::Value& result, const Json::Value& param) override;

    // The dialog, null when none was made.
    CDlgHotKeyOrderMonitor* GetDialog() const { return dialog_.get(); }

private:
    HWND DialogWindow() const;

    std::unique_ptr<CDlgHotKeyOrderMonitor> dialog_;
};

// Makes CWHotKeyOrderMonitor windows; lives from the component's start to its stop. Any thread may ask for
// the types; windows are made on the UI thread.
class CWHotKeyOrderMonitorProvider final : public virtual Olvex::Interface::ContentWindowProviderI,
                                           public virtual Olvex::Utility::Shared {
public:
    // Only for "CWHotKeyOrderMonitor"; any other type leaves `window` empty.
    void CreateContentWindow(Olvex::Utility::Handle<Olvex::Interface::ContentWindowI>& window,
                             const std::wstring& type, const Olvex::Utility::OptionMap& params) override;
    // The one record {"Type": "CWHotKeyOrderMonitor", "Name": "热键下单监控", "Public": "false",
    // "MenuName": "热键下单监控"}.
    std::shared_ptr<std::vector<Olvex::Utility::OptionMap>> GetContentWindowTypes() override;
};
