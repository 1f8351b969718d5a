// Orders refused outside trading hours: a futures order is offered as a cloud market-open trigger order,
// and the refusals that arrive while the user is asked or a panel is up are converted in the same turn.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/Mutex.h"
#include "port/ThreadAnnotations.h"
#include "port/WinUser.h"

namespace {

using Olvex::Utility::Handle;

constexpr int kSuspendTimeRejectEvent = 2505;
constexpr int kFuturesCategory = 8;
constexpr int kHotKeySource = 2;
constexpr wchar_t kModuleName[] = L"交易引擎组件";
constexpr wchar_t kPanelInstruct[] = L"PopConditionOrderParamPanel";
constexpr UINT kQuestionFlags = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;

// One refused order with what its panel and its event line need of the call that brought it.
struct Refusal {
    Json::Value account;
    Json::Value order;
    std::wstring errorMsg;
    std::wstring reorderId;
};

// The turn to ask and convert, and the refusals waiting for whoever holds it; one per process, shared by
// every account and engine. The set is keyed by the order record, so a record refused twice waits once.
// The lock guards only these few steps: it is never held across a box, a panel or an engine call.
class PendingRefusals {
public:
    // Enters the refusal among the waiting ones. True when the caller now holds the turn; false when
    // another call holds it (the refusal waits for that call).
    bool TakeTurnOrJoin(Refusal refusal) EXCLUDES(mutex_) {
        Olvex::Port::MutexLock lock(mutex_);
        Json::Value key = refusal.order;
        waiting_.emplace(std::move(key), std::move(refusal));
        if (busy_)
            return false;
        busy_ = true;
        return true;
    }

    // The waiting refusals in the ordering of their order records, taken out. With none waiting the turn
    // is given back in the same step, so no refusal can join a set that nobody will empty.
    std::vector<Refusal> TakeOrGiveBack() EXCLUDES(mutex_) {
        Olvex::Port::MutexLock lock(mutex_);
        std::vector<Refusal> batch;
        if (waiting_.empty()) {
            busy_ = false;
            return batch;
        }
        batch.reserve(waiting_.size());
        for (auto& entry : waiting_)
            batch.push_back(std::move(entry.second));
        waiting_.clear();
        return batch;
    }

