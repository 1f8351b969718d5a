// The trade monitor on the test's thread: the hand-over of centre messages and the dispatch table, the
// prompt queue and the open cancel texts, the reply routing with follow-up orders, the timed cancel-all,
// the expiry check on an injected clock, the error prompt's branches, option enquiries and the single
// instance.
#include "ui/TradeMonitorDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/testing/JsonText.h"
#include "orders/TimedCancelAll.h"
#include "port/SystemClock.h"
#include "port/Window.h"
#include "ui/testing/MonitorTestPlatform.h"

namespace Olvex::Ui {
namespace {

using Json::testing::J;
using testing::MonitorTestPlatform;
using Utility::Handle;

// The engine's recorded calls and the recorded trade items carry a window as a JSON integer, so
// expected handles take the same form. Going through intptr_t keeps the pointer's full width
// before it widens to 64 bits.
std::int64_t WindowValue(HWND hwnd) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(hwnd));
}

// The monitor with what it hands to its own virtual operations recorded.
class RecordingMonitor : public CTradeMonitorDlg {
public:
    // Records before it forwards. A handler may open a box whose loop dispatches further messages,
    // and recording first keeps the list in the order the dispatches began, not the order they
    // ended.
    void DispatchNotify(DWORD msgId, const Json::Value& p1, const Json::Value& p2) override {
        dispatched.push_back(static_cast<int>(msgId));
        dispatchedFirst.push_back(p1);
        CTradeMonitorDlg::DispatchNotify(msgId, p1, p2);
    }
    // Each call becomes one row [window, account, head, body, refresh], and the tests read it by
    // these positions: 1 for the account, 2 for the head, 3 for the body and 4 for the refresh
    // flag. The base version still runs, so recording doesn't replace the behaviour under test.
    bool UpdateTradeItems(HWND hwnd, const Json::Value& account, const Json::Value& head,
                          const Json::Value& body, bool refresh) override {
        // The row has to start as an empty array, since the appends below build it up through
        // back().
        tradeItems.push_back(J(L"[]"));
        tradeItems.back().append(WindowValue(hwnd));
        tradeItems.back().append(account);
        tradeItems.back().append(head);
        tradeItems.back().append(body);
        tradeItems.back().append(refresh);
        return CTradeMonitorDlg::UpdateTradeItems(hwnd, account, head, body, refresh);
    }
    // Counts the call and still returns the control's own result, so a test can tell that 58007074
    // led here without changing what follows.
    long OnConnectFail() override {
        ++connectFails;
        return CTradeMonitorDlg::OnConnectFail();
    }

    std::vector<int> dispatched;
    std::vector<Json::Value> dispatchedFirst;
    std::vector<Json::Value> tradeItems;
    int connectFails = 0;
};

// Gives each test a live monitor with a known trade account on a platform of fakes. The
// constructor body runs once all members exist, and the destructor body runs before any of them
// goes, so the window is created and destroyed while the platform is there to record it.
class TradeMonitorTest : public ::testing::Test {
protected:
    TradeMonitorTest() {
        monitor = new RecordingMonitor;  // deletes itself once its window is gone
        EXPECT_TRUE(monitor->Create(CTradeMonitorDlg::kTemplateId, nullptr));
        window = monitor->m_hWnd;
        // Sets the account that messages without an "EAccountID" fall back to. Tests compare
        // recorded accounts with this whole object, "Name" included.
        monitor->UpdateTradeAccount(account);
    }
    ~TradeMonitorTest() override {
        // Some tests destroy the window themselves, which also ends the monitor object. The check
        // goes by the saved handle and doesn't touch the monitor pointer, which may already dangle
        // here.
        if (Port::IsWindow(window))
            Port::DestroyWindow(window);
    }

    // A message of the normal centre, delivered on this thread, then the window's messages handled.
    int Deliver(int msgId, const Json::Value& p1, const Json::Value& p2 = Json::Value()) {
        // The count is that of the subscribers the centre reached, not of the messages handled: a
        // message that the monitor filters out was still delivered to it.
        const int reached = platform.timed.platform.normal->Deliver(msgId, p1, p2);
        // The monitor's centre callback only posts to its window, so without this pump nothing
        // would have been dispatched when the test looks at the results. If a handler opens a box,
        // the pump returns only after that box has closed.
        MonitorTestPlatform::PumpWaiting();
        return reached;
    }
    // Builds the first parameter of a 58007160 message. A null accountId leaves the key out
    // altogether, which is how a test gets a message that names no account. The default is the id
    // of the fixture's trade account.
    static Json::Value Raw(const Json::Value& content,
                           const Json::Value& accountId = Json::Value(L"88001234")) {
        Json::Value p1(Json::objectValue);
        if (!accountId.isNull())
            p1[L"EAccountID"] = accountId;
        p1[L"RawContent"] = content;
        return p1;
    }
    // The engine's DoTradeAction calls of a function id, each as [account, param, window].
    std::vector<Json::Value> TradeActions(int funId) const {
        // The recorded arguments are account, function id, parameter, one this helper leaves out,
        // and window. The rows keep the order of the calls, so tests can check the order of
        // placing as well as the content.
        std::vector<Json::Value> found;
        for (const auto& call : platform.EngineCalls(L"DoTradeAction")) {
            if (call.args[1u].asInt() != funId)
                continue;
            Json::Value row(Json::arrayValue);
            row.append(call.args[0u]);
            row.append(call.args[2u]);
            row.append(call.args[4u]);
            found.push_back(row);
        }
        return found;
    }

    // The default account id in Raw repeats this "EAccountID". The two have to stay equal, or the
    // default message would count as one of another account and the comparisons with this object
    // would fail.
    const Json::Value account = J(LR"({"EAccountID": "88001234", "Name": "A"})");
    MonitorTestPlatform platform;
    // Not owned here: the object ends itself after its window, so a test that has destroyed the
    // window must not use this pointer again.
    RecordingMonitor* monitor = nullptr;
    HWND window = nullptr;
};

// ---- Hand-over and dispatch ----------------------------------------------------------------------------

TEST_F(TradeMonitorTest, SubscribesItsSevenMessagesInOrderAndDropsThemWithTheWindow) {
    std::vector<int> subscribed;
    // The subscriptions were made while the fixture's constructor created the window, so they are
    // already in the centre's record. Filtering by kind leaves out whatever else the centre
    // recorded.
    for (const auto& call : platform.timed.platform.normal->Calls()) {
        if (call.kind == Kernel::testing::CentreCall::kSubscribe)
            subscribed.push_back(call.msgId);
    }
    EXPECT_EQ(subscribed,
              (std::vector<int>{58007063, 58007062, 58007074, 58007160, 58007101, 58007150, 10000004}));
    monitor->DestroyWindow();
    // Checked twice, by the subscriber count and by a delivery that reaches nobody, because a
    // subscription left behind would let the centre call into a monitor that has already deleted
    // itself.
    EXPECT_EQ(platform.timed.platform.normal->SubscriberCount(), 0);
    EXPECT_EQ(platform.timed.platform.normal->Deliver(58007062, J(L"{}"), Json::Value()), 0);
}

