// The hidden trade monitor window: at most one per process, created by the instruction
// "StartTradeMonitor" and destroyed by the engine's stop. It reacts on its UI thread to the trade messages
// of the normal centre that need a window: error prompts of smart orders (one at a time), the offer to
// turn an order refused outside trading hours into a market-open condition order, the timed cancel-all
// and its daily expiry check, the follow-up orders that the cancel queue releases, and option enquiries.
//
// The free functions are the only way the rest of the component reaches it. Create and PassInstruct run
// on the UI thread; Destroy may run on any thread (it has the window destroyed on its own thread and
// waits for that); Has on any thread.
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <utility>

#include "framework/json/Value.h"
#include "framework/kernel/MsgReceiver.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Wnd.h"

// Creates the window (hidden) when none exists; otherwise does nothing.
void CreateTradeMonitorDlg();
// Destroys the window and its object when one exists. From another thread the window is destroyed on its
// own thread and the call waits for that. A monitor whose prompt is up (its modal loop runs inside the
// monitor) is deleted once that loop has returned; it is no longer reachable through these functions
// from the moment this returns.
void DestroyTradeMonitorDlg();
// Hands an instruction (its name as a JSON string) to the window when one exists.
void PassInstructToTradeMonitorDlg(const Json::Value& instruct, const Json::Value& param);
// Whether a window exists now.
bool HasTradeMonitorDlg();

// Threads: OnOlvexNotify and IsConcernedMsg run on the message centre's thread and only filter and hand
// the message over (post pool and window message 40001); everything else runs on the window's thread.
// Made only by CreateTradeMonitorDlg (it deletes itself once its window is gone and no call of it runs).
class CTradeMonitorDlg : public Olvex::Port::CDialogEx,
                         public COrderUniformControl,
                         public Olvex::Kernel::MsgReceiver {
public:
    static constexpr UINT kTemplateId = 1002;
    static constexpr UINT_PTR kExpiryTimerId = 1;
    static constexpr UINT kExpiryPeriodMs = 900000;  // 15 minutes
    // Sent by DestroyTradeMonitorDlg from another thread: the window destroys itself on its own thread.
    static constexpr UINT kDestroyRequest = 40090;
    // The option of the timed cancel-all's cancels: no one is there to confirm them.
    static constexpr unsigned int kTimedCancelOptions = kNoConfirmation;

    // An error prompt waiting: the error text and {order origin, order record}.
    using PromptEntry = std::pair<std::wstring, std::pair<int, Json::Value>>;

    CTradeMonitorDlg();
    ~CTradeMonitorDlg() override;

    BOOL OnInitDialog() override;
    virtual void SubscribeMessages();
    virtual void DispatchNotify(DWORD msgId, const Json::Value& p1, const Json::Value& p2);

    bool IsConcernedMsg(DWORD msgId, const Json::Value& param) override;
    // Always true.
    bool OnStepDataReturn(HWND hwnd, const Json::Value& head, const Json::Value& body) override;
    void OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) override;

    void HandleInstruct(const Json::Value& instruct, const Json::Value& param);
    // 1 when the entry joined a queue that an outer call is showing; -1 otherwise.
    int QueueErrorPrompt(HWND hwnd, const Json::Value& account, const Json::Value& message);
    void ShowErrorPrompt(const std::wstring& text, const std::pair<int, Json::Value>& entry);
    // Always -1.
    int ForwardSmartOrderMsg(HWND hwnd, const Json::Value& account, const Json::Value& message);

    // The cancel error texts whose box is up now.
    const std::set<std::wstring>& OpenCancelTexts() const { return openCancelTexts_; }
    // The fixed address of the settlement-confirmation video guide.
    static const wchar_t* SettlementGuideUrl();

protected:
    void PostNcDestroy() override;

private:
    class Entry;

    void OnDestroy();
    void OnTimer(UINT_PTR id);
    LRESULT OnPostedNotify(WPARAM pool, LPARAM key);
    LRESULT OnDestroyRequest(WPARAM, LPARAM);

    void OnTimedCancelAll(const Json::Value& timerId);
    void CheckTimedCancelAllExpiry();
    // The account whose cancel work a reply or push names: the "EAccountID" of the message being
    // dispatched when it has one, the trade account otherwise.
    Json::Value CancelWorkAccount() const;
    // Takes the follow-up orders that the reply releases and places each, in order, with this window as
    // owner, on the account whose work it was.
    void PlaceFollowUps(HWND hwnd, const Json::Value& account, const Json::Value& head,
                        const Json::Value& body, bool byRequestKey);

    std::set<std::wstring> openCancelTexts_;
    // The window that the centre's thread posts to; null outside OnInitDialog..OnDestroy.
    std::atomic<HWND> target_{nullptr};
    // The "EAccountID" of the raw message being dispatched (null for none); saved and restored around
    // each dispatch, since prompts dispatch further messages inside it.
    Json::Value messageAccountId_;
    // Calls of this object that the message loop is inside (a prompt is up); while any runs, the object
    // outlives its window.
    int depth_ = 0;
    // The window is gone; the object goes when the last call returns.
    bool orphaned_ = false;

    OLVEX_DECLARE_MESSAGE_MAP()
};
