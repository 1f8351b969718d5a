// The simulated accounts: account records, the order book with inserts, cancels and fills, positions,
// the queries, and the replies and pushes that wait until the host posts them, in order.
#include "host/services/EntityAccounts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "host/services/testing/JsonPrint.h"
#include "host/services/testing/RecordingMsgCenter.h"

namespace Olvex::Host {
namespace {

using Interface::EntityAccountI;
using testing::RecordedMessage;
using testing::RecordingMsgCenter;
using Utility::Handle;

Json::Value J(const wchar_t* text) {
    return ParseJsonText(text);
}

Json::Value Request(const Json::Value& params) {
    Json::Value request(Json::arrayValue);
    request.append(Json::Value());
    request.append(params);
    return request;
}

const Json::Value kOrder = J(LR"({"54":"SHFE","63":"cu2405","112":"0","117":"0","130":"5","129":"68000"})");

class EntityAccountsTest : public ::testing::Test {
protected:
    Handle<RecordingMsgCenter> centre{new RecordingMsgCenter};
    Handle<EntityAccountMgr> mgr{new EntityAccountMgr(centre)};
    Handle<EntityAccount> account =
        mgr->CreateAccount(J(LR"({"EAccountID":"A1","67":"8","75":"20240102","249":"X","879":"S1"})"), 7);

