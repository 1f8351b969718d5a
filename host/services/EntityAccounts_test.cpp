// The simulated accounts: account records, the order book with inserts, cancels and fills, positions,
// the queries, and the replies and pushes that wait until the host posts them, in order.
#include "host/services/EntityAccounts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/testing/RecordingCentre.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Interface::EntityAccountI;
using Json::testing::J;
using Kernel::testing::CentreCall;
using Kernel::testing::NormalCentre;
using Utility::Handle;

// Builds the two-element array the trade operations take: a null first element, then the
// parameters. Tests of malformed requests pass their own JSON to DoTradeAction instead, since this
// wrapper would always give the outer array its right shape.
Json::Value Request(const Json::Value& params) {
    Json::Value request(Json::arrayValue);
    request.append(Json::Value());
    request.append(params);
    return request;
}

// A buy of 5 that opens a position at 68000, shared by many tests. Its numbers carry weight
// elsewhere: fills of 2 and then 3 complete it, a fill of 6 must fail, and 68000 is expected back
// as the price of a fill that names none. Change it and those tests change with it.
const Json::Value kOrder = J(LR"({"54":"SHFE","63":"cu2405","112":"0","117":"0","130":"5","129":"68000"})");

// GoogleTest builds a new fixture for each test, so order numbers start again at 1 and nothing
// queued or recorded leaks between tests. The members initialise in declaration order, which
// matters here: the manager takes the centre, and the account is made through the manager.
class EntityAccountsTest : public ::testing::Test {
protected:
    Handle<NormalCentre> centre{new NormalCentre};
    // No clock is passed, so accounts of this manager refuse a flow limit of a set length. Tests
    // of timed limits build their own manager with a ManualClock.
    Handle<EntityAccountMgr> mgr{new EntityAccountMgr(centre)};
    // The values of "67", "249" and "879" are what FindAccount is later asked for, and 7 comes
    // back from GetLoggerId.
    Handle<EntityAccount> account =
        mgr->CreateAccount(J(LR"({"EAccountID":"A1","67":"8","75":"20240102","249":"X","879":"S1"})"), 7);

    // Returns what the call answers at once. The reply and any push it causes stay queued in the
    // manager until Flush, so a test has to flush before it looks at messages.
    Json::Value Trade(const Handle<EntityAccount>& acct, int funId, const Json::Value& params) {
        Json::Value answer;
        acct->DoTradeAction(answer, Json::Value(funId), Request(params), Json::Value());
        return answer;
    }
    Json::Value Insert(const Json::Value& params) { return Trade(account, 6021, params); }
    // Cancels by order number alone, under "65", through function 6022. The other way in,
    // EntityAccount::CancelOrder, takes the same parameters without a function id.
    Json::Value Cancel(const std::wstring& orderNo) {
        Json::Value params(Json::objectValue);
        params[L"65"] = orderNo;
        return Trade(account, 6022, params);
    }
    // Posts what is queued and hands back the messages the centre recorded. They are copied out
    // before ClearCalls empties the recording, so a later Flush returns just what came after this
    // one.
    std::vector<CentreCall> Flush() {
        mgr->PostPendingReplies();
        std::vector<CentreCall> messages = centre->Messages();
        centre->ClearCalls();
        return messages;
    }
    // The first element of RawContent is the head. The tests read the result code from "1" ("0"
    // done, "-1" refused), the text from "2", the function id from "3" and the request's key from
    // "5". The reference points into the message, so the vector from Flush must outlive it.
    static const Json::Value& Head(const CentreCall& m) { return m.param[L"RawContent"][0u]; }
    // Data follows the head from index 1: the order or trade, or the echoed parameters of a
    // refusal. A refusal without usable parameters has a head alone, so check the size of
    // RawContent there first.
    static const Json::Value& Body(const CentreCall& m, unsigned i = 1) { return m.param[L"RawContent"][i]; }
};

TEST_F(EntityAccountsTest, ServiceIdentity) {
    EXPECT_EQ(mgr->GetID(), Interface::kEntityAccountMgrId);
    EXPECT_EQ(mgr->GetVersion(), 1);
    // The full id is the id, a dot and the version, so a raised version changes this string as
    // well.
    EXPECT_EQ(mgr->GetFullID(), std::wstring(Interface::kEntityAccountMgrId) + L".1");
    EXPECT_TRUE(mgr->GetProperties().empty());
}

// A refused creation gives an empty handle, which is what the cast to bool checks. The id may be a
// string or an object, but it must be present, not null and not yet taken, and the info itself
// must be a JSON object.
TEST_F(EntityAccountsTest, CreateAccountNeedsAnObjectWithANewNonNullId) {
    struct Case {
        const wchar_t* info;
        bool made;
    } cases[] = {
        {.info = LR"({"EAccountID":"A2"})", .made = true},
        {.info = LR"({"EAccountID":{"Id":"A3","67":"6"}})", .made = true},
        {.info = LR"({"EAccountID":"A1"})", .made = false},  // taken by the fixture's account
        {.info = LR"({"EAccountID":null})", .made = false},
        {.info = LR"({"67":"8"})", .made = false},
        {.info = LR"(["A4"])", .made = false},
        {.info = LR"("A5")", .made = false},
    };
    // The cases share one manager, so an account made in one case is still there for the next. The
    // accepted ids have to differ from one another and from the fixture's A1.
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<bool>(mgr->CreateAccount(J(c.info), 1)), c.made) << c.info;
    }
}

TEST_F(EntityAccountsTest, RecordStatusAndLoggerId) {
    Json::Value info;
    account->GetInfo(info, L"");
    EXPECT_EQ(info[L"EAccountID"], Json::Value(L"A1"));
    EXPECT_EQ(info[L"67"], Json::Value(L"8"));
    EXPECT_EQ(info[L"75"], Json::Value(L"20240102"));
    // The fixture's info has no "Cache" member, so this object was added when the account was
    // created.
    EXPECT_TRUE(info[L"Cache"].isObject());
    EXPECT_EQ(account->GetLoggerId(), 7);

    // A new account reports OK before anyone sets a status. The same value is passed to GetStatus
    // twice, so the second call also has to replace the old text.
    Json::Value status;
    account->GetStatus(status, Json::Value());
    EXPECT_EQ(GetJsonString(status, L"ConnectStatus", L""), L"OK");
    account->SetConnectStatus(L"Broken");
    account->GetStatus(status, Json::Value());
    EXPECT_EQ(GetJsonString(status, L"ConnectStatus", L""), L"Broken");
}

// An id is matched as a JSON value, so an account made with an object id is found by an equal
// object, not just by a string.
TEST_F(EntityAccountsTest, GetAccountByIdValue) {
    Handle<EntityAccount> objectId = mgr->CreateAccount(J(LR"({"EAccountID":{"Id":"A9","67":"6"}})"), 1);
    Handle<EntityAccountI> found;
    mgr->GetAccount(found, Json::Value(L"A1"));
    EXPECT_TRUE(found == account);
    mgr->GetAccount(found, J(LR"({"Id":"A9","67":"6"})"));
    EXPECT_TRUE(found == objectId);
    // The handle still holds the account of the previous lookup here. A miss therefore has to
    // clear it, otherwise a caller that reuses its handle would go on with the wrong account.
    mgr->GetAccount(found, Json::Value(L"nobody"));
    EXPECT_FALSE(found);
    mgr->GetAccount(found, Json::Value());
    EXPECT_FALSE(found);
}

