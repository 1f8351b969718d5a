// Tests of the strategy command: the order of its effects for smart and combo orders, the summary it
// answers, and the commands that do nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "host/services/LogService.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using Interface::VirtualAccountI;
using testing::J;
using testing::OrdersTestPlatform;
using Utility::Handle;

// What happened, in order, across the virtual accounts, the message centre and the entity account.
class Timeline {
public:
    // The entity account is kept because cancels are not reported as events; Add finds them by
    // looking at its orders.
    explicit Timeline(Handle<Host::EntityAccount> account) : account_(std::move(account)) {}
    // A cancel is noticed only when the next event arrives and is then listed ahead of it. If one
    // order was cancelled since the last event, Add(L"store") appends "cancel" and then "store".
    void Add(const std::wstring& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cancels show up as the account's cancelled orders, counted before each later event.
        int cancelled = 0;
        for (const Json::Value& order : account_->Orders())
            cancelled += GetJsonString(order, L"156", L"") == L"4" ? 1 : 0;
        // Catches up with one "cancel" entry for each newly cancelled order; orders counted
        // earlier add nothing.
        for (; cancelled_ < cancelled; ++cancelled_)
            events_.push_back(L"cancel");
        events_.push_back(event);
    }
    std::vector<std::wstring> Events() {
        // The closing event brings out cancels made after the last call. It has to come before the
        // lock below, since Add takes the same non-recursive mutex. Each call of Events leaves
        // another "end" in the list, so a test asks for it once.
        Add(L"end");
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    const Handle<Host::EntityAccount> account_;
    std::mutex mutex_;
    int cancelled_ = 0;
    std::vector<std::wstring> events_;
};

// A virtual account that notes its calls in the timeline and hands them on to the host's.
class NotingAccount final : public VirtualAccountI {
public:
    // The timeline is held by reference and must outlive every wrapper made from it.
    NotingAccount(Handle<VirtualAccountI> inner, Timeline& timeline)
        : inner_(std::move(inner)), timeline_(timeline) {}
    // Calls that the tests don't order, such as this one, are passed on without a note.
    void GetInfo(Json::Value& info) override { inner_->GetInfo(info); }
    void GetEntityAccounts(std::set<Json::Value>& accounts, const Json::Value& filter) override {
        inner_->GetEntityAccounts(accounts, filter);
    }
    bool BindEntityAccount(const Json::Value& entity) override { return inner_->BindEntityAccount(entity); }
    void GetTradePlanID(Json::Value& planId) override { inner_->GetTradePlanID(planId); }
    void DoTradeAction(Json::Value& result, const Json::Value& planId, const Json::Value& action,
                       const Json::Value& request, const Json::Value& option) override {
        // Noted before the call is handed on, so anything the inner account causes comes later in
        // the timeline.
        timeline_.Add(L"trade " + action.asString());
        inner_->DoTradeAction(result, planId, action, request, option);
    }
    void ExecuteAction(Json::Value& result, const Json::Value& action, const Json::Value& item,
                       const Json::Value& option) override {
        timeline_.Add(L"execute " + action.asString());
        inner_->ExecuteAction(result, action, item, option);
    }
    void LoadPlanData(Json::Value& record, const Json::Value& planId, const Json::Value& option) override {
        timeline_.Add(L"load");
        inner_->LoadPlanData(record, planId, option);
    }
    void StorePlanData(const Json::Value& planId, const Json::Value& record) override {
        timeline_.Add(L"store");
        inner_->StorePlanData(planId, record);
    }
    void Operation35(const Json::Value& value) override { inner_->Operation35(value); }

private:
    const Handle<VirtualAccountI> inner_;
    Timeline& timeline_;
};

// Takes the manager's place under the same service id, so that the code under test receives noting
// accounts without knowing it.
class NotingManager final : public Host::HostService, public Interface::VirtualAccountMgrI {
public:
    NotingManager(Handle<Host::VirtualAccountMgr> inner, Timeline& timeline)
        : HostService(Interface::kVirtualAccountMgrId), inner_(std::move(inner)), timeline_(timeline) {}
    void CreateVirtualAccount(Handle<VirtualAccountI>& account, const Json::Value& request) override {
        inner_->CreateVirtualAccount(account, request);
    }
    void GetVirtualAccount(Handle<VirtualAccountI>& account, const Json::Value& id) override {
        // Noted before the result is known, so a lookup that finds nothing still counts as a
        // "find".
        timeline_.Add(L"find");
        Handle<VirtualAccountI> found;
        inner_->GetVirtualAccount(found, id);
        // Each successful lookup gets a new wrapper around the host's account. A failed one must
        // give an empty handle, not a wrapper around nothing, because the command tests the handle
        // to decide whether to stop.
        account =
            found ? Handle<VirtualAccountI>(new NotingAccount(found, timeline_)) : Handle<VirtualAccountI>();
    }
    void GetVirtualAccountList(std::set<Json::Value>& ids, const Json::Value& filter) override {
        inner_->GetVirtualAccountList(ids, filter);
    }

private:
    const Handle<Host::VirtualAccountMgr> inner_;
    Timeline& timeline_;
};

// Every test starts with self-trade prevention switched on, a virtual account "G:1" and one
// working sell order on entity account "F1", with the noting manager and a fresh log service
// registered in the platform.
class StrategyCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.UseSettings(J(LR"({"SelfTradePrevention":{"期货":true}})"));
        platform.scope.platform.registry->SetService(Interface::kLogServiceId,
                                                     Handle<Interface::ServiceInterfaceI>(log.get()));
        platform.scope.platform.registry->SetService(Interface::kVirtualAccountMgrId,
                                                     Handle<Interface::ServiceInterfaceI>(noting.get()));
        // Comes after both services are replaced, so that a handle cached earlier is not used in
        // their place.
        Kernel::internal::ClearHandleCaches();
        platform.contracts->SetAnswer(L"IsFourExchangeFuturesContract", Json::Value(true));
        Handle<VirtualAccountI> made;
        // Made through the host's manager and not the noting one, which keeps the set-up out of
        // the timeline.
        platform.vaccounts->CreateVirtualAccount(
            made, J(LR"({"Type":"VAccountID","Generator":"G","Identity":"1"})"));
        // The unwrapped account: tests read from it what reached the host, and reading adds no
        // events.
        host = platform.vaccounts->Find(L"G:1");
        ASSERT_TRUE(host);
        // Only sends become events; other kinds of message centre calls are ignored.
        platform.scope.platform.normal->OnCall([this](const Kernel::testing::CentreCall& call) {
            if (call.kind == Kernel::testing::CentreCall::kSend)
                timeline.Add(L"send " + std::to_wstring(call.msgId));
        });
        // A working sell at 3500 that every buy below crosses.
        Json::Value params =
            J(LR"([null,{"54":"SHFE","63":"rb2405","112":"1","130":"1","40":"2","129":"3500"}])");
        Json::Value answer;
        // Placed directly on the entity account, which the timeline does not note, so the first
        // event of a test is the command's own.
        entity->DoTradeAction(answer, Json::Value(6021), params, Json::Value());
    }
    // The callback captures this fixture. The platform is the first member and is destroyed last,
    // so a callback left in place could reach a timeline that is already gone.
    void TearDown() override { platform.scope.platform.normal->OnCall(nullptr); }

    // A buy at 3600, which crosses the working sell at 3500 and makes the self-trade check cancel
    // it. A null id leaves "Id" out, while an empty text is stored as an empty id; the command
    // treats the two differently in a combo.
    static Json::Value SmartOrder(const wchar_t* id) {
        Json::Value smart =
            J(LR"({"Order":{"EAccountId":"F1","Contract":{"ExchangeCode":"SHFE","ContractCode":"rb2405"},
                                   "ExtRawData":{"54":"SHFE","63":"rb2405","112":"0","40":"2"},"LimitPrice":"3600",
                                   "OffsetFlag":"0"},
                                   "IgnoreFetalInSuspendTime":false,"VAccountInfo":{"VAccountID":"G:1"}})");
        if (id != nullptr)
            smart[L"Id"] = id;
        return smart;
    }

    std::vector<Json::Value> Sent(int msgId) const {
        std::vector<Json::Value> sent;
        for (const auto& call : platform.scope.platform.normal->CallsOf(Kernel::testing::CentreCall::kSend)) {
            if (call.msgId == msgId)
                sent.push_back(call.param);
        }
        return sent;
    }

    // The order of these members matters: the entity account is created from the platform, the
    // timeline takes the entity account, and the noting manager takes the platform's manager and
    // the timeline.
    OrdersTestPlatform platform;
    Handle<Host::EntityAccount> entity{platform.accounts->CreateAccount(J(LR"({"EAccountID":"F1"})"), 7)};
    Timeline timeline{entity};
    Handle<NotingManager> noting{new NotingManager(platform.vaccounts, timeline)};
    Handle<Host::LogService> log{new Host::LogService};
    Handle<Host::VirtualAccount> host;
    const Json::Value account = J(LR"({"EAccountID":"F1","VAccountID":"G:1"})");
};

