// CDlgHotKeyOrderMonitor: the visible part of the hot-key order monitor, a child dialog laid over the
// frame's combo trade panel while the panel's smart-order tasks run. Across its top the frame's money bar
// and trade panel caption, below them a read-only log of state messages grouped by re-order task, at the
// bottom one button that aborts every task ("中止") or, once the monitor has ended, only closes ("确认").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Handle"
#include "platform/KZCtrls/CaptionDlg.h"
#include "platform/KZCtrls/ImageButton.h"
#include "port/Wnd.h"

// UI thread only: made, used and destroyed on the thread of the panel it covers. Other components reach
// it through the monitor window (AppendStateMsg directly, the end message by a post).
//
// While it is up the panel's own child windows are hidden; when it goes the panel is shown again and the
// children that it hid, and that are still the panel's, are shown again.
class CDlgHotKeyOrderMonitor : public CCustomCaption2Dlg {
public:
    static constexpr UINT kTemplateId = 9040;
    static constexpr int kLogId = 1209;
    static constexpr int kAbortButtonId = 17365;
    // The monitor has ended: the button closes without asking from then on.
    static constexpr UINT kEndMonitorMessage = WM_USER + 1;

    // `orderControl` is the address of a live order control (COrderUniformControl::FindLive), 0 for none.
    // An address that names no live control, now or when the button is pressed, counts as none.
    explicit CDlgHotKeyOrderMonitor(std::uint64_t orderControl);
    ~CDlgHotKeyOrderMonitor() override;

    BOOL OnInitDialog() override;
    void DoDataExchange() override;
    // Lays out money bar, caption, log and button in the caption dialog's content rectangle.
    void OnSize(UINT type, int cx, int cy) override;

    // Adds "<yyyy-mm-dd hh:mm:ss.mmm> text\r\n" (local time) to the re-order task's lines (a new task goes
    // last) and shows the whole log again, scrolled to its end. An empty text is dropped.
    void AppendStateMsg(const std::wstring& reorderId, const std::wstring& text);
    // Drops the embedded money bar and caption; the dialog keeps working without them.
    virtual void ReleaseContentWindows();

    void OnBnClickedAbort();
    LRESULT OnEndMonitor(WPARAM wParam, LPARAM lParam);

    bool IsEnded() const { return ended_; }
    std::uint64_t GetOrderControl() const { return orderControl_; }
    Olvex::Port::CRichEditCtrl& GetLog() { return log_; }
    CQxImageButton2& GetAbortButton() { return abortButton_; }
    const Olvex::Utility::Handle<Olvex::Interface::ContentWindowI>& GetMoneyBar() const { return moneyBar_; }
    const Olvex::Utility::Handle<Olvex::Interface::ContentWindowI>& GetCaption() const { return caption_; }

private:
    struct Record {
        std::wstring reorderId;
        std::vector<std::wstring> lines;
    };

    void HidePanelChildren();
    void RestorePanelChildren();

    Olvex::Port::CRichEditCtrl log_;
    CQxImageButton2 abortButton_;
    bool ended_ = false;
    std::vector<Record> records_;
    // Re-order id -> index into records_, so that a long log does not make each message a scan.
    std::map<std::wstring, std::size_t> recordIndex_;
    std::uint64_t orderControl_ = 0;
    Olvex::Utility::Handle<Olvex::Interface::ContentWindowI> moneyBar_;
    Olvex::Utility::Handle<Olvex::Interface::ContentWindowI> caption_;
    // The panel window whose children were hidden, and those children that were visible then.
    HWND panelWindow_ = nullptr;
    std::vector<HWND> hiddenChildren_;

    OLVEX_DECLARE_MESSAGE_MAP()
};
