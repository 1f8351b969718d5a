// Close-position planning: the plans for positions in either close priority, the position filter by the
// account's market category, and the unknown account and missing services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OlvexUtility/Exception.h"
#include "engine/testing/EngineTestPlatform.h"
#include "host/services/QXTConfigService.h"

namespace Olvex::Engine::testing {
namespace {

// `order` with the members of `changes` replaced.
Json::Value With(const Json::Value& order, const std::wstring& changes) {
    // The changes go into a copy, so one base order can serve for several expected orders. A
    // member the order lacks is added, as happens with "117", which the base order does not carry.
    Json::Value changed = order;
    // Kept in a named variable because the iterators below point into it for the whole loop.
    const Json::Value members = J(changes);
    for (auto it = members.begin(); it != members.end(); ++it)
        changed[it.name()] = *it;
    return changed;
}

// Holds three accounts whose "67" value selects the position filter: "8" and "6" are the two
// categories PlanClosePosition treats specially, and "0" takes neither branch. A settings service
// is in place from the start, because planning against existing positions reads the close priority
// from it.
class ClosePositionTest : public ::testing::Test {
protected:
    ClosePositionTest() {
        futures = platform.accounts->Add(J(L"\"F\""), 1, J(L"{\"67\": \"8\"}"));
        options = platform.accounts->Add(J(L"\"O\""), 2, J(L"{\"67\": \"6\"}"));
        securities = platform.accounts->Add(J(L"\"S\""), 3, J(L"{\"67\": \"0\"}"));
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
        // Comes last in the set-up so that a test which never picks a priority still has a
        // settings service; without one, a plan with positions throws.
        UsePriority(Json::Value());
    }

    // The futures order settings with the close priority `priority` (null: the setting is missing).
    void UsePriority(const Json::Value& priority) {
        // There is nothing to remove on the first call. Later calls take the old service out
        // before adding the new one, so the planner reads the priority just set.
        if (settings)
            platform.Remove(settings);
        // The planner works in two steps: it asks for the section name of "期货", then reads the
        // priority from that section. The document therefore needs both the name mapping and a
        // table under that name.
        Json::Value document =
            J(L"{\"OrderSections\": {\"期货\": \"期货下单设置\"}, \"Tables\": {\"期货下单设置\": {}}}");
        if (!priority.isNull())
            document[L"Tables"][L"期货下单设置"][L"平仓优先级"] = priority;
        // The growing counter gives each settings document its own name in the shared folder, so
        // several priorities can be used in one test.
        settings = SettingsFrom(platform.folder, "settings" + std::to_string(++settingsCount), document);
        platform.Add(settings);
    }

