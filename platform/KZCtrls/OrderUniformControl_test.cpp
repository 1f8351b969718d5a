// The order control's registry of live controls, its members, and its orders and cancels through the
// engine that it finds in the platform's registry.
#include "platform/KZCtrls/OrderUniformControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/json/testing/JsonText.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "platform/KZCtrls/testing/RecordingEngine.h"

namespace {

using Json::testing::J;
using Olvex::Ctrls::testing::RecordingEngine;
using Olvex::Ctrls::testing::TradeActionCall;
using Olvex::Utility::Handle;

// A window class deriving from the control after another base, so that the control's address differs
// from the object's.
struct Other {
    // The virtual destructor and the array give this base a size of its own, which moves the
    // control that follows it away from the start of the object.
    virtual ~Other() = default;
    int padding[4] = {};
};
// The control's constructor runs on its own part of the object, so the address it registers is
// that of the COrderUniformControl base and not that of the TradeWindow.
struct TradeWindow : Other, COrderUniformControl {
    TradeWindow() : COrderUniformControl(Json::Value()) {}
};

TEST(OrderControlRegistry, OnlyLiveControlsAreFound) {
    // Held by pointer so that the test can destroy the window halfway and ask for its address
    // afterwards.
    auto window = std::make_unique<TradeWindow>();
    // This implicit conversion moves the pointer to the control's part of the object, which is
    // what FindLive must give back.
    COrderUniformControl* control = window.get();
    const std::uint64_t address = control->GetAddress();
    EXPECT_EQ(COrderUniformControl::FindLive(address), control);
    EXPECT_TRUE(COrderUniformControl::IsLive(address));

    // Casting the TradeWindow pointer itself makes no such adjustment, so this is the address of
    // the whole object. A caller that passed it as text instead of GetAddress would not find the
    // control.
    const std::uint64_t derived = reinterpret_cast<std::uintptr_t>(window.get());
    ASSERT_NE(derived, address) << "the control is not the first base";
    struct Case {
        const char* label;
        std::uint64_t address;
    };
    // Zero is turned down before the lookup. The next two lie in or around a live control but were
    // never registered, and the registry matches exact addresses, not ranges. All bits set either
    // exceeds UINTPTR_MAX or, where pointers have 64 bits, is simply not in the set.
    const Case refused[] = {
        {.label = "zero", .address = 0},
        {.label = "the derived object's address", .address = derived},
        {.label = "inside the control", .address = address + 8},
        {.label = "all bits", .address = ~std::uint64_t{0}},
    };
    for (const Case& c : refused)
        EXPECT_EQ(COrderUniformControl::FindLive(c.address), nullptr) << c.label;
    // A text that went through a 32-bit int loses the upper half of a heap address.
    if ((address & 0xFFFFFFFFu) != address) {
        // For example 0x123456780 is cut to 0x23456780, which nobody registered. The condition
        // above is needed because an address that already fits into 32 bits survives the mask and
        // would rightly be found.
        EXPECT_EQ(COrderUniformControl::FindLive(address & 0xFFFFFFFFu), nullptr);
    }

    // From here on the address is only a number. Asking for it is still allowed, because FindLive
    // looks it up without reading the memory behind it.
    window.reset();
    EXPECT_FALSE(COrderUniformControl::IsLive(address)) << "withdrawn on destruction";
}

TEST(OrderControl, KeepsItsAccountAndCountsEndedSmartOrders) {
    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = L"A1";
    COrderUniformControl control{Json::Value()};
    EXPECT_TRUE(control.m_tradeAccount.isNull());
    // The new record replaces the old one as a whole; nothing is merged.
    control.UpdateTradeAccount(account);
    EXPECT_EQ(control.m_tradeAccount[L"EAccountID"].asString(), L"A1");
    control.m_requestMap[L"42"] = L"6075";
    EXPECT_EQ(control.m_requestMap.size(), 1u);
    EXPECT_EQ(control.GetEndSmartOrderCount(), 0u);
    control.EndSmartOrder();
    control.EndSmartOrder();
    EXPECT_EQ(control.GetEndSmartOrderCount(), 2u);
    // This and the next three checks pin the defaults that a window inherits when it does not
    // override them. The arguments do not matter to these defaults.
    EXPECT_TRUE(control.IsConcernedMsg(58007160, Json::Value()));
    EXPECT_FALSE(control.OnStepDataReturn(nullptr, Json::Value(), Json::Value())) << "takes no reply itself";
    EXPECT_EQ(control.OnConnectFail(), 0);
    EXPECT_TRUE(control.UpdateTradeItems(nullptr, account, Json::Value(), Json::Value(), false));
}

// The platform's kernel handed to the control library, with the recording engine in its registry.
class OrderControlTrading : public ::testing::Test {
protected:
    // The members are built before this body runs, so the registry, the engine and the control all
    // exist here. The control keeps no engine: it looks one up through the platform kernel at each
    // operation, which is why it can be created before the kernel is handed over.
    OrderControlTrading() {
        platform.registry->SetService(Olvex::Interface::kQXTEngineServiceId,
                                      Handle<Olvex::Interface::ServiceInterfaceI>(engine.get()));
        COrderUniformControl::SetPlatformKernel(Handle<Olvex::Interface::KernelI>(platform.kernel.get()));
        control.UpdateTradeAccount(account);
    }
    // The kernel is kept in a static object that outlives the fixture. This body runs before the
    // members are destroyed, so the handle is given back while the fake platform still exists, and
    // the next test starts without a kernel.
    ~OrderControlTrading() override { COrderUniformControl::SetPlatformKernel({}); }

