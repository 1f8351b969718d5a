// Dates at the UTC / China Standard Time boundary, the time stamps, trading days, trade categories and the
// first account of a category.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/UtcClock.h"
#include "engine/testing/EngineTestPlatform.h"

namespace Olvex::Engine::testing {
namespace {

// Pins the clock to chosen instants and checks the dates, stamps and account answers the engine
// gives. Utc turns a civil UTC time into seconds, and FixedClock feeds such a value to the engine
// through the global g_now, because a UtcSource is a plain function without state of its own. The
// account tests fill the platform's account services with small records and ask the engine about
// known ids, unknown ids and removed services. A FixedClock has to live as long as the calls that
// rely on it.
std::int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

std::atomic<std::int64_t> g_now{0};
std::int64_t TestNow() {
    return g_now.load();
}

// Holds the engine's clock at a given instant for one scope.
class FixedClock {
public:
    explicit FixedClock(std::int64_t seconds) {
        // Stored before the source is installed, so the first reading already sees this instant.
        g_now.store(seconds);
        SetUtcSource(&TestNow);
    }
    // Goes back to the system clock, not to an earlier source, so two of these must not overlap.
    ~FixedClock() { SetUtcSource(nullptr); }
    void Set(std::int64_t seconds) { g_now.store(seconds); }
};

TEST(DateTest, DateIsUtcAndDateTimeIsChinaStandardTime) {
    struct Case {
        std::int64_t utc;
        std::wstring date;
        std::wstring dateTime;
    };
    // The China day starts at 16:00 UTC: one second earlier both dates agree on 2024-12-31, at
    // 16:00:00 the date-time is already 2025-01-01 00:00:00. The February rows differ by the leap
    // day, giving 29 February in 2024 and 1 March in 2023. The last row lies one second past the
    // largest signed 32-bit time, which the dates must not cut off.
    const std::vector<Case> cases = {
        {.utc = Utc(2024, 12, 31, 17, 30, 0), .date = L"2024-12-31", .dateTime = L"2025-01-01 01:30:00"},
        {.utc = Utc(2024, 12, 31, 15, 59, 59), .date = L"2024-12-31", .dateTime = L"2024-12-31 23:59:59"},
        {.utc = Utc(2024, 12, 31, 16, 0, 0), .date = L"2024-12-31", .dateTime = L"2025-01-01 00:00:00"},
        {.utc = Utc(2025, 1, 1, 0, 0, 0), .date = L"2025-01-01", .dateTime = L"2025-01-01 08:00:00"},
        {.utc = Utc(2024, 2, 28, 16, 0, 0), .date = L"2024-02-28", .dateTime = L"2024-02-29 00:00:00"},
        {.utc = Utc(2023, 2, 28, 16, 0, 0), .date = L"2023-02-28", .dateTime = L"2023-03-01 00:00:00"},
        {.utc = Utc(2024, 6, 30, 23, 59, 59), .date = L"2024-06-30", .dateTime = L"2024-07-01 07:59:59"},
        {.utc = 0, .date = L"1970-01-01", .dateTime = L"1970-01-01 08:00:00"},
        {.utc = Utc(2038, 1, 19, 3, 14, 8), .date = L"2038-01-19", .dateTime = L"2038-01-19 11:14:08"},
    };
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    FixedClock clock(0);
    for (const Case& c : cases) {
        clock.Set(c.utc);
        EXPECT_EQ(engine->GetCurrentDate(), c.date) << c.utc;
        EXPECT_EQ(engine->GetCurrentDateTime(), c.dateTime) << c.utc;
    }
}

TEST(TimeStampTest, TouchSetsOnlyItsOwnStampToTheLow32Bits) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_EQ(engine->GetTimeStamp1(), 0);
    EXPECT_EQ(engine->GetTimeStamp2(), 0);

    FixedClock clock(Utc(2024, 5, 1, 0, 0, 0));
    const int now = engine->TouchTimeStamp1();
    EXPECT_EQ(now, static_cast<int>(Utc(2024, 5, 1, 0, 0, 0)));
    EXPECT_EQ(engine->GetTimeStamp1(), now);
    EXPECT_EQ(engine->GetTimeStamp2(), 0);

    // Past 2038 the stamp holds the low 32 bits, which read as a negative int.
    clock.Set(Utc(2038, 1, 19, 3, 14, 8));
    EXPECT_EQ(engine->TouchTimeStamp2(),
              static_cast<int>(static_cast<std::uint32_t>(Utc(2038, 1, 19, 3, 14, 8))));
    // The instant is 2147483648 seconds, one more than a 32-bit int holds, and reads back as
    // -2147483648.
    EXPECT_LT(engine->GetTimeStamp2(), 0);
    EXPECT_EQ(engine->GetTimeStamp1(), now);
}

TEST(TradingDayTest, FromTheAccountRecordElseTodaysUtcDate) {
    struct Case {
        std::wstring info;  // the account record's members besides its id
        std::wstring expected;
    };
    // A text in "75" is passed through as it stands; an empty text, an absent field and a number
    // lead to the date.
    const std::vector<Case> cases = {
        {.info = L"{\"75\": \"20250102\"}", .expected = L"20250102"},
        {.info = L"{\"75\": \"\"}", .expected = L"2024-12-31"},
        {.info = L"{}", .expected = L"2024-12-31"},
        {.info = L"{\"75\": 20250102}", .expected = L"2024-12-31"},
    };
    // In China it is already 2025-01-01 01:30, so the expected 2024-12-31 proves that the fallback
    // uses the UTC date.
    FixedClock clock(Utc(2024, 12, 31, 17, 30, 0));
    for (const Case& c : cases) {
        EngineTestPlatform platform;
        platform.accounts->Add(J(L"\"A\""), 1, J(c.info));
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);
        EXPECT_EQ(engine->GetTradingDay(J(L"{\"EAccountID\": \"A\"}")), c.expected) << c.info;
        // An unknown account gives an empty text, not today's date.
        EXPECT_EQ(engine->GetTradingDay(J(L"{\"EAccountID\": \"nobody\"}")), L"");
    }
    EngineTestPlatform platform;
    platform.Remove(platform.accounts);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_EQ(engine->GetTradingDay(J(L"{\"EAccountID\": \"A\"}")), L"");
}

