// Login records, the choice of the next current account on removal, the announcement of a change of the
// current account, and the account cache.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "engine/testing/EngineTestPlatform.h"

namespace Olvex::Engine::testing {
namespace {

// Runs the engine on a test platform that records the messages posted and the calls made on
// account objects, then checks both against the engine's own state. A change of the current
// account is followed along its whole path: the final quit for the old account, the posted
// message, and Operation40 on the new account's object. Removals of login records are driven by a
// table, and the cache tests look directly into the record of the account. Recorded calls add up
// during a test unless they are cleared, so the expected counts grow from step to step.
class LoggedAccountsTest : public ::testing::Test {
protected:
    LoggedAccountsTest() : engine(new ProbeEngine) {}

    std::vector<CentreCall> AccountChanges() {
        return platform.centre->PostsOf(Interface::MSG_TRADE_ACCOUNT_CHANGED);
    }

    // Declared before engine, so the platform stands when the engine is created and outlasts the
    // fixture's handle to it.
    EngineTestPlatform platform;
    Handle<ProbeEngine> engine;
};

// The four records give three ids, because the set drops the second "B". The order of the records
// still matters to GetLoggedAccount: -1 answers "B" as the oldest record, and type 8, which nobody
// used, answers null.
TEST_F(LoggedAccountsTest, RecordsAreKeptInOrderWithDuplicates) {
    engine->AddLoginRecord(5, J(L"\"B\""));
    engine->AddLoginRecord(6, J(L"\"A\""));
    engine->AddLoginRecord(5, J(L"\"B\""));
    engine->AddLoginRecord(7, J(L"{\"id\": 1}"));
    EXPECT_EQ(engine->GetLoggedAccountIds(),
              (std::set<Json::Value>{J(L"\"A\""), J(L"\"B\""), J(L"{\"id\": 1}")}));

    struct Case {
        int loginType;
        Json::Value expected;
    };
    for (const Case& c :
         {Case{.loginType = -1, .expected = J(L"\"B\"")}, Case{.loginType = 5, .expected = J(L"\"B\"")},
          Case{.loginType = 6, .expected = J(L"\"A\"")}, Case{.loginType = 7, .expected = J(L"{\"id\": 1}")},
          Case{.loginType = 8, .expected = Json::Value()}}) {
        EXPECT_EQ(engine->GetLoggedAccount(c.loginType), c.expected) << c.loginType;
    }

    // SetCurrentAccount takes the bare text as it is; wrapping an id into an account record
    // happens only on the way through RemoveLoginRecord.
    engine->SetCurrentAccount(J(L"\"A\""));
    engine->ClearLoginRecords();
    EXPECT_TRUE(engine->GetLoggedAccountIds().empty());
    EXPECT_TRUE(engine->GetLoggedAccount(-1).isNull());
    EXPECT_EQ(engine->GetCurrentAccount(), J(L"\"A\"")) << "clearing the records keeps the current account";
}

TEST_F(LoggedAccountsTest, SetCurrentAccountAnnouncesOnlyARealChange) {
    Handle<RecordingAccount> a = platform.accounts->Add(J(L"\"A\""), 1);
    Handle<RecordingAccount> b = platform.accounts->Add(J(L"\"B\""), 2);
    const Json::Value recordA = J(L"{\"EAccountID\": \"A\", \"VAccountID\": \"V\"}");
    const Json::Value recordB = J(L"{\"EAccountID\": \"B\"}");

    // From none to an account: posted, no final quit.
    engine->SetCurrentAccount(recordA);
    EXPECT_EQ(engine->GetCurrentAccount(), recordA);
    EXPECT_TRUE(engine->operations.empty());
    ASSERT_EQ(AccountChanges().size(), 1u);
    EXPECT_EQ(AccountChanges()[0].param, recordA);
    EXPECT_EQ(a->CallsOf("Operation40").size(), 1u);

    // The same account again: nothing at all.
    engine->SetCurrentAccount(J(L"{\"VAccountID\": \"V\", \"EAccountID\": \"A\"}"));
    EXPECT_TRUE(engine->operations.empty());
    EXPECT_EQ(AccountChanges().size(), 1u);
    EXPECT_EQ(a->CallsOf("Operation40").size(), 1u);

    // To another account: the final quit for the old one first.
    engine->SetCurrentAccount(recordB);
    ASSERT_EQ(engine->operations.size(), 1u);
    EXPECT_EQ(engine->operations[0].operation, J(L"{\"Operation\": \"QuitTradeFinalProcess\"}"));
    EXPECT_TRUE(engine->operations[0].a.isNull());
    EXPECT_TRUE(engine->operations[0].value.isNull());
    ASSERT_EQ(AccountChanges().size(), 2u);
    EXPECT_EQ(AccountChanges()[1].param, recordB);
    EXPECT_EQ(b->CallsOf("Operation40").size(), 1u);

    // To none: the final quit, the post of null, no account object.
    engine->SetCurrentAccount(Json::Value());
    EXPECT_EQ(engine->operations.size(), 2u);
    ASSERT_EQ(AccountChanges().size(), 3u);
    EXPECT_TRUE(AccountChanges()[2].param.isNull());
    EXPECT_TRUE(engine->GetCurrentAccount().isNull());

    // An account the manager does not know still becomes current.
    engine->SetCurrentAccount(J(L"{\"EAccountID\": \"Q\"}"));
    EXPECT_EQ(engine->GetCurrentAccount(), J(L"{\"EAccountID\": \"Q\"}"));
    EXPECT_EQ(AccountChanges().size(), 4u);
}

// The choice of the next current account when a login record goes.
// A quit observer that makes yet another account current, on the same thread: no deadlock, and the change
// it interrupted announces nothing after it, so the last message names the current account.
TEST_F(LoggedAccountsTest, AChangeMadeByAQuitObserverIsTheLastAnnounced) {
    Handle<RecordingAccount> a = platform.accounts->Add(J(L"\"A\""), 1);
    Handle<RecordingAccount> b = platform.accounts->Add(J(L"\"B\""), 2);
    Handle<RecordingAccount> c = platform.accounts->Add(J(L"\"C\""), 3);
    const Json::Value recordA = J(L"{\"EAccountID\": \"A\"}");
    const Json::Value recordC = J(L"{\"EAccountID\": \"C\"}");
    engine->SetCurrentAccount(recordA);
    bool observed = false;
    // The nested change has B to quit and therefore calls this observer again. The flag lets the
    // first call alone make a change.
    engine->onOperation = [&] {
        if (!std::exchange(observed, true))
            engine->SetCurrentAccount(recordC);
    };
    engine->SetCurrentAccount(J(L"{\"EAccountID\": \"B\"}"));
    EXPECT_EQ(engine->GetCurrentAccount(), recordC);
    std::vector<Kernel::testing::CentreCall> posts = AccountChanges();
    // B was current for a moment but is not among the posts. The nested change to C raised the
    // counter while B's announcement was waiting for the quit to return, so that announcement ends
    // without a post and without Operation40 on B.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].param, recordA);
    EXPECT_EQ(posts[1].param, recordC);
    EXPECT_EQ(b->CallsOf("Operation40").size(), 0u);
    EXPECT_EQ(c->CallsOf("Operation40").size(), 1u);
}

// The account that a removal makes current serves the calls that fall back to the current account.
TEST_F(LoggedAccountsTest, TheAccountARemovalMakesCurrentServesCallsWithoutAnAccount) {
    Handle<RecordingAccount> b = platform.accounts->Add(J(L"\"B\""), 9);
    // The answer is tied to account B, so receiving [1] below proves that the query was sent to B.
    b->SetAnswer("QueryOrders", J(L"[1]"));
    engine->AddLoginRecord(5, J(L"\"A\""));
    engine->AddLoginRecord(5, J(L"\"B\""));
    EXPECT_EQ(engine->RemoveLoginRecord(5, J(L"\"A\"")), J(L"\"B\""));
    // The null account makes the engine fall back to the current one. That works because the
    // removal stored the bare id "B" as a record with an EAccountID member, which is what the
    // account lookup reads.
    EXPECT_EQ(engine->QueryOrders(Json::Value(), Json::Value(), Json::Value()), J(L"[1]"));
    ASSERT_EQ(AccountChanges().size(), 1u);
    EXPECT_EQ(AccountChanges()[0].param, J(L"{\"EAccountID\": \"B\"}"));
    EXPECT_EQ(b->CallsOf("Operation40").size(), 1u);
}

// One row of the removal table. Ids and accounts are kept as JSON text and parsed in the test, so
// a row can hold a text, a number, an object or null in the same field.
struct RemovalCase {
    const char* name;
    std::vector<std::pair<int, std::wstring>> records;  // (login type, id as JSON text)
    int removeType;
    std::wstring removeId;
    std::wstring result;   // the chosen id
    std::wstring current;  // the current account afterwards: the chosen id as an account record
    // Compared as a set, so neither the order of the remaining records nor a repeated id would
    // show here.
    std::vector<std::wstring> remaining;
    bool announced;  // a MSG_TRADE_ACCOUNT_CHANGED was posted
};

class LoginRecordRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(LoginRecordRemovalTest, ChoosesTheNextAccount) {
    const RemovalCase& c = GetParam();
    EngineTestPlatform platform;
    Handle<ProbeEngine> engine(new ProbeEngine);
    for (const auto& [type, id] : c.records)
        engine->AddLoginRecord(type, J(id));
    // A known starting account makes a change visible in both ways: the current account differs
    // from "Before", and leaving it causes a final quit.
    engine->SetCurrentAccount(J(L"{\"EAccountID\": \"Before\"}"));
    // Drops the message posted for "Before", so the count below covers the removal alone. The list
    // of operations needs no clearing, because going from none to an account causes no quit.
    platform.centre->ClearCalls();