    Json::Value Trade(const Handle<EntityAccount>& acct, int funId, const Json::Value& params) {
        Json::Value answer;
        acct->DoTradeAction(answer, Json::Value(funId), Request(params), Json::Value());
        return answer;
    }
    Json::Value Insert(const Json::Value& params) { return Trade(account, 6021, params); }
    Json::Value Cancel(const std::wstring& orderNo) {
        Json::Value params(Json::objectValue);
        params[L"65"] = orderNo;
        return Trade(account, 6022, params);
    }
    std::vector<RecordedMessage> Flush() {
        mgr->PostPendingReplies();
        std::vector<RecordedMessage> messages = centre->Messages();
        centre->Clear();
        return messages;
    }
    static const Json::Value& Head(const RecordedMessage& m) { return m.param[L"RawContent"][0u]; }
    static const Json::Value& Body(const RecordedMessage& m, unsigned i = 1) {
        return m.param[L"RawContent"][i];
    }
};

TEST_F(EntityAccountsTest, ServiceIdentity) {
    EXPECT_EQ(mgr->GetID(), Interface::kEntityAccountMgrId);
    EXPECT_EQ(mgr->GetVersion(), 1);
    EXPECT_EQ(mgr->GetFullID(), std::wstring(Interface::kEntityAccountMgrId) + L".1");
    EXPECT_TRUE(mgr->GetProperties().empty());
}

TEST_F(EntityAccountsTest, CreateAccountNeedsAnObjectWithANewNonNullId) {
    struct Case {
        const wchar_t* info;
        bool made;
    } cases[] = {
        {LR"({"EAccountID":"A2"})", true},
        {LR"({"EAccountID":{"Id":"A3","67":"6"}})", true},
        {LR"({"EAccountID":"A1"})", false},  // taken by the fixture's account
        {LR"({"EAccountID":null})", false},
        {LR"({"67":"8"})", false},
        {LR"(["A4"])", false},
        {LR"("A5")", false},
    };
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
    EXPECT_TRUE(info[L"Cache"].isObject());
    EXPECT_EQ(account->GetLoggerId(), 7);

    Json::Value status;
    account->GetStatus(status, Json::Value());
    EXPECT_EQ(GetJsonString(status, L"ConnectStatus", L""), L"OK");
    account->SetConnectStatus(L"Broken");
    account->GetStatus(status, Json::Value());
    EXPECT_EQ(GetJsonString(status, L"ConnectStatus", L""), L"Broken");
}

TEST_F(EntityAccountsTest, GetAccountByIdValue) {
    Handle<EntityAccount> objectId = mgr->CreateAccount(J(LR"({"EAccountID":{"Id":"A9","67":"6"}})"), 1);
    Handle<EntityAccountI> found;
    mgr->GetAccount(found, Json::Value(L"A1"));
    EXPECT_TRUE(found == account);
    mgr->GetAccount(found, J(LR"({"Id":"A9","67":"6"})"));
    EXPECT_TRUE(found == objectId);
    mgr->GetAccount(found, Json::Value(L"nobody"));
    EXPECT_FALSE(found);
    mgr->GetAccount(found, Json::Value());
    EXPECT_FALSE(found);
}

TEST_F(EntityAccountsTest, FindAccountBySeatOrSeatNumber) {
    Handle<EntityAccount> second =
        mgr->CreateAccount(J(LR"({"EAccountID":"B1","67":"0","249":"Y","SeatNumber":"S2"})"), 1);
    struct Case {
        const wchar_t* category;
        const wchar_t* field249;
        const wchar_t* seat;
        EntityAccount* expected;
    } cases[] = {
        {L"8", L"X", L"S1", account.get()},
        {L"0", L"Y", L"S2", second.get()},
        {L"8", L"X", L"S2", nullptr},
        {L"0", L"X", L"S1", nullptr},
    };
    for (const Case& c : cases) {
        Handle<EntityAccountI> found;
        mgr->FindAccount(found, c.category, c.field249, c.seat);
        EXPECT_EQ(dynamic_cast<EntityAccount*>(found.get()), c.expected)
            << c.category << c.field249 << c.seat;
    }
}

TEST_F(EntityAccountsTest, InfoWritesKeepTheId) {
    account->SetInfoValue(L"Cache", J(LR"({"7":"x"})"));
    account->UpdateInfo(J(LR"({"75":"20240103","EAccountID":"Other"})"));
    account->SetInfoValue(L"EAccountID", Json::Value(L"Other"));
    Json::Value info;
    account->GetInfo(info, L"");
    EXPECT_EQ(info[L"Cache"], J(LR"({"7":"x"})"));
    EXPECT_EQ(info[L"75"], Json::Value(L"20240103"));
    EXPECT_EQ(info[L"EAccountID"], Json::Value(L"A1"));
    account->SetInfoValue(L"Cache", Json::Value());
    account->GetInfo(info, L"");
    EXPECT_TRUE(info[L"Cache"].isNull());
}

TEST_F(EntityAccountsTest, InsertAnswersAtOnceAndRepliesOnlyWhenPosted) {
    const Json::Value answer = Insert(kOrder);
    ASSERT_TRUE(answer.isMember(L"5"));
    EXPECT_EQ(answer[L"65"], Json::Value(L"1"));
    EXPECT_EQ(centre->Count(), 0u);
    EXPECT_EQ(mgr->PendingReplies(), 2u);

    const std::vector<RecordedMessage> messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    for (const RecordedMessage& m : messages) {
        EXPECT_EQ(m.msgId, Interface::MSG_TRADE_RAW_DATA);
        EXPECT_TRUE(m.posted);
        EXPECT_EQ(m.param[L"EAccountID"], Json::Value(L"A1"));
    }
    EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"6021"));
    EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"0"));
    EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]);
    EXPECT_EQ(Head(messages[1])[L"3"], Json::Value(L"56005"));
    EXPECT_FALSE(Head(messages[1]).isMember(L"5"));
    for (const RecordedMessage& m : messages) {
        const Json::Value& order = Body(m);
        EXPECT_EQ(order[L"65"], Json::Value(L"1"));
        EXPECT_EQ(order[L"156"], Json::Value(L"1"));
        EXPECT_EQ(order[L"63"], Json::Value(L"cu2405"));
    }
    EXPECT_EQ(mgr->PendingReplies(), 0u);
    EXPECT_EQ(mgr->PostPendingReplies(), 0u);
}

