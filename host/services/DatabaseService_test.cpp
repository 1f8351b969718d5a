// The simulated database service: database "QXTrade" and table "Global" only, values that keep their
// kind, persistence across two service objects on one file, commits of what changed only, and keys and
// values that would break hand-built SQL.
#include "host/services/DatabaseService.h"

#include <gtest/gtest.h>

#include <string>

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

Handle<DataTableI> OpenGlobal(DatabaseService& service) {
    Handle<DatabaseI> database;
    service.OpenDatabase(database, L"QXTrade", Json::Value());
    Handle<DataTableI> table;
    if (database)
        database->OpenTable(table, L"Global", Json::Value());
    return table;
}

Json::Value Read(DatabaseService& service) {
    Json::Value data;
    OpenGlobal(service)->GetData(data);
    return data;
}

void Write(DatabaseService& service, const std::wstring& key, const Json::Value& value) {
    Handle<DataTableI> table = OpenGlobal(service);
    table->GetWritableData()[key] = value;
    table->CommitData();
}

class DatabaseTest : public ::testing::Test {
protected:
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
        ASSERT_TRUE(data.isMember(c.key)) << c.key;
        EXPECT_EQ(data[c.key].type(), c.value.type()) << c.key;
        EXPECT_EQ(data[c.key], c.value) << c.key;
    }
}

TEST_F(DatabaseTest, ValuesPersistAcrossTwoServiceObjectsOnOneFile) {
    Write(*service, L"Lock", Json::Value(0));
    Write(*service, L"StartTime", Json::Value(L"2024-03-01 22:00:00"));
    service = Handle<DatabaseService>();  // closes the file

    Handle<DatabaseService> later(new DatabaseService(folder.WideFile("db/host.sqlite")));
    const Json::Value data = Read(*later);
    EXPECT_EQ(data, ParseJsonText(LR"({"Lock":0,"StartTime":"2024-03-01 22:00:00"})"));
}

TEST_F(DatabaseTest, CommitWritesOnlyWhatChangedSoConcurrentWritersKeepEachOthersKeys) {
    Write(*service, L"A", Json::Value(1));
    Handle<DataTableI> first = OpenGlobal(*service);
    Handle<DataTableI> second = OpenGlobal(*service);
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
    table->GetWritableData() = Json::Value(L"not a table");
    table->CommitData();
    EXPECT_FALSE(dynamic_cast<DataTable*>(table.get())->LastCommitSucceeded());
    EXPECT_EQ(Read(*service), ParseJsonText(LR"({"A":1})"));
}

TEST_F(DatabaseTest, KeysAndValuesAreBoundNotSpliced) {
    const wchar_t* keys[] = {L"'; DROP TABLE entries; --", L"a\"b", L"交易\u0001", L""};
    for (const wchar_t* key : keys)
        Write(*service, key, Json::Value(std::wstring(L"') OR 1=1 --") + key));
    const Json::Value data = Read(*service);
    EXPECT_EQ(data.size(), 4u);
    for (const wchar_t* key : keys)
        EXPECT_EQ(data[key], Json::Value(std::wstring(L"') OR 1=1 --") + key));
}

TEST(DatabaseFiles, AFileThatCannotBeOpenedGivesNoDatabase) {
    TempFolder folder;
    // A folder where the file should be.
    Handle<DatabaseService> service(new DatabaseService(folder.WidePath()));
    EXPECT_FALSE(service->IsOpen());
    Handle<DatabaseI> database;
    service->OpenDatabase(database, L"QXTrade", Json::Value());
    EXPECT_FALSE(database);
}

}  // namespace
}  // namespace Olvex::Host