    // The result is the id just as it was recorded, while the current account checked next is that
    // id in the form of an account record.
    EXPECT_EQ(engine->RemoveLoginRecord(c.removeType, J(c.removeId)), J(c.result));
    EXPECT_EQ(engine->GetCurrentAccount(), J(c.current));
    std::set<Json::Value> remaining;
    for (const std::wstring& id : c.remaining)
        remaining.insert(J(id));
    EXPECT_EQ(engine->GetLoggedAccountIds(), remaining);
    std::vector<CentreCall> posts = platform.centre->PostsOf(Interface::MSG_TRADE_ACCOUNT_CHANGED);
    ASSERT_EQ(posts.size(), c.announced ? 1u : 0u);
    if (c.announced) {
        EXPECT_EQ(posts[0].param, J(c.current));
        // One final quit belongs to the announced change. The check sits in this branch because it
        // applies to the rows in which "Before" is left.
        ASSERT_EQ(engine->operations.size(), 1u) << "the final quit for \"Before\"";
    }
}

// The rows fix the order of choice. With X of type 6 ahead of A, B and C of type 5, removing B
// picks A: a record of the same type goes before an older one of another type. When the type has
// no record left, the first of the list is taken, which also happens when nothing matched:
// removing type 7 from A and B removes neither, yet makes A current. The last argument names the
// tests after their rows, so the names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginRecordRemovalTest,
    ::testing::Values(RemovalCase{.name = "SameTypeRemains",
                                  .records = {{5, L"\"A\""}, {5, L"\"B\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"\"B\"",
                                  .current = L"{\"EAccountID\": \"B\"}",
                                  .remaining = {L"\"B\""},
                                  .announced = true},
                      RemovalCase{.name = "FirstOfTypeAmongSeveral",
                                  .records = {{6, L"\"X\""}, {5, L"\"A\""}, {5, L"\"B\""}, {5, L"\"C\""}},
                                  .removeType = 5,
                                  .removeId = L"\"B\"",
                                  .result = L"\"A\"",
                                  .current = L"{\"EAccountID\": \"A\"}",
                                  .remaining = {L"\"X\"", L"\"A\"", L"\"C\""},
                                  .announced = true},
                      RemovalCase{.name = "OtherTypeRemains",
                                  .records = {{5, L"\"A\""}, {6, L"\"B\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"\"B\"",
                                  .current = L"{\"EAccountID\": \"B\"}",
                                  .remaining = {L"\"B\""},
                                  .announced = true},
                      RemovalCase{.name = "DuplicatesGoTogether",
                                  .records = {{5, L"\"A\""}, {6, L"\"B\""}, {5, L"\"A\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"\"B\"",
                                  .current = L"{\"EAccountID\": \"B\"}",
                                  .remaining = {L"\"B\""},
                                  .announced = true},
                      RemovalCase{.name = "OnlyRecordLeavesNoAccount",
                                  .records = {{5, L"\"A\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"null",
                                  .current = L"null",
                                  .remaining = {},
                                  .announced = true},
                      RemovalCase{.name = "EmptyListLeavesNoAccount",
                                  .records = {},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"null",
                                  .current = L"null",
                                  .remaining = {},
                                  .announced = true},
                      RemovalCase{.name = "OtherTypeIsNotRemoved",
                                  .records = {{5, L"\"A\""}, {6, L"\"B\""}},
                                  .removeType = 7,
                                  .removeId = L"\"A\"",
                                  .result = L"\"A\"",
                                  .current = L"{\"EAccountID\": \"A\"}",
                                  .remaining = {L"\"A\"", L"\"B\""},
                                  .announced = true},
                      RemovalCase{.name = "SameIdOfOtherTypeStays",
                                  .records = {{6, L"\"A\""}, {5, L"\"A\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"\"A\"",
                                  .current = L"{\"EAccountID\": \"A\"}",
                                  .remaining = {L"\"A\""},
                                  .announced = true},
                      // A null id is answered without changing the current account.
                      RemovalCase{.name = "NullChoiceKeepsTheCurrentAccount",
                                  .records = {{6, L"null"}, {5, L"\"A\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"null",
                                  .current = L"{\"EAccountID\": \"Before\"}",
                                  .remaining = {L"null"},
                                  .announced = false},
                      RemovalCase{.name = "ChoiceEqualToCurrentAnnouncesNothing",
                                  .records = {{5, L"\"A\""}, {5, L"\"Before\""}},
                                  .removeType = 5,
                                  .removeId = L"\"A\"",
                                  .result = L"\"Before\"",
                                  .current = L"{\"EAccountID\": \"Before\"}",
                                  .remaining = {L"\"Before\""},
                                  .announced = false},
                      // An id that is an object already is the record itself; any other id is wrapped.
                      RemovalCase{
                          .name = "ObjectIdIsTheRecord",
                          .records = {{5, L"{\"EAccountID\": \"A\", \"VAccountID\": \"V\"}"}, {5, L"\"B\""}},
                          .removeType = 5,
                          .removeId = L"\"B\"",
                          .result = L"{\"EAccountID\": \"A\", \"VAccountID\": \"V\"}",
                          .current = L"{\"EAccountID\": \"A\", \"VAccountID\": \"V\"}",
                          .remaining = {L"{\"EAccountID\": \"A\", \"VAccountID\": \"V\"}"},
                          .announced = true},
                      RemovalCase{.name = "NumberIdIsWrapped",
                                  .records = {{5, L"7"}, {5, L"\"B\""}},
                                  .removeType = 5,
                                  .removeId = L"\"B\"",
                                  .result = L"7",
                                  .current = L"{\"EAccountID\": 7}",
                                  .remaining = {L"7"},
                                  .announced = true}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

// ---- The account cache --------------------------------------------------------------------------------

TEST_F(LoggedAccountsTest, CacheEntriesLiveInTheAccountRecord) {
    // The cache is an object whose member names are the integer keys in decimal, so the entry
    // stored here under "7" is the one that key 7 finds.
    Handle<RecordingAccount> a =
        platform.accounts->Add(J(L"\"A\""), 1, J(L"{\"Cache\": {\"7\": \"seven\"}}"));
    const Json::Value account = J(L"{\"EAccountID\": \"A\"}");

    EXPECT_EQ(engine->GetAccountCache(account, 7), J(L"\"seven\""));
    EXPECT_TRUE(engine->GetAccountCache(account, 8).isNull());
    // The empty name asks the account object for its whole info, from which the engine then picks
    // the Cache member.
    EXPECT_EQ(a->CallsOf("GetInfo")[0].args[0], Json::Value(L""));

    // Negative keys work the same way and become the member "-3". The next call replaces an entry
    // that exists, so both adding and overwriting are covered.
    engine->SetAccountCache(account, -3, J(L"{\"deep\": [1]}"));
    engine->SetAccountCache(account, 7, Json::Value(7));
    EXPECT_EQ(a->Info()[L"Cache"], J(L"{\"7\": 7, \"-3\": {\"deep\": [1]}}"));
    EXPECT_EQ(engine->GetAccountCache(account, -3), J(L"{\"deep\": [1]}"));
    // The update carries the complete cache and not just the changed entry. It has to include the
    // entries that were there before, or they would be missing from what is written back.
    EXPECT_EQ(a->CallsOf("UpdateInfo").back().args[0],
              J(L"{\"Cache\": {\"7\": 7, \"-3\": {\"deep\": [1]}}}"));

    EXPECT_TRUE(engine->ClearAccountCache(account));
    // Clearing leaves the member in place with a null value, and the read that follows treats this
    // like a missing entry.
    EXPECT_TRUE(a->Info()[L"Cache"].isNull());
    EXPECT_TRUE(engine->GetAccountCache(account, 7).isNull());
    engine->SetAccountCache(account, 1, Json::Value(true));
    EXPECT_EQ(a->Info()[L"Cache"], J(L"{\"1\": true}")) << "a null cache starts afresh";
}

TEST_F(LoggedAccountsTest, CacheOfUnknownAccounts) {
    const Json::Value unknown = J(L"{\"EAccountID\": \"nobody\"}");
    EXPECT_FALSE(engine->ClearAccountCache(unknown));
    EXPECT_TRUE(engine->GetAccountCache(unknown, 1).isNull());
    engine->SetAccountCache(unknown, 1, Json::Value(1));
    // Each of the three calls asks the manager once and stops there, as no account object comes
    // back.
    EXPECT_EQ(platform.accounts->Lookups().size(), 3u);
}

// A Cache that holds a text, an array or a number cannot take entries by name. Reads answer null,
// and a write returns before UpdateInfo, so the foreign value stays. For [1, 2] the key 0 is not
// taken as an array index: the answer is null and not 1.
TEST(LoggedAccountsCacheTest, CacheThatIsNoObjectIsLeftAlone) {
    for (const wchar_t* cache : {L"\"text\"", L"[1, 2]", L"5"}) {
        // A new platform for each value starts with an empty list of calls, which the check on
        // UpdateInfo needs.
        EngineTestPlatform fresh;
        Handle<ProbeEngine> probe(new ProbeEngine);
        Handle<RecordingAccount> a =
            fresh.accounts->Add(J(L"\"A\""), 1, J(std::wstring(L"{\"Cache\": ") + cache + L"}"));
        const Json::Value account = J(L"{\"EAccountID\": \"A\"}");
        EXPECT_TRUE(probe->GetAccountCache(account, 0).isNull()) << cache;
        probe->SetAccountCache(account, 0, Json::Value(1));
        EXPECT_EQ(a->Info()[L"Cache"], J(cache)) << "left alone";
        EXPECT_TRUE(a->CallsOf("UpdateInfo").empty());
    }
}

TEST(LoggedAccountsNoManagerTest, AccountOperationsWithoutTheManager) {
    EngineTestPlatform platform;
    // The manager is taken away before the engine is used, so the lookups end in an empty handle
    // at the service and not at an unknown id.
    platform.Remove(platform.accounts);
    Handle<ProbeEngine> engine(new ProbeEngine);
    const Json::Value account = J(L"{\"EAccountID\": \"A\"}");
    EXPECT_FALSE(engine->ClearAccountCache(account));
    EXPECT_TRUE(engine->GetAccountCache(account, 1).isNull());
    engine->SetAccountCache(account, 1, Json::Value(1));
    engine->SetCurrentAccount(account);
    EXPECT_EQ(engine->GetCurrentAccount(), account);
    // The current account does not depend on the manager: it is stored and announced all the same,
    // and only the call on the account object is skipped.
    EXPECT_EQ(platform.centre->PostsOf(Interface::MSG_TRADE_ACCOUNT_CHANGED).size(), 1u);
}

}  // namespace
}  // namespace Olvex::Engine::testing