TEST_F(EntityAccountsTest, RefusedInsertsReplyWithANegativeCodeAndMakeNoOrder) {
    struct Case {
        const wchar_t* name;
        Json::Value request;
        bool bodyHasParams;
    } cases[] = {
        {L"no contract", Request(J(LR"({"54":"SHFE","112":"0","130":"1"})")), true},
        {L"empty code", Request(J(LR"({"54":"SHFE","63":"","112":"0","130":"1"})")), true},
        {L"bad direction", Request(J(LR"({"54":"SHFE","63":"cu2405","112":"2","130":"1"})")), true},
        {L"zero volume", Request(J(LR"({"54":"SHFE","63":"cu2405","112":"1","130":"0"})")), true},
        {L"no volume", Request(J(LR"({"54":"SHFE","63":"cu2405","112":"1"})")), true},
        {L"params not an object", Request(Json::Value(L"x")), false},
        {L"request not an array", kOrder, false},
        {L"request of one element", J(LR"([null])"), false},
    };
    for (const Case& c : cases) {
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(6021), c.request, Json::Value());
        EXPECT_TRUE(answer.isMember(L"5")) << c.name;
        EXPECT_FALSE(answer.isMember(L"65")) << c.name;
        const std::vector<RecordedMessage> messages = Flush();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1")) << c.name;
        EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"6021")) << c.name;
        EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]) << c.name;
        EXPECT_FALSE(GetJsonString(Head(messages[0]), L"2", L"").empty()) << c.name;
        EXPECT_EQ(messages[0].param[L"RawContent"].size(), c.bodyHasParams ? 2u : 1u) << c.name;
    }
    EXPECT_EQ(account->Orders().size(), 0u);
}

TEST_F(EntityAccountsTest, FunctionIdsThatAreNoIntsAnswerAnErrorCodeAndQueueNothing) {
    for (const Json::Value& funId : {Json::Value(L"6021"), Json::Value(), Json::Value(6021.5)}) {
        Json::Value answer;
        account->DoTradeAction(answer, funId, Request(kOrder), Json::Value());
        EXPECT_TRUE(answer[L"ErrorCode"].isString()) << JsonToString(funId);
        EXPECT_FALSE(answer.isMember(L"5")) << JsonToString(funId);
    }
    EXPECT_EQ(mgr->PendingReplies(), 0u);
    EXPECT_EQ(account->Orders().size(), 0u);
}

TEST_F(EntityAccountsTest, OtherFunctionIdsAreRefusedWithAReply) {
    struct Case {
        int funId;
        Json::Value request;
        std::size_t bodyRecords;
    };
    const std::vector<Case> cases = {
        {.funId = 6075, .request = Request(J(LR"({"54":"DCE","63":"m2501-C-3200"})")), .bodyRecords = 1},
        {.funId = 6044, .request = Request(kOrder), .bodyRecords = 1},
        {.funId = 7000, .request = Json::Value(), .bodyRecords = 0},
    };
    for (const Case& c : cases) {
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(c.funId), c.request, Json::Value());
        const std::wstring text = L"不支持的功能号：" + std::to_wstring(c.funId);
        EXPECT_EQ(answer[L"ErrorCode"], Json::Value(text)) << c.funId;
        ASSERT_TRUE(answer[L"5"].isString()) << c.funId;
        const std::vector<RecordedMessage> messages = Flush();
        ASSERT_EQ(messages.size(), 1u) << c.funId;
        EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1")) << c.funId;
        EXPECT_EQ(Head(messages[0])[L"2"], Json::Value(text)) << c.funId;
        EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(std::to_wstring(c.funId))) << c.funId;
        EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]) << c.funId;
        ASSERT_EQ(messages[0].param[L"RawContent"].size(), 1 + c.bodyRecords) << c.funId;
        if (c.bodyRecords == 1) {
            EXPECT_EQ(messages[0].param[L"RawContent"][1u], c.request[1u]) << c.funId;
        }
    }
    EXPECT_EQ(account->Orders().size(), 0u);
}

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
    EXPECT_NE(first[L"5"], second[L"5"]);

    const std::vector<RecordedMessage> messages = Flush();
    ASSERT_EQ(messages.size(), 4u);
    const wchar_t* expectedFun[] = {L"6022", L"56005", L"6022", L"56005"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(Head(messages[i])[L"3"], Json::Value(expectedFun[i])) << i;
        EXPECT_EQ(Head(messages[i])[L"1"], Json::Value(L"0")) << i;
        EXPECT_EQ(Body(messages[i])[L"156"], Json::Value(L"4")) << i;
    }
    EXPECT_EQ(Head(messages[0])[L"5"], first[L"5"]);
    EXPECT_EQ(Head(messages[2])[L"5"], second[L"5"]);

    Json::Value cancellable;
    account->QueryOrders(cancellable, Json::Value(), J(LR"({"CanBeCancelled":true})"));
    EXPECT_EQ(cancellable.size(), 0u);
}

