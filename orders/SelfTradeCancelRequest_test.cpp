// Tests of the cancel request a self-trade cancel hands to the account object: a cancel trade action
// whose parameters are exactly [null, {"65": order number}], one per crossed order, in the account's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/kernel/testing/RecordingAccount.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using Kernel::testing::AccountCall;
using Kernel::testing::RecordingAccount;
using testing::J;
using testing::OrdersTestPlatform;
using Utility::Handle;

// An account manager that hands out the recording account in front of the host's account F1.
class RecordingManager final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    // The service registers under the entity account manager's id, so the getter used by
    // PreventSelfTrade finds this object.
    explicit RecordingManager(Handle<RecordingAccount> account)
        : HostService(Interface::kEntityAccountMgrId), account_(std::move(account)) {}
    // Only the id F1 is known; another id yields an empty handle, at which PreventSelfTrade leaves
    // that smart order alone.
    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override {
        account = accountId == Json::Value(L"F1") ? Handle<Interface::EntityAccountI>(account_.get())
                                                  : Handle<Interface::EntityAccountI>();
    }
    // Self-trade prevention looks accounts up by id through GetAccount, so this lookup can stay
    // empty.
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&, const std::wstring&,
                     const std::wstring&) override {
        account = Handle<Interface::EntityAccountI>();
    }

private:
    const Handle<RecordingAccount> account_;
};

// A fresh platform with self-trade prevention on and the recording account in the registry.
struct CancelPlatform {
    // The order of steps matters: the host account is created first, the recording account wraps
    // it, the manager hands out the wrapper, and only then does the manager take its place in the
    // registry.
    CancelPlatform() {
        platform.UseSettings(J(LR"({"SelfTradePrevention":{"期货":true}})"));
        // Lets the contract check pass whatever contract the smart order names.
        platform.contracts->SetAnswer(L"IsFourExchangeFuturesContract", Json::Value(true));
        platform.engine->SetAnswer(L"GetLoginTypeVAccount", J(LR"({"VAccountID":"QXTEngine:8"})"));
        host = platform.accounts->CreateAccount(J(LR"({"EAccountID":"F1"})"), 7);
        recording = RecordingAccount::Make(Handle<Interface::EntityAccountI>(host.get()));
        manager = Handle<RecordingManager>(new RecordingManager(recording));
        platform.scope.platform.registry->SetService(Interface::kEntityAccountMgrId,
                                                     Handle<Interface::ServiceInterfaceI>(manager.get()));
        // Service handles are cached, so after a replacement the caches must be emptied, or a
        // getter could still return the previous manager.
        Kernel::internal::ClearHandleCaches();
    }

    // A working limit order of rb2405 placed on the host's account directly; answers its number.
    std::wstring Work(const wchar_t* direction, const wchar_t* price) {
        // Kind "2" is a limit order, so crossing is decided by price. The order goes to host and
        // not through the recorder, which keeps the list of recorded calls empty until the code
        // under test runs.
        Json::Value order = J(LR"({"54":"SHFE","63":"rb2405","130":"1","40":"2"})");
        order[L"112"] = direction;
        order[L"129"] = price;
        Json::Value params(Json::arrayValue);
        params.append(Json::Value());
        params.append(order);
        Json::Value answer;
        host->DoTradeAction(answer, Json::Value(Interface::FUN_INSERT_ORDER), params, Json::Value());
        // This is the number the account assigned, and the one the later cancel has to name.
        return GetJsonString(answer, L"65", L"");
    }

    // Builds a list with one buy (direction "0") of kind "2". The explicit LimitPrice means that
    // no quote is needed to price it.
    static Json::Value SmartBuyList(const wchar_t* limitPrice) {
        Json::Value smart =
            J(LR"({"Order":{"EAccountId":"F1",
            "Contract":{"ExchangeCode":"SHFE","ContractCode":"rb2405"},
            "ExtRawData":{"54":"SHFE","63":"rb2405","112":"0","40":"2"}}})");
        smart[L"Order"][L"LimitPrice"] = limitPrice;
        Json::Value list(Json::arrayValue);
        list.append(smart);
        return list;
    }

    // Declared first and therefore destroyed last, so the platform outlives the handles below it.
    OrdersTestPlatform platform;
    Handle<Host::EntityAccount> host;
    Handle<RecordingAccount> recording;
    Handle<RecordingManager> manager;
};

// Places a row's working orders, runs the prevention once and compares the recorded trade actions,
// argument by argument, with the orders that should be crossed.
TEST(SelfTradeCancelRequestTest, EachCrossedOrderGetsExactlyItsNumberInACancelAction) {
    struct Row {
        const char* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> working;  // direction, price
        const wchar_t* buyPrice;
        std::vector<int> cancelled;  // indexes into `working`
    };
    // The buy at 3510 reaches sells at 3490 and 3500 but not those at 3600 and 3700. The buy at
    // 3400 is on the same side and is never a match.
    const Row rows[] = {
        {.name = "one crossed sell", .working = {{L"1", L"3500"}}, .buyPrice = L"3510", .cancelled = {0}},
        {.name = "only the crossed one of three",
         .working = {{L"1", L"3600"}, {L"1", L"3500"}, {L"0", L"3400"}},
         .buyPrice = L"3510",
         .cancelled = {1}},
        {.name = "two crossed, in the account's order",
         .working = {{L"1", L"3490"}, {L"1", L"3700"}, {L"1", L"3500"}},
         .buyPrice = L"3510",
         .cancelled = {0, 2}},
        {.name = "none crossed", .working = {{L"1", L"3600"}}, .buyPrice = L"3510", .cancelled = {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new platform for each row, so working orders and recorded calls of one row cannot
        // reach the next.
        CancelPlatform fixture;
        ASSERT_TRUE(fixture.host);
        std::vector<std::wstring> numbers;
        for (const auto& [direction, price] : row.working)
            numbers.push_back(fixture.Work(direction, price));
        // Confirms that the setup bypassed the recorder; otherwise its insert actions would be
        // counted as cancels below.
        ASSERT_TRUE(fixture.recording->Calls().empty());

        OrderByStrategy::PreventSelfTrade(CancelPlatform::SmartBuyList(row.buyPrice));

        const std::vector<AccountCall> actions = fixture.recording->CallsOf("DoTradeAction");
        // Has to be fatal, because the loop uses the same index for actions and row.cancelled.
        ASSERT_EQ(actions.size(), row.cancelled.size());
        for (std::size_t i = 0; i < actions.size(); ++i) {
            Json::Value expected(Json::arrayValue);
            expected.append(Json::Value());
            Json::Value cancel(Json::objectValue);
            // Translates the row's index into the assigned order number: for {0, 2} the second
            // action must carry numbers[2].
            cancel[L"65"] = numbers[static_cast<std::size_t>(row.cancelled[i])];
            expected.append(cancel);
            // Guards the three index accesses that follow.
            ASSERT_EQ(actions[i].args.size(), 3u);
            EXPECT_EQ(actions[i].args[0], Json::Value(Interface::FUN_CANCEL_ORDER));
            // Comparing the whole array also catches extra members in the cancel object or a
            // missing leading null.
            EXPECT_EQ(actions[i].args[1], expected);
            EXPECT_TRUE(actions[i].args[2].isNull());
        }
        // The cancel goes as a trade action, never as the account's own cancel operation.
        EXPECT_TRUE(fixture.recording->CallsOf("CancelOrder").empty());
    }
}

}  // namespace
}  // namespace Olvex::Orders
