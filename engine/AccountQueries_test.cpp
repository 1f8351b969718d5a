// The account queries: what reaches the account object, when the head row goes, the contract-pointer
// translation, the current-account fallback and the hand-over to the real and the virtual account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OlvexUtility/Exception.h"
#include "engine/testing/EngineTestPlatform.h"

namespace Olvex::Engine::testing {
namespace {

// Each test gives a recording account canned answers with SetAnswer, calls the engine's query,
// then compares both the returned JSON and the arguments the account logged. The fixture registers
// one account, "A1", before it builds the engine, and the log grows over a test, so call counts
// depend on the order of the steps. The contract tests outside the fixture build a new platform
// for each case instead, which starts their logs empty. Answers are mostly shaped with a head row
// first, so a head removed or kept by the engine shows in the result.
class AccountQueryTest : public ::testing::Test {
protected:
    AccountQueryTest() {
        object = platform.accounts->Add(J(L"\"A1\""), 7);
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
    }

    // Declared first because the constructor body adds the account through it, and because members
    // are destroyed in reverse order: the platform outlives the account and engine handles.
    EngineTestPlatform platform;
    Handle<RecordingAccount> object;
    Handle<QXTEngineInterface> engine;
    const Json::Value account = J(L"{\"EAccountID\": \"A1\"}");
    // No account "Z" is ever added, so this record is well formed but its lookup finds nothing.
    const Json::Value unknown = J(L"{\"EAccountID\": \"Z\"}");
};

// Both account methods get the same answer, so a difference between the two results can only come
// from the engine. QueryAccountRows drops the first element of a non-empty array, so [["63"]]
// becomes [], while QueryAccountRecords returns the answer whole.
TEST_F(AccountQueryTest, HeadRowIsRemovedOnlyFromRowAnswers) {
    struct Case {
        std::wstring answer;
        std::wstring rows;  // what QueryAccountRows answers
    };
    const std::vector<Case> cases = {
        {.answer = L"[[\"63\"], {\"63\": \"a\"}, {\"63\": \"b\"}]",
         .rows = L"[{\"63\": \"a\"}, {\"63\": \"b\"}]"},
        {.answer = L"[[\"63\"]]", .rows = L"[]"},
        {.answer = L"[]", .rows = L"[]"},
        {.answer = L"{\"63\": \"a\"}", .rows = L"{\"63\": \"a\"}"},  // not an array: nothing to remove
        {.answer = L"null", .rows = L"null"},
    };
    for (const Case& c : cases) {
        object->SetAnswer("QueryRows", J(c.answer));
        object->SetAnswer("QueryRecords", J(c.answer));
        EXPECT_EQ(engine->QueryAccountRows(account, J(L"\"Funds\"")), J(c.rows)) << c.answer;
        EXPECT_EQ(engine->QueryAccountRecords(account, J(L"\"Trades\"")), J(c.answer)) << c.answer;
    }
    // The log holds one QueryRows call per case by now. Each case passes the same "Funds", so the
    // first entry stands for them all.
    EXPECT_EQ(object->CallsOf("QueryRows")[0].args[0], J(L"\"Funds\""));
}

// The shared answer starts with a head-like row on purpose: if one of these three queries removed
// it as QueryAccountRows does, the comparison with the full answer would fail.
TEST_F(AccountQueryTest, QueriesPassTheirArgumentsAndAnswerUnchanged) {
    const Json::Value answer = J(L"[[\"head\"], {\"x\": 1}]");
    object->SetAnswer("QueryData", answer);
    object->SetAnswer("QueryOrders", answer);
    object->SetAnswer("QueryPositions", answer);
    EXPECT_EQ(engine->QueryAccountData(account, J(L"\"Money\""), J(L"{\"a\": 1}")), answer);
    EXPECT_EQ(engine->QueryOrders(account, J(L"{\"54\": \"SHFE\", \"63\": \"cu\"}"),
                                  J(L"{\"CanBeCancelled\": true}")),
              answer);
    EXPECT_EQ(engine->QueryPositions(account, J(L"{\"63\": \"cu\"}"), Json::Value()), answer);

    std::vector<AccountCall> data = object->CallsOf("QueryData");
    ASSERT_EQ(data.size(), 1u);
    // The account method takes one argument more than the engine query supplies after the account
    // record, and the engine fills it with null.
    EXPECT_EQ(data[0].args, (std::vector<Json::Value>{J(L"\"Money\""), J(L"{\"a\": 1}"), Json::Value()}));
    EXPECT_EQ(object->CallsOf("QueryOrders")[0].args,
              (std::vector<Json::Value>{J(L"{\"54\": \"SHFE\", \"63\": \"cu\"}"),
                                        J(L"{\"CanBeCancelled\": true}")}));
    // A null option is handed on as a null argument and not left out, so the argument list still
    // has two entries.
    EXPECT_EQ(object->CallsOf("QueryPositions")[0].args,
              (std::vector<Json::Value>{J(L"{\"63\": \"cu\"}"), Json::Value()}));
}

// QueryRows has an answer ready, so a request that wrongly reached "A1" would return an array,
// which is not null even after its head is removed.
TEST_F(AccountQueryTest, UnknownAccountsGiveNullWithoutAsking) {
    object->SetAnswer("QueryRows", J(L"[1]"));
    EXPECT_TRUE(engine->QueryAccountRows(unknown, Json::Value()).isNull());
    EXPECT_TRUE(engine->QueryAccountRecords(unknown, Json::Value()).isNull());
    EXPECT_TRUE(engine->QueryAccountData(unknown, Json::Value(), Json::Value()).isNull());
    EXPECT_TRUE(engine->QueryContractInfo(unknown, Json::Value(), Json::Value()).isNull());
    EXPECT_TRUE(engine->QueryOrders(unknown, Json::Value(), Json::Value()).isNull());
    EXPECT_TRUE(engine->QueryPositions(unknown, Json::Value(), Json::Value()).isNull());
    // An account record that is an array has no "EAccountID" member, so it ends like an unknown
    // account and does not throw.
    EXPECT_TRUE(engine->QueryOrders(J(L"[\"not\", \"a record\"]"), Json::Value(), Json::Value()).isNull());
    // Calls() is the log over all methods, so this rules out a request of any kind, not just the
    // ones named above.
    EXPECT_TRUE(object->Calls().empty());
}

// Removing the manager is a different failure from an unknown account: the queries throw on the
// null handle, where a failed lookup gives null.
TEST_F(AccountQueryTest, WithoutTheManagerTheQueriesThrow) {
    platform.Remove(platform.accounts);
    EXPECT_THROW(engine->QueryAccountRows(account, Json::Value()), Utility::NullHandleException);
    EXPECT_THROW(engine->QueryAccountRecords(account, Json::Value()), Utility::NullHandleException);
    EXPECT_THROW(engine->QueryAccountData(account, Json::Value(), Json::Value()),
                 Utility::NullHandleException);
    EXPECT_THROW(engine->QueryContractInfo(account, Json::Value(), Json::Value()),
                 Utility::NullHandleException);
    EXPECT_THROW(engine->QueryOrders(account, Json::Value(), Json::Value()), Utility::NullHandleException);
    EXPECT_THROW(engine->QueryPositions(account, Json::Value(), Json::Value()), Utility::NullHandleException);
    engine->PassToAccountObjects(account, Json::Value(1));  // tests for its managers instead
}

// The order of steps matters: the first query must run before SetCurrentAccount to show that a
// null record without a current account gives null, although an answer is already set.
TEST_F(AccountQueryTest, NullAccountMeansTheCurrentOneForOrdersAndPositions) {
    object->SetAnswer("QueryOrders", J(L"[\"orders\"]"));
    object->SetAnswer("QueryPositions", J(L"[\"positions\"]"));
    EXPECT_TRUE(engine->QueryOrders(Json::Value(), Json::Value(), Json::Value()).isNull())
        << "no current account";
    engine->SetCurrentAccount(account);
    EXPECT_EQ(engine->QueryOrders(Json::Value(), Json::Value(), Json::Value()), J(L"[\"orders\"]"));
    EXPECT_EQ(engine->QueryPositions(Json::Value(), Json::Value(), Json::Value()), J(L"[\"positions\"]"));
}

// The contract query: which requests go to the account object for given parameters.
TEST(AccountContractQueryTest, ContractInfoAsksAsItsParametersSay) {
    struct Case {
        const char* name;
        std::wstring request;
        std::wstring params;
        // The calls are compared in order, so a pointer lookup must come before the request that
        // uses its codes.
        std::vector<std::pair<std::wstring, std::wstring>> asked;  // (request, params) of each call
        std::wstring result;
    };
    // Null and {} differ: with null the head row goes, with {} it stays. A "STKPTR" is first
    // exchanged for codes through a "ContractInfo" request that carries the pointer alone. For
    // {"STKPTR": 5, "Extra": true} the second request then has "54" and "63" in place of the
    // pointer and keeps "Extra", while the "x" of the lookup answer is not copied. When the
    // request is itself "ContractInfo", one call is enough and its answer is the result.
    const std::vector<Case> cases = {
        {.name = "NullParamsDropTheHeadRow",
         .request = L"\"Rows\"",
         .params = L"null",
         .asked = {{L"\"Rows\"", L"null"}},
         .result = L"[{\"r\": 1}]"},
        {.name = "EmptyObjectKeepsIt",
         .request = L"\"Rows\"",
         .params = L"{}",
         .asked = {{L"\"Rows\"", L"{}"}},
         .result = L"[[\"head\"], {\"r\": 1}]"},
        {.name = "PointerWithContractInfoAsksOnce",
         .request = L"\"ContractInfo\"",
         .params = L"{\"STKPTR\": 5}",
         .asked = {{L"\"ContractInfo\"", L"{\"STKPTR\": 5}"}},
         .result = L"{\"54\": \"SHFE\", \"63\": \"cu2501\", \"x\": 1}"},
        {.name = "PointerIsTranslated",
         .request = L"\"Margin\"",
         .params = L"{\"STKPTR\": 5, \"Extra\": true}",
         .asked = {{L"\"ContractInfo\"", L"{\"STKPTR\": 5}"},
                   {L"\"Margin\"", L"{\"54\": \"SHFE\", \"63\": \"cu2501\", \"Extra\": true}"}},
         .result = L"[[\"head\"], {\"r\": 1}]"},
        {.name = "ArrayParamsAreAskedUnchanged",
         .request = L"\"Rows\"",
         .params = L"[1]",
         .asked = {{L"\"Rows\"", L"[1]"}},
         .result = L"[[\"head\"], {\"r\": 1}]"},
    };
    const Json::Value account = J(L"{\"EAccountID\": \"A1\"}");
    for (const Case& c : cases) {
        // A new platform and account per case keep the calls of earlier cases out of the count
        // below.
        EngineTestPlatform fresh;
        Handle<RecordingAccount> target = fresh.accounts->Add(J(L"\"A1\""), 7);
        // "ContractInfo" answers the codes of a pointer; any other request the rows with their head.
        target->SetAnswer("QueryContract \"ContractInfo\"",
                          J(L"{\"54\": \"SHFE\", \"63\": \"cu2501\", \"x\": 1}"));
        target->SetAnswer("QueryContract", J(L"[[\"head\"], {\"r\": 1}]"));
        Handle<QXTEngineInterface> probe(new QXTEngineInterface);

        EXPECT_EQ(probe->QueryContractInfo(account, J(c.request), J(c.params)), J(c.result)) << c.name;
        std::vector<AccountCall> calls = target->CallsOf("QueryContract");
        // This must stop the test on a mismatch, because the loop indexes c.asked by the position
        // of the call.
        ASSERT_EQ(calls.size(), c.asked.size()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].args[0], J(c.asked[i].first)) << c.name;
            EXPECT_EQ(calls[i].args[1], J(c.asked[i].second)) << c.name;
            EXPECT_TRUE(calls[i].args[2].isNull()) << c.name;
        }
    }
}

