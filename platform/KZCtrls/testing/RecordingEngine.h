// An engine service for the control library's tests: DoTradeAction records each call and answers what
// the test queued (null when nothing is queued), optionally running a hook inside the call; every other
// operation answers its empty value. Test-only; nothing of the product links it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Value.h"
#include "framework/kernel/ContractKey.h"
#include "framework/kernel/ServiceInterface.h"

namespace Olvex::Ctrls::testing {

// The arguments of one DoTradeAction call, held by value so that a test can compare them after the
// caller's own values have changed or gone.
struct TradeActionCall {
    Json::Value account;
    int funId = 0;
    Json::Value param;
    Json::Value option;
    HWND window = nullptr;
};

// ServiceInterface lets the engine sit in the service registry, and QXTEngineI is what the control
// reaches through it. A pure virtual operation added to QXTEngineI needs an override here too, or
// the tests can no longer create the engine.
class RecordingEngine final : public Kernel::ServiceInterface, public Interface::QXTEngineI {
public:
    // The same service id and the same 1 that the control passes to QueryService when it looks for
    // its engine.
    RecordingEngine() : Kernel::ServiceInterface(Interface::kQXTEngineServiceId, 1) {}

    // The answers of the next DoTradeAction calls, oldest first.
    void QueueAnswers(std::vector<Json::Value> answers) {
        // New answers go behind those still waiting and do not replace them, so answers that a
        // test leaves unused are served to later calls.
        std::lock_guard lock(mutex_);
        for (Json::Value& answer : answers)
            answers_.push_back(std::move(answer));
    }
    // Runs inside DoTradeAction, after the call is recorded.
    void OnTradeAction(std::function<void(const TradeActionCall&)> hook) {
        // There is one hook at a time: a new one replaces the old, and an empty one removes it.
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    // Returns a copy taken under the lock. A list fetched earlier does not grow with later calls,
    // so tests fetch it again after each operation.
    std::vector<TradeActionCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Under the lock it records the call, copies the hook and takes the oldest answer; then it
    // runs the hook without the lock and returns the answer. The request is not judged in any way:
    // the test alone decides through the queue whether it counts as taken.
    Json::Value DoTradeAction(const Json::Value& account, int funId, const Json::Value& param,
                              const Json::Value& option, HWND window) override {
        std::function<void(const TradeActionCall&)> hook;
        // Copied before the hook runs, so a hook that gives the control a new account does not
        // change what was recorded.
        TradeActionCall call{account, funId, param, option, window};
        // Stays null when the queue is empty. The control reads null as not taken, so a test that
        // forgets to queue an answer sees -1.
        Json::Value answer;
        {
            // The lock covers this block only. The mutex is not recursive, so a hook that called
            // Calls, QueueAnswers or OnTradeAction under it would lock up.
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
            // The hook runs from this copy, so it may install another hook while it is running.
            hook = hook_;
            if (!answers_.empty()) {
                // The answer is settled before the hook runs; what the hook queues serves the
                // calls after this one.
                answer = std::move(answers_.front());
                answers_.pop_front();
            }
        }
        // Calling an empty std::function would throw, and most tests install no hook.
        if (hook)
            hook(call);
        return answer;
    }

    // From here on the operations do nothing. They do not record their calls either, so Calls
    // shows DoTradeAction alone.
    int OnOperation(OperationResult*, const Json::Value&, const Json::Value&, const Json::Value&) override {
        return 0;
    }
    std::intptr_t ForwardToFrame(void*) override { return 0; }
    // Leaves the caller's value as it was, as the other operations below with an output argument
    // do.
    void GetComponentInfo(Json::Value&) override {}

    // Saved settings are dropped, so a later read does not give them back.
    void SaveAccountConfig(int, const Json::Value&) override {}
    void OpenAccountConfig(const wchar_t*, int, const Json::Value&) override {}
    int GetAccountConfigInt(const wchar_t*, const wchar_t*, int, int, const Json::Value&) override {
        return {};
    }
    void SetAccountConfigInt(const wchar_t*, const wchar_t*, int, int, int, const Json::Value&) override {}
    void SetAccountConfigString(const wchar_t*, const wchar_t*, const wchar_t*, int, int,
                                const Json::Value&) override {}
    // Writes nothing to the buffer, not even a terminator, so a caller must have initialised it
    // before reading it.
    void GetAccountConfigString(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*, int, int,
                                const Json::Value&) override {}
    void GetAccountConfigJson(const wchar_t*, const wchar_t*, const Json::Value&, Json::Value&, int,
                              const Json::Value&) override {}
    void RemoveAccountConfig(const wchar_t*, const wchar_t*, int, int, const Json::Value&) override {}
    // The empty braces build the return type's default: null for a Json::Value, an empty string or
    // container, false, 0 or a null handle.
    Json::Value GetLoginTypeVAccount(int) override { return {}; }
    std::wstring GetAccountKey(const Json::Value&) override { return {}; }
    bool ForgetAccount(const Json::Value&) override { return {}; }
    // Answers 0 and leaves both output arguments alone, so a caller that takes 0 for success finds
    // its own old values in them.
    int BindVirtualAccount(int, const Json::Value&, Json::Value&, std::wstring&) override { return {}; }
    int BindVirtualAccountOfType(int, int, const Json::Value&, Json::Value&, std::wstring&) override {
        return {};
    }
    bool CollectLookThroughInfo(const Json::Value&, Json::Value&, HWND) override { return {}; }
    void SetGlobalString(const wchar_t*, const std::wstring&) override {}
    void SetGlobalDouble(const wchar_t*, double) override {}
    void SetGlobalInt(const wchar_t*, int) override {}
    // Nothing set through SetGlobalString is kept. The result is empty and the string passed by
    // reference stays as it was.
    std::wstring GetGlobalString(const wchar_t*, std::wstring&) override { return {}; }
    // The pointer is neither read nor written, so null may be passed.
    double GetGlobalDouble(const wchar_t*, double*) override { return {}; }
    int GetGlobalInt(const wchar_t*, int*) override { return {}; }
    bool IsTradeLocked() override { return {}; }
    int GetTimeStamp1() override { return {}; }
    // Touching does not advance the stamp: it reads 0 before and after, so code that waits for a
    // change sees none.
    int TouchTimeStamp1() override { return {}; }
    int GetTimeStamp2() override { return {}; }
    int TouchTimeStamp2() override { return {}; }
    // The dates and the trading day are empty strings, so code that cuts them into parts needs an
    // engine that answers more than this.
    std::wstring GetCurrentDate() override { return {}; }
    std::wstring GetCurrentDateTime() override { return {}; }
    std::wstring GetTradingDay(const Json::Value&) override { return {}; }
    bool IsSuspendText(const Json::Value&, const std::wstring&) override { return {}; }
    void AddToCustomBlockAfterBuy(const Json::Value&, const Json::Value&) override {}
    int GetTradeCategory(const Json::Value&) override { return {}; }
    Json::Value FindAccountOfCategory(int) override { return {}; }
    void ClearLoginRecords() override {}
    std::set<Json::Value> GetLoggedAccountIds() override { return {}; }
    Json::Value GetCurrentAccount() override { return {}; }
    Json::Value GetLoggedAccount(int) override { return {}; }
    // Not remembered: GetCurrentAccount still answers null afterwards.
    void SetCurrentAccount(const Json::Value&) override {}
    Json::Value RemoveLoginRecord(int, const Json::Value&) override { return {}; }
    void AddLoginRecord(int, const Json::Value&) override {}
    bool ClearAccountCache(const Json::Value&) override { return {}; }
    Json::Value GetAccountCache(const Json::Value&, int) override { return {}; }
    // The cache keeps nothing, so GetAccountCache answers null even for a key that was just set.
    void SetAccountCache(const Json::Value&, int, const Json::Value&) override {}
    Json::Value ExecuteStrategyCommand(const Json::Value&, const Json::Value&, const std::wstring&) override {
        return {};
    }
    bool HandleSuspendTimeReject(const Json::Value&, const Json::Value&, const Json::Value&, HWND,
                                 int) override {
        return {};
    }
    Json::Value BuildComboOrderRequest(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    Json::Value BuildSmartOrderRequest(const Json::Value&, const Json::Value&, int) override { return {}; }
    Json::Value BuildStrategyParams(const Json::Value&, const Json::Value&, int) override { return {}; }
    Json::Value Reserved47(const Json::Value&, const Json::Value&, const Json::Value&) override { return {}; }
    Json::Value QueryAccountRows(const Json::Value&, const Json::Value&) override { return {}; }
    Json::Value QueryAccountRecords(const Json::Value&, const Json::Value&) override { return {}; }
    Json::Value QueryAccountData(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    Json::Value QueryContractInfo(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    Json::Value QueryOrders(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    Json::Value QueryPositions(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    void PassToAccountObjects(const Json::Value&, const Json::Value&) override {}
    Json::Value PlanClosePosition(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    // Answers 0 each time, so it cannot be used to tell two requests apart.
    int NextSequenceNo() override { return {}; }
    // No logger is created, and the write operations below drop their text.
    void CreateLogger(int, const std::wstring&, const std::wstring&) override {}
    void WriteEngineLog(int, const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void WriteAccountLog(int, const Json::Value&, const std::wstring&, const std::wstring&,
                         const std::wstring&) override {}
    void WriteLoggerRaw(int, int, int, const std::wstring&, const std::wstring&,
                        const std::wstring&) override {}
    std::wstring GetUserDataPath() override { return {}; }
    std::wstring GetTradeCfgPath() override { return {}; }
    bool IsCloudEnabled() override { return {}; }
    bool CheckCloudEnabled(HWND) override { return {}; }
    bool CheckCloudAccount(const Json::Value&, HWND) override { return {}; }
    bool PopConditionOrderParamPanel(const Json::Value&, const Json::Value&, const Json::Value&) override {
        return {};
    }
    bool ControlConditionOrder(const Json::Value&, int, int, HWND) override { return {}; }
    bool CallCloudConditionOrderOp(const Json::Value&, const std::wstring&, const Json::Value&,
                                   const std::wstring&, const Json::Value&, HWND,
                                   const std::wstring&) override {
        return {};
    }
    Json::Value SendOptionEnquiry(const Json::Value&, const Json::Value&, int) override { return {}; }
    Json::Value OptionEnquiryByKey(const Json::Value&, const ContractKey&, int) override { return {}; }
    Json::Value ApplyTimedCancelAll(const Json::Value&) override { return {}; }
    void OnTimedCancelAll() override {}
    bool IsPlainContract(const std::wstring&) override { return {}; }
    // Answers false, yet DoTradeAction accepts calls all the same, because it does not ask this
    // operation.
    bool CheckConnected(const Json::Value&, HWND) override { return {}; }
    // Shows no prompt and runs no message loop. A test that needs something to happen during the
    // engine's prompt does it in the OnTradeAction hook.
    bool PromptOrderFlowControl(const Json::Value&, HWND) override { return {}; }
    bool IsInOrderFlowControl(const Json::Value&) override { return {}; }
    bool IsCurrentAccount(const Json::Value&) override { return {}; }
    // The observer is not kept and will not be told of a quit; false is the answer for adding and
    // removing alike.
    bool AddQuitObserver(Utility::Handle<Interface::QuitObserverI>) override { return {}; }
    bool RemoveQuitObserver(Utility::Handle<Interface::QuitObserverI>) override { return {}; }
    void SetMainWindow(HWND) override {}
    void PushWindow(HWND) override {}
    // PushWindow stores nothing, so there is no window to give back.
    HWND PopWindow(HWND) override { return {}; }
    void ActivateWindow(HWND) override {}
    bool IsActiveWindowOrChild(HWND) override { return {}; }
    bool GetTerminalInfo(Json::Value&) override { return {}; }
    bool CanUseCloudConditionOrder(const Json::Value&, HWND) override { return {}; }
    bool QueueInstructWhileLocked(const Json::Value&, const std::wstring&, const Json::Value&,
                                  const Json::Value&) override {
        return {};
    }
    // Empty even after QueueInstructWhileLocked, which refuses with false and keeps nothing.
    std::vector<std::pair<std::wstring, Json::Value>> TakeQueuedInstructs(const Json::Value&) override {
        return {};
    }
    void DropQueuedInstructs(const Json::Value&) override {}
    void ViewTradeInfo() override {}
    bool IsAccountLoggedIn(const Json::Value&) override { return {}; }
    // Reports failure and leaves both output strings untouched.
    bool EncryptString(const std::wstring&, const std::wstring&, std::wstring&, std::wstring&) override {
        return {};
    }
    bool Reserved94(const Json::Value&, const Json::Value&, const Json::Value&) override { return {}; }
    std::wstring DecryptString(const std::wstring&, const std::wstring&) override { return {}; }
    void RegisterSmartOrders(const Json::Value&, int) override {}
    // Answers false without writing through the pointer, so a caller must not read the pair
    // afterwards.
    bool UpdateSmartOrder(const Json::Value&, const Json::Value&, std::pair<int, Json::Value>*) override {
        return {};
    }
    int OnSmartOrderState(HWND, const Json::Value&, const Json::Value&) override { return {}; }
    void QueueCancelWork(const Json::Value&, const Json::Value&, const Json::Value&, int) override {}
    // Work handed to QueueCancelWork is dropped, so there is never any to take.
    std::vector<std::pair<int, Json::Value>> TakeCancelWork(HWND, const Json::Value&, const Json::Value&,
                                                            const Json::Value&, bool) override {
        return {};
    }
    int GetOrderTypeFlags(std::wstring, const Json::Value&, int) override { return {}; }

private:
    // Guards the three members below. It is mutable so that Calls can lock it although it is
    // const.
    mutable std::mutex mutex_;
    // Filled at the back and emptied from the front, one answer for each DoTradeAction call.
    std::deque<Json::Value> answers_;
    // In the order of the calls and never cleared, so a test with several rounds must remember the
    // size before each.
    std::vector<TradeActionCall> calls_;
    std::function<void(const TradeActionCall&)> hook_;
};

}  // namespace Olvex::Ctrls::testing