    const Json::Value account = J(LR"({"EAccountID": "88001234", "Name": "A"})");
    Olvex::Kernel::testing::FakePlatform platform;
    // The fixture's own handle lets a test take the engine out of the registry and still read its
    // calls.
    Handle<RecordingEngine> engine{new RecordingEngine};
    COrderUniformControl control{Json::Value()};
    // An invented value that is never used as a window. It is only compared, to show that the
    // caller's handle reaches the engine unchanged.
    HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x5150});
};

TEST_F(OrderControlTrading, InsertSendsTheOrderThroughTheEngineWithTheCallingWindow) {
    struct Case {
        const char* label;
        Json::Value answer;  // the engine's
        int result;
    };
    // An order counts as taken when the answer is an object without "ErrorCode", so "R2" alone is
    // enough for 0. The null answer fails the first condition and the "no" answer the second; both
    // give -1.
    const Case cases[] = {
        {.label = "taken", .answer = J(LR"({"5": "R1", "65": "7"})"), .result = 0},
        {.label = "taken, the reply tells the outcome", .answer = J(LR"({"5": "R2"})"), .result = 0},
        {.label = "no account object or given up at the prompt", .answer = Json::Value(), .result = -1},
        {.label = "refused", .answer = J(LR"({"ErrorCode": "no"})"), .result = -1},
    };
    const Json::Value order = J(LR"({"54": "SHFE", "63": "cu2501", "112": "0", "130": "1"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One answer for one call, so that none is left over for the next case.
        engine->QueueAnswers({c.answer});
        // The engine is shared by the cases and its list only grows, so each case counts from
        // where the last one ended.
        const std::size_t before = engine->Calls().size();
        EXPECT_EQ(control.InsertOrderWithConfirmProcess(order, window, 3, 0, false), c.result);
        const std::vector<TradeActionCall> calls = engine->Calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().account, account);
        // The number is written out instead of taken from FUN_INSERT_ORDER, so a changed constant
        // fails here.
        EXPECT_EQ(calls.back().funId, 6021);
        EXPECT_EQ(calls.back().param, order);
        // The origin 3 and the other arguments of the call above leave no trace: the option is
        // always sent as null.
        EXPECT_TRUE(calls.back().option.isNull());
        EXPECT_EQ(calls.back().window, window);
    }
}