// The four answers are no record at all, a missing "63", a null "54" and an array. Both codes must
// be present and not null before the translated request may go out.
TEST(AccountContractQueryTest, ContractInfoWithoutCodesForThePointerAnswersNull) {
    const Json::Value account = J(L"{\"EAccountID\": \"A1\"}");
    for (const wchar_t* info : {L"null", L"{\"54\": \"SHFE\"}", L"{\"63\": \"cu\", \"54\": null}", L"[1]"}) {
        EngineTestPlatform fresh;
        Handle<RecordingAccount> target = fresh.accounts->Add(J(L"\"A1\""), 7);
        target->SetAnswer("QueryContract \"ContractInfo\"", J(info));
        Handle<QXTEngineInterface> probe(new QXTEngineInterface);
        EXPECT_TRUE(probe->QueryContractInfo(account, J(L"\"Margin\""), J(L"{\"STKPTR\": 5}")).isNull())
            << info;
        // One call means only the lookup was made: "Margin" was never sent with an incomplete
        // contract.
        EXPECT_EQ(target->CallsOf("QueryContract").size(), 1u) << info;
    }
}

// Unlike orders and positions, the contract query does not fall back to the current account. A
// null record finds "A1" only after the login record is added, and the null parameters then also
// drop the head row, giving [1] from [["head"], 1].
TEST_F(AccountQueryTest, ContractInfoForNullAccountNeedsALoggedAccount) {
    engine->SetCurrentAccount(account);
    EXPECT_TRUE(engine->QueryContractInfo(Json::Value(), J(L"\"Rows\""), Json::Value()).isNull());
    EXPECT_TRUE(object->CallsOf("QueryContract").empty());

    engine->AddLoginRecord(1, J(L"\"A1\""));
    object->SetAnswer("QueryContract", J(L"[[\"head\"], 1]"));
    EXPECT_EQ(engine->QueryContractInfo(Json::Value(), J(L"\"Rows\""), Json::Value()), J(L"[1]"));
}