// Covers the filter that runs before a message is posted to the window. For 58007160 it looks at
// the function id under "3" in the first element of "RawContent" and drops the message when the id
// is missing or not watched.
TEST_F(TradeMonitorTest, OnlyRawRepliesOfWatchedFunctionsReachTheWindow) {
    struct Case {
        const char* label;
        Json::Value p1;
        bool reaches;
    };
    // The return code plays no part here: the rows that reach the window carry a function id and
    // nothing else in their head. A missing "3" and a missing "RawContent" are both dropped, not
    // treated as errors.
    const Case cases[] = {
        {.label = "an order push", .p1 = Raw(J(LR"([{"3": "56005"}, {}])")), .reaches = true},
        {.label = "a fill", .p1 = Raw(J(LR"([{"3": "56006"}])")), .reaches = true},
        {.label = "an insert reply", .p1 = Raw(J(LR"([{"3": "6021"}])")), .reaches = true},
        {.label = "6101", .p1 = Raw(J(LR"([{"3": "6101"}])")), .reaches = true},
        {.label = "6120", .p1 = Raw(J(LR"([{"3": "6120"}])")), .reaches = true},
        {.label = "an unwatched function", .p1 = Raw(J(LR"([{"3": "6033"}])")), .reaches = false},
        {.label = "a trading-status push", .p1 = Raw(J(LR"([{"3": "56001"}])")), .reaches = false},
        {.label = "no function id", .p1 = Raw(J(LR"([{"1": "0"}])")), .reaches = false},
        {.label = "no content", .p1 = J(LR"({"EAccountID": "88001234"})"), .reaches = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The recorder collects over the whole test, so it is emptied for each case. The size
        // below then says whether this one message came through.
        monitor->dispatched.clear();
        Deliver(58007160, c.p1);
        EXPECT_EQ(monitor->dispatched.size(), c.reaches ? 1u : 0u);
    }
    // Every other subscribed message reaches it whatever it carries.
    monitor->dispatched.clear();
    // The plain number 7 has neither a function id nor a content, so it would fail the filter for
    // 58007160. That these four still arrive shows that the filter applies to raw replies and not
    // to them.
    for (int id : {58007063, 58007074, 58007150, 10000004})
        Deliver(id, Json::Value(7));
    EXPECT_EQ(monitor->dispatched, (std::vector<int>{58007063, 58007074, 58007150, 10000004}));
}

// The steps build on each other: 58007062 replaces the trade account, and the smart order state
// delivered later must reach the engine with that new account. Moving the first delivery down
// would change the expected arguments.
TEST_F(TradeMonitorTest, TheDispatchTableHandsEachMessageToItsStep) {
    const Json::Value other = J(LR"({"EAccountID": "88009999"})");
    Deliver(58007062, other);
    EXPECT_EQ(monitor->m_tradeAccount, other);
    Deliver(58007074, Json::Value());
    EXPECT_EQ(monitor->connectFails, 1);
    Deliver(58007150, J(LR"({"State": 3})"));
    const auto states = platform.EngineCalls(L"OnSmartOrderState");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].args[0u].asInt64(), WindowValue(window));
    EXPECT_EQ(states[0].args[1u], other);
    EXPECT_EQ(states[0].args[2u], J(LR"({"State": 3})"));
    EXPECT_EQ(monitor->ForwardSmartOrderMsg(window, other, Json::Value()), -1);
    // Nothing else reached the engine or a box.
    EXPECT_EQ(platform.engine->Calls().size(), 2u);
    EXPECT_TRUE(platform.Boxes().empty());
}