TEST_F(OrderControlTrading, AnOrderOfAnotherAccountGoesOutOnThatAccount) {
    const Json::Value other = J(LR"({"EAccountID": "88005678"})");
    const Json::Value order = J(LR"({"63": "ag2506", "130": "1"})");
    engine->QueueAnswers({J(LR"({"5": "R9"})")});
    EXPECT_EQ(control.InsertOrderOfAccount(other, order, window), 0);
    // This account has a name but no "EAccountID", so it is refused before the engine is looked
    // up. That is why one queued answer is enough and one call is expected below.
    EXPECT_EQ(control.InsertOrderOfAccount(J(LR"({"Name": "no id"})"), order, window), -1);
    const std::vector<TradeActionCall> calls = engine->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].account, other);
    EXPECT_EQ(calls[0].funId, 6021);
    EXPECT_EQ(calls[0].param, order);
    EXPECT_EQ(calls[0].window, window);
    EXPECT_EQ(control.m_tradeAccount, account) << "the trade account stays";
}

TEST_F(OrderControlTrading, NothingGoesOutWithoutAccountEngineOrRecord) {
    struct Case {
        const char* label;
        Json::Value account;
        bool engine;
        Json::Value order;
    };
    const Json::Value order = J(LR"({"63": "cu2501"})");
    // Each case lacks one thing that the control needs and has the others, so the refusal can be
    // put down to that one.
    const Case cases[] = {
        {.label = "no trade account", .account = Json::Value(), .engine = true, .order = order},
        {.label = "an account without id", .account = J(LR"({"Name": "A"})"), .engine = true, .order = order},
        {.label = "no engine", .account = account, .engine = false, .order = order},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        control.UpdateTradeAccount(c.account);
        // The registry stays reachable but no longer has the service, so the lookup ends at its
        // last step. The service is put back at the end of the round.
        if (!c.engine)
            platform.registry->RemoveService(Olvex::Interface::kQXTEngineServiceId);
        EXPECT_EQ(control.InsertOrderWithConfirmProcess(c.order, window, 0, 0, false), -1);
        // The list holds a valid order number, so -1 comes from the missing account or engine and
        // not from the list. An empty list with everything in place would give 0 instead.
        EXPECT_EQ(control.CancelOrderByFilterWithConformProcess(J(LR"([{"65": "1"}])"), window, 0), -1);
        if (!c.engine)
            platform.registry->SetService(Olvex::Interface::kQXTEngineServiceId,
                                          Handle<Olvex::Interface::ServiceInterfaceI>(engine.get()));
    }
    EXPECT_TRUE(engine->Calls().empty());
    // With account and engine in place, only the shape of the order can cause the next refusal: an
    // array is not an order record.
    control.UpdateTradeAccount(account);
    EXPECT_EQ(control.InsertOrderWithConfirmProcess(J(L"[1]"), window, 0, 0, false), -1) << "no record";
    EXPECT_TRUE(engine->Calls().empty());
    // Here the lookup already stops at its first step, because there is no kernel to ask for the
    // registry.
    COrderUniformControl::SetPlatformKernel({});
    EXPECT_EQ(control.InsertOrderWithConfirmProcess(order, window, 0, 0, false), -1) << "no platform kernel";
    EXPECT_TRUE(engine->Calls().empty());
}

