// The order control's registry of live controls and its members.
#include "platform/KZCtrls/OrderUniformControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window class deriving from the control after another base, so that the control's address differs
// from the object's.
struct Other {
    virtual ~Other() = default;
    int padding[4] = {};
};
struct TradeWindow : Other, COrderUniformControl {
    TradeWindow() : COrderUniformControl(Json::Value()) {}
};

TEST(OrderControlRegistry, OnlyLiveControlsAreFound) {
    auto window = std::make_unique<TradeWindow>();
    COrderUniformControl* control = window.get();
    const std::uint64_t address = control->GetAddress();
    EXPECT_EQ(COrderUniformControl::FindLive(address), control);
    EXPECT_TRUE(COrderUniformControl::IsLive(address));

    const std::uint64_t derived = reinterpret_cast<std::uintptr_t>(window.get());
    ASSERT_NE(derived, address) << "the control is not the first base";
    struct Case {
        const char* label;
        std::uint64_t address;
    };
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
        EXPECT_EQ(COrderUniformControl::FindLive(address & 0xFFFFFFFFu), nullptr);
    }

    window.reset();
    EXPECT_FALSE(COrderUniformControl::IsLive(address)) << "withdrawn on destruction";
}

TEST(OrderControl, KeepsItsAccountAndCountsEndedSmartOrders) {
    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = L"A1";
    COrderUniformControl control{Json::Value()};
    EXPECT_TRUE(control.m_tradeAccount.isNull());
    control.UpdateTradeAccount(account);
    EXPECT_EQ(control.m_tradeAccount[L"EAccountID"].asString(), L"A1");
    control.m_requestMap[L"42"] = L"6075";
    EXPECT_EQ(control.m_requestMap.size(), 1u);
    EXPECT_EQ(control.GetEndSmartOrderCount(), 0u);
    control.EndSmartOrder();
    control.EndSmartOrder();
    EXPECT_EQ(control.GetEndSmartOrderCount(), 2u);
    EXPECT_EQ(control.InsertOrderWithConfirmProcess(account, nullptr, 1, 0, false), -1)
        << "nothing is sent yet";
    EXPECT_EQ(control.CancelOrderByFilterWithConformProcess(Json::Value(Json::arrayValue), nullptr, 65536),
              -1);
    EXPECT_TRUE(control.IsConcernedMsg(58007160, Json::Value()));
}

}  // namespace