// The third argument may match either the "879" member, as for A1, or "SeatNumber", as for B1.
// Category and "249" must match as well: the last two cases combine values that exist, but not
// together on one account.
TEST_F(EntityAccountsTest, FindAccountBySeatOrSeatNumber) {
    Handle<EntityAccount> second =
        mgr->CreateAccount(J(LR"({"EAccountID":"B1","67":"0","249":"Y","SeatNumber":"S2"})"), 1);
    struct Case {
        const wchar_t* category;
        const wchar_t* field249;
        const wchar_t* seat;
        EntityAccount* expected;
    } cases[] = {
        {.category = L"8", .field249 = L"X", .seat = L"S1", .expected = account.get()},
        {.category = L"0", .field249 = L"Y", .seat = L"S2", .expected = second.get()},
        {.category = L"8", .field249 = L"X", .seat = L"S2", .expected = nullptr},
        {.category = L"0", .field249 = L"X", .seat = L"S1", .expected = nullptr},
    };
    for (const Case& c : cases) {
        Handle<EntityAccountI> found;
        mgr->FindAccount(found, c.category, c.field249, c.seat);
        // A dynamic_cast of a null pointer gives null, so a miss compares equal to the nullptr in
        // the table without a branch of its own.
        EXPECT_EQ(dynamic_cast<EntityAccount*>(found.get()), c.expected)
            << c.category << c.field249 << c.seat;
    }
}

// UpdateInfo merges its members into the record, and SetInfoValue replaces one member. Both leave
// EAccountID as it was, even when it comes along with members that are taken: "75" changes while
// the id stays A1.
TEST_F(EntityAccountsTest, InfoWritesKeepTheId) {
    account->SetInfoValue(L"Cache", J(LR"({"7":"x"})"));
    account->UpdateInfo(J(LR"({"75":"20240103","EAccountID":"Other"})"));
    account->SetInfoValue(L"EAccountID", Json::Value(L"Other"));
    Json::Value info;
    account->GetInfo(info, L"");
    EXPECT_EQ(info[L"Cache"], J(LR"({"7":"x"})"));
    EXPECT_EQ(info[L"75"], Json::Value(L"20240103"));
    EXPECT_EQ(info[L"EAccountID"], Json::Value(L"A1"));
    // A null can be written over an existing value. The check below accepts a stored null and a
    // removed member alike, because operator[] on a non-const value yields null for both.
    account->SetInfoValue(L"Cache", Json::Value());
    account->GetInfo(info, L"");
    EXPECT_TRUE(info[L"Cache"].isNull());
}

// An accepted insert gives three things: an immediate answer with the key "5" and the order number
// "65", then a queued reply 6021, then a queued push 56005 with the order. The reply has to come
// before the push.
TEST_F(EntityAccountsTest, InsertAnswersAtOnceAndRepliesOnlyWhenPosted) {
    const Json::Value answer = Insert(kOrder);
    ASSERT_TRUE(answer.isMember(L"5"));
    EXPECT_EQ(answer[L"65"], Json::Value(L"1"));
    // The order is already accepted here, yet the centre has seen nothing. Posting from inside
    // DoTradeAction would call receivers before the caller had its answer.
    EXPECT_EQ(centre->Messages().size(), 0u);
    EXPECT_EQ(mgr->PendingReplies(), 2u);

    const std::vector<CentreCall> messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    for (const CentreCall& m : messages) {
        EXPECT_EQ(m.msgId, Interface::MSG_TRADE_RAW_DATA);
        EXPECT_EQ(m.kind, CentreCall::kPost);
        EXPECT_EQ(m.param[L"EAccountID"], Json::Value(L"A1"));
    }
    EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"6021"));
    EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"0"));
    // The key in the reply equals the one in the immediate answer, which lets a caller match the
    // two. The push below carries no key, as it answers no request.
    EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]);
    EXPECT_EQ(Head(messages[1])[L"3"], Json::Value(L"56005"));
    EXPECT_FALSE(Head(messages[1]).isMember(L"5"));
    for (const CentreCall& m : messages) {
        const Json::Value& order = Body(m);
        EXPECT_EQ(order[L"65"], Json::Value(L"1"));
        EXPECT_EQ(order[L"156"], Json::Value(L"1"));
        EXPECT_EQ(order[L"63"], Json::Value(L"cu2405"));
    }
    EXPECT_EQ(mgr->PendingReplies(), 0u);
    // Posting empties the queue, so a second call finds nothing and returns 0 instead of sending
    // the messages again.
    EXPECT_EQ(mgr->PostPendingReplies(), 0u);
}

// A refusal still has an immediate answer with a key, but no "65". It is followed by one reply and
// no order push. When the parameters are an object they are echoed after the head; otherwise the
// head stands alone.
TEST_F(EntityAccountsTest, RefusedInsertsReplyWithANegativeCodeAndMakeNoOrder) {
    struct Case {
        const wchar_t* name;
        Json::Value request;
        bool bodyHasParams;
    } cases[] = {
        {.name = L"no contract",
         .request = Request(J(LR"({"54":"SHFE","112":"0","130":"1"})")),
         .bodyHasParams = true},
        {.name = L"empty code",
         .request = Request(J(LR"({"54":"SHFE","63":"","112":"0","130":"1"})")),
         .bodyHasParams = true},
        {.name = L"bad direction",
         .request = Request(J(LR"({"54":"SHFE","63":"cu2405","112":"2","130":"1"})")),
         .bodyHasParams = true},
        {.name = L"zero volume",
         .request = Request(J(LR"({"54":"SHFE","63":"cu2405","112":"1","130":"0"})")),
         .bodyHasParams = true},
        {.name = L"no volume",
         .request = Request(J(LR"({"54":"SHFE","63":"cu2405","112":"1"})")),
         .bodyHasParams = true},
        {.name = L"params not an object", .request = Request(Json::Value(L"x")), .bodyHasParams = false},
        {.name = L"request not an array", .request = kOrder, .bodyHasParams = false},
        {.name = L"request of one element", .request = J(LR"([null])"), .bodyHasParams = false},
    };
    // DoTradeAction is called directly, because Trade would wrap each request and turn the
    // malformed ones into well-formed ones. Flushing inside the loop keeps one case's reply out of
    // the next case's count.
    for (const Case& c : cases) {
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(6021), c.request, Json::Value());
        EXPECT_TRUE(answer.isMember(L"5")) << c.name;
        EXPECT_FALSE(answer.isMember(L"65")) << c.name;
        const std::vector<CentreCall> messages = Flush();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1")) << c.name;
        EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"6021")) << c.name;
        EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]) << c.name;
        EXPECT_FALSE(GetJsonString(Head(messages[0]), L"2", L"").empty()) << c.name;
        // Two elements are the head and the echoed parameters, one element is the head alone.
        EXPECT_EQ(messages[0].param[L"RawContent"].size(), c.bodyHasParams ? 2u : 1u) << c.name;
    }
    EXPECT_EQ(account->Orders().size(), 0u);
}

