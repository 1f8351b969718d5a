// COrderFlowCtrlTipDlg: the modal prompt shown while an account's orders and cancels are held back by
// flow control. It polls the engine's flow-control test every 500 ms and closes with IDOK once the
// account is free; its one button, or a platform-wide 10000570, gives the request up with IDCANCEL.
#pragma once

#include <atomic>
#include <string>

#include "framework/json/Value.h"
#include "framework/kernel/MsgReceiver.h"
#include "platform/KZCtrls/CaptionDlg.h"
#include "platform/KZCtrls/ImageButton.h"
#include "port/Wnd.h"

// An empty base: marks the dialogs whose panels disable themselves while they are up.
class CAutoDisablePanelMaster {};

// UI thread only, except OnOlvexNotify, which runs on the message centre's thread and only posts to the
// window. Run with DoModal; the subscription to 10000570 lives from OnInitDialog to OnDestroy.
class COrderFlowCtrlTipDlg : public CCustomCaptionDlg,
                             public Olvex::Kernel::MsgReceiver,
                             public CAutoDisablePanelMaster {
public:
    static constexpr UINT kTemplateId = 1003;
    static constexpr int kIconId = 1002;
    static constexpr UINT_PTR kPollTimerId = 1000;
    static constexpr UINT kPollPeriodMs = 500;
    // The hand-over of a centre message to the window's thread: wParam is the message id, lParam unused.
    static constexpr UINT kNotifyMessage = 11040;

    COrderFlowCtrlTipDlg(const Json::Value& account, Olvex::Port::CWnd* parent);
    ~COrderFlowCtrlTipDlg() override;

    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PaintMem(HDC dc) override;
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override;

    const std::wstring& GetTipText() const { return tipText_; }
    CQxImageButton2& GetCancelButton() { return cancelButton_; }
    Olvex::Port::CStatic& GetIcon() { return icon_; }

private:
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    LRESULT OnNotifyMsg(WPARAM wParam, LPARAM lParam);
    // The widest line and the summed line heights with their gaps, in the tip font.
    SIZE MeasureTip();

    Olvex::Port::CStatic icon_;
    CQxImageButton2 cancelButton_;
    Json::Value account_;
    std::wstring tipText_;
    // The window that the centre's thread posts to; null outside OnInitDialog..OnDestroy.
    std::atomic<HWND> target_{nullptr};

    OLVEX_DECLARE_MESSAGE_MAP()
};