TEST_F(EntityAccountsTest, CancelsThatCannotBeDoneAreRefusedInTheReply) {
    Insert(kOrder);
    Cancel(L"1");
    Flush();
    for (const wchar_t* orderNo : {L"1", L"99", L""}) {
        const Json::Value answer = Cancel(orderNo);
        EXPECT_FALSE(answer.isMember(L"65")) << orderNo;
        const std::vector<RecordedMessage> messages = Flush();
        ASSERT_EQ(messages.size(), 1u) << orderNo;
        EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"6022"));
        EXPECT_EQ(Head(messages[0])[L"1"], Json::Value(L"-1"));
        EXPECT_EQ(Head(messages[0])[L"5"], answer[L"5"]);
    }
}

TEST_F(EntityAccountsTest, FillsMoveTheOrderThroughItsStatesAndPushTradeThenOrder) {
    Insert(kOrder);
    Flush();
    ASSERT_TRUE(account->FillOrder(L"1", 2, L"68010"));
    std::vector<RecordedMessage> messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Head(messages[0])[L"3"], Json::Value(L"56006"));
    EXPECT_EQ(Body(messages[0])[L"130"], Json::Value(L"2"));
    EXPECT_EQ(Body(messages[0])[L"129"], Json::Value(L"68010"));
    EXPECT_EQ(Body(messages[0])[L"65"], Json::Value(L"1"));
    EXPECT_EQ(Head(messages[1])[L"3"], Json::Value(L"56005"));
    EXPECT_EQ(Body(messages[1])[L"156"], Json::Value(L"2"));
    EXPECT_EQ(Body(messages[1])[L"131"], Json::Value(L"2"));

    ASSERT_TRUE(account->FillOrder(L"1", 3, L""));
    messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Body(messages[0])[L"129"], Json::Value(L"68000"));  // the order's own price
    EXPECT_EQ(Body(messages[1])[L"156"], Json::Value(L"3"));
    EXPECT_FALSE(account->FillOrder(L"1", 1, L""));  // nothing left
}

TEST_F(EntityAccountsTest, FillsThatCannotBeDoneChangeNothing) {
    Insert(kOrder);
    Insert(kOrder);
    Cancel(L"2");
    Flush();
    struct Case {
        const wchar_t* orderNo;
        int volume;
    } cases[] = {{L"1", 0}, {L"1", -1}, {L"1", 6}, {L"2", 1}, {L"7", 1}};
    for (const Case& c : cases) {
        EXPECT_FALSE(account->FillOrder(c.orderNo, c.volume, L"1")) << c.orderNo << " " << c.volume;
    }
    EXPECT_EQ(mgr->PendingReplies(), 0u);
    EXPECT_EQ(account->Orders()[0u][L"131"], Json::Value(L"0"));
    EXPECT_EQ(account->Positions().size(), 0u);
}

TEST_F(EntityAccountsTest, CancelOfAPartlyFilledOrderLeavesStatusFive) {
    Insert(kOrder);
    account->FillOrder(L"1", 1, L"");
    Flush();
    Cancel(L"1");
    const std::vector<RecordedMessage> messages = Flush();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Body(messages[1])[L"156"], Json::Value(L"5"));
}