// The numeric ids 6075 and 6044 get a queued reply under their own id, with the same text in the
// answer's ErrorCode and in the head's "2". An id that isn't a number, even the string "6021",
// gets an ErrorCode alone: no key, so a caller must not wait for a reply.
TEST_F(EntityAccountsTest, OtherFunctionIdsAreRefusedInAReplyOfTheirOwnId) {
    for (int funId : {6075, 6044}) {
        const Json::Value answer = Trade(account, funId, kOrder);
        EXPECT_TRUE(answer[L"ErrorCode"].isString()) << funId;
        const std::vector<Kernel::testing::CentreCall> messages = Flush();
        ASSERT_EQ(messages.size(), 1u) << funId;
        EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1"));
        EXPECT_EQ(Head(messages[0])[L"2"], answer[L"ErrorCode"]);
        EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(std::to_wstring(funId)));
        EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]);
        EXPECT_EQ(Body(messages[0]), kOrder);
    }
    // Not a function id at all: nothing reaches the trading system.
    for (const Json::Value& funId : {Json::Value(L"6021"), Json::Value()}) {
        Json::Value answer;
        account->DoTradeAction(answer, funId, Request(kOrder), Json::Value());
        EXPECT_TRUE(answer[L"ErrorCode"].isString()) << JsonToString(funId);
        EXPECT_FALSE(answer.isMember(L"5"));
    }
    // The loop before this one flushed its replies, so an empty queue shows that the two
    // non-numeric ids added nothing.
    EXPECT_EQ(mgr->PendingReplies(), 0u);
    EXPECT_EQ(account->Orders().size(), 0u);
}

// Checks made against a listed contract and held positions. Here "40" tells a limit order ("2"),
// which needs a price above zero, from a market order ("1"), which needs none. The volume must be
// a positive whole number that fits 64 bits, whether it comes as text or as a number.
TEST_F(EntityAccountsTest, TheExchangeRefusesWhatAnExchangeRefuses) {
    struct Case {
        // Doubles as the account id below, so the names must be unique. CreateAccount returns an
        // empty handle for an id that is taken, and the next line uses that handle.
        const char* name;
        const wchar_t* order;
        // Part of the refusal text, looked up with find, so the rest of the wording may change
        // without touching the table.
        const wchar_t* says;  // null: accepted
    };
    const Case cases[] = {
        {.name = "listed",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":"3","129":"3500"})",
         .says = nullptr},
        {.name = "unlisted contract",
         .order = LR"({"54":"SHFE","63":"zz9999","112":"0","130":"1"})",
         .says = L"合约不存在"},
        {.name = "limit without price",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":"1"})",
         .says = L"价格"},
        {.name = "limit at zero",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":"1","129":"0"})",
         .says = L"价格"},
        {.name = "limit at a word",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":"1","129":"abc"})",
         .says = L"价格"},
        {.name = "limit at minus",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":"1","129":-5})",
         .says = L"价格"},
        {.name = "market without price",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"1","130":"1"})",
         .says = nullptr},
        {.name = "fractional volume",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","130":"1.5"})",
         .says = L"正整数"},
        {.name = "fractional number",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","130":1.5})",
         .says = L"正整数"},
        {.name = "negative volume",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","130":"-2"})",
         .says = L"正整数"},
        {.name = "volume beyond 64 bits",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","130":"99999999999999999999"})",
         .says = L"正整数"},
        {.name = "largest limit order",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":500,"129":"1"})",
         .says = nullptr},
        {.name = "beyond the largest limit order",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"2","130":501,"129":"1"})",
         .says = L"最大下单量 500"},
        {.name = "beyond the largest market order",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"0","40":"1","130":"31"})",
         .says = L"最大下单量 30"},
        {.name = "close beyond the position",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"1","117":"1","130":"5"})",
         .says = L"可平仓数量不足"},
        {.name = "close today beyond today's",
         .order = LR"({"54":"SHFE","63":"rb2501","112":"1","117":"2","130":"3"})",
         .says = L"可平仓数量不足"},
    };
    // A new account for each case keeps accepted orders and frozen volume away from later cases,
    // and lets each refusal be checked against an order count of 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value info(Json::objectValue);
        info[L"EAccountID"] = Utility::Utf8ToWide(c.name);
        Handle<EntityAccount> acct = mgr->CreateAccount(info, 1);
        // "246" gives the largest limit order and "247" the largest market order. So 500 passes
        // and 501 is refused for a limit order, while a market order is already refused at 31.
        // Listing rb2501 also makes the unlisted zz9999 fail.
        acct->AddContract(J(LR"({"54":"SHFE","63":"rb2501","246":"500","247":"30"})"),
                          J(LR"({"MarketID":2000,"QXCode":"rb2501"})"));
        // Two held from earlier ("742" is "1") and two from today ("742" is "2"), all bought. A
        // sell that closes 5 exceeds the total of 4, and one that closes 3 of today's exceeds 2,
        // although 4 are held in all.
        acct->AddPosition(J(LR"({"54":"SHFE","63":"rb2501","112":"0","742":"1","137":"2"})"));
        acct->AddPosition(J(LR"({"54":"SHFE","63":"rb2501","112":"0","742":"2","137":"2"})"));
        const Json::Value answer = Trade(acct, 6021, J(c.order));
        const std::vector<Kernel::testing::CentreCall> messages = Flush();
        // Later lines read messages[0], so an empty vector must end the test here. ASSERT leaves
        // the whole test, not just this case.
        ASSERT_FALSE(messages.empty());
        const std::wstring text = GetJsonString(Head(messages[0]), L"2", L"");
        if (c.says == nullptr) {
            EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"0")) << Utility::WideToUtf8(text);
            EXPECT_TRUE(answer.isMember(L"65"));
        } else {
            EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1"));
            EXPECT_NE(text.find(c.says), std::wstring::npos) << Utility::WideToUtf8(text);
            EXPECT_FALSE(answer.isMember(L"65"));
            EXPECT_EQ(acct->Orders().size(), 0u);
        }
    }
}

// Volume available to close is what is held less what working closes have frozen. The short
// position of 3 is used up by order 1 for 2 and order 2 for 1. A refused close freezes nothing and
// takes no order number, which is why the next accepted one is order 2.
TEST_F(EntityAccountsTest, WorkingClosesFreezeTheirVolumeUntilFilledCancelledOrRefused) {
    account->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","742":"2","137":"3"})"));
    const Json::Value close = J(LR"({"54":"SHFE","63":"cu2405","112":"0","117":"2","130":"2"})");
    EXPECT_TRUE(Insert(close).isMember(L"65"));   // order 1 holds 2 of 3
    EXPECT_FALSE(Insert(close).isMember(L"65"));  // 1 left
    Json::Value one = close;
    one[L"130"] = L"1";
    EXPECT_TRUE(Insert(one).isMember(L"65"));  // order 2 holds the last
    EXPECT_FALSE(Insert(one).isMember(L"65"));
    // Cancelling gives back the 1 that order 2 had frozen, and order 3 takes it at once.
    Cancel(L"2");
    EXPECT_TRUE(Insert(one).isMember(L"65"));  // order 3, freed by the cancel
    // The position drops from 3 to 2 and the frozen volume from 3 to 2 (1 left on order 1, 1 on
    // order 3), so still nothing is available. Lowering just one of the two would make the next
    // insert pass or leave volume stuck.
    ASSERT_TRUE(account->FillOrder(L"1", 1, L"68000"));
    EXPECT_FALSE(Insert(one).isMember(L"65"));  // the fill took from the position what it held frozen
    ASSERT_TRUE(account->FillOrder(L"1", 1, L"68000"));
    ASSERT_TRUE(account->FillOrder(L"3", 1, L"68000"));
    // After the last fills the row is removed, not kept with a volume of 0.
    EXPECT_EQ(account->Positions().size(), 0u);
    EXPECT_FALSE(Insert(one).isMember(L"65"));
}