// Function id 56005 leads to UpdateTradeItems, so the recorded rows show which head and body the
// unpacking of "RawContent" produced. An empty content or one that is no array must not get that
// far.
TEST_F(TradeMonitorTest, ARawReplyReachesTheStepHandlerWithItsFirstTwoElements) {
    struct Case {
        const char* label;
        Json::Value content;
        bool handled;
        Json::Value body;
    };
    // The first element is the head and the second the body. A missing second element gives a null
    // body and the reply is still handled, while a third element changes nothing.
    const Case cases[] = {
        {.label = "head and body",
         .content = J(LR"([{"3": "56005"}, {"65": "1"}])"),
         .handled = true,
         .body = J(LR"({"65": "1"})")},
        {.label = "further elements are not read",
         .content = J(LR"([{"3": "56005"}, {"65": "1"}, {"65": "2"}])"),
         .handled = true,
         .body = J(LR"({"65": "1"})")},
        {.label = "a head alone: a null body",
         .content = J(LR"([{"3": "56005"}])"),
         .handled = true,
         .body = Json::Value()},
        {.label = "an empty array", .content = J(L"[]"), .handled = false, .body = Json::Value()},
        {.label = "not an array",
         .content = J(LR"({"3": "56005"})"),
         .handled = false,
         .body = Json::Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        monitor->tradeItems.clear();
        // Calls the dispatch step directly, without the centre or its filter. That way the
        // unpacking itself is tested on contents such as an empty array, which has no function id
        // for the filter to accept.
        monitor->DispatchNotify(58007160, Raw(c.content), Json::Value());
        ASSERT_EQ(monitor->tradeItems.size(), c.handled ? 1u : 0u);
        if (c.handled) {
            EXPECT_EQ(monitor->tradeItems[0][2u], J(LR"({"3": "56005"})"));
            EXPECT_EQ(monitor->tradeItems[0][3u], c.body);
        }
    }
}

// ---- Replies, pushes and follow-up orders ------------------------------------------------------------

TEST_F(TradeMonitorTest, RepliesAndPushesGoWhereTheirFunctionIdSays) {
    // Each row says what one reply may cause: a box, a request for released cancel work, and an
    // update of the trade items. The null values mean "must not happen", so the counts are
    // compared even when nothing is expected.
    struct Case {
        const char* label;
        Json::Value head;
        Json::Value boxText;    // null: no box
        Json::Value takeByKey;  // null: no TakeCancelWork; else its last argument
        bool updatesTradeItems;
    };
    // Cancel replies (6022, 6101, 6120) ask for follow-ups by request key whether the cancel
    // failed or not, and show a box only for a failure. The push 56005 asks with false and shows
    // no box although its code is "-1". A reply without a code, as in the 6120 row, isn't taken as
    // a failure.
    const Case cases[] = {
        {.label = "a failed cancel",
         .head = J(LR"({"1": "-1", "2": "撤单失败", "3": "6022"})"),
         .boxText = Json::Value(L"撤单失败"),
         .takeByKey = Json::Value(true),
         .updatesTradeItems = false},
        {.label = "a cancel done",
         .head = J(LR"({"1": "0", "2": "撤单成功", "3": "6022"})"),
         .boxText = Json::Value(),
         .takeByKey = Json::Value(true),
         .updatesTradeItems = false},
        {.label = "6101 failed",
         .head = J(LR"({"1": "-3", "2": "批量撤单失败", "3": "6101"})"),
         .boxText = Json::Value(L"批量撤单失败"),
         .takeByKey = Json::Value(true),
         .updatesTradeItems = false},
        {.label = "6120 without code",
         .head = J(LR"({"3": "6120"})"),
         .boxText = Json::Value(),
         .takeByKey = Json::Value(true),
         .updatesTradeItems = false},
        {.label = "an order push",
         .head = J(LR"({"1": "-1", "2": "x", "3": "56005"})"),
         .boxText = Json::Value(),
         .takeByKey = Json::Value(false),
         .updatesTradeItems = true},
        {.label = "a failed option enquiry",
         .head = J(LR"({"1": "-1", "2": "询价失败", "3": "6075"})"),
         .boxText = Json::Value(L"询价失败"),
         .takeByKey = Json::Value(),
         .updatesTradeItems = false},
        {.label = "an option enquiry done",
         .head = J(LR"({"1": "0", "3": "6075"})"),
         .boxText = Json::Value(),
         .takeByKey = Json::Value(),
         .updatesTradeItems = false},
        {.label = "an insert reply: the control's own",
         .head = J(LR"({"1": "-1", "2": "x", "3": "6021"})"),
         .boxText = Json::Value(),
         .takeByKey = Json::Value(),
         .updatesTradeItems = false},
        {.label = "no function id",
         .head = J(LR"({"1": "-1"})"),
         .boxText = Json::Value(),
         .takeByKey = Json::Value(),
         .updatesTradeItems = false},
    };
    const Json::Value body = J(LR"({"65": "12"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The platform's records grow over the whole loop, so each case compares with the counts
        // from just before it. The trade items are cleared instead, because they belong to the
        // recording monitor.
        const std::size_t boxes = platform.Boxes().size();
        const std::size_t takes = platform.EngineCalls(L"TakeCancelWork").size();
        monitor->tradeItems.clear();
        // Called directly, so no raw message is being dispatched and no "EAccountID" is set. The
        // cancel work is therefore asked for on the trade account, which the check of the second
        // argument below relies on.
        EXPECT_TRUE(monitor->OnStepDataReturn(window, c.head, body));

        const auto shown = platform.Boxes();
        // Has to be an assertion that stops the test: the lines below read the last box, and with
        // a missing box they would read that of an earlier case or of an empty list.
        ASSERT_EQ(shown.size(), boxes + (c.boxText.isNull() ? 0 : 1));
        if (!c.boxText.isNull()) {
            EXPECT_EQ(shown.back().text, c.boxText.asString());
            EXPECT_EQ(shown.back().caption, L"提示");
            EXPECT_EQ(shown.back().flags, MB_ICONINFORMATION);
            EXPECT_FALSE(shown.back().styled);
            EXPECT_EQ(shown.back().owner, window);
        }
        const auto taken = platform.EngineCalls(L"TakeCancelWork");
        ASSERT_EQ(taken.size(), takes + (c.takeByKey.isNull() ? 0 : 1));
        if (!c.takeByKey.isNull()) {
            EXPECT_EQ(taken.back().args[0u].asInt64(), WindowValue(window));
            EXPECT_EQ(taken.back().args[1u], account);
            EXPECT_EQ(taken.back().args[2u], c.head);
            EXPECT_EQ(taken.back().args[3u], body);
            EXPECT_EQ(taken.back().args[4u], c.takeByKey);
        }
        ASSERT_EQ(monitor->tradeItems.size(), c.updatesTradeItems ? 1u : 0u);
        if (c.updatesTradeItems) {
            EXPECT_EQ(monitor->tradeItems[0][1u], account);
            // The reply path hands over false as the refresh flag. The head and body that go with
            // it are checked by the test of the raw reply's first two elements.
            EXPECT_EQ(monitor->tradeItems[0][4u], Json::Value(false));
        }
    }
}

TEST_F(TradeMonitorTest, FollowUpsArePlacedInOrderWithTheMonitorAsOwner) {
    // The answer is a list of pairs, and the second element of each is the order to place. Both
    // orders have to go out, in the order of the list, for each push that releases them.
    platform.engine->SetAnswer(
        L"TakeCancelWork", J(LR"([[3, {"63": "cu2501", "130": "1"}], [0, {"63": "cu2502", "130": "2"}]])"));
    platform.engine->SetAnswer(L"DoTradeAction", J(LR"({"5": "R"})"));
    // A push of the trade account (no account in the message: the trade account too).
    Deliver(58007160, Raw(J(LR"([{"3": "56005"}, {"65": "1", "156": "4"}])")));
    // Without an "EAccountID" the work is looked up on the trade account, so this push must give
    // the same result as the one before it, which names that account's id.
    Deliver(58007160, Raw(J(LR"([{"3": "56005"}, {"65": "2", "156": "4"}])"), Json::Value()));
    const std::vector<Json::Value> inserts = TradeActions(6021);
    ASSERT_EQ(inserts.size(), 4u);
    const Json::Value first = J(LR"({"63": "cu2501", "130": "1"})");
    const Json::Value second = J(LR"({"63": "cu2502", "130": "2"})");
    // Two pushes release two orders each, so the four inserts alternate: indices 0 and 2 hold
    // cu2501, indices 1 and 3 hold cu2502. The orders of the first push are placed before the
    // second push is handled.
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        EXPECT_EQ(inserts[i][0u], account);
        EXPECT_EQ(inserts[i][1u], i % 2 == 0 ? first : second) << i;
        EXPECT_EQ(inserts[i][2u].asInt64(), WindowValue(window)) << "held back by the flow control like any";
    }
    // Compares with the whole account object. When the message names the trade account's own id,
    // the engine gets that object with its "Name", not a reduced one that holds just the id.
    for (const auto& call : platform.EngineCalls(L"TakeCancelWork"))
        EXPECT_EQ(call.args[1u], account);
}

