// Global settings in the database's "Global" table, their typed reads, and the trade lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/EngineTestPlatform.h"

namespace Olvex::Engine::testing {
namespace {

// Checks how global settings are written, read back by type and turned into the trade lock. Values
// go in through the engine's typed setters or as raw JSON straight into the "Global" table, and
// the typed getters and IsTradeLocked then judge what is stored. The engine opens the table again
// for each settings call, so a raw write shows in the next read without telling the engine.
// Table-driven tests build a new platform and engine per case, so that a value from one case
// cannot reach the next.
class GlobalSettingsTest : public ::testing::Test {
protected:
    GlobalSettingsTest() : engine(new QXTEngineInterface) {}

    // Writes a raw JSON value as the database holds it, bypassing the engine's typed writers.
    void Store(const wchar_t* key, const Json::Value& value) {
        Handle<Interface::DatabaseI> database;
        platform.database->OpenDatabase(database, L"QXTrade", Json::Value());
        Handle<Interface::DataTableI> table;
        database->OpenTable(table, L"Global", Json::Value());
        // Setting the member and then committing is the order the engine's own writer keeps; the
        // writable data has to hold the new value before CommitData is called.
        table->GetWritableData()[key] = value;
        table->CommitData();
    }

    // Declared before the engine, so it is built first and destroyed last: the engine's settings
    // calls reach the database through the services of this platform.
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine;
};

TEST_F(GlobalSettingsTest, ValuesKeepTheirKind) {
    engine->SetGlobalInt(L"SoftwareType", 3);
    engine->SetGlobalDouble(L"Ratio", 0.25);
    engine->SetGlobalString(L"StartTime", L"2025-01-01 01:30:00");

    int i = 0;
    double d = 0;
    std::wstring s = L"default";
    EXPECT_EQ(engine->GetGlobalInt(L"SoftwareType", &i), 3);
    EXPECT_EQ(i, 3);
    // A stored integer also reads as a double: 3 comes back as 3.0.
    EXPECT_EQ(engine->GetGlobalDouble(L"SoftwareType", &d), 3.0);
    EXPECT_EQ(engine->GetGlobalDouble(L"Ratio", &d), 0.25);
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(engine->GetGlobalString(L"StartTime", s), L"2025-01-01 01:30:00");
    EXPECT_EQ(s, L"2025-01-01 01:30:00");
}

// What each reader makes of each stored kind.
TEST(GlobalSettingsKindsTest, TypedReadsOfEveryStoredKind) {
    struct Case {
        std::wstring stored;  // JSON text, "missing" for no member
        int asInt;
        double asDouble;
        std::wstring asString;  // with the default "dflt"
    };
    // GetGlobalInt gives -1 for an absent member but 0 for one that is there and is no integer, so
    // "missing" and "null" differ. A number without a fraction counts as an integer: 2.0 reads as
    // 2, while 2.5 reads as 0. 4294967296 is 2 to the power 32, too large for a 32-bit int, so it
    // reads as 0 there and exactly as a double.
    const std::vector<Case> cases = {
        {.stored = L"missing", .asInt = -1, .asDouble = 0.0, .asString = L"dflt"},
        {.stored = L"7", .asInt = 7, .asDouble = 7.0, .asString = L"dflt"},
        {.stored = L"-2", .asInt = -2, .asDouble = -2.0, .asString = L"dflt"},
        {.stored = L"2.0", .asInt = 2, .asDouble = 2.0, .asString = L"dflt"},
        {.stored = L"2.5", .asInt = 0, .asDouble = 2.5, .asString = L"dflt"},
        {.stored = L"\"5\"", .asInt = 0, .asDouble = 0.0, .asString = L"5"},
        {.stored = L"true", .asInt = 0, .asDouble = 0.0, .asString = L"dflt"},
        {.stored = L"null", .asInt = 0, .asDouble = 0.0, .asString = L"dflt"},
        {.stored = L"[1]", .asInt = 0, .asDouble = 0.0, .asString = L"dflt"},
        {.stored = L"4294967296", .asInt = 0, .asDouble = 4294967296.0, .asString = L"dflt"},
    };
    for (const Case& c : cases) {
        EngineTestPlatform fresh;
        Handle<QXTEngineInterface> probe(new QXTEngineInterface);
        if (c.stored != L"missing") {
            Handle<Interface::DatabaseI> database;
            fresh.database->OpenDatabase(database, L"QXTrade", Json::Value());
            Handle<Interface::DataTableI> table;
            database->OpenTable(table, L"Global", Json::Value());
            table->GetWritableData()[L"Key"] = J(c.stored);
            table->CommitData();
        }
        // No case expects 99, so an output that the getter left untouched would show up as a
        // mismatch.
        int i = 99;
        double d = 99;
        std::wstring s = L"dflt";
        EXPECT_EQ(probe->GetGlobalInt(L"Key", &i), c.asInt) << c.stored;
        EXPECT_EQ(i, c.asInt) << c.stored;
        EXPECT_EQ(probe->GetGlobalDouble(L"Key", &d), c.asDouble) << c.stored;
        EXPECT_EQ(probe->GetGlobalString(L"Key", s), c.asString) << c.stored;
    }
}

TEST_F(GlobalSettingsTest, NullKeyAndNullOutAreHarmless) {
    engine->SetGlobalInt(nullptr, 1);
    std::wstring s = L"d";
    EXPECT_EQ(engine->GetGlobalInt(nullptr, nullptr), -1);
    EXPECT_EQ(engine->GetGlobalDouble(nullptr, nullptr), 0.0);
    EXPECT_EQ(engine->GetGlobalString(nullptr, s), L"d");
    engine->SetGlobalInt(L"K", 5);
    EXPECT_EQ(engine->GetGlobalInt(L"K", nullptr), 5);
}

TEST(GlobalSettingsNoDatabaseTest, ReadsGiveTheirInitialValuesAndWritesAreDropped) {
    EngineTestPlatform platform;
    // Removed before the first settings call. Each call then gets an empty table handle, so the
    // write of 5 goes nowhere and the read of the same key gives -1.
    platform.Remove(platform.database);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    engine->SetGlobalInt(L"K", 5);
    int i = 0;
    double d = 1;
    std::wstring s = L"keep";
    EXPECT_EQ(engine->GetGlobalInt(L"K", &i), -1);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(engine->GetGlobalDouble(L"K", &d), 0.0);
    EXPECT_EQ(engine->GetGlobalString(L"K", s), L"keep");
    // With an account set, the lock test gets past its account check, so the locked answer here
    // comes from the absent "Lock" value.
    engine->SetCurrentAccount(J(L"\"A\""));
    EXPECT_TRUE(engine->IsTradeLocked());
}

TEST(GlobalSettingsPersistenceTest, ValuesOutliveTheDatabaseService) {
    Utility::testing::TempFolder folder;
    const std::wstring file = folder.WideFile("global.sqlite");
    {
        // The inner scope destroys the first engine, platform and database service before a second
        // service opens the same file, so the values read below can come from the file alone.
        EngineTestPlatform platform;
        platform.Remove(platform.database);
        platform.Add(Handle<Host::DatabaseService>(new Host::DatabaseService(file)));
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);
        engine->SetGlobalString(L"TradeMainState", L"kept");
        engine->SetGlobalInt(L"Lock", 0);
    }
    EngineTestPlatform platform;
    platform.Remove(platform.database);
    platform.Add(Handle<Host::DatabaseService>(new Host::DatabaseService(file)));
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    std::wstring s;
    EXPECT_EQ(engine->GetGlobalString(L"TradeMainState", s), L"kept");
    EXPECT_EQ(engine->GetGlobalInt(L"Lock", nullptr), 0);
}

// Trading is unlocked only with a current account and the integer 0 in "Lock".
TEST(TradeLockTest, TradeLockMatrix) {
    // (stored "Lock" as JSON text or "missing", locked with a current account); without one: always locked.
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"missing", true}, {L"0", false},    {L"0.0", false},  {L"2", true},     {L"-1", true},
        {L"1", true},       {L"\"0\"", true}, {L"\"5\"", true}, {L"false", true}, {L"true", true},
        {L"0.5", true},     {L"null", true},  {L"[0]", true},   {L"{}", true},    {L"4294967296", true},
    };
    for (const auto& [lock, lockedWithAccount] : cases) {
        EngineTestPlatform fresh;
        Handle<QXTEngineInterface> probe(new QXTEngineInterface);
        if (lock != L"missing") {
            Handle<Interface::DatabaseI> database;
            fresh.database->OpenDatabase(database, L"QXTrade", Json::Value());
            Handle<Interface::DataTableI> table;
            database->OpenTable(table, L"Global", Json::Value());
            table->GetWritableData()[L"Lock"] = J(lock);
            table->CommitData();
        }
        // Asked before an account is set, so even the case that stores 0 has to report locked
        // here. The same stored value is then judged again with an account.
        EXPECT_TRUE(probe->IsTradeLocked()) << lock << " without an account";
        probe->SetCurrentAccount(J(L"{\"EAccountID\": \"A\"}"));
        EXPECT_EQ(probe->IsTradeLocked(), lockedWithAccount) << lock;
    }
}

TEST_F(GlobalSettingsTest, LockWrittenByTheEngineUnlocksAndLocks) {
    engine->SetCurrentAccount(J(L"\"A\""));
    EXPECT_TRUE(engine->IsTradeLocked());
    engine->SetGlobalInt(L"Lock", 0);
    EXPECT_FALSE(engine->IsTradeLocked());
    engine->SetGlobalInt(L"Lock", 2);
    EXPECT_TRUE(engine->IsTradeLocked());
    // Replaces the integer 2 with the text "0". GetGlobalInt would read that text as 0, but the
    // lock tests the kind of the value first, so trading stays locked.
    Store(L"Lock", Json::Value(L"0"));
    EXPECT_TRUE(engine->IsTradeLocked());
}

}  // namespace
}  // namespace Olvex::Engine::testing