// While the limit holds, inserts and cancels by either route are refused, each with one reply and
// no push. Orders placed earlier keep their state and can be cancelled once the limit is lifted.
TEST_F(EntityAccountsTest, RateLimitedAccountsRefuseInsertsAndCancelsWithTheFlowControlText) {
    const Json::Value placed = Insert(kOrder);
    Flush();
    account->SetFlowControlled(true);
    const Json::Value refusedInsert = Insert(kOrder);
    const Json::Value refusedCancel = Cancel(placed[L"65"].asString());
    Json::Value viaCancelOrder;
    account->CancelOrder(viaCancelOrder, Request(J(LR"({"65":"1"})")), Json::Value());
    const std::vector<Kernel::testing::CentreCall> messages = Flush();
    ASSERT_EQ(messages.size(), 3u);
    for (const Kernel::testing::CentreCall& m : messages) {
        EXPECT_EQ(Head(m)[L"1"], Json::Value(L"-1"));
        EXPECT_NE(GetJsonString(Head(m), L"2", L"").find(L"流量控制"), std::wstring::npos);
    }
    EXPECT_FALSE(refusedInsert.isMember(L"65"));
    EXPECT_FALSE(refusedCancel.isMember(L"65"));
    // The order is still working: a refused cancel must not have touched its status.
    EXPECT_EQ(account->Orders()[0u][L"156"], Json::Value(L"1"));
    account->SetFlowControlled(false);
    EXPECT_TRUE(Cancel(L"1").isMember(L"65"));
}

// A limit of a set length ends by itself on the accounts' clock; lifting or limiting for good replaces it.
TEST(EntityAccountFlowLimit, EndsByItselfOnTheClock) {
    // The test shares this clock with the manager, so advancing it moves the accounts' time
    // without any real waiting.
    auto clock = std::make_shared<ManualClock>();
    Handle<NormalCentre> centre{new NormalCentre};
    Handle<EntityAccountMgr> mgr{new EntityAccountMgr(centre, clock)};
    Handle<EntityAccount> account = mgr->CreateAccount(J(LR"({"EAccountID":"A1"})"), 7);
    const Json::Value order = J(LR"({"54":"SHFE","63":"rb2501","112":"0","130":"1","40":"2","129":"3500"})");
    // Returns whether the order was accepted, judged by the order number in the answer. The
    // replies stay queued, as this test doesn't look at them.
    auto insert = [&] {
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(6021), Request(order), Json::Value());
        return answer.isMember(L"65");
    };

    ASSERT_TRUE(account->LimitFlowFor(3000));
    EXPECT_TRUE(account->IsFlowControlled());
    EXPECT_FALSE(insert());
    // With a limit of 3000 ms it still holds after 2999 and is gone after 3000, so the end moment
    // itself is no longer limited.
    clock->AdvanceMs(2999);
    EXPECT_TRUE(account->IsFlowControlled());
    clock->AdvanceMs(1);
    EXPECT_FALSE(account->IsFlowControlled());
    EXPECT_TRUE(insert());

    ASSERT_TRUE(account->LimitFlowFor(1000));
    // Lifting ends the timed limit before its time: the clock has not moved since it was set.
    account->SetFlowControlled(false);
    EXPECT_FALSE(account->IsFlowControlled());

    ASSERT_TRUE(account->LimitFlowFor(1000));
    // The lasting limit replaces the timed one. The clock then passes the 1000 ms by far, and the
    // old end must not lift it.
    account->SetFlowControlled(true);
    clock->AdvanceMs(5000);
    EXPECT_TRUE(account->IsFlowControlled());

    // A length of zero is refused and leaves the present state alone, so the account is still
    // limited afterwards.
    EXPECT_FALSE(account->LimitFlowFor(0));
    EXPECT_TRUE(account->IsFlowControlled());
}

// Without a clock the end of a timed limit could not be noticed. The call returns false and sets
// no limit, instead of leaving one that never ends.
TEST_F(EntityAccountsTest, AnAccountWithoutAClockCannotBeLimitedForATime) {
    EXPECT_FALSE(account->LimitFlowFor(1000));
    EXPECT_FALSE(account->IsFlowControlled());
}

// Set takes seconds and AdvanceMs milliseconds, and Now is derived from the milliseconds: 100999
// still gives 100, and 101000 gives 101.
TEST(ManualClockMilliseconds, SecondsAreTheWholeSecondsOfTheMilliseconds) {
    ManualClock clock;
    clock.Set(100);
    EXPECT_EQ(clock.NowMs(), 100000);
    clock.AdvanceMs(999);
    EXPECT_EQ(clock.Now(), 100);
    clock.AdvanceMs(1);
    EXPECT_EQ(clock.Now(), 101);
    clock.Set(0);
    // One millisecond before zero belongs to second -1, so the division has to round down. Plain
    // C++ integer division of -1 by 1000 rounds towards zero and would give 0.
    clock.AdvanceMs(-1);
    EXPECT_EQ(clock.Now(), -1);
}

// 5000000000 doesn't fit 32 bits and would wrap to 705032704. The account lists no contract here,
// so no largest volume stands in the way, unlike rb2501 with its 500 in the exchange test.
TEST_F(EntityAccountsTest, VolumesAndPositionsUse64Bits) {
    Json::Value big = kOrder;
    big[L"130"] = L"5000000000";
    ASSERT_TRUE(Insert(big).isMember(L"65"));
    // The first fill alone is above the signed 32-bit maximum of 2147483647, and the two together
    // are above the unsigned one. The order's filled volume and the position's volume must both
    // carry the sum.
    ASSERT_TRUE(account->FillOrder(L"1", 4000000000LL, L""));
    ASSERT_TRUE(account->FillOrder(L"1", 1000000000LL, L""));
    EXPECT_EQ(account->Orders()[0u][L"131"], Json::Value(L"5000000000"));
    EXPECT_EQ(account->Positions()[0u][L"137"], Json::Value(L"5000000000"));
}

// Adding the same contract again merges the members into the existing row: "364" from the first
// call stays and "55" from the second joins it. A second row would give a size of 3.
TEST_F(EntityAccountsTest, AContractListedTwiceIsAnsweredOnce) {
    account->AddContract(J(LR"({"54":"SHFE","63":"rb2501","364":"rb"})"),
                         J(LR"({"MarketID":2000,"QXCode":"rb2501"})"));
    account->AddContract(J(LR"({"54":"SHFE","63":"rb2501","55":"螺纹钢2501"})"),
                         J(LR"({"MarketID":2000,"QXCode":"rb2501"})"));
    Json::Value contracts;
    account->GetContracts(contracts, Json::Value());
    ASSERT_EQ(contracts.size(), 2u);  // the head row and one contract
    EXPECT_EQ(contracts[1u], J(LR"({"54":"SHFE","63":"rb2501","364":"rb","55":"螺纹钢2501"})"));
}