// When the message names another account, an object with only that "EAccountID" stands for it,
// both when asking for the work and when placing the order. Using the trade account here would put
// another account's follow-up order on the wrong account.
TEST_F(TradeMonitorTest, ThePushOfAnotherAccountReleasesThatAccountsWorkOnThatAccount) {
    platform.engine->SetAnswer(L"TakeCancelWork", J(LR"([[1, {"63": "ag2506"}]])"));
    Deliver(58007160, Raw(J(LR"([{"3": "56005"}, {"65": "9", "156": "4"}])"), Json::Value(L"88005678")));
    const auto taken = platform.EngineCalls(L"TakeCancelWork");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].args[1u], J(LR"({"EAccountID": "88005678"})"));
    const std::vector<Json::Value> inserts = TradeActions(6021);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0][0u], J(LR"({"EAccountID": "88005678"})"));
    EXPECT_EQ(inserts[0][1u], J(LR"({"63": "ag2506"})"));
    ASSERT_EQ(monitor->tradeItems.size(), 1u);
    EXPECT_EQ(monitor->tradeItems[0][1u], account) << "the control's own update keeps its trade account";
}

TEST_F(TradeMonitorTest, TheSameFailedCancelTextTwiceWhileItsBoxIsUpGivesOneBox) {
    const Json::Value failed = Raw(J(LR"([{"1": "-1", "2": "撤单失败", "3": "6022", "5": "K1"}, {}])"));
    const Json::Value other = Raw(J(LR"([{"1": "-1", "2": "委托不存在", "3": "6022", "5": "K2"}, {}])"));
    std::vector<std::vector<std::wstring>> openWhileUp;
    // Runs while a box is up, in place of the user. The open texts are copied before any nested
    // delivery, so the entry at an index belongs to the box of that index. Only the first box
    // delivers more messages, otherwise each box would open further ones.
    platform.OnBox([&](const MsgBoxRequest&, int index) {
        openWhileUp.emplace_back(monitor->OpenCancelTexts().begin(), monitor->OpenCancelTexts().end());
        if (index == 0) {
            Deliver(58007160, failed);  // the same text: no box, but its follow-ups are still asked for
            Deliver(58007160, other);   // another text: a box of its own, inside this one
        }
        return IDOK;
    });
    Deliver(58007160, failed);
    const auto boxes = platform.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"撤单失败");
    EXPECT_EQ(boxes[1].text, L"委托不存在");
    ASSERT_EQ(openWhileUp.size(), 2u);
    // While the inner box is up, both texts are open. They come out in the order of the std::set,
    // which sorts by character value, and not in the order in which the boxes opened.
    EXPECT_EQ(openWhileUp[1], (std::vector<std::wstring>{L"委托不存在", L"撤单失败"}));
    EXPECT_TRUE(monitor->OpenCancelTexts().empty());
    // Three replies, three requests: the outer one, the repeated text whose box is suppressed, and
    // the other text. Suppressing a box must not suppress the follow-up orders that the reply
    // releases.
    EXPECT_EQ(platform.EngineCalls(L"TakeCancelWork").size(), 3u) << "whatever the return code";

    // The text leaves the set when its box closes. If it stayed there, a later failure with the
    // same text would go unnoticed by the user.
    Deliver(58007160, failed);
    EXPECT_EQ(platform.Boxes().size(), 3u) << "once closed, the text shows again";
}

// ---- Error prompts -----------------------------------------------------------------------------------

TEST_F(TradeMonitorTest, ASecondErrorPromptWhileOneIsUpShowsNextInArrivalOrder) {
    // A prompt needs this answer: the engine turns the message into the order's origin and record,
    // which wait in the queue next to the error text. The same answer serves each prompt in this
    // test.
    platform.engine->SetAnswer(L"UpdateSmartOrder", J(LR"({"OrderFrom": 1, "Order": {"63": "cu2501"}})"));
    std::vector<int> nested;
    platform.OnBox([&](const MsgBoxRequest&, int index) {
        if (index == 0) {
            // Arrives while the first box is up: queued behind it, after each other.
            platform.timed.platform.normal->Deliver(58007101, J(LR"({"ErrorMsg": "二号"})"), Json::Value());
            // Both messages go straight to the centre and are pumped once, so they are already
            // waiting together while the first box is up. Their order in the queue then shows in
            // the order of the boxes.
            platform.timed.platform.normal->Deliver(58007101, J(LR"({"ErrorMsg": "三号"})"), Json::Value());
            MonitorTestPlatform::PumpWaiting();
            // Taken after the pump, so the two nested messages have been handled by then. A count
            // of 1 shows that they were queued and did not open boxes inside the first one.
            nested.push_back(static_cast<int>(platform.Boxes().size()));
        }
        return IDOK;
    });
    Deliver(58007101, J(LR"({"ErrorMsg": "一号"})"));
    // The outer call goes on showing entries until the queue is empty, so one delivery from the
    // test returns with all three boxes shown and closed.
    const auto boxes = platform.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, L"一号");
    EXPECT_EQ(boxes[1].text, L"二号");
    EXPECT_EQ(boxes[2].text, L"三号");
    EXPECT_EQ(nested, std::vector<int>{1}) << "no second box while the first is up";
    for (const auto& box : boxes) {
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.flags, MB_ICONINFORMATION);
    }
    const auto updates = platform.EngineCalls(L"UpdateSmartOrder");
    // The engine is asked once per message, also for those that only join the queue, because the
    // origin and order record are needed to make the queue entry.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].args[0u], account);
    EXPECT_EQ(updates[0].args[1u], J(LR"({"ErrorMsg": "一号"})"));

    // Returns -1 because no outer call is showing prompts any more: this call shows its own box
    // before it returns. A result of 1 would mean that the entry was left to a call that has
    // already ended, and it would never show.
    EXPECT_EQ(monitor->QueueErrorPrompt(window, account, J(LR"({"ErrorMsg": "四号"})")), -1);
    EXPECT_EQ(platform.Boxes().size(), 4u) << "the queue takes prompts again";
}

// A monitor ended under its prompt leaves nobody for the prompts queued to it, but a monitor made
// meanwhile (a later start inside that prompt's loop) shows its own.
TEST_F(TradeMonitorTest, AMonitorMadeWhileAnEndedMonitorsPromptIsUpShowsItsOwnPrompts) {
    platform.engine->SetAnswer(L"UpdateSmartOrder", J(LR"({"OrderFrom": 1, "Order": {"63": "cu2501"}})"));
    HWND laterWindow = nullptr;
    platform.OnBox([&](const MsgBoxRequest&, int index) {
        if (index == 0) {
            // The first monitor's window goes while its prompt's loop is still running inside the
            // object. The object has to outlive the window until that call returns, or the return
            // would run in freed memory.
            Port::DestroyWindow(window);
            auto* later = new RecordingMonitor;  // deletes itself once its window is gone
            EXPECT_TRUE(later->Create(CTradeMonitorDlg::kTemplateId, nullptr));
            laterWindow = later->m_hWnd;
            later->UpdateTradeAccount(account);
            // The later monitor is the one subscribed now. Its prompt must open at once inside the
            // first box's loop: if it waited in the ended monitor's queue, nobody would be left to
            // show it.
            Deliver(58007101, J(LR"({"ErrorMsg": "二号"})"));
        }
        return IDOK;
    });
    Deliver(58007101, J(LR"({"ErrorMsg": "一号"})"));
    const auto boxes = platform.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"一号");
    EXPECT_EQ(boxes[1].text, L"二号");
    EXPECT_EQ(boxes[1].owner, laterWindow);
    ASSERT_TRUE(Port::IsWindow(laterWindow));
    // The fixture knows only the first window, so this one has to be destroyed here, while the
    // platform still exists.
    Port::DestroyWindow(laterWindow);
}

