// The simulated database service: database "QXTrade" and table "Global" only, values that keep their
// kind, persistence across two service objects on one file, commits of what changed only, and keys and
// values that would break hand-built SQL; files that are no database or stay locked, and writes that fail.
#include "host/services/DatabaseService.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Interface::DatabaseI;
using Interface::DataTableI;
using Utility::Handle;
using Utility::testing::TempFolder;

// Goes through both lookups a client makes, from service to database and from database to table.
// The check on the database matters because a service whose file did not open hands back an empty
// handle; the result is then an empty table. Read and Write use the result without a check, so
// they need an open service.
Handle<DataTableI> OpenGlobal(DatabaseService& service) {
    Handle<DatabaseI> database;
    service.OpenDatabase(database, L"QXTrade", Json::Value());
    Handle<DataTableI> table;
    if (database)
        database->OpenTable(table, L"Global", Json::Value());
    return table;
}

// Opens a table of its own on each call and copies what was last committed, so the tests see the
// store's state and not that of a table handle they still keep.
Json::Value Read(DatabaseService& service) {
    Json::Value data;
    OpenGlobal(service)->GetData(data);
    return data;
}

// Runs one whole write cycle: the reference changes the table in place, and the commit on the same
// thread stores the change and lets the table go. A failed commit is not reported here; a test
// that needs the outcome keeps its own table and asks it.
void Write(DatabaseService& service, const std::wstring& key, const Json::Value& value) {
    Handle<DataTableI> table = OpenGlobal(service);
    table->GetWritableData()[key] = value;
    table->CommitData();
}

class DatabaseTest : public ::testing::Test {
protected:
    // Must stay above the service: the service's path is built from it, and members are destroyed
    // in reverse order, so the file is closed before the folder object goes.
    TempFolder folder;
    Handle<DatabaseService> service{new DatabaseService(folder.WideFile("db/host.sqlite"))};
};

TEST_F(DatabaseTest, ServiceIdentityAndNames) {
    EXPECT_EQ(service->GetID(), Interface::kDatabaseServiceId);
    EXPECT_TRUE(service->IsOpen());
    Handle<DatabaseI> database;
    service->OpenDatabase(database, L"Other", Json::Value());
    EXPECT_FALSE(database);
    service->OpenDatabase(database, L"QXTrade", Json::Value());
    ASSERT_TRUE(database);
    Handle<DataTableI> table;
    database->OpenTable(table, L"Local", Json::Value());
    EXPECT_FALSE(table);
    database->OpenTable(table, L"Global", Json::Value());
    EXPECT_TRUE(table);
}

TEST_F(DatabaseTest, AnEmptyTableReadsAsAnEmptyObject) {
    // Read starts from a JSON null, so this also fails when GetData leaves its argument untouched
    // instead of assigning an empty object.
    EXPECT_EQ(Read(*service), Json::Value(Json::objectValue));
}

TEST_F(DatabaseTest, ValuesKeepTheirKind) {
    struct Case {
        const wchar_t* key;
        Json::Value value;
    } cases[] = {
        {.key = L"SoftwareType", .value = Json::Value(3)},
        {.key = L"Double", .value = Json::Value(3.0)},
        {.key = L"Fraction", .value = Json::Value(2.5)},
        {.key = L"StartTime", .value = Json::Value(L"2024-03-01 22:00:00")},
        {.key = L"Big", .value = Json::Value(static_cast<Json::UInt64>(18446744073709551615ull))},
        {.key = L"Negative", .value = Json::Value(-7)},
        {.key = L"Flag", .value = Json::Value(true)},
        {.key = L"Object", .value = ParseJsonText(LR"({"a":[1,"x"]})")},
        {.key = L"Nothing", .value = Json::Value()},
    };
    for (const Case& c : cases)
        Write(*service, c.key, c.value);
    const Json::Value data = Read(*service);
    for (const Case& c : cases) {
        // Needed for "Nothing", whose stored value is null: comparing values alone may not tell a
        // stored null from a key that was dropped.
        ASSERT_TRUE(data.isMember(c.key)) << c.key;
        // The kind is compared by itself, so that 3.0 coming back as the integer 3 is shown as a
        // changed kind rather than as a wrong value.
        EXPECT_EQ(data[c.key].type(), c.value.type()) << c.key;
        EXPECT_EQ(data[c.key], c.value) << c.key;
    }
}

TEST_F(DatabaseTest, ValuesPersistAcrossTwoServiceObjectsOnOneFile) {
    Write(*service, L"Lock", Json::Value(0));
    Write(*service, L"StartTime", Json::Value(L"2024-03-01 22:00:00"));
    service = Handle<DatabaseService>();  // closes the file

    // The new service has no memory in common with the first, so both values, and the integer kind
    // of "Lock", can only have come from the file.
    Handle<DatabaseService> later(new DatabaseService(folder.WideFile("db/host.sqlite")));
    const Json::Value data = Read(*later);
    EXPECT_EQ(data, ParseJsonText(LR"({"Lock":0,"StartTime":"2024-03-01 22:00:00"})"));
}