// DoTradeAction with 6022 and CancelOrder lead to the same result: an immediate answer with a key
// and the order number, then a reply 6022, then a push 56005. Further members such as "54" beside
// the order number do no harm.
TEST_F(EntityAccountsTest, CancelThroughEitherOperation) {
    Insert(kOrder);
    Insert(kOrder);
    Flush();

    const Json::Value first = Cancel(L"1");
    Json::Value second;
    account->CancelOrder(second, Request(J(LR"({"65":"2","54":"SHFE"})")), Json::Value());
    for (const Json::Value* answer : std::vector<const Json::Value*>{&first, &second}) {
        EXPECT_TRUE(answer->isMember(L"5"));
        EXPECT_TRUE(answer->isMember(L"65"));
    }
    // Each request gets its own key. With equal keys a caller could not tell which cancel a reply
    // belongs to.
    EXPECT_NE(first[L"5"], second[L"5"]);

    const std::vector<CentreCall> messages = Flush();
    ASSERT_EQ(messages.size(), 4u);
    const wchar_t* expectedFun[] = {L"6022", L"56005", L"6022", L"56005"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(Head(messages[i])[L"3"], Json::Value(expectedFun[i])) << i;
        EXPECT_EQ(Head(messages[i])[L"1"], Json::Value(L"0")) << i;
        // Status "4" is an order cancelled with nothing filled. The reply and the push both show
        // the order as it is after the cancel.
        EXPECT_EQ(Body(messages[i])[L"156"], Json::Value(L"4")) << i;
    }
    EXPECT_EQ(Head(messages[0])[L"5"], first[L"5"]);
    EXPECT_EQ(Head(messages[2])[L"5"], second[L"5"]);

    Json::Value cancellable;
    account->QueryOrders(cancellable, Json::Value(), J(LR"({"CanBeCancelled":true})"));
    EXPECT_EQ(cancellable.size(), 0u);
}

// A cancel fails for an order that is already cancelled and for a number no order has. The refusal
// arrives as one reply 6022 with the request's key, and no order push follows, since no order
// changed.
TEST_F(EntityAccountsTest, CancelsThatCannotBeDoneAreRefusedInTheReply) {
    Insert(kOrder);
    Cancel(L"1");
    Flush();
    for (const wchar_t* orderNo : {L"1", L"99", L""}) {
        const Json::Value answer = Cancel(orderNo);
        EXPECT_FALSE(answer.isMember(L"65")) << orderNo;
        const std::vector<CentreCall> messages = Flush();
        ASSERT_EQ(messages.size(), 1u) << orderNo;
        EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"6022"));
        EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1"));
        EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]);
    }
}

// A fill pushes the trade (56006) first and then the order (56005) as it stands afterwards. The
// trade carries the volume of that fill, while "131" on the order is the running total. The status
// goes from "1" through "2", partly filled, to "3".
TEST_F(EntityAccountsTest, FillsMoveTheOrderThroughItsStatesAndPushTradeThenOrder) {
    Insert(kOrder);
    Flush();
    ASSERT_TRUE(account->FillOrder(L"1", 2, L"68010"));
    std::vector<CentreCall> messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"56006"));
    EXPECT_EQ(Body(messages[0])[L"130"], Json::Value(L"2"));
    EXPECT_EQ(Body(messages[0])[L"129"], Json::Value(L"68010"));
    EXPECT_EQ(Body(messages[0])[L"65"], Json::Value(L"1"));
    EXPECT_EQ(Head(messages[1])[L"3"], Json::Value(L"56005"));
    EXPECT_EQ(Body(messages[1])[L"156"], Json::Value(L"2"));
    EXPECT_EQ(Body(messages[1])[L"131"], Json::Value(L"2"));

    // 2 and 3 make the full 5, so this fill completes the order and the next one is refused.
    ASSERT_TRUE(account->FillOrder(L"1", 3, L""));
    messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Body(messages[0])[L"129"], Json::Value(L"68000"));  // the order's own price
    EXPECT_EQ(Body(messages[1])[L"156"], Json::Value(L"3"));
    EXPECT_FALSE(account->FillOrder(L"1", 1, L""));  // nothing left
}

// Order 1 has 5 left, so volumes of 0, -1 and 6 all fail. Order 2 is cancelled and order 7 doesn't
// exist. Such a fill returns false before anything is altered: no message queued, no filled
// volume, no position.
TEST_F(EntityAccountsTest, FillsThatCannotBeDoneChangeNothing) {
    Insert(kOrder);
    Insert(kOrder);
    Cancel(L"2");
    Flush();
    struct Case {
        const wchar_t* orderNo;
        int volume;
    } cases[] = {{.orderNo = L"1", .volume = 0},
                 {.orderNo = L"1", .volume = -1},
                 {.orderNo = L"1", .volume = 6},
                 {.orderNo = L"2", .volume = 1},
                 {.orderNo = L"7", .volume = 1}};
    for (const Case& c : cases) {
        EXPECT_FALSE(account->FillOrder(c.orderNo, c.volume, L"1")) << c.orderNo << " " << c.volume;
    }
    EXPECT_EQ(mgr->PendingReplies(), 0u);
    EXPECT_EQ(account->Orders()[0u][L"131"], Json::Value(L"0"));
    EXPECT_EQ(account->Positions().size(), 0u);
}

// A cancel after a partial fill ends in status "5" instead of "4". The changed order is read from
// the second message, the push that follows the reply.
TEST_F(EntityAccountsTest, CancelOfAPartlyFilledOrderLeavesStatusFive) {
    Insert(kOrder);
    account->FillOrder(L"1", 1, L"");
    Flush();
    Cancel(L"1");
    const std::vector<CentreCall> messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Body(messages[1])[L"156"], Json::Value(L"5"));
}

// Fills with the same contract, direction and "119" add up in one row, so 2 and 3 become 5. The
// sell has another direction and its own "119", so it gets a second row. It names no "117", and
// its fill opens a position all the same.
TEST_F(EntityAccountsTest, OpeningFillsBuildTodaysPositions) {
    Insert(kOrder);                                                              // buy 5
    Insert(J(LR"({"54":"SHFE","63":"cu2405","112":"1","130":"3","119":"1"})"));  // sell 3, hedge 1
    account->FillOrder(L"1", 2, L"");
    account->FillOrder(L"1", 3, L"");
    account->FillOrder(L"2", 3, L"");
    const Json::Value positions = account->Positions();
    ASSERT_EQ(positions.size(), 2u);
    // The row has no "119" because the order had none. New rows have "742" set to "2", which marks
    // them as today's.
    EXPECT_EQ(positions[0u], J(LR"({"54":"SHFE","63":"cu2405","112":"0","742":"2","137":"5"})"));
    EXPECT_EQ(positions[1u], J(LR"({"54":"SHFE","63":"cu2405","112":"1","119":"1","742":"2","137":"3"})"));
}