TEST_F(TradeMonitorTest, AMessageWithoutAFailedItemOfARegisteredSmartOrderShowsNothing) {
    // False stands for a message in which the engine finds no failed item of a registered smart
    // order. Below, removing the engine's service must give the same quiet result, -1 and no box.
    platform.engine->SetAnswer(L"UpdateSmartOrder", Json::Value(false));
    EXPECT_EQ(monitor->QueueErrorPrompt(window, account, J(LR"({"ErrorMsg": "x"})")), -1);
    platform.timed.platform.registry->RemoveService(Interface::kQXTEngineServiceId);
    EXPECT_EQ(monitor->QueueErrorPrompt(window, account, J(LR"({"ErrorMsg": "x"})")), -1);
    EXPECT_TRUE(platform.Boxes().empty());
    // A missing "ErrorMsg" is an empty text, which still shows.
    platform.timed.platform.registry->SetService(Interface::kQXTEngineServiceId,
                                                 Handle<Interface::ServiceInterfaceI>(platform.engine.get()));
    platform.engine->SetAnswer(L"UpdateSmartOrder", J(LR"({"OrderFrom": 1, "Order": {}})"));
    EXPECT_EQ(monitor->QueueErrorPrompt(window, account, J(L"{}")), -1);
    ASSERT_EQ(platform.Boxes().size(), 1u);
    // The decision to show rests on the engine's answer, not on the text: an empty text still
    // opens a box, as the order did fail.
    EXPECT_EQ(platform.Boxes()[0].text, L"");
}

// One line of a styled box as the monitor is expected to build it. Size, weight and font are the
// same for each expected line; only the text and the colour differ, and the link line gets its
// "URL" added by the caller.
Json::Value Line(const std::wstring& text, int colour) {
    Json::Value line(Json::objectValue);
    line[L"Size"] = 14;
    line[L"Weight"] = 400;
    line[L"Fonts"] = L"宋体";
    line[L"Color"] = colour;
    line[L"text"] = text;
    return line;
}