TEST_F(EntityAccountsTest, OpeningFillsBuildTodaysPositions) {
    Insert(kOrder);                                                              // buy 5
    Insert(J(LR"({"54":"SHFE","63":"cu2405","112":"1","130":"3","119":"1"})"));  // sell 3, hedge 1
    account->FillOrder(L"1", 2, L"");
    account->FillOrder(L"1", 3, L"");
    account->FillOrder(L"2", 3, L"");
    const Json::Value positions = account->Positions();
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0u], J(LR"({"54":"SHFE","63":"cu2405","112":"0","742":"2","137":"5"})"));
    EXPECT_EQ(positions[1u], J(LR"({"54":"SHFE","63":"cu2405","112":"1","119":"1","742":"2","137":"3"})"));
}

TEST_F(EntityAccountsTest, ClosingFillsTakeFromTheOppositeDirection) {
    struct Case {
        const wchar_t* offset;
        int volume;
        int earlierLeft;  // -1: gone
        int todayLeft;
    } cases[] = {
        {L"1", 2, 2, 3},   // earlier first
        {L"1", 6, -1, 1},  // then today's
        {L"2", 2, 4, 1},   // today's only
        {L"2", 5, 4, -1},  // today's only, as far as held
    };
    for (const Case& c : cases) {
        Handle<EntityAccount> acct = mgr->CreateAccount(
            J((std::wstring(LR"({"EAccountID":"C)") + c.offset + std::to_wstring(c.volume) + LR"("})")
                  .c_str()),
            1);
        acct->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","742":"1","137":"4"})"));
        acct->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","742":"2","137":"3"})"));
        acct->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"0","742":"1","137":"9"})"));
        Json::Value order = J(LR"({"54":"SHFE","63":"cu2405","112":"0","130":"9"})");
        order[L"117"] = c.offset;
        Json::Value answer;
        acct->DoTradeAction(answer, Json::Value(6021), Request(order), Json::Value());
        ASSERT_TRUE(acct->FillOrder(L"1", c.volume, L""));

        Json::Value shorts;
        acct->QueryPositions(shorts, J(LR"({"112":"1"})"), Json::Value());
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