    // Drops every waiting refusal and gives the turn back.
    void DropAndGiveBack() EXCLUDES(mutex_) {
        Olvex::Port::MutexLock lock(mutex_);
        waiting_.clear();
        busy_ = false;
    }

private:
    Olvex::Port::Mutex mutex_;
    bool busy_ GUARDED_BY(mutex_) = false;
    std::map<Json::Value, Refusal> waiting_ GUARDED_BY(mutex_);
};

PendingRefusals& Pending() {
    static PendingRefusals pending;
    return pending;
}

// Holds the turn for one call: whatever way the call leaves (declined, refused, thrown), the turn is
// given back and what was collected is dropped, unless the batches ran dry and gave it back already.
class Turn {
public:
    explicit Turn(PendingRefusals& pending) : pending_(pending) {}
    ~Turn() {
        if (held_)
            pending_.DropAndGiveBack();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // The next batch of waiting refusals; empty when none are left, and then the turn is given back.
    std::vector<Refusal> NextBatch() {
        std::vector<Refusal> batch = pending_.TakeOrGiveBack();
        if (batch.empty())
            held_ = false;
        return batch;
    }

private:
    PendingRefusals& pending_;
    bool held_ = true;
};

Json::Value Line(int color, const wchar_t* text) {
    Json::Value line(Json::objectValue);
    line[L"Size"] = Json::Value(Olvex::Utility::ScaleY(14));
    line[L"Weight"] = Json::Value(400);
    line[L"Fonts"] = Json::Value(L"宋体");
    line[L"Color"] = Json::Value(color);
    line[L"text"] = Json::Value(text);
    return line;
}

// Asks whether to convert; the pressed button.
int AskToConvert(HWND window) {
    HWND owner = window;
    if (owner == nullptr) {
        if (const Handle<Olvex::Interface::UIFrameI> frame = Olvex::Kernel::GetUIFrameService())
            owner = frame->GetMainWnd();
    }
    Json::Value lines(Json::arrayValue);
    lines.append(
        Line(0,
             L"现在是非交易时间，禁止报单。\r\n是否将该委托转为云开盘触发单（包含集合竞价），待开盘后自动"
             L"发出？"));
    lines.append(
        Line(3289855,  // red 255, green 50, blue 50
             L"提示：\r\n1、FOK/FAK/GIS指令不支持在集合竞价时段使用，转云开盘触发单后系统会自动取消当前已"
             L"设置的FOK/FAK/GIS指令。\r\n2、云条件单暂不支持平今指令，转云开盘触发单后系统会自动将当前已设"
             L"置的平今指令转为平仓（平今优先）指令。\r\n3、转为云开盘触发单后，系统会自动带入交易参数设置中"
             L"的自动止损止盈参数，但不会带入自动追单/自动撤单参数。"));
    std::vector<std::wstring> texts;
    return QXUI_MsgBoxEx(owner, lines, L"提示", kQuestionFlags, &texts);
}

// Opens a panel for every waiting refusal, batch after batch, until none is left. Refusals that arrive
// while a panel is up wait for the next batch; an order that already had its panel in this turn gets no
// second one. A refusal of another account opens its panel only when that account may use cloud
// condition orders (asked once per account and turn; the asking account has passed already).
void ConvertAll(Olvex::Interface::QXTEngineI& engine, const Json::Value& askingAccount, Turn& turn) {
    std::set<Json::Value> converted;
    std::map<Json::Value, bool> usable{{askingAccount, true}};
    for (std::vector<Refusal> batch = turn.NextBatch(); !batch.empty(); batch = turn.NextBatch()) {
        const Handle<Olvex::Interface::InstructSvcI> instruct = Olvex::Kernel::GetInstructSvc();
        const Handle<Olvex::Interface::LogServiceI> log = Olvex::Kernel::GetLogService();
        if (!instruct || !log)
            continue;  // dropped: nothing to open the panel with or to record it in
        for (const Refusal& refusal : batch) {
            if (!converted.insert(refusal.order).second)
                continue;
            bool allowed = false;
            if (const auto known = usable.find(refusal.account); known != usable.end()) {
                allowed = known->second;
            } else {
                allowed = engine.CanUseCloudConditionOrder(refusal.account, nullptr);
                usable.emplace(refusal.account, allowed);
            }
            if (!allowed)
                continue;
            Json::Value param(Json::objectValue);
            param[L"WorkMode"] = Json::Value(0);
            param[L"AddMarketOpenConditionOrder"] = Json::Value(true);
            param[L"PreOrderParam"] = refusal.order;
            Json::Value result;
            instruct->ExecuteInstruct(result, kPanelInstruct, param, Json::Value());
            log->WriteEvent(kSuspendTimeRejectEvent, refusal.account,
                            L"非交易时段下单|转开盘条件单|" + refusal.errorMsg + L"|" + refusal.reorderId,
                            refusal.order.toFastString(), kModuleName);
        }
    }
}

}  // namespace

bool OrderByStrategy::HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                              const Json::Value& errorInfo, HWND window, int orderSource) {
    const Handle<Olvex::Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
    if (!engine)
        return false;
    Refusal refusal{.account = account,
                    .order = order,
                    .errorMsg = GetJsonString(errorInfo, L"ErrorMsg", L""),
                    .reorderId = GetJsonString(order, L"ReorderId", L"")};
    // Asked first whatever the account: any other refusal is the caller's to deal with.
    if (!engine->IsSuspendText(account, refusal.errorMsg))
        return false;
    if (engine->GetTradeCategory(account) != kFuturesCategory) {
        if (const Handle<Olvex::Interface::LogServiceI> log = Olvex::Kernel::GetLogService()) {
            log->WriteEvent(
                kSuspendTimeRejectEvent, account,
                L"非交易时段下单|非期货委托单不转预埋单|" + refusal.errorMsg + L"|" + refusal.reorderId,
                kModuleName, std::wstring());
        }
        return true;
    }
    if (orderSource == kHotKeySource)
        return false;
    const Handle<Olvex::Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();
    if (!config)
        return false;
    const wchar_t mode = config->GetSuspendOrderMode();
    if (mode != L'0' && mode != L'2')
        return false;

    PendingRefusals& pending = Pending();
    if (!pending.TakeTurnOrJoin(std::move(refusal)))
        return true;
    Turn turn(pending);
    if (mode == L'0' && AskToConvert(window) != IDYES)
        return true;
    // That check shows its own message when it refuses.
    if (!engine->CanUseCloudConditionOrder(account, nullptr))
        return true;
    ConvertAll(*engine, account, turn);
    return true;
}