TEST_F(TradeMonitorTest, TheErrorPromptTakesTheBranchOfItsTextModeAndOrigin) {
    const std::wstring offer =
        L"现在是非交易时间，禁止报单。\r\n是否将该委托转为云开盘触发单（包含集合竞价），待开盘后自动发出？";
    const std::wstring tips =
        L"提示：\r\n1、云条件单暂不支持FOK/FAK/GIS指令，转云开盘触发单后系统会自动取消当前已设置的FOK/FAK/"
        L"GIS指令。\r\n2"
        L"、云条件单暂不支持平今指令，转云开盘触发单后系统会自动将当前已设置的平今指令转为平仓（平今优先）指"
        L"令。\r\n3、转为"
        L"云开盘触发单后，系统会自动带入交易参数设置中的自动止损止盈参数，但不会带入自动追单/自动撤单参数。";
    const std::wstring guideText =
        L"未确认结算单\n\t\t\t\t\t\t\t\t\t操作提示：\n\t\t\t\t\t\t\t\t\t1、在交易界面右侧功能模块栏点击【查询"
        L"】\n\t\t\t\t\t\t\t\t\t"
        L"2、点击【结算单】\n\t\t\t\t\t\t\t\t\t3、点击【去确认】\n\t\t\t\t\t\t\t\t\t4、出现结算单确认框后点击"
        L"【确认】\n";
    // The boxes are compared line by line as JSON, so the number of lines, their order and their
    // colours all count. The offer has two lines: the question, then the notes in a colour of
    // their own.
    Json::Value offerLines(Json::arrayValue);
    offerLines.append(Line(offer, 0));
    offerLines.append(Line(tips, 3289855));
    Json::Value guideLines(Json::arrayValue);
    guideLines.append(Line(guideText, 0));
    Json::Value guideWithLink = guideLines;
    Json::Value link = Line(L"视频教程：结算单查询与确认操作指南", 12673797);
    link[L"URL"] = CTradeMonitorDlg::SettlementGuideUrl();
    guideWithLink.append(link);

    // The kinds of box a case can expect. The two guide kinds share their flags and differ only in
    // the link line.
    enum class Box { kNone, kOffer, kGuide, kGuideWithLink, kPlain };
    struct Case {
        const char* label;
        std::wstring text;
        bool suspend;         // the engine's IsSuspendText
        const wchar_t* mode;  // "SuspendOrderMode"
        int origin;
        int answer;  // of the box
        bool cloud;  // CanUseCloudConditionOrder
        const wchar_t* guideSetting;
        Box box;
        bool converts;  // the panel instruction and the log line
    };
    // For a suspension text, mode "0" asks, "2" converts without asking and "1" shows the plain
    // text; origin 2 gets the plain text even in mode "0". Converting also needs the cloud
    // permission: with IDYES but no permission the offer shows and nothing follows. A guide text
    // shows its guide also for origin 2, and the last row has it although the engine calls it a
    // suspension text.
    const Case cases[] = {
        {.label = "ask, yes",
         .text = L"非交易时间",
         .suspend = true,
         .mode = L"0",
         .origin = 1,
         .answer = IDYES,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kOffer,
         .converts = true},
        {.label = "ask, no",
         .text = L"非交易时间",
         .suspend = true,
         .mode = L"0",
         .origin = 1,
         .answer = IDNO,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kOffer,
         .converts = false},
        {.label = "ask, yes, no cloud",
         .text = L"非交易时间",
         .suspend = true,
         .mode = L"0",
         .origin = 1,
         .answer = IDYES,
         .cloud = false,
         .guideSetting = L"",
         .box = Box::kOffer,
         .converts = false},
        {.label = "always convert",
         .text = L"非交易时间",
         .suspend = true,
         .mode = L"2",
         .origin = 3,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kNone,
         .converts = true},
        {.label = "a hot-key order",
         .text = L"非交易时间",
         .suspend = true,
         .mode = L"0",
         .origin = 2,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kPlain,
         .converts = false},
        {.label = "never convert",
         .text = L"非交易时间",
         .suspend = true,
         .mode = L"1",
         .origin = 1,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kPlain,
         .converts = false},
        {.label = "not a suspension text",
         .text = L"资金不足",
         .suspend = false,
         .mode = L"0",
         .origin = 1,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kPlain,
         .converts = false},
        {.label = "a guide text",
         .text = L"未确认结算单",
         .suspend = false,
         .mode = L"0",
         .origin = 1,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kGuide,
         .converts = false},
        {.label = "a guide text with the video",
         .text = L"未确认结算单",
         .suspend = false,
         .mode = L"0",
         .origin = 1,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"on",
         .box = Box::kGuideWithLink,
         .converts = false},
        {.label = "a hot-key order's guide text",
         .text = L"未确认结算单",
         .suspend = true,
         .mode = L"0",
         .origin = 2,
         .answer = IDOK,
         .cloud = true,
         .guideSetting = L"",
         .box = Box::kGuide,
         .converts = false},
    };
    // An arbitrary number that has to come back in the log line, to show that the monitor writes
    // with its own logger id.
    monitor->m_loggerId = 77;
    // The guide branch is chosen by membership in this set, so without this entry the guide cases
    // would fall through to the plain box.
    monitor->m_guideTexts.insert(L"未确认结算单");
    const Json::Value order = J(LR"({"54": "SHFE", "63": "cu2501", "112": "0", "130": "1"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Json::Value settings(Json::objectValue);
        settings[L"SuspendOrderMode"] = c.mode;
        settings[L"Global"][L"结算单确认视频指南链接"] = c.guideSetting;
        platform.UseSettings(settings);
        platform.engine->SetAnswer(L"IsSuspendText", c.suspend);
        platform.engine->SetAnswer(L"CanUseCloudConditionOrder", c.cloud);
        // Replaces the previous case's handler, and has to, because the handler refers to the case
        // it was made for. Its return value plays the button the user pressed.
        platform.OnBox([&](const MsgBoxRequest&, int) { return c.answer; });
        const std::size_t boxes = platform.Boxes().size();
        const std::size_t panels = platform.instructions->Unrouted().size();
        const std::size_t lines = platform.log->LineCount();

        // Called directly, past the queue and the engine's UpdateSmartOrder, so that text and
        // origin come from the case and not from a fake answer.
        monitor->ShowErrorPrompt(c.text, {c.origin, order});

        const auto shown = platform.Boxes();
        ASSERT_EQ(shown.size(), boxes + (c.box == Box::kNone ? 0 : 1));
        if (c.box != Box::kNone) {
            const MsgBoxRequest& box = shown.back();
            EXPECT_EQ(box.caption, L"提示");
            EXPECT_EQ(box.owner, window);
            switch (c.box) {
                case Box::kOffer:
                    EXPECT_TRUE(box.styled);
                    EXPECT_EQ(box.lines, offerLines);
                    EXPECT_EQ(box.flags, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
                    break;
                case Box::kGuide:
                case Box::kGuideWithLink:
                    EXPECT_TRUE(box.styled);
                    EXPECT_EQ(box.lines, c.box == Box::kGuide ? guideLines : guideWithLink);
                    EXPECT_EQ(box.flags, MB_ICONINFORMATION);
                    break;
                // Only the plain box gets here, as the case without a box is kept out by the
                // condition around the switch. It carries the error text as it came, not a list of
                // styled lines.
                default:
                    EXPECT_FALSE(box.styled);
                    EXPECT_EQ(box.text, c.text);
                    EXPECT_EQ(box.flags, MB_ICONINFORMATION);
            }
        }
        const auto panelsNow = platform.instructions->Unrouted();
        // The panel instruction and the log line come together or not at all, so both counts are
        // checked also for the cases that must not convert.
        ASSERT_EQ(panelsNow.size(), panels + (c.converts ? 1 : 0));
        ASSERT_EQ(platform.log->LineCount(), lines + (c.converts ? 1 : 0));
        if (c.converts) {
            const Json::Value param =
                J(LR"({"WorkMode": 0, "AddMarketOpenConditionOrder": true,
                "PreOrderParam": {"54": "SHFE", "63": "cu2501", "112": "0", "130": "1"}})");
            EXPECT_EQ(panelsNow.back().name, L"PopConditionOrderParamPanel");
            EXPECT_EQ(panelsNow.back().param, param);
            EXPECT_TRUE(panelsNow.back().option.isNull());
            const Host::LogLine line = platform.log->Lines().back();
            EXPECT_EQ(line.kind, Host::LogLine::Kind::kWrite);
            EXPECT_EQ(line.loggerId, 77);
            EXPECT_EQ(line.logKind, 40);
            EXPECT_EQ(line.level, 14);
            EXPECT_EQ(line.module, L"非交易时段下单|转开盘条件单|");
            // The log holds the same parameter object that went to the panel, so the log line
            // shows exactly which order was handed over.
            EXPECT_EQ(line.text, JsonToFastString(param));
            EXPECT_EQ(line.detail, L"交易引擎组件");
            const auto clouds = platform.EngineCalls(L"CanUseCloudConditionOrder");
            EXPECT_EQ(clouds.back().args[0u], account);
            EXPECT_EQ(clouds.back().args[1u].asInt64(), 0) << "no window";
        }
    }
}

// ---- Timed cancel-all --------------------------------------------------------------------------------