// A buy that closes takes from the sold positions. Offset "1" uses up the earlier 4 before today's
// 3, so a volume of 6 takes 4 and then 2, leaving 1 of today's. Offset "2" leaves the earlier row
// at 4.
TEST_F(EntityAccountsTest, ClosingFillsTakeFromTheOppositeDirection) {
    struct Case {
        const wchar_t* offset;
        int volume;
        int earlierLeft;  // -1: gone
        int todayLeft;
    } cases[] = {
        {.offset = L"1", .volume = 2, .earlierLeft = 2, .todayLeft = 3},   // earlier first
        {.offset = L"1", .volume = 6, .earlierLeft = -1, .todayLeft = 1},  // then today's
        {.offset = L"2", .volume = 2, .earlierLeft = 4, .todayLeft = 1},   // today's only
        {.offset = L"2", .volume = 3, .earlierLeft = 4, .todayLeft = -1},  // today's only, all of them
    };
    for (const Case& c : cases) {
        // The id joins offset and volume, giving C12, C16, C22 and C23. That keeps the ids unique,
        // and each new account numbers its order 1, which FillOrder relies on below.
        Handle<EntityAccount> acct = mgr->CreateAccount(
            J((std::wstring(LR"({"EAccountID":"C)") + c.offset + std::to_wstring(c.volume) + LR"("})")
                  .c_str()),
            1);
        acct->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","742":"1","137":"4"})"));
        acct->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","742":"2","137":"3"})"));
        // A bought position in the same contract, which the buy must neither reduce nor add to.
        acct->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"0","742":"1","137":"9"})"));
        Json::Value order = J(LR"({"54":"SHFE","63":"cu2405","112":"0"})");
        order[L"117"] = c.offset;
        order[L"130"] = std::to_wstring(c.volume);
        Json::Value answer;
        acct->DoTradeAction(answer, Json::Value(6021), Request(order), Json::Value());
        ASSERT_TRUE(acct->FillOrder(L"1", c.volume, L""));

        Json::Value shorts;
        acct->QueryPositions(shorts, J(LR"({"112":"1"})"), Json::Value());
        // Both start at -1, so a row that has been removed stays at the -1 the table uses for it.
        // The loop below picks the variable to assign by the row's "742".
        int earlier = -1;
        int today = -1;
        for (const Json::Value& p : shorts) {
            (p[L"742"] == Json::Value(L"2") ? today : earlier) = Utility::WStringToInt(p[L"137"].asString());
        }
        EXPECT_EQ(earlier, c.earlierLeft) << c.offset << " " << c.volume;
        EXPECT_EQ(today, c.todayLeft) << c.offset << " " << c.volume;
        Json::Value longs;
        acct->QueryPositions(longs, J(LR"({"112":"0"})"), Json::Value());
        EXPECT_EQ(longs.size(), 1u);  // a close never adds to its own direction
    }
}

// A filter member must equal the row's member, and one the row lacks counts as a mismatch: the DCE
// row has no "119", so asking for "1" finds nothing. Null members are skipped, and a null or empty
// filter takes all rows.
TEST_F(EntityAccountsTest, QueryPositionsMatchesEveryNonNullFilterMember) {
    account->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","119":"1","742":"1","137":"4"})"));
    account->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","119":"2","742":"1","137":"4"})"));
    // The volume is the number 4 here and the text "4" in the two rows above. The filter with a
    // numeric 4 still finds all three, so values are compared across the two forms.
    account->AddPosition(J(LR"({"54":"DCE","63":"m2405","112":"1","742":"1","137":4})"));
    struct Case {
        const wchar_t* filter;
        unsigned count;
    } cases[] = {
        {.filter = LR"(null)", .count = 3},
        {.filter = LR"({})", .count = 3},
        {.filter = LR"({"54":"SHFE","63":"cu2405","112":"1"})", .count = 2},
        {.filter = LR"({"54":"SHFE","63":"cu2405","112":"1","119":"2"})", .count = 1},
        {.filter = LR"({"54":"SHFE","63":"cu2405","112":"1","119":null})", .count = 2},
        {.filter = LR"({"54":"DCE","119":"1"})", .count = 0},
        {.filter = LR"({"137":4})", .count = 3},
        {.filter = LR"({"112":"0"})", .count = 0},
    };
    for (const Case& c : cases) {
        Json::Value positions;
        account->QueryPositions(positions, J(c.filter), Json::Value());
        // No match gives an empty array, not null, so callers can loop over the result without a
        // check.
        EXPECT_TRUE(positions.isArray()) << c.filter;
        EXPECT_EQ(positions.size(), c.count) << c.filter;
    }
}

// The two filters combine: the contract narrows to orders 1 and 3, and CanBeCancelled then drops
// 3, which was cancelled. A contract may be named by "54" and "63" or by ExchangeCode and
// ContractCode. Orders come back in the order they were placed.
TEST_F(EntityAccountsTest, QueryOrdersByContractAndCancellable) {
    Insert(kOrder);
    Insert(J(LR"({"54":"DCE","63":"m2405","112":"1","130":"1"})"));
    Insert(kOrder);
    Cancel(L"3");
    struct Case {
        const wchar_t* contract;
        const wchar_t* filter;
        std::vector<std::wstring> orderNos;
    } cases[] = {
        {.contract = LR"(null)", .filter = LR"(null)", .orderNos = {L"1", L"2", L"3"}},
        {.contract = LR"(null)", .filter = LR"({"CanBeCancelled":true})", .orderNos = {L"1", L"2"}},
        {.contract = LR"({"54":"SHFE","63":"cu2405"})", .filter = LR"(null)", .orderNos = {L"1", L"3"}},
        {.contract = LR"({"54":"SHFE","63":"cu2405"})",
         .filter = LR"({"CanBeCancelled":true})",
         .orderNos = {L"1"}},
        {.contract = LR"({"ExchangeCode":"DCE","ContractCode":"m2405"})",
         .filter = LR"(null)",
         .orderNos = {L"2"}},
        {.contract = LR"({"54":"SHFE","63":"ag2406"})", .filter = LR"(null)", .orderNos = {}},
    };
    for (const Case& c : cases) {
        Json::Value orders;
        account->QueryOrders(orders, J(c.contract), J(c.filter));
        std::vector<std::wstring> numbers;
        for (const Json::Value& o : orders)
            numbers.push_back(o[L"65"].asString());
        EXPECT_EQ(numbers, c.orderNos) << c.contract << " " << c.filter;
    }
}