// The item names its own plan "P1" and a position detail, so the test can follow both from the
// item's top level into the request's "VAccountInfo".
TEST_F(StrategyCommandTest, SmartOrderEffectsAndSummary) {
    Json::Value item = SmartOrder(L"S1");
    item[L"CombinationName"] = L"Pair";
    item[L"OpenCloseType"] = L"0";
    item[L"TradePlanID"] = L"P1";
    item[L"PositionDetailID"] = L"D1";

    const Json::Value summary = OrderByStrategy::ExecuteStrategyCommand(account, item, L"InsertSmartOrder");

    // The cancel falls between the send and the trade, which is where the self-trade check runs
    // for a single order. The second "find", "load" and "store" belong to the update of the
    // position plan.
    EXPECT_EQ(timeline.Events(),
              (std::vector<std::wstring>{L"find", L"send 10000419", L"cancel", L"trade InsertSmartOrder2",
                                         L"find", L"load", L"store", L"end"}));
    const auto trades = host->TradeActions();
    ASSERT_EQ(trades.size(), 1u);
    const Json::Value& request = trades[0].request;
    EXPECT_EQ(trades[0].planId, Json::Value(L"P1"));
    EXPECT_EQ(request[L"SmartOrderItem"][L"Id"], Json::Value(L"S1"));
    // "VAccountID" came with the order and has to survive the two keys added beside it.
    EXPECT_EQ(request[L"SmartOrderItem"][L"VAccountInfo"],
              J(LR"({"PositionDetailID":"D1","TradePlanID":"P1","VAccountID":"G:1"})"));
    ASSERT_EQ(Sent(Interface::MSG_STRATEGY_ORDER_SUBMITTED).size(), 1u);
    // The expected message is built from the request the host received, so this also proves that
    // the announced order and the traded one are the same.
    EXPECT_EQ(Sent(Interface::MSG_STRATEGY_ORDER_SUBMITTED)[0], [&] {
        Json::Value a(Json::objectValue);
        a[L"Count"] = 1;
        a[L"TradePlanID"] = L"P1";
        a[L"SmartOrder"] = request;
        return a;
    }());
    EXPECT_EQ(summary[L"OrderId"], Json::Value(L"S1"));
    EXPECT_EQ(summary[L"TradeActionId"], trades[0].answer);
    EXPECT_EQ(summary[L"AccountIdList"],
              J(LR"([{"AccountId":{"EAccountID":"F1","VAccountID":"G:1"},"SmartOrderId":"S1"}])"));
    EXPECT_EQ(summary[L"SmartOrderIdList"], J(LR"(["S1"])"));
    ASSERT_EQ(summary[L"SmartOrderList"].size(), 1u);
    // Equal to the untouched item: the plan and position detail added to the request's
    // "VAccountInfo" must not appear here.
    EXPECT_EQ(summary[L"SmartOrderList"][0], item);
    EXPECT_TRUE(host->SmartOrders().isMember(L"S1"));
    // The self-trade check is bracketed by the two trace calls.
    const auto lines = log->Lines();
    // The middle line, code 3004, is written during the self-trade check. Index 2 of a trace is
    // the third argument of Operation8, 3 before the check and 4 after it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, Host::LogLine::Kind::kTrace);
    EXPECT_EQ(lines[0].trace[2], 3);
    EXPECT_EQ(lines[1].code, 3004);
    EXPECT_EQ(lines[2].trace[2], 4);
}