TEST_F(EntityAccountsTest, QueryPositionsMatchesEveryNonNullFilterMember) {
    account->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","119":"1","742":"1","137":"4"})"));
    account->AddPosition(J(LR"({"54":"SHFE","63":"cu2405","112":"1","119":"2","742":"1","137":"4"})"));
    account->AddPosition(J(LR"({"54":"DCE","63":"m2405","112":"1","742":"1","137":4})"));
    struct Case {
        const wchar_t* filter;
        unsigned count;
    } cases[] = {
        {LR"(null)", 3},
        {LR"({})", 3},
        {LR"({"54":"SHFE","63":"cu2405","112":"1"})", 2},
        {LR"({"54":"SHFE","63":"cu2405","112":"1","119":"2"})", 1},
        {LR"({"54":"SHFE","63":"cu2405","112":"1","119":null})", 2},
        {LR"({"54":"DCE","119":"1"})", 0},
        {LR"({"137":4})", 3},
        {LR"({"112":"0"})", 0},
    };
    for (const Case& c : cases) {
        Json::Value positions;
        account->QueryPositions(positions, J(c.filter), Json::Value());
        EXPECT_TRUE(positions.isArray()) << c.filter;
        EXPECT_EQ(positions.size(), c.count) << c.filter;
    }
}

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
        {LR"(null)", LR"(null)", {L"1", L"2", L"3"}},
        {LR"(null)", LR"({"CanBeCancelled":true})", {L"1", L"2"}},
        {LR"({"54":"SHFE","63":"cu2405"})", LR"(null)", {L"1", L"3"}},
        {LR"({"54":"SHFE","63":"cu2405"})", LR"({"CanBeCancelled":true})", {L"1"}},
        {LR"({"ExchangeCode":"DCE","ContractCode":"m2405"})", LR"(null)", {L"2"}},
        {LR"({"54":"SHFE","63":"ag2406"})", LR"(null)", {}},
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
        {LR"("ContractInfo")", LR"({"Contract":{"ExchangeCode":"SHFE","ContractCode":"cu2405"}})",
         LR"({"54":"SHFE","63":"cu2405","64":"沪铜2405"})"},
        {LR"("ContractInfo")", LR"({"Contract":{"54":"DCE","63":"m2405"}})", LR"({"54":"DCE","63":"m2405"})"},
        {LR"("ContractInfo")", LR"({"STKPTR":{"MarketID":2001,"QXCode":"m2405"}})",
         LR"({"54":"DCE","63":"m2405"})"},
        {LR"("Margin")", LR"({"54":"DCE","63":"m2405","x":1})", LR"({"54":"DCE","63":"m2405"})"},
        {LR"("STKPTR")", LR"({"Contract":{"ExchangeCode":"SHFE","ContractCode":"cu2405"}})",
         LR"({"MarketID":2000,"QXCode":"cu2405","Market":-1,"Serial":-1})"},
        {LR"("ContractInfo")", LR"({"Contract":{"ExchangeCode":"SHFE","ContractCode":"ag2406"}})",
         LR"(null)"},
        {LR"("ContractInfo")", LR"({"STKPTR":{"MarketID":1,"QXCode":"m2405"}})", LR"(null)"},
        {LR"("ContractInfo")", LR"({"STKPTR":"m2405"})", LR"(null)"},
        {LR"("ContractInfo")", LR"({})", LR"(null)"},
        {LR"("ContractInfo")", LR"("cu2405")", LR"(null)"},
    };
    for (const Case& c : cases) {
        Json::Value answer;
        account->QueryContract(answer, J(c.request), J(c.params), Json::Value());
        EXPECT_EQ(answer, J(c.answer)) << c.request << " " << c.params;
    }

    const Json::Value expectedList =
        J(LR"([["54","63","64"],{"54":"SHFE","63":"cu2405","64":"沪铜2405"},
                                              {"54":"DCE","63":"m2405"}])");
    Json::Value all;
    account->QueryContract(all, J(LR"("ContractInfo")"), Json::Value(), Json::Value());
    EXPECT_EQ(all, expectedList);
    Json::Value contracts;
    account->GetContracts(contracts, J(LR"({"ComboContract":true})"));
    EXPECT_EQ(contracts, expectedList);
}

TEST_F(EntityAccountsTest, RowsRecordsAndData) {
    account->SetRows(L"Money", J(LR"([{"a":1},{"b":2}])"));
    Json::Value rows;
    account->QueryRows(rows, Json::Value(L"Money"));
    EXPECT_EQ(rows, J(LR"([["a","b"],{"a":1},{"b":2}])"));
    account->QueryRows(rows, Json::Value(L"Unknown"));
    EXPECT_EQ(rows, J(LR"([[]])"));

    account->AddRecord(J(LR"({"54":"SSE","52":"1","161":"A001"})"));
    account->AddRecord(J(LR"({"54":"SZSE","52":"2","161":"B001"})"));
    struct Case {
        const wchar_t* request;
        std::vector<std::wstring> holders;
    } cases[] = {
        {LR"({"54":"SZSE"})", {L"B001"}},
        {LR"({"52":"1"})", {L"A001"}},
        {LR"({"EAccountID":"A1","67":"0"})", {L"A001", L"B001"}},
        {LR"(null)", {L"A001", L"B001"}},
        {LR"({"54":"CFFEX"})", {}},
    };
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
    account->QueryData(data, Json::Value(L"Other"), Json::Value(), Json::Value());
    EXPECT_TRUE(data.isNull());
}

