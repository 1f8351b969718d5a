// The engine's strategy operations: the strategy object lives as long as the engine, and each builder
// answers what the strategy object's builder answers for the same arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "contract/QXTContractInterface.h"
#include "engine/testing/EngineTestPlatform.h"
#include "host/services/QXTConfigService.h"
#include "orders/OrderByStrategy.h"

namespace Olvex::Engine::testing {
namespace {

// Runs an engine among the services of a test platform and compares its answers with those of
// OrderByStrategy called directly with the same arguments. The fixture fills the platform first
// and adds the engine last, since the builders look the engine up there. Where equality alone
// would prove little, the tests also pin literal values, and the registry test feeds messages in
// sequence because each answer depends on the ones before.
class StrategyOperationsTest : public ::testing::Test {
protected:
    // The account, contract and settings services are in place before the engine is constructed,
    // so the engine never exists on a platform that lacks them.
    StrategyOperationsTest() {
        platform.accounts->Add(J(L"\"A1\""), 7, J(L"{\"67\": \"8\"}"));
        platform.Add(contracts);
        platform.Add(settings);
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
        // The builders reach the engine through the registry, as every component does.
        platform.Add(engine);
    }
    // The body runs before the members are destroyed, so the platform and the engine are both
    // still alive when the engine is taken out.
    ~StrategyOperationsTest() override { platform.Remove(engine); }