TEST_F(DatabaseTest, CommitWritesOnlyWhatChangedSoConcurrentWritersKeepEachOthersKeys) {
    Write(*service, L"A", Json::Value(1));
    Handle<DataTableI> first = OpenGlobal(*service);
    Handle<DataTableI> second = OpenGlobal(*service);
    // Both tables are used on one thread, so the second GetWritableData below does not wait for
    // the first table's commit. From two threads this order of calls would block.
    first->GetWritableData()[L"B"] = 2;
    second->GetWritableData()[L"C"] = 3;
    first->CommitData();
    second->CommitData();
    EXPECT_EQ(Read(*service), ParseJsonText(LR"({"A":1,"B":2,"C":3})"));
}

TEST_F(DatabaseTest, RemovedAndChangedMembers) {
    Write(*service, L"A", Json::Value(1));
    Write(*service, L"B", Json::Value(2));
    Handle<DataTableI> table = OpenGlobal(*service);
    Json::Value& data = table->GetWritableData();
    data.removeMember(L"A");
    data[L"B"] = 2.0;  // same number, other kind
    table->CommitData();
    const Json::Value stored = Read(*service);
    EXPECT_FALSE(stored.isMember(L"A"));
    // 2 and 2.0 are equal as numbers but must still count as a change; otherwise the commit would
    // skip "B" and the integer would stay.
    EXPECT_EQ(stored[L"B"].type(), Json::realValue);
}

TEST_F(DatabaseTest, TheWorkingCopyLastsUntilTheCommit) {
    Handle<DataTableI> table = OpenGlobal(*service);
    table->GetWritableData()[L"A"] = 1;
    table->GetWritableData()[L"B"] = 2;  // the same copy, not a fresh read
    table->CommitData();
    table->CommitData();  // nothing to commit
    EXPECT_EQ(Read(*service), ParseJsonText(LR"({"A":1,"B":2})"));
    Json::Value data;
    table->GetData(data);
    EXPECT_EQ(data, ParseJsonText(LR"({"A":1,"B":2})"));
}

TEST_F(DatabaseTest, AWorkingCopyThatIsNoLongerAnObjectIsDropped) {
    Write(*service, L"A", Json::Value(1));
    Handle<DataTableI> table = OpenGlobal(*service);
    // Assigning through the reference replaces the table's own object with a text, so there are no
    // members left to compare and the commit has to fall back to the last committed state.
    table->GetWritableData() = Json::Value(L"not a table");
    table->CommitData();
    // LastCommitSucceeded belongs to the concrete class and not to the interface the handle holds,
    // hence the cast.
    EXPECT_FALSE(dynamic_cast<DataTable*>(table.get())->LastCommitSucceeded());
    EXPECT_EQ(Read(*service), ParseJsonText(LR"({"A":1})"));
}

TEST_F(DatabaseTest, KeysAndValuesAreBoundNotSpliced) {
    // The keys cover a closing quote followed by a statement, a double quote, non-ASCII text with
    // a control character, and the empty key, which must be stored like any other.
    const wchar_t* keys[] = {L"'; DROP TABLE entries; --", L"a\"b", L"交易\u0001", L""};
    for (const wchar_t* key : keys)
        Write(*service, key, Json::Value(std::wstring(L"') OR 1=1 --") + key));
    const Json::Value data = Read(*service);
    // Four members show that no two keys fell together and that the table survived the first key.
    EXPECT_EQ(data.size(), 4u);
    for (const wchar_t* key : keys)
        EXPECT_EQ(data[key], Json::Value(std::wstring(L"') OR 1=1 --") + key));
}

// A failed open does not throw: the constructor still gives a usable object, IsOpen tells of the
// failure, and even the valid name "QXTrade" yields an empty handle.
TEST(DatabaseFiles, AFileThatCannotBeOpenedGivesNoDatabase) {
    TempFolder folder;
    // A folder where the file should be.
    Handle<DatabaseService> service(new DatabaseService(folder.WidePath()));
    EXPECT_FALSE(service->IsOpen());
    Handle<DatabaseI> database;
    service->OpenDatabase(database, L"QXTrade", Json::Value());
    EXPECT_FALSE(database);
}