// A contract is found by its exchange and code, in either spelling, or by its STKPTR. The STKPTR
// request returns the second object given to AddContract, while the other requests here return the
// first. Parameters that are missing, of the wrong type or without a match give null.
TEST_F(EntityAccountsTest, ContractQueries) {
    account->AddContract(J(LR"({"54":"SHFE","63":"cu2405","64":"沪铜2405"})"),
                         J(LR"({"MarketID":2000,"QXCode":"cu2405","Market":-1,"Serial":-1})"));
    account->AddContract(J(LR"({"54":"DCE","63":"m2405"})"),
                         J(LR"({"MarketID":2001,"QXCode":"m2405","Market":-1,"Serial":-1})"));
    struct Case {
        const wchar_t* request;
        const wchar_t* params;
        const wchar_t* answer;
    } cases[] = {
        {.request = LR"("ContractInfo")",
         .params = LR"({"Contract":{"ExchangeCode":"SHFE","ContractCode":"cu2405"}})",
         .answer = LR"({"54":"SHFE","63":"cu2405","64":"沪铜2405"})"},
        {.request = LR"("ContractInfo")",
         .params = LR"({"Contract":{"54":"DCE","63":"m2405"}})",
         .answer = LR"({"54":"DCE","63":"m2405"})"},
        {.request = LR"("ContractInfo")",
         .params = LR"({"STKPTR":{"MarketID":2001,"QXCode":"m2405"}})",
         .answer = LR"({"54":"DCE","63":"m2405"})"},
        {.request = LR"("Margin")",
         .params = LR"({"54":"DCE","63":"m2405","x":1})",
         .answer = LR"({"54":"DCE","63":"m2405"})"},
        {.request = LR"("STKPTR")",
         .params = LR"({"Contract":{"ExchangeCode":"SHFE","ContractCode":"cu2405"}})",
         .answer = LR"({"MarketID":2000,"QXCode":"cu2405","Market":-1,"Serial":-1})"},
        {.request = LR"("ContractInfo")",
         .params = LR"({"Contract":{"ExchangeCode":"SHFE","ContractCode":"ag2406"}})",
         .answer = LR"(null)"},
        {.request = LR"("ContractInfo")",
         .params = LR"({"STKPTR":{"MarketID":1,"QXCode":"m2405"}})",
         .answer = LR"(null)"},
        {.request = LR"("ContractInfo")", .params = LR"({"STKPTR":"m2405"})", .answer = LR"(null)"},
        {.request = LR"("ContractInfo")", .params = LR"({})", .answer = LR"(null)"},
        {.request = LR"("ContractInfo")", .params = LR"("cu2405")", .answer = LR"(null)"},
    };
    // Both parts of an STKPTR must match: MarketID 1 with the known code m2405 finds nothing. The
    // Margin case gives the contract's members without a Contract wrapper, and the extra "x" is
    // ignored.
    for (const Case& c : cases) {
        Json::Value answer;
        account->QueryContract(answer, J(c.request), J(c.params), Json::Value());
        EXPECT_EQ(answer, J(c.answer)) << c.request << " " << c.params;
    }

    // The list opens with a row of member names gathered from all contracts. "64" is among them
    // although the second contract has none, and rows are not padded for what they lack.
    const Json::Value expectedList =
        J(LR"([["54","63","64"],{"54":"SHFE","63":"cu2405","64":"沪铜2405"},
                                              {"54":"DCE","63":"m2405"}])");
    Json::Value all;
    // Null parameters ask for the whole list. An empty object is different: in the table above it
    // names no contract and gives null.
    account->QueryContract(all, J(LR"("ContractInfo")"), Json::Value(), Json::Value());
    EXPECT_EQ(all, expectedList);
    Json::Value contracts;
    account->GetContracts(contracts, J(LR"({"ComboContract":true})"));
    EXPECT_EQ(contracts, expectedList);
}

// QueryRows puts a row of the member names in front of the stored rows, in the order they first
// appear: "a" from the first row, "b" from the second. An unknown name gives a list with just an
// empty head row.
TEST_F(EntityAccountsTest, RowsRecordsAndData) {
    account->SetRows(L"Money", J(LR"([{"a":1},{"b":2}])"));
    Json::Value rows;
    account->QueryRows(rows, Json::Value(L"Money"));
    EXPECT_EQ(rows, J(LR"([["a","b"],{"a":1},{"b":2}])"));
    account->QueryRows(rows, Json::Value(L"Unknown"));
    EXPECT_EQ(rows, J(LR"([[]])"));

    // The records differ in "54" and "52", and a request can select by either one.
    account->AddRecord(J(LR"({"54":"SSE","52":"1","161":"A001"})"));
    account->AddRecord(J(LR"({"54":"SZSE","52":"2","161":"B001"})"));
    struct Case {
        const wchar_t* request;
        std::vector<std::wstring> holders;
    } cases[] = {
        {.request = LR"({"54":"SZSE"})", .holders = {L"B001"}},
        {.request = LR"({"52":"1"})", .holders = {L"A001"}},
        {.request = LR"({"EAccountID":"A1","67":"0"})", .holders = {L"A001", L"B001"}},
        {.request = LR"(null)", .holders = {L"A001", L"B001"}},
        {.request = LR"({"54":"CFFEX"})", .holders = {}},
    };
    // A request that holds EAccountID and "67" still returns both records, though neither has
    // those members. QueryPositions differs: there a member the row lacks rules the row out.
    for (const Case& c : cases) {
        Json::Value records;
        account->QueryRecords(records, J(c.request));
        std::vector<std::wstring> holders;
        for (const Json::Value& r : records)
            holders.push_back(r[L"161"].asString());
        EXPECT_EQ(holders, c.holders) << c.request;
    }

    account->SetData(L"Fund", J(LR"({"Available":100})"));
    Json::Value data;
    account->QueryData(data, Json::Value(L"Fund"), Json::Value(), Json::Value());
    EXPECT_EQ(data, J(LR"({"Available":100})"));
    // The value still holds the Fund data, so an unknown name has to reset it to null.
    account->QueryData(data, Json::Value(L"Other"), Json::Value(), Json::Value());
    EXPECT_TRUE(data.isNull());
}

TEST_F(EntityAccountsTest, LookThroughFlowControlAndRecordedCalls) {
    // The starting text shows that a false result leaves the output alone, so callers must check
    // the return value before they use it.
    Json::Value record(L"untouched");
    EXPECT_FALSE(account->GetLookThroughInfo(record));
    EXPECT_EQ(record, Json::Value(L"untouched"));
    account->SetLookThroughInfo(J(LR"({"SeatNumber":"S1"})"));
    EXPECT_TRUE(account->GetLookThroughInfo(record));
    EXPECT_EQ(record, J(LR"({"SeatNumber":"S1"})"));

    EXPECT_FALSE(account->IsFlowControlled());
    account->SetFlowControlled(true);
    EXPECT_TRUE(account->IsFlowControlled());
    account->SetFlowControlled(false);
    EXPECT_FALSE(account->IsFlowControlled());

    // Operation32 keeps the values it was given, in call order and with their types, and
    // Operation40 just counts its calls. Tests read both back afterwards.
    account->Operation32(Json::Value(1));
    account->Operation32(Json::Value(L"two"));
    ASSERT_EQ(account->Operation32Values().size(), 2u);
    EXPECT_EQ(account->Operation32Values()[1], Json::Value(L"two"));
    account->Operation40();
    account->Operation40();
    EXPECT_EQ(account->Operation40Count(), 2);

    // The output starts with old text, which the answer must replace and not extend. "Pause" is
    // not a known operation: it is answered with an error but recorded with its arguments all the
    // same.
    std::wstring answer = L"old";
    account->ConditionOrderOp(answer, L"label", Json::Value(3), L"12", Json::Value(L"e"), nullptr, L"Pause");
    EXPECT_EQ(answer, LR"({"ErrorCode":"unknown condition-order operation"})");
    const auto calls = account->ConditionOrderCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].label, L"label");
    EXPECT_EQ(calls[0].request, Json::Value(3));
    EXPECT_EQ(calls[0].idText, L"12");
    EXPECT_EQ(calls[0].extra, Json::Value(L"e"));
    EXPECT_EQ(calls[0].operation, L"Pause");
}