    // Declared first and therefore destroyed last, after the handles to the services added to it.
    EngineTestPlatform platform;
    Handle<QXTContractInterface> contracts{new QXTContractInterface};
    Handle<Host::QXTConfigService> settings{new Host::QXTConfigService(std::wstring())};
    Handle<QXTEngineInterface> engine;
    // The EAccountID is the one added to the platform in the constructor. The VAccountID is what
    // separates this account from the one in the last test, whose command has no effect.
    const Json::Value account = J(L"{\"EAccountID\": \"A1\", \"VAccountID\": \"V1\"}");
    // The fields are keyed by numbers written as text. The 3500 under 129 comes back from the
    // smart-order builder as LimitPrice.
    const Json::Value order =
        J(L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"112\": \"0\", \"117\": \"0\", \"119\": \"1\", "
          L"\"40\": \"2\", \"129\": \"3500\", \"130\": \"2\"}");
};

TEST_F(StrategyOperationsTest, TheEngineOwnsAStrategyObject) {
    EXPECT_NE(engine->StrategyObject(), nullptr);
    // Both engines are alive at the same time, so different addresses mean different objects and
    // not one address used twice.
    Handle<QXTEngineInterface> other(new QXTEngineInterface);
    EXPECT_NE(other->StrategyObject(), nullptr);
    EXPECT_NE(other->StrategyObject(), engine->StrategyObject());
}

TEST_F(StrategyOperationsTest, ComboRequestIsTheBuilders) {
    const Json::Value list = J(L"[{\"Order\": {\"Volume\": 1}}, {\"Order\": {\"Volume\": 2}}]");
    const Json::Value item = J(L"{\"Id\": \"c1\", \"TradePlanID\": \"P9\", \"PositionDetailID\": \"D3\"}");
    const Json::Value request = engine->BuildComboOrderRequest(account, list, item);
    EXPECT_EQ(request, OrderByStrategy::BuildComboOrderRequest(account, list, item));
    // Comparing with the builder would also pass if both were wrong together, so the layout is
    // pinned as well. VAccountID comes from the account, while TradePlanID and PositionDetailID
    // are lifted out of the item; the item and the list themselves go in whole.
    EXPECT_EQ(request, J(L"{\"VAccountInfo\": {\"VAccountID\": \"V1\", \"TradePlanID\": \"P9\", "
                         L"\"PositionDetailID\": \"D3\"}, \"ComboOrderItem\": " +
                         JsonToFastString(item) + L", \"SmartOrderList\": " + JsonToFastString(list) + L"}"));
}

TEST_F(StrategyOperationsTest, SmartOrderRequestIsTheBuilders) {
    for (int source : {0, 1, 2, 3}) {
        Json::Value request = engine->BuildSmartOrderRequest(account, order, source);
        Json::Value expected = OrderByStrategy::BuildSmartOrderRequest(account, order, source);
        // Each request gets an id of its own.
        ASSERT_TRUE(request[L"Id"].isString()) << source;
        EXPECT_NE(request[L"Id"], expected[L"Id"]) << source;
        // The ids differ by design, so they are taken out of both requests before the rest is
        // compared.
        request.removeMember(L"Id");
        expected.removeMember(L"Id");
        EXPECT_EQ(request, expected) << source;
        // The price stays a text while the volume becomes a number, and Json::Value comparison
        // tells the two apart.
        EXPECT_EQ(request[L"Order"][L"LimitPrice"], Json::Value(L"3500")) << source;
        EXPECT_EQ(request[L"Order"][L"Volume"], Json::Value(2)) << source;
    }
}

TEST_F(StrategyOperationsTest, StrategyParamsAreTheBuilders) {
    for (int source : {0, 1, 2, 5}) {
        // Nothing has to be removed before this comparison: unlike a smart-order request, the
        // parameters hold no value that is new on each call.
        const Json::Value params = engine->BuildStrategyParams(account, order, source);
        EXPECT_EQ(params, OrderByStrategy::BuildStrategyParams(account, order, source)) << source;
        EXPECT_TRUE(params.isMember(L"SplitOrderEnable")) << source;
    }
}

// The engine's smart-order operations run on its one registry: a registered order's failed re-order item
// is reported with its source, a finished order is dropped, and forgetting every account empties it.
TEST_F(StrategyOperationsTest, SmartOrdersAreKeptInTheEnginesRegistry) {
    const Json::Value submission = J(
        LR"({"AccountIdList":[{"SmartOrderId":"A"},{"SmartOrderId":"B"}],"SmartOrderList":[{"Id":"A"},{"Id":"B"}]})");
    // A and B both get source 2, which must come back with the failure below.
    engine->RegisterSmartOrders(submission, 2);
    // This message stores the order of item R1 under A. It reports no failure, so the answer is
    // false and a null out is accepted.
    EXPECT_FALSE(engine->UpdateSmartOrder(
        Json::Value(),
        J(LR"({"SmartOrderId":"A","ReorderId":"R1","State":1,"SubState":1,"OrderInfo":{"Order":{"65":"9"}}})"),
        nullptr));
    std::pair<int, Json::Value> failed{0, Json::Value()};
    // The failure message has no OrderInfo, so the order handed out can only be the one stored by
    // the message before.
    EXPECT_TRUE(engine->UpdateSmartOrder(
        Json::Value(), J(LR"({"SmartOrderId":"A","ReorderId":"R1","State":4,"SubState":4})"), &failed));
    EXPECT_EQ(failed.first, 2);
    EXPECT_EQ(failed.second, J(LR"({"65":"9"})"));

    EXPECT_EQ(engine->OnSmartOrderState(nullptr, Json::Value(), J(LR"({"SmartOrderId":"A","State":5})")), -1);
    // The same message gave true above; with A finished it no longer matches anything.
    EXPECT_FALSE(engine->UpdateSmartOrder(
        Json::Value(), J(LR"({"SmartOrderId":"A","ReorderId":"R1","State":4,"SubState":4})"), nullptr));

    // B needs an item of its own first. Without R2 the later false would prove nothing about
    // ForgetAccount.
    engine->UpdateSmartOrder(
        Json::Value(),
        J(LR"({"SmartOrderId":"B","ReorderId":"R2","State":1,"SubState":1,"OrderInfo":{"Order":{}}})"),
        nullptr);
    engine->ForgetAccount(Json::Value());
    EXPECT_FALSE(engine->UpdateSmartOrder(
        Json::Value(), J(LR"({"SmartOrderId":"B","ReorderId":"R2","State":4,"SubState":4})"), nullptr));
}

// Without a virtual account for the account a strategy command has no effect and answers null.
TEST_F(StrategyOperationsTest, AStrategyCommandWithoutAVirtualAccountAnswersNull) {
    const Json::Value request = engine->BuildSmartOrderRequest(account, order, 1);
    EXPECT_TRUE(engine->ExecuteStrategyCommand(J(L"{\"EAccountID\": \"A1\"}"), request, L"InsertSmartOrder")
                    .isNull());
    // Here the account does have a virtual account, so the null comes from the unknown command
    // name.
    EXPECT_TRUE(engine->ExecuteStrategyCommand(account, request, L"NoSuchCommand").isNull());
    // Null answers alone would not show that nothing was sent, so the calls recorded by the centre
    // are searched too.
    for (const Kernel::testing::CentreCall& call : platform.centre->Calls())
        EXPECT_NE(call.msgId, Interface::MSG_STRATEGY_ORDER_SUBMITTED);
}

}  // namespace
}  // namespace Olvex::Engine::testing