// A second connection to the file, as another process would hold it.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    // A copy would close the same connection a second time in its destructor.
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of every row of `sql`.
    std::vector<std::string> Column(const char* sql) {
        // A statement that cannot be prepared gives an empty list, just as one without rows does,
        // so a test should compare with the rows it expects.
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK) {
            // SQLite's text pointer lasts only until the next step, so each value is copied into a
            // string at once. The column must not hold NULL, from which no string can be built.
            while (sqlite3_step(statement) == SQLITE_ROW)
                values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST(DatabaseFiles, AFileThatCannotBeUsedIsNamedWithTheReason) {
    struct Case {
        const char* name;
        const char* content;  // null: a second connection holds the file locked
        const wchar_t* reason;
    };
    const Case cases[] = {
        {.name = "text",
         .content = "these are notes, not a database; they are long enough to fill a header\n"
                    "of one hundred bytes, which a database file always starts with.\n",
         .reason = L"is not a database"},
        {.name = "locked", .content = nullptr, .reason = L"stayed locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("QXTrade.sqlite");
        OtherConnection other(path);
        if (c.content != nullptr) {
            std::ofstream(path) << c.content;
        } else {
            // The table is created and committed first; the transaction opened after it stays
            // open, so the exclusive lock lasts until `other` is destroyed at the end of the loop
            // body.
            ASSERT_TRUE(other.Exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"));
        }
        // The short wait of 50 ms keeps the locked case quick; the default would hold the test for
        // seconds.
        Handle<DatabaseService> service(new DatabaseService(Utility::Utf8ToWide(path), 50));
        EXPECT_FALSE(service->IsOpen());
        EXPECT_NE(service->OpenError().find(Utility::Utf8ToWide(path)), std::wstring::npos);
        EXPECT_NE(service->OpenError().find(c.reason), std::wstring::npos)
            << Utility::WideToUtf8(service->OpenError());
        Handle<DatabaseI> database;
        service->OpenDatabase(database, L"QXTrade", Json::Value());
        EXPECT_FALSE(database);
    }
}

TEST(DatabaseFiles, AWriteThatFailsIsReportedAndUndone) {
    TempFolder folder;
    const std::string path = folder.File("QXTrade.sqlite");
    Handle<DatabaseService> service(new DatabaseService(Utility::Utf8ToWide(path), 50));
    std::vector<std::wstring> reports;
    service->SetErrorSink([&reports](const std::wstring& text) { reports.push_back(text); });
    Write(*service, L"Kept", Json::Value(1));

    OtherConnection other(path);
    // Holds the file from outside, so that the commit below waits its 50 ms and then fails.
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    Handle<DataTableI> table = OpenGlobal(*service);
    // One added and one changed key, so that undoing has to remove "Lost" as well as put "Kept"
    // back to 1.
    table->GetWritableData()[L"Lost"] = 2;
    table->GetWritableData()[L"Kept"] = 3;
    table->CommitData();
    EXPECT_FALSE(dynamic_cast<DataTable*>(table.get())->LastCommitSucceeded());
    // One report for the failed commit, not one for each of its two keys.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(Utility::Utf8ToWide(path)), std::wstring::npos);
    // Memory keeps what the file keeps.
    EXPECT_EQ(Read(*service), ParseJsonText(LR"({"Kept":1})"));
    // Looks at the writable object too, since that is the one that was changed in place. The
    // temporary table is destroyed with this statement and commits, so the hold does not outlast
    // it.
    EXPECT_EQ(OpenGlobal(*service)->GetWritableData(), ParseJsonText(LR"({"Kept":1})"));

    // Frees the file. The next commit must then write "Later" alone; had "Lost" stayed in memory
    // as an unsaved change, it would be written along with it.
    ASSERT_TRUE(other.Exec("COMMIT"));
    Write(*service, L"Later", Json::Value(4));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(other.Column("SELECT key FROM entries ORDER BY key"),
              (std::vector<std::string>{"Kept", "Later"}));
}

TEST(DatabaseFiles, ACommitWritesOnlyTheKeysThatChanged) {
    TempFolder folder;
    const std::string path = folder.File("QXTrade.sqlite");
    {
        Handle<DatabaseService> service(new DatabaseService(Utility::Utf8ToWide(path)));
        Handle<DataTableI> table = OpenGlobal(*service);
        Json::Value& data = table->GetWritableData();
        for (int i = 0; i < 500; ++i)
            data[L"Key" + std::to_wstring(i)] = i;
        table->CommitData();
    }
    OtherConnection other(path);
    // The triggers run inside SQLite and log the key of each row that is inserted, updated or
    // deleted, so the log shows the rows a commit really touched and not just the final contents.
    ASSERT_TRUE(
        other.Exec("CREATE TABLE touched (key TEXT);"
                   "CREATE TRIGGER on_update AFTER UPDATE ON entries BEGIN"
                   " INSERT INTO touched VALUES (new.key); END;"
                   "CREATE TRIGGER on_insert AFTER INSERT ON entries BEGIN"
                   " INSERT INTO touched VALUES (new.key); END;"
                   "CREATE TRIGGER on_delete AFTER DELETE ON entries BEGIN"
                   " INSERT INTO touched VALUES (old.key); END;"));
    // Opened after the triggers exist; the first 500 inserts are therefore not in the log.
    Handle<DatabaseService> service(new DatabaseService(Utility::Utf8ToWide(path)));
    Write(*service, L"Key250", Json::Value(-1));
    Write(*service, L"New", Json::Value(L"n"));
    Write(*service, L"Key7", Json::Value(7));  // the same value: nothing to write
    Handle<DataTableI> table = OpenGlobal(*service);
    table->GetWritableData().removeMember(L"Key0");
    table->CommitData();
    // "Key7" is missing because its value did not change, and none of the untouched keys appears,
    // which a rewrite of the whole table would have logged.
    EXPECT_EQ(other.Column("SELECT key FROM touched"), (std::vector<std::string>{"Key250", "New", "Key0"}));
    // 500 keys, plus "New", less "Key0".
    EXPECT_EQ(Read(*service).size(), 500u);
}

}  // namespace
}  // namespace Olvex::Host