    // Declared before the handles, so it is destroyed after them.
    EngineTestPlatform platform;
    Handle<RecordingAccount> futures;
    Handle<RecordingAccount> options;
    Handle<RecordingAccount> securities;
    Handle<Host::QXTConfigService> settings;
    int settingsCount = 0;
    Handle<QXTEngineInterface> engine;
    // A buy of 5: "112" is the direction, "119" the hedge flag and "130" the volume, held as text.
    // It has no offset flag "117", so each planned order gets that member from the planner.
    const Json::Value buy =
        J(L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"112\": \"0\", \"119\": \"1\", \"40\": \"2\", "
          L"\"129\": \"3500\", \"130\": \"5\"}");
};

// Whole plans are compared, so the number of orders, their sequence and the members copied from
// the original order are all checked, not only the offset flag and volume.
TEST_F(ClosePositionTest, PlansCloseFirstThenOpen) {
    struct Case {
        const char* name;
        Json::Value priority;  // null: the setting is missing
        std::wstring volume;
        // What the account answers: "742" is the position date the planner sorts by and turns into
        // the offset flag, "137" the volume that can be closed.
        std::wstring positions;
        // "117" is "1" or "2" for a close, following the position's date, and "0" for an opening
        // order.
        std::vector<std::wstring> plan;  // the changes to the order, one per planned order
    };
    // In the first case the positions are sorted to 3 then 4: 5 is more than 3, so 3 are closed
    // and 2 remain, which fit into the 4. An exact fit ends the plan, so 7 against 3 and 4 leaves
    // no opening order. Priorities are character codes: 50 is '2' and 121 is 'y', which put the
    // latest date first, while 51 is '3' and does not. A volume text is read up to its first
    // non-digit, so "7手" is 7 and "-3" is 0. A volume of 0 still yields one close of 0, because it
    // fits the first usable position.
    const std::vector<Case> cases = {
        {.name = "buy 5 against 3 earlier and 4 of today: close 3, close today 2",
         .priority = Json::Value(),
         .volume = L"5",
         .positions = L"[{\"742\": \"2\", \"137\": \"4\"}, {\"742\": \"1\", \"137\": \"3\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"3\"}", L"{\"117\": \"2\", \"130\": \"2\"}"}},
        {.name = "buy 10 against one position of 4: close 4, open 6",
         .priority = Json::Value(),
         .volume = L"10",
         .positions = L"[{\"742\": \"1\", \"137\": \"4\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"4\"}", L"{\"117\": \"0\", \"130\": \"6\"}"}},
        {.name = "no opposite position: the order opens unchanged",
         .priority = Json::Value(),
         .volume = L"5",
         .positions = L"[]",
         .plan = {L"{\"117\": \"0\", \"130\": \"5\"}"}},
        {.name = "no answer at all counts as no position",
         .priority = Json::Value(),
         .volume = L"5",
         .positions = L"null",
         .plan = {L"{\"117\": \"0\", \"130\": \"5\"}"}},
        {.name = "volume 0 against a position: one close of 0",
         .priority = Json::Value(),
         .volume = L"0",
         .positions = L"[{\"742\": \"1\", \"137\": \"4\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"0\"}"}},
        {.name = "priority '2' takes today's positions first",
         .priority = Json::Value(50),
         .volume = L"5",
         .positions = L"[{\"742\": \"1\", \"137\": \"3\"}, {\"742\": \"2\", \"137\": \"4\"}]",
         .plan = {L"{\"117\": \"2\", \"130\": \"4\"}", L"{\"117\": \"1\", \"130\": \"1\"}"}},
        {.name = "priority 'y' takes today's positions first too",
         .priority = Json::Value(121),
         .volume = L"5",
         .positions = L"[{\"742\": \"1\", \"137\": \"3\"}, {\"742\": \"2\", \"137\": \"4\"}]",
         .plan = {L"{\"117\": \"2\", \"130\": \"4\"}", L"{\"117\": \"1\", \"130\": \"1\"}"}},
        {.name = "any other priority takes earlier positions first",
         .priority = Json::Value(51),
         .volume = L"5",
         .positions = L"[{\"742\": \"2\", \"137\": \"4\"}, {\"742\": \"1\", \"137\": \"3\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"3\"}", L"{\"117\": \"2\", \"130\": \"2\"}"}},
        {.name = "positions that cannot close are passed over",
         .priority = Json::Value(),
         .volume = L"4",
         .positions =
             L"[{\"742\": \"1\", \"137\": \"0\"}, {\"742\": \"1\", \"137\": \"-2\"}, {\"742\": \"1\"}, "
             L"{\"742\": \"2\", \"137\": \"1\"}]",
         .plan = {L"{\"117\": \"2\", \"130\": \"1\"}", L"{\"117\": \"0\", \"130\": \"3\"}"}},
        {.name = "only the leading digits of the volume count",
         .priority = Json::Value(),
         .volume = L"7手",
         .positions = L"[{\"742\": \"1\", \"137\": \"2\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"2\"}", L"{\"117\": \"0\", \"130\": \"5\"}"}},
        {.name = "a volume without digits is 0",
         .priority = Json::Value(),
         .volume = L"-3",
         .positions = L"[{\"742\": \"1\", \"137\": \"2\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"0\"}"}},
        {.name = "the whole volume closes: no opening order",
         .priority = Json::Value(),
         .volume = L"7",
         .positions = L"[{\"742\": \"1\", \"137\": \"3\"}, {\"742\": \"2\", \"137\": \"4\"}]",
         .plan = {L"{\"117\": \"1\", \"130\": \"3\"}", L"{\"117\": \"2\", \"130\": \"4\"}"}},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since the account and platform are shared and a priority would
        // otherwise carry over to the next case.
        UsePriority(c.priority);
        futures->SetAnswer("QueryPositions", J(c.positions));
        Json::Value order = buy;
        // The volume goes in before the expected orders are derived from this order, so they
        // differ from it only in the listed changes.
        order[L"130"] = c.volume;
        Json::Value expected(Json::arrayValue);
        for (const std::wstring& changes : c.plan)
            expected.append(With(order, changes));
        EXPECT_EQ(engine->PlanClosePosition(J(L"{\"EAccountID\": \"F\"}"), order, Json::Value()), expected)
            << c.name;
    }
}