TEST_F(TradeMonitorTest, TheTimedCancelAllCancelsEveryCancellableOrderOnlyForItsOwnTimer) {
    struct Case {
        const char* label;
        Json::Value ourId;  // the component's
        Json::Value fired;  // the message's
        bool withOrders;
        bool runs;  // OnTimedCancelAll
        int cancels;
    };
    // The timer runs the cancel-all only if the component has an id and the fired one equals it,
    // type included. The number 7 doesn't match the text "7", and with no timer set even null
    // against null must not run: a plain comparison alone would cancel orders there.
    const Case cases[] = {
        {.label = "our timer",
         .ourId = Json::Value(L"T7"),
         .fired = Json::Value(L"T7"),
         .withOrders = true,
         .runs = true,
         .cancels = 2},
        {.label = "another timer",
         .ourId = Json::Value(L"T7"),
         .fired = Json::Value(L"T8"),
         .withOrders = true,
         .runs = false,
         .cancels = 0},
        {.label = "our timer, nothing to cancel",
         .ourId = Json::Value(L"T7"),
         .fired = Json::Value(L"T7"),
         .withOrders = false,
         .runs = true,
         .cancels = 0},
        {.label = "no timer and an empty id",
         .ourId = Json::Value(),
         .fired = Json::Value(L""),
         .withOrders = true,
         .runs = false,
         .cancels = 0},
        {.label = "no timer and a null id",
         .ourId = Json::Value(),
         .fired = Json::Value(),
         .withOrders = true,
         .runs = false,
         .cancels = 0},
        {.label = "the same text but not the same id",
         .ourId = Json::Value(7),
         .fired = Json::Value(L"7"),
         .withOrders = true,
         .runs = false,
         .cancels = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Host::EntityAccountMgr& manager = *platform.accounts;
        // The position in the table gives each case an account of its own, "ACC0", "ACC1" and so
        // on. Orders left by an earlier case therefore can't be cancelled in a later one.
        const std::wstring id = L"ACC" + std::to_wstring(&c - cases);
        Json::Value info(Json::objectValue);
        info[L"EAccountID"] = id;
        Handle<Host::EntityAccount> object = manager.CreateAccount(info, 1);
        ASSERT_TRUE(object);
        if (c.withOrders) {
            // The orders go to the account object itself, not through the engine. The three of an
            // account get the ids "1", "2" and "3" under "65", as the cancel below and the
            // expected rows show.
            for (const wchar_t* volume : {L"1", L"2", L"3"}) {
                Json::Value insert(Json::arrayValue);
                insert.append(Json::Value());
                insert.append(J(LR"({"54": "SHFE", "63": "cu2501", "112": "0", "40": "2", "129": "70000"})"));
                insert[1u][L"130"] = volume;
                Json::Value answer;
                object->DoTradeAction(answer, Json::Value(6021), insert, Json::Value());
            }
            // Cancelling order "2" beforehand leaves "1" and "3" as the ones that can still be
            // cancelled. This is why two cancels are expected from three orders.
            Json::Value cancel(Json::arrayValue);
            cancel.append(Json::Value());
            cancel.append(J(LR"({"65": "2"})"));
            Json::Value answer;
            object->CancelOrder(answer, cancel, Json::Value());
        }
        const Json::Value tradeAccount = info;
        monitor->UpdateTradeAccount(tradeAccount);
        platform.timed.component->id.Exchange(c.ourId);
        // Both counts are taken after the preparation and just before the timer message, so the
        // differences below come from this message alone.
        const std::size_t runs = platform.EngineCalls(L"OnTimedCancelAll").size();
        const std::size_t cancels = TradeActions(6022).size();

        Deliver(10000004, c.fired);

        // The engine is told that the timed cancel-all ran even when there is nothing to cancel,
        // as in the third row. A timer that isn't ours doesn't get this far.
        EXPECT_EQ(platform.EngineCalls(L"OnTimedCancelAll").size(), runs + (c.runs ? 1 : 0));
        const std::vector<Json::Value> sent = TradeActions(6022);
        ASSERT_EQ(sent.size(), cancels + c.cancels);
        for (int i = 0; i < c.cancels; ++i) {
            const Json::Value& row = sent[cancels + i];
            EXPECT_EQ(row[0u], tradeAccount);
            EXPECT_EQ(row[1u], J(i == 0 ? LR"({"65": "1"})" : LR"({"65": "3"})"));
            EXPECT_EQ(row[2u].asInt64(), WindowValue(window));
        }
    }
}

// No account object exists for the id "nobody". The timer matches, so the engine still hears of
// the run, but without the object there is no list of orders to read and no cancel is sent.
TEST_F(TradeMonitorTest, TheTimedCancelAllNeedsTheTradeAccountsObject) {
    platform.timed.component->id.Exchange(Json::Value(L"T1"));
    monitor->UpdateTradeAccount(J(LR"({"EAccountID": "nobody"})"));
    Deliver(10000004, Json::Value(L"T1"));
    EXPECT_EQ(platform.EngineCalls(L"OnTimedCancelAll").size(), 1u);
    EXPECT_TRUE(TradeActions(6022).empty());
}

// ---- Expiry check ------------------------------------------------------------------------------------

std::int64_t g_nowMs = 0;
// The clock source that the expiry test installs. Its context argument is unused, as the time
// comes from g_nowMs, which the test sets anew for each case.
std::int64_t InjectedNow(void*) {
    return g_nowMs;
}

// Milliseconds since the epoch of a UTC civil time.
std::int64_t UtcMs(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&t)) * 1000;
}

TEST_F(TradeMonitorTest, TheExpiryCheckSwitchesOffAOneDateSettingOfAnotherChinaDate) {
    struct Case {
        const char* label;
        Json::Value table;  // "定时全撤设置"
        std::int64_t now;   // UTC
        bool expires;
    };
    // Builds the settings table from its three values: the switch, the validity (0 for a single
    // date, 1 for every day) and the time, whose part before the space is the date.
    auto Table = [](bool on, int validity, const wchar_t* time) {
        Json::Value table(Json::objectValue);
        table[L"定时全撤设置开关"] = on;
        table[L"定时全撤有效期"] = validity;
        table[L"定时全撤时间"] = time;
        return table;
    };
    const std::int64_t noon = UtcMs(2025, 3, 10, 4, 0);  // 12:00 in Beijing
    // With the switch on and validity 0, the setting expires when its date differs from today's in
    // Beijing, earlier or later, or can't be read; a time without a date part stays. For example,
    // 23:30 UTC on 9 March is 07:30 on 10 March in Beijing, so a setting for the 10th holds and
    // one for the 9th goes.
    const Case cases[] = {
        {.label = "today", .table = Table(true, 0, L"2025-03-10 14:55:00"), .now = noon, .expires = false},
        {.label = "yesterday", .table = Table(true, 0, L"2025-03-09 14:55:00"), .now = noon, .expires = true},
        {.label = "a later date",
         .table = Table(true, 0, L"2025-03-11 14:55:00"),
         .now = noon,
         .expires = true},
        {.label = "every day",
         .table = Table(true, 1, L"2025-03-09 14:55:00"),
         .now = noon,
         .expires = false},
        {.label = "switched off",
         .table = Table(false, 0, L"2025-03-09 14:55:00"),
         .now = noon,
         .expires = false},
        {.label = "no date part", .table = Table(true, 0, L"14:55:00"), .now = noon, .expires = false},
        {.label = "a date that does not read",
         .table = Table(true, 0, L"today 14:55:00"),
         .now = noon,
         .expires = true},
        {.label = "07:30 in Beijing is still the previous UTC day: the Beijing date holds",
         .table = Table(true, 0, L"2025-03-10 14:55:00"),
         .now = UtcMs(2025, 3, 9, 23, 30),
         .expires = false},
        {.label = "07:30 in Beijing: the UTC date is not today's",
         .table = Table(true, 0, L"2025-03-09 14:55:00"),
         .now = UtcMs(2025, 3, 9, 23, 30),
         .expires = true},
        {.label = "no table", .table = Json::Value(), .now = noon, .expires = false},
    };
    Port::SetSystemClockSource(&InjectedNow, nullptr);
    auto& time = *platform.timed.time;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Json::Value settings(Json::objectValue);
        // For the null table the key is left out altogether, so the check meets settings without
        // the table and must leave timer and id as they are.
        if (!c.table.isNull())
            settings[L"Tables"][Orders::kTimedCancelAllTable] = c.table;
        platform.UseSettings(settings);
        Json::Value id;
        time.AddTimer(id, J(LR"({"Time": "14:55:00", "Repeat": true, "Type": "", "Deviation": 60})"),
                      Json::Value());
        // Gives the component the id of a timer that really exists. The check can then be seen to
        // remove that very timer and to clear the id.
        platform.timed.component->id.Exchange(id);
        const std::size_t timers = time.TimerCount();
        const std::size_t posts = platform.timed.platform.normal->PostsOf(58007209).size();
        g_nowMs = c.now;

        // SendMessage returns only after the handler has run, so no pump is needed before the
        // results are read.
        monitor->SendMessage(WM_TIMER, CTradeMonitorDlg::kExpiryTimerId);

        const bool on = !c.table.isNull() && c.table[L"定时全撤设置开关"].asBool();
        // Expiry has four effects that belong together: the switch goes off, the id is cleared,
        // the timer is removed and 58007209 is posted once with a null parameter. When the setting
        // holds, none of them may happen.
        EXPECT_EQ(platform.timed.SwitchedOn(), on && !c.expires);
        EXPECT_EQ(platform.timed.component->id.Get(), c.expires ? Json::Value() : id);
        EXPECT_EQ(time.TimerCount(), timers - (c.expires ? 1 : 0));
        const auto announced = platform.timed.platform.normal->PostsOf(58007209);
        ASSERT_EQ(announced.size(), posts + (c.expires ? 1 : 0));
        if (c.expires) {
            EXPECT_TRUE(announced.back().param.isNull());
        }
        // Where the setting holds, the timer is still there and would otherwise stay for the next
        // case. Where it expired, the check has removed it already.
        time.RemoveTimer(id);
    }
    // The clock source is global to the process, so it is taken out again for the tests that
    // follow.
    Port::SetSystemClockSource(nullptr, nullptr);
}