TEST_F(StrategyCommandTest, SmartOrderWithoutIdGetsOne) {
    const Json::Value summary =
        OrderByStrategy::ExecuteStrategyCommand(account, SmartOrder(nullptr), L"InsertSmartOrder");
    const std::wstring id = summary[L"OrderId"].asString();
    EXPECT_FALSE(id.empty());
    // The generated id has to be one and the same in the request, "OrderId" and
    // "SmartOrderIdList".
    EXPECT_EQ(host->TradeActions()[0].request[L"SmartOrderItem"][L"Id"], Json::Value(id));
    EXPECT_EQ(summary[L"SmartOrderIdList"][0], Json::Value(id));
    // The plan of the account's own virtual account.
    EXPECT_EQ(host->TradeActions()[0].planId, Json::Value(L"Plan:G:1"));
    // The id was added to the request's copy only, so the returned item still has none.
    EXPECT_FALSE(summary[L"SmartOrderList"][0].isMember(L"Id"));
}

// The three smart orders cover a given id, an empty one and a missing one. The combo item brings
// an id of its own to show that the request replaces it and the plan keeps it.
TEST_F(StrategyCommandTest, ComboOrderEffectsAndSummary) {
    Json::Value list(Json::arrayValue);
    list.append(SmartOrder(L"A"));
    list.append(SmartOrder(L""));  // an empty id stays and gets no entry
    list.append(SmartOrder(nullptr));
    Json::Value item(Json::objectValue);
    item[L"VAccountInfo"] = J(LR"({"VAccountID":"G:1","TradePlanID":"P2"})");
    item[L"ComboOrderItem"] =
        J(LR"({"Id":"old","CombinationName":"Pair","OpenCloseType":"0","Parallelism":3})");
    item[L"SmartOrderList"] = list;

    const Json::Value summary = OrderByStrategy::ExecuteStrategyCommand(account, item, L"InsertComboOrder");

    // Here the cancel comes before the send, unlike for a single smart order. All three buys
    // cross, yet only one cancel appears because there is a single working sell.
    EXPECT_EQ(timeline.Events(),
              (std::vector<std::wstring>{L"find", L"cancel", L"send 10000419", L"trade InsertComboOrder2",
                                         L"find", L"load", L"store", L"end"}));
    const auto trades = host->TradeActions();
    ASSERT_EQ(trades.size(), 1u);
    const Json::Value& request = trades[0].request;
    const Json::Value comboId = request[L"Id"];
    ASSERT_TRUE(comboId.isString());
    EXPECT_NE(comboId, Json::Value(L"old"));
    EXPECT_EQ(request[L"ComboOrderItem"][L"Id"], comboId);
    EXPECT_EQ(request[L"ComboOrderItem"][L"Parallelism"], Json::Value(3));
    EXPECT_EQ(request[L"VAccountInfo"], item[L"VAccountInfo"]);
    const Json::Value& sent = request[L"SmartOrderList"];
    ASSERT_EQ(sent.size(), 3u);
    for (const Json::Value& order : sent) {
        EXPECT_EQ(order[L"ComboOrderId"], comboId);
        EXPECT_EQ(order[L"VAccountInfo"][L"TradePlanID"], Json::Value(L"P2"));
    }
    EXPECT_EQ(sent[0][L"Id"], Json::Value(L"A"));
    EXPECT_EQ(sent[1][L"Id"], Json::Value(L""));
    const Json::Value madeId = sent[2][L"Id"];
    EXPECT_FALSE(madeId.asString().empty());
    // The empty id is listed too, so this list has three entries while "AccountIdList" has two.
    EXPECT_EQ(request[L"ComboOrderItem"][L"SmartOrderIdList"], [&] {
        Json::Value ids(Json::arrayValue);
        ids.append(L"A");
        ids.append(L"");
        ids.append(madeId);
        return ids;
    }());

    const auto announced = Sent(Interface::MSG_STRATEGY_ORDER_SUBMITTED);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0][L"Count"], Json::Value(3));
    EXPECT_EQ(announced[0][L"TradePlanID"], Json::Value(L"P2"));
    EXPECT_EQ(announced[0][L"ComboOrder"], request);

    EXPECT_EQ(summary[L"OrderId"], comboId);
    EXPECT_EQ(summary[L"TradeActionId"], trades[0].answer);
    // The order with the empty id is skipped, which moves the third order to index 1.
    ASSERT_EQ(summary[L"AccountIdList"].size(), 2u);
    EXPECT_EQ(summary[L"AccountIdList"][0][L"SmartOrderId"], Json::Value(L"A"));
    EXPECT_EQ(summary[L"AccountIdList"][1][L"SmartOrderId"], madeId);
    EXPECT_EQ(summary[L"AccountIdList"][1][L"AccountId"], J(LR"({"EAccountID":"F1","VAccountID":"G:1"})"));
    EXPECT_EQ(summary[L"SmartOrderIdList"], request[L"ComboOrderItem"][L"SmartOrderIdList"]);
    EXPECT_EQ(summary[L"SmartOrderList"], sent);
    EXPECT_EQ(host->SmartOrders()[L"A"][L"ComboOrderId"], comboId);

    // The plan keeps the combo item as given, with the completed smart orders.
    Json::Value plan;
    // Read from the host's account after the timeline has been compared, so this load disturbs no
    // expectation.
    host->LoadPlanData(plan, Json::Value(L"P2"), Json::Value());
    EXPECT_EQ(plan[L"PositionPlan"][L"Id"], Json::Value(L"old"));
    EXPECT_EQ(plan[L"PositionPlan"][L"SmartOrderList"], sent);
}