TEST_F(OrderControlTrading, CancelSendsOneCancelPerOrderAndCountsWhatTheEngineTook) {
    struct Case {
        const char* label;
        Json::Value orders;
        std::vector<Json::Value> answers;
        std::vector<Json::Value> cancels;  // the cancel records handed to the engine
        int result;
    };
    const Json::Value taken = J(LR"({"5": "K"})");
    // The result is the number taken, except that cancels sent with none taken give -1. One null
    // answer and one good one give asked 2, taken 1, so 1: a failure does not stop the loop. A
    // lone "ErrorCode" gives asked 1, taken 0, so -1. The empty list gives asked 0, so 0. The
    // expected records also show that only "65" is copied, not "63".
    const Case cases[] = {
        {.label = "every order",
         .orders = J(LR"([{"65": "1", "63": "a"}, {"65": "2", "63": "b"}])"),
         .answers = {taken, taken},
         .cancels = {J(LR"({"65": "1"})"), J(LR"({"65": "2"})")},
         .result = 2},
        {.label = "one taken, one not",
         .orders = J(LR"([{"65": "1"}, {"65": "2"}])"),
         .answers = {Json::Value(), taken},
         .cancels = {J(LR"({"65": "1"})"), J(LR"({"65": "2"})")},
         .result = 1},
        {.label = "none taken",
         .orders = J(LR"([{"65": "1"}])"),
         .answers = {J(LR"({"ErrorCode": "x"})")},
         .cancels = {J(LR"({"65": "1"})")},
         .result = -1},
        {.label = "elements without an order number are skipped",
         .orders = J(LR"([{"63": "a"}, 5, {"65": "3"}])"),
         .answers = {taken},
         .cancels = {J(LR"({"65": "3"})")},
         .result = 1},
        {.label = "an empty list", .orders = J(L"[]"), .answers = {}, .cancels = {}, .result = 0},
        {.label = "not a list", .orders = J(LR"({"65": "1"})"), .answers = {}, .cancels = {}, .result = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = engine->Calls().size();
        // Each case queues exactly as many answers as it expects cancels, so no answer reaches the
        // next case.
        engine->QueueAnswers(c.answers);
        // The option bit changes nothing in what the control sends, since it does not read the
        // options.
        EXPECT_EQ(control.CancelOrderByFilterWithConformProcess(c.orders, window,
                                                                COrderUniformControl::kNoConfirmation),
                  c.result);
        const std::vector<TradeActionCall> calls = engine->Calls();
        // Must hold before the indexing below. It also shows that skipped elements cause no call
        // at all.
        ASSERT_EQ(calls.size(), before + c.cancels.size());
        for (std::size_t i = 0; i < c.cancels.size(); ++i) {
            const TradeActionCall& call = calls[before + i];
            EXPECT_EQ(call.funId, 6022);
            EXPECT_EQ(call.account, account);
            EXPECT_EQ(call.param, c.cancels[i]);
            EXPECT_TRUE(call.option.isNull());
            EXPECT_EQ(call.window, window);
        }
    }
}

TEST_F(OrderControlTrading, AnAccountChangedInsideTheEngineCallLeavesTheRestOfTheBatchAsItWas) {
    // The engine's flow-control prompt runs a message loop, in which the control may take a new account.
    engine->OnTradeAction(
        [&](const TradeActionCall&) { control.UpdateTradeAccount(J(LR"({"EAccountID": "B"})")); });
    // Two good answers, so that the batch runs to its end and returns 2.
    engine->QueueAnswers({J(LR"({"5": "1"})"), J(LR"({"5": "2"})")});
    Json::Value orders = J(LR"([{"65": "1"}, {"65": "2"}])");
    EXPECT_EQ(control.CancelOrderByFilterWithConformProcess(orders, window, 0), 2);
    const std::vector<TradeActionCall> calls = engine->Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The second call is the telling one: the hook runs after the first call was recorded, so a
    // control that read its member again for each order would send account "B" here.
    EXPECT_EQ(calls[1].account, account) << "the batch keeps the account it started with";
    // The batch works on a copy and does not write it back, so the account that arrived during the
    // call stays in place.
    EXPECT_EQ(control.m_tradeAccount, J(LR"({"EAccountID": "B"})"));
}

}  // namespace