// Looks at the question put to the account and not at the plan: the filter decides which positions
// an order may close, so a wrong member would close the wrong ones.
TEST_F(ClosePositionTest, PositionsAreFilteredByTheAccountsCategory) {
    struct Case {
        const char* name;
        std::wstring account;
        std::wstring order;
        std::wstring filter;
    };
    // The direction is always the reverse of the order's: "0" asks for "1" and "1" for "0". Only
    // the member for the account's own category is copied, so the "125" of the first order is left
    // out for futures. A missing hedge flag is sent as null, not omitted. A contract given by
    // "ExchangeCode" and "ContractCode" is asked for as "54" and "63".
    const std::vector<Case> cases = {
        {.name = "futures: the hedge flag",
         .account = L"F",
         .order = L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"112\": \"0\", \"119\": \"1\", \"125\": \"x\", "
                  L"\"130\": \"1\"}",
         .filter = L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"112\": \"1\", \"119\": \"1\"}"},
        {.name = "futures without a hedge flag ask for null",
         .account = L"F",
         .order = L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"112\": \"1\", \"130\": \"1\"}",
         .filter = L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"112\": \"0\", \"119\": null}"},
        {.name = "stock options: field 125",
         .account = L"O",
         .order = L"{\"54\": \"SSE\", \"63\": \"10005678\", \"112\": \"1\", \"119\": \"1\", \"125\": \"C\", "
                  L"\"130\": \"1\"}",
         .filter = L"{\"54\": \"SSE\", \"63\": \"10005678\", \"112\": \"0\", \"125\": \"C\"}"},
        {.name = "securities: contract and direction only",
         .account = L"S",
         .order = L"{\"54\": \"SSE\", \"63\": \"600000\", \"112\": \"0\", \"119\": \"1\", \"125\": \"C\", "
                  L"\"130\": \"1\"}",
         .filter = L"{\"54\": \"SSE\", \"63\": \"600000\", \"112\": \"1\"}"},
        {.name = "a named contract is asked in the numeric form",
         .account = L"S",
         .order =
             L"{\"ExchangeCode\": \"SZSE\", \"ContractCode\": \"000001\", \"112\": \"0\", \"130\": \"1\"}",
         .filter = L"{\"54\": \"SZSE\", \"63\": \"000001\", \"112\": \"1\"}"},
    };
    for (const Case& c : cases) {
        Handle<Interface::EntityAccountI> found;
        platform.accounts->GetAccount(found, Json::Value(c.account));
        // The manager hands out the general interface, while the call log belongs to the recording
        // type, so the handle is converted and checked before use.
        Handle<RecordingAccount> object(found);
        ASSERT_TRUE(object) << c.name;
        // Some cases share an account, whose log keeps the earlier queries. Counting from here
        // shows that this plan made exactly one more.
        const std::size_t before = object->CallsOf("QueryPositions").size();
        Json::Value account(Json::objectValue);
        account[L"EAccountID"] = c.account;
        // The returned plan is ignored, as only the recorded query matters here.
        engine->PlanClosePosition(account, J(c.order), Json::Value());
        const std::vector<AccountCall> queries = object->CallsOf("QueryPositions");
        ASSERT_EQ(queries.size(), before + 1) << c.name;
        EXPECT_EQ(queries.back().args[0], J(c.filter)) << c.name;
        EXPECT_TRUE(queries.back().args[1].isNull()) << c.name;
    }
}

// A null account record has no "EAccountID" and gets the same error as an unknown one; planning
// does not fall back to a current account. The error is an object, which callers can tell from a
// plan, as that is an array.
TEST_F(ClosePositionTest, UnknownAccountGetsTheErrorWithoutAQuery) {
    EXPECT_EQ(engine->PlanClosePosition(J(L"{\"EAccountID\": \"nobody\"}"), buy, Json::Value()),
              J(L"{\"ErrorCode\": \"账号不存在！\"}"));
    EXPECT_EQ(engine->PlanClosePosition(Json::Value(), buy, Json::Value()),
              J(L"{\"ErrorCode\": \"账号不存在！\"}"));
    EXPECT_TRUE(futures->CallsOf("QueryPositions").empty());
}

// The account exists here, so the result is null and not the error object. The check comes before
// the position query, which is why the log stays empty.
TEST_F(ClosePositionTest, AnOrderThatIsNoRecordPlansNothing) {
    for (const wchar_t* order : {L"null", L"[1, 2]", L"\"buy\""})
        EXPECT_TRUE(
            engine->PlanClosePosition(J(L"{\"EAccountID\": \"F\"}"), J(order), Json::Value()).isNull())
            << order;
    EXPECT_TRUE(futures->CallsOf("QueryPositions").empty());
}

// The steps follow the order in which the planner needs its services: the account manager first,
// the settings only once there are positions to sort. The manager must therefore be removed last.
TEST_F(ClosePositionTest, MissingServicesThrowWhereTheyAreNeeded) {
    // Without the settings no plan needs them while there are no positions.
    platform.Remove(settings);
    futures->SetAnswer("QueryPositions", J(L"[]"));
    // The expected text is an array of one order, the original with the offset flag "0" added and
    // its volume left as "5".
    EXPECT_EQ(engine->PlanClosePosition(J(L"{\"EAccountID\": \"F\"}"), buy, Json::Value()),
              J(L"[" + JsonToFastString(With(buy, L"{\"117\": \"0\"}")) + L"]"));
    // A single position is enough to take the planner past its early return and on to the missing
    // settings.
    futures->SetAnswer("QueryPositions", J(L"[{\"742\": \"1\", \"137\": \"4\"}]"));
    EXPECT_THROW(engine->PlanClosePosition(J(L"{\"EAccountID\": \"F\"}"), buy, Json::Value()),
                 Utility::NullHandleException);
    platform.Remove(platform.accounts);
    EXPECT_THROW(engine->PlanClosePosition(J(L"{\"EAccountID\": \"F\"}"), buy, Json::Value()),
                 Utility::NullHandleException);
}

}  // namespace
}  // namespace Olvex::Engine::testing