// The account names the virtual account "Gone", which does not exist. The smart order and stop
// commands are run against it as well, and each must answer null.
TEST_F(StrategyCommandTest, ComboOrderWithoutVirtualAccountDoesNothing) {
    Json::Value item(Json::objectValue);
    item[L"ComboOrderItem"] = J(LR"({"CombinationName":"Pair","OpenCloseType":"0"})");
    item[L"SmartOrderList"].append(SmartOrder(L"A"));
    const Json::Value stranger = J(LR"({"EAccountID":"F1","VAccountID":"Gone"})");

    EXPECT_TRUE(OrderByStrategy::ExecuteStrategyCommand(stranger, item, L"InsertComboOrder").isNull());
    EXPECT_TRUE(
        OrderByStrategy::ExecuteStrategyCommand(stranger, SmartOrder(L"S"), L"InsertSmartOrder").isNull());
    EXPECT_TRUE(OrderByStrategy::ExecuteStrategyCommand(stranger, J(L"{}"), L"CreateStopPosition").isNull());

    // One failed lookup for each of the three commands and nothing after it: no cancel, although
    // the orders would cross the working sell.
    EXPECT_EQ(timeline.Events(), (std::vector<std::wstring>{L"find", L"find", L"find", L"end"}));
    EXPECT_TRUE(platform.scope.platform.normal->CallsOf(Kernel::testing::CentreCall::kSend).empty());
    // Even the trace calls around the self-trade check must not be reached.
    EXPECT_EQ(log->LineCount(), 0u);
    EXPECT_TRUE(host->TradeActions().empty());
}

TEST_F(StrategyCommandTest, StopsAndOtherCommands) {
    const Json::Value answer = OrderByStrategy::ExecuteStrategyCommand(
        account, J(LR"({"Id":"T1","Price":"1"})"), L"CreateStopPosition");
    ASSERT_EQ(host->ExecutedActions().size(), 1u);
    EXPECT_EQ(answer, host->ExecutedActions()[0].answer);
    // The host files the stop under its "Id", with the item passed through unchanged.
    EXPECT_EQ(host->Stops(), J(LR"({"T1":{"Id":"T1","Price":"1"}})"));

    // Wrong case, a trailing space and an empty name are all unknown commands, which shows that
    // names are neither trimmed nor folded.
    for (const wchar_t* command : {L"insertSmartOrder", L"InsertSmartOrder ", L""})
        EXPECT_TRUE(OrderByStrategy::ExecuteStrategyCommand(account, SmartOrder(L"S"), command).isNull());
    EXPECT_TRUE(host->TradeActions().empty());
}

}  // namespace
}  // namespace Olvex::Orders