TEST_F(EntityAccountsTest, LookThroughFlowControlAndRecordedCalls) {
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

    account->Operation32(Json::Value(1));
    account->Operation32(Json::Value(L"two"));
    ASSERT_EQ(account->Operation32Values().size(), 2u);
    EXPECT_EQ(account->Operation32Values()[1], Json::Value(L"two"));
    account->Operation40();
    account->Operation40();
    EXPECT_EQ(account->Operation40Count(), 2);

    std::wstring answer = L"old";
    account->ConditionOrderOp(answer, L"label", Json::Value(3), L"12", Json::Value(L"e"), nullptr, L"Pause");
    EXPECT_TRUE(answer.empty());
    const auto calls = account->ConditionOrderCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].label, L"label");
    EXPECT_EQ(calls[0].request, Json::Value(3));
    EXPECT_EQ(calls[0].idText, L"12");
    EXPECT_EQ(calls[0].extra, Json::Value(L"e"));
    EXPECT_EQ(calls[0].operation, L"Pause");
}

TEST_F(EntityAccountsTest, MessagesOfAllAccountsKeepTheOrderTheyAroseIn) {
    Handle<EntityAccount> other = mgr->CreateAccount(J(LR"({"EAccountID":"B1"})"), 2);
    Insert(kOrder);
    Trade(other, 6021, kOrder);
    Cancel(L"1");
    Trade(other, 6022, J(LR"({"65":"1"})"));
    const std::vector<RecordedMessage> messages = Flush();
    ASSERT_EQ(messages.size(), 8u);
    const wchar_t* accounts[] = {L"A1", L"A1", L"B1", L"B1", L"A1", L"A1", L"B1", L"B1"};
    const wchar_t* functions[] = {L"6021", L"56005", L"6021", L"56005", L"6022", L"56005", L"6022", L"56005"};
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

// A centre that delivers inside PostMsg, as a centre may: a handler that trades while it receives gets its
// messages after those already waiting, and the flush it starts from inside does not reorder them.
class DeliveringCentre final : public Interface::MsgCenterI {
public:
    std::function<void(const Json::Value&)> onPost;
    std::vector<Json::Value> delivered;

    void Subscribe(Handle<Interface::MsgHandlerI>, int) override {}
    void Unsubscribe(Handle<Interface::MsgHandlerI>, int) override {}
    void SendMsg(int, const Json::Value&, Interface::MsgHandlerI*) override {}
    void PostMsg(int, const Json::Value& param, Interface::MsgHandlerI*) override {
        delivered.push_back(param);
        if (onPost)
            onPost(param);
    }
};

TEST(EntityAccountsDelivery, AHandlerThatTradesAndFlushesKeepsTheOrder) {
    Handle<DeliveringCentre> centre(new DeliveringCentre);
    Handle<EntityAccountMgr> mgr(new EntityAccountMgr(centre));
    Handle<EntityAccount> account = mgr->CreateAccount(ParseJsonText(LR"({"EAccountID":"A1"})"), 1);
    Json::Value answer;
    account->DoTradeAction(answer, Json::Value(6021), Request(kOrder), Json::Value());
    account->DoTradeAction(answer, Json::Value(6021), Request(kOrder), Json::Value());

    bool cancelled = false;
    centre->onPost = [&](const Json::Value& param) {
        // On the first order's push, cancel it and flush from inside the delivery.
        const Json::Value& head = param[L"RawContent"][0u];
        if (!cancelled && head[L"3"] == Json::Value(L"56005")) {
            cancelled = true;
            Json::Value a;
            account->CancelOrder(a, Request(ParseJsonText(LR"({"65":"1"})")), Json::Value());
            mgr->PostPendingReplies();
        }
    };
    EXPECT_EQ(mgr->PostPendingReplies(), 2u);  // the outer flush posted the first order's two
    std::vector<std::wstring> seen;
    for (const Json::Value& p : centre->delivered) {
        const Json::Value& head = p[L"RawContent"][0u];
        seen.push_back(head[L"3"].asString() + L"/" + p[L"RawContent"][1u][L"65"].asString());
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
    EXPECT_EQ(mgr->PostPendingReplies(), 2u);
    EXPECT_EQ(mgr->PendingReplies(), 0u);
}

}  // namespace
}  // namespace Olvex::Host