TEST_F(TradeMonitorTest, OnlyTheExpiryTimerChecks) {
    Json::Value settings(Json::objectValue);
    // The date lies far in the past, so the setting counts as expired by the real clock too and
    // this test needs no injected time.
    settings[L"Tables"][Orders::kTimedCancelAllTable] =
        J(LR"({"定时全撤设置开关": true, "定时全撤有效期": 0, "定时全撤时间": "2001-01-01 14:55:00"})");
    platform.UseSettings(settings);
    // Timer id 2 is not the expiry timer, so the expired setting must survive it. The same setting
    // then goes off with the right id, which shows that only the id made the difference.
    monitor->SendMessage(WM_TIMER, 2);
    EXPECT_TRUE(platform.timed.SwitchedOn());
    monitor->SendMessage(WM_TIMER, CTradeMonitorDlg::kExpiryTimerId);
    EXPECT_FALSE(platform.timed.SwitchedOn());
}

// ---- Option enquiry and the single instance ------------------------------------------------------------

TEST_F(TradeMonitorTest, AnOptionEnquiryStoresItsRequestKey) {
    platform.engine->SetAnswer(L"OptionEnquiryByKey", J(LR"({"5": "Q42"})"));
    // An instruction with another name is ignored even though its parameter would do for an
    // enquiry, so the name alone decides.
    monitor->HandleInstruct(Json::Value(L"Other"), J(LR"x({"Stock": "(1,10003720)"})x"));
    EXPECT_TRUE(platform.EngineCalls(L"OptionEnquiryByKey").empty());
    monitor->HandleInstruct(Json::Value(L"OptionEnquiry"), J(LR"x({"Stock": "(1,10003720)"})x"));
    const auto calls = platform.EngineCalls(L"OptionEnquiryByKey");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0u], account);
    EXPECT_EQ(calls[0].args[2u], Json::Value(0));
    // The "5" of the engine's answer is the request key. It is stored with function id 6075, the
    // id that the enquiry's reply carries in its head.
    EXPECT_EQ(monitor->m_requestMap.at(L"Q42"), L"6075");
}

// Uses no fixture, because the fixture's own monitor would add to the subscriber count and the
// final count could not be 0. The monitor here is reached only through the free functions.
TEST(TradeMonitorInstance, OneInstanceFromCreateToDestroy) {
    MonitorTestPlatform platform;
    EXPECT_FALSE(HasTradeMonitorDlg());
    PassInstructToTradeMonitorDlg(Json::Value(L"OptionEnquiry"), J(L"{}"));
    EXPECT_TRUE(platform.EngineCalls(L"OptionEnquiryByKey").empty()) << "no instance";
    CreateTradeMonitorDlg();
    ASSERT_TRUE(HasTradeMonitorDlg());
    const int subscribers = platform.timed.platform.normal->SubscriberCount();
    CreateTradeMonitorDlg();
    // A second window would subscribe to the same messages again, so an unchanged count shows that
    // none was made.
    EXPECT_EQ(platform.timed.platform.normal->SubscriberCount(), subscribers)
        << "a second create does nothing";
    PassInstructToTradeMonitorDlg(Json::Value(L"OptionEnquiry"), J(LR"x({"Stock": "(1,10003720)"})x"));
    EXPECT_EQ(platform.EngineCalls(L"OptionEnquiryByKey").size(), 1u);
    DestroyTradeMonitorDlg();
    EXPECT_FALSE(HasTradeMonitorDlg());
    EXPECT_EQ(platform.timed.platform.normal->SubscriberCount(), 0);
    DestroyTradeMonitorDlg();  // nothing left to destroy
    CreateTradeMonitorDlg();
    EXPECT_TRUE(HasTradeMonitorDlg()) << "a later start makes a new one";
    // The instance is held for the whole process, so it has to go before the local platform does.
    // Otherwise a later test would find a monitor that is still there.
    DestroyTradeMonitorDlg();
    EXPECT_FALSE(HasTradeMonitorDlg());
}

TEST(TradeMonitorInstance, TheWindowIsTheHiddenTemplate) {
    Port::DialogTemplate dialog;
    // Can live on the stack only because no window is created for it: a monitor deletes itself
    // once its window is gone.
    CTradeMonitorDlg probe;  // registers the template
    ASSERT_TRUE(Port::FindDialogTemplate(CTradeMonitorDlg::kTemplateId, &dialog));
    EXPECT_EQ(dialog.title, L"Dialog");
    // The expected style has no WS_VISIBLE, and so creating the dialog from this template doesn't
    // bring it onto the screen.
    EXPECT_EQ(dialog.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(dialog.rect.right - dialog.rect.left, 465);  // 310 units of 6 / 4 pixels
    EXPECT_EQ(dialog.rect.bottom - dialog.rect.top, 286);  // 176 units of 13 / 8 pixels
    EXPECT_TRUE(dialog.controls.empty());
}

}  // namespace
}  // namespace Olvex::Ui