TEST(TradeCategoryTest, FromTheIdThenTheAccountRecord) {
    struct Case {
        std::wstring account;
        int expected;
        bool asksManager;
    };
    // The results 0 and 8 are told apart here: 0 for an account whose record has no category, 8
    // for no account at all. The text " 7x" gives 7, since the leading blank is skipped and
    // reading stops at the first non-digit.
    const std::vector<Case> cases = {
        {.account = L"{\"EAccountID\": {\"67\": \"6\", \"ID\": \"A\"}}", .expected = 6, .asksManager = false},
        {.account = L"{\"EAccountID\": {\"67\": 9}}", .expected = 9, .asksManager = false},
        {.account = L"{\"EAccountID\": {\"67\": \" 7x\"}}", .expected = 7, .asksManager = false},
        {.account = L"{\"EAccountID\": {\"67\": null}}",
         .expected = 8,
         .asksManager = true},  // null: not a category; unknown account
        {.account = L"{\"EAccountID\": \"A\"}", .expected = 5, .asksManager = true},  // the record's "67"
        {.account = L"{\"EAccountID\": \"NoCategory\"}",
         .expected = 0,
         .asksManager = true},  // a record without "67"
        {.account = L"{\"EAccountID\": \"nobody\"}", .expected = 8, .asksManager = true},
        {.account = L"{}", .expected = 8, .asksManager = true},
        {.account = L"[1]", .expected = 8, .asksManager = true},
    };
    for (const Case& c : cases) {
        // A fresh platform per row, because Lookups would otherwise still hold an earlier row's
        // queries.
        EngineTestPlatform platform;
        platform.accounts->Add(J(L"\"A\""), 1, J(L"{\"67\": \"5\"}"));
        platform.accounts->Add(J(L"\"NoCategory\""), 1);
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);
        EXPECT_EQ(engine->GetTradeCategory(J(c.account)), c.expected) << c.account;
        EXPECT_EQ(!platform.accounts->Lookups().empty(), c.asksManager) << c.account;
    }
}

TEST(AccountOfCategoryTest, FirstBoundAccountOfTheCategoryInSetOrder) {
    EngineTestPlatform platform;
    platform.accounts->Add(J(L"\"F1\""), 1, J(L"{\"67\": \"8\"}"));
    platform.accounts->Add(J(L"\"S1\""), 1, J(L"{\"67\": \"0\"}"));
    platform.accounts->Add(J(L"\"O1\""), 1, J(L"{\"67\": \"6\"}"));
    platform.accounts->Add(J(L"\"O2\""), 1, J(L"{\"67\": \"6\"}"));
    auto make = [&](const std::wstring& identity, const std::vector<std::wstring>& bound) {
        Handle<Interface::VirtualAccountI> created;
        platform.virtuals->CreateVirtualAccount(
            created, J(L"{\"Type\": \"VAccountID\", \"Generator\": \"QXTEngine\", \"Identity\": \"" +
                       identity + L"\"}"));
        for (const std::wstring& id : bound)
            created->BindEntityAccount(J(id));
    };
    // Created b before a, and the search still starts with a: category 6 gives O1 although b holds
    // O2 of the same category.
    make(L"b", {L"\"O2\"", L"\"S1\""});
    // No account was added for "ghost", so it is bound without an object and the search must step
    // over it.
    make(L"a", {L"\"ghost\"", L"\"O1\"", L"\"F1\""});
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);

    EXPECT_EQ(engine->FindAccountOfCategory(6),
              J(L"{\"EAccountID\": \"O1\", \"VAccountID\": \"QXTEngine:a\"}"));
    EXPECT_EQ(engine->FindAccountOfCategory(0),
              J(L"{\"EAccountID\": \"S1\", \"VAccountID\": \"QXTEngine:b\"}"));
    EXPECT_EQ(engine->FindAccountOfCategory(8),
              J(L"{\"EAccountID\": \"F1\", \"VAccountID\": \"QXTEngine:a\"}"));
    // No record carries 9, so the search runs through both virtual accounts to its end, ghost
    // included.
    EXPECT_TRUE(engine->FindAccountOfCategory(9).isNull());

    // Without the virtual account manager even a category found above gives null.
    platform.Remove(platform.virtuals);
    EXPECT_TRUE(engine->FindAccountOfCategory(6).isNull());
}

TEST(AccountOfCategoryTest, NoVirtualAccountsGiveNull) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_TRUE(engine->FindAccountOfCategory(8).isNull());
}

}  // namespace
}  // namespace Olvex::Engine::testing