// The steps run on one account, and each starts from the state the one before left. Start and stop
// switch the state, and delete removes the order, so the same stop that worked in step two fails
// in step five. The failed start of "8" leaves "7" paused.
TEST_F(EntityAccountsTest, ConditionOrdersAreStartedPausedAndDeleted) {
    account->AddConditionOrder(L"7", false);
    struct Step {
        std::wstring id;
        std::wstring operation;
        std::wstring answer;
        std::wstring held;  // ConditionOrders() afterwards, compact
    };
    const std::vector<Step> steps = {
        {.id = L"7",
         .operation = L"StartConditionOrder",
         .answer = LR"({"ConditionOrderID":"7","State":"running"})",
         .held = LR"({"7":"running"})"},
        {.id = L"7",
         .operation = L"StopConditionOrder",
         .answer = LR"({"ConditionOrderID":"7","State":"paused"})",
         .held = LR"({"7":"paused"})"},
        {.id = L"8",
         .operation = L"StartConditionOrder",
         .answer = LR"({"ErrorCode":"no such condition order"})",
         .held = LR"({"7":"paused"})"},
        {.id = L"7",
         .operation = L"DeleteConditionOrder",
         .answer = LR"({"ConditionOrderID":"7","State":"deleted"})",
         .held = L"{}"},
        {.id = L"7",
         .operation = L"StopConditionOrder",
         .answer = LR"({"ErrorCode":"no such condition order"})",
         .held = L"{}"},
    };
    for (const Step& step : steps) {
        std::wstring answer;
        account->ConditionOrderOp(answer, L"", Json::Value(), step.id, Json::Value(), nullptr,
                                  step.operation);
        EXPECT_EQ(answer, step.answer) << step.operation << " " << step.id;
        // The held orders are checked after failed steps too, so an operation that reports an
        // error but still changes something is caught.
        EXPECT_EQ(JsonToFastString(account->ConditionOrders()), step.held)
            << step.operation << " " << step.id;
    }
}

// All accounts of a manager share one queue, so their messages interleave by time and are not
// grouped by account. Four operations with a reply and a push each make 8 messages. B1's first
// order is also number 1, so order numbers count per account.
TEST_F(EntityAccountsTest, MessagesOfAllAccountsKeepTheOrderTheyAroseIn) {
    Handle<EntityAccount> other = mgr->CreateAccount(J(LR"({"EAccountID":"B1"})"), 2);
    Insert(kOrder);
    Trade(other, 6021, kOrder);
    Cancel(L"1");
    Trade(other, 6022, J(LR"({"65":"1"})"));
    const std::vector<CentreCall> messages = Flush();
    ASSERT_EQ(messages.size(), 8u);
    const wchar_t* accounts[] = {L"A1", L"A1", L"B1", L"B1", L"A1", L"A1", L"B1", L"B1"};
    const wchar_t* functions[] = {L"6021", L"56005", L"6021", L"56005", L"6022", L"56005", L"6022", L"56005"};
    // Pushes have no "5", so the 8 messages yield 4 keys, one for each request. Neighbouring
    // requests must not share a key, even when they come from different accounts.
    std::vector<std::wstring> keys;
    for (unsigned i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].param[L"EAccountID"], Json::Value(accounts[i])) << i;
        EXPECT_EQ(Head(messages[i])[L"3"], Json::Value(functions[i])) << i;
        if (Head(messages[i]).isMember(L"5"))
            keys.push_back(Head(messages[i])[L"5"].asString());
    }
    ASSERT_EQ(keys.size(), 4u);
    for (unsigned i = 1; i < keys.size(); ++i)
        EXPECT_NE(keys[i - 1], keys[i]);
}

// The centre delivers inside PostMsg, as a centre may: a handler that trades while it receives gets its
// messages after those already waiting, and the flush it starts from inside does not reorder them.
TEST(EntityAccountsDelivery, AHandlerThatTradesAndFlushesKeepsTheOrder) {
    Handle<NormalCentre> centre(new NormalCentre);
    Handle<EntityAccountMgr> mgr(new EntityAccountMgr(centre));
    Handle<EntityAccount> account = mgr->CreateAccount(ParseJsonText(LR"({"EAccountID":"A1"})"), 1);
    Json::Value answer;
    // Two inserts queue four messages: reply and push for order 1, then reply and push for order
    // 2.
    account->DoTradeAction(answer, Json::Value(6021), Request(kOrder), Json::Value());
    account->DoTradeAction(answer, Json::Value(6021), Request(kOrder), Json::Value());

    // Lets the handler act once. Without it the later 56005 pushes, for order 2 and for the cancel
    // itself, would each send another cancel of order 1 and add refusals to the sequence.
    bool cancelled = false;
    centre->OnCall([&](const CentreCall& call) {
        // On the first order's push, cancel it and flush from inside the delivery.
        const Json::Value& head = call.param[L"RawContent"][0u];
        if (!cancelled && head[L"3"] == Json::Value(L"56005")) {
            cancelled = true;
            Json::Value a;
            account->CancelOrder(a, Request(ParseJsonText(LR"({"65":"1"})")), Json::Value());
            // This inner flush runs while the outer one is still inside a delivery. It posts the
            // two messages of order 2 and then the two of the cancel. A message has to leave the
            // queue before it is delivered, or this call would send the current one again.
            mgr->PostPendingReplies();
        }
    });
    // The outer call counts its own posts: the reply and push of order 1. The inner flush has
    // emptied the queue by the time it returns, so the six posts split into 2 and 4.
    EXPECT_EQ(mgr->PostPendingReplies(), 2u);  // the outer flush posted the first order's two
    std::vector<std::wstring> seen;
    for (const CentreCall& post : centre->Posts()) {
        const Json::Value& head = post.param[L"RawContent"][0u];
        // Written as function id, slash, order number: "6022/1" is the reply to the cancel of
        // order 1.
        seen.push_back(head[L"3"].asString() + L"/" + post.param[L"RawContent"][1u][L"65"].asString());
    }
    const std::vector<std::wstring> expected = {L"6021/1",  L"56005/1", L"6021/2",
                                                L"56005/2", L"6022/1",  L"56005/1"};
    EXPECT_EQ(seen, expected);
}

TEST(EntityAccountsDelivery, WithoutACentreRepliesAreDropped) {
    Handle<EntityAccountMgr> mgr(new EntityAccountMgr(Handle<Interface::MsgCenterI>()));
    Handle<EntityAccount> account = mgr->CreateAccount(ParseJsonText(LR"({"EAccountID":"A1"})"), 1);
    Json::Value answer;
    account->DoTradeAction(answer, Json::Value(6021), Request(kOrder), Json::Value());
    // The count is of messages taken from the queue, not of messages received, so it is 2 even
    // though there is no centre. Emptying the queue also keeps it from growing in a host that has
    // none.
    EXPECT_EQ(mgr->PostPendingReplies(), 2u);
    EXPECT_EQ(mgr->PendingReplies(), 0u);
}

}  // namespace
}  // namespace Olvex::Host