TEST_F(AccountQueryTest, PassToAccountObjectsReachesTheRealAndTheVirtualAccount) {
    Handle<Interface::VirtualAccountI> created;
    platform.virtuals->CreateVirtualAccount(
        created, J(L"{\"Type\": \"VAccountID\", \"Generator\": \"QXTEngine\", \"Identity\": \"main\"}"));
    // The virtual account is found under its generator and identity joined by a colon, the same
    // text that "VAccountID" carries below.
    Handle<Host::VirtualAccount> virtualAccount = platform.virtuals->Find(L"QXTEngine:main");
    // The handle is dereferenced further down, so the test cannot go on without it.
    ASSERT_TRUE(virtualAccount);

    // One call delivers the same value twice: to Operation32 of the real account and to
    // Operation35 of the virtual one.
    engine->PassToAccountObjects(J(L"{\"EAccountID\": \"A1\", \"VAccountID\": \"QXTEngine:main\"}"),
                                 J(L"{\"v\": 1}"));
    ASSERT_EQ(object->CallsOf("Operation32").size(), 1u);
    EXPECT_EQ(object->CallsOf("Operation32")[0].args[0], J(L"{\"v\": 1}"));
    EXPECT_EQ(virtualAccount->Operation35Values(), std::vector<Json::Value>{J(L"{\"v\": 1}")});

    // Each side on its own: an unknown real account still reaches the virtual one.
    engine->PassToAccountObjects(J(L"{\"EAccountID\": \"Z\", \"VAccountID\": \"QXTEngine:main\"}"),
                                 Json::Value(2));
    EXPECT_EQ(object->CallsOf("Operation32").size(), 1u);
    EXPECT_EQ(virtualAccount->Operation35Values().size(), 2u);

    // The real account must still get its value when the virtual manager is gone, so its count
    // goes from 1 to 2.
    platform.Remove(platform.virtuals);
    engine->PassToAccountObjects(account, Json::Value(3));
    EXPECT_EQ(object->CallsOf("Operation32").size(), 2u);
}

}  // namespace
}  // namespace Olvex::Engine::testing
