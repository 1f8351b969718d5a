// The platform wiring: every simulated service under its id, the client folder's files, the starting
// accounts, and the host's own work (queued replies, deferred instructions on the UI thread, timers).
#include "host/Platform.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/testing/JsonPrint.h"
#include "port/LocalTime.h"
#include "port/SystemClock.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;
using Utility::Handle;
using Utility::testing::TempFolder;

// Writes in binary mode so that the bytes on disk are the ones given. The stream is a temporary
// that closes at the end of the statement, so the file is complete before the caller builds a
// Platform over it. The folder must exist already; tests that write into a subfolder create it
// first.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Keeps the messages of the ids it is subscribed to.
class Recorder final : public Interface::MsgHandlerI {
public:
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value&) override {
        // The centre delivers on a thread of its own while the test thread reads, so both sides
        // take the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        // Keeps the id and the first value of a message; the second value is dropped, so tests can
        // check just these two.
        messages_.push_back({msgId, first});
    }
    // Hands out a copy made under the lock. Each call is a new snapshot, so a test calls it again
    // after a Flush instead of holding on to an earlier result.
    std::vector<std::pair<int, Json::Value>> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, Json::Value>> messages_;
};

// Options over a temporary folder with nothing to read.
PlatformOptions Bare(const TempFolder& folder) {
    // Members not set here keep their defaults, which the tests build on: an in-memory database,
    // no log file, no accounts, the user "demo" and the manual clock.
    PlatformOptions options;
    options.clientFolder = folder.WidePath();
    return options;
}

// Compares path texts alone. The settings entry is the folder, since the service adds the file
// name itself, while the kernel, accounts, database and log entries are full file names.
TEST(ClientFolderOptions, NamesTheSampleLayout) {
    const PlatformOptions options = ClientFolderOptions(L"/opt/client");
    EXPECT_EQ(options.clientFolder, L"/opt/client");
    EXPECT_EQ(options.kernelConfigFile, L"/opt/client/Cfg/Host/Kernel.json");
    EXPECT_EQ(options.settingsFolder, L"/opt/client/Cfg/Host");
    EXPECT_EQ(options.databaseFile, L"/opt/client/Data/QXTrade.sqlite");
    EXPECT_EQ(options.logFile, L"/opt/client/Log/Platform.log");
    EXPECT_EQ(options.accountsFile, L"/opt/client/Cfg/Host/Accounts.json");
    EXPECT_EQ(options.userDataPath, L"/opt/client/User");
    // The layout leaves the clock choice at its default, so a platform over a client folder moves
    // in time when AdvanceClock says so.
    EXPECT_TRUE(options.manualClock);
}

// Holds construction to its promise that components can find the services before Start, and Stop
// to its promise that they leave the registry.
TEST(Platform, RegistersEveryServiceUnderItsIdFromConstructionOn) {
    TempFolder folder;
    Platform platform(Bare(folder));

    // Found the way a component finds them: the kernel's registry, then the id.
    Handle<Utility::Shared> object;
    // The kernel hands out the registry as a plain Shared object, so it is converted to the
    // registry interface next. The assertion after that keeps the lookups below from going through
    // an empty handle.
    platform.KernelHandle()->QueryObject(object, Interface::kAPIMgrServiceId);
    Handle<Interface::APIMgrI> registry(object);
    ASSERT_TRUE(registry);

    // The expected pointers have the interface type, so each accessor's result is converted to the
    // same base that QueryService fills in, and the comparison is one of identity: the registry
    // must give out the platform's own object, not another of its kind.
    const struct {
        const wchar_t* id;
        Interface::ServiceInterfaceI* expected;
    } cases[] = {
        {Interface::kEntityAccountMgrId, &platform.Accounts()},
        {Interface::kVirtualAccountMgrId, &platform.VirtualAccounts()},
        {Interface::kQXTConfigServiceId, &platform.Settings()},
        {Interface::kLogServiceId, &platform.Log()},
        {Interface::kTimeSvcId, &platform.Time()},
        {Interface::kDatabaseServiceId, &platform.Database()},
        {Interface::kUserMgrSvcId, &platform.Users()},
        {Interface::kSysMgrSvcId, &platform.System()},
        {Interface::kInstructSvcId, &platform.Instructions()},
        {Interface::kCloudServiceId, &platform.Cloud()},
        {Interface::kSoundServiceId, &platform.Sound()},
    };
    // These lookups come before Start on purpose; moving them behind it would no longer show that
    // the constructor registers the services.
    for (const auto& c : cases) {
        Handle<Interface::ServiceInterfaceI> service;
        registry->QueryService(service, c.id, 1);
        EXPECT_EQ(service.get(), c.expected) << Utility::WideToUtf8(c.id);
    }

    // After Stop the same ids are asked of the core's registry directly. A service that Stop
    // forgot would be named in the failure message.
    ASSERT_TRUE(platform.Start());
    platform.Stop();
    for (const auto& c : cases)
        EXPECT_FALSE(platform.Core().Registry().IsRegistered(c.id)) << Utility::WideToUtf8(c.id);
}

TEST(Platform, ServicesWorkOverTheClientFolder) {
    // The folder is declared before the platform, here and in the other tests, because locals are
    // destroyed in reverse order: the platform is gone, with its files, before the folder object
    // is.
    TempFolder folder;
    PlatformOptions options = Bare(folder);
    options.logFile = folder.WideFile("Log/Platform.log");
    Platform platform(options);
    ASSERT_TRUE(platform.Start());

    // The log file's folder is made for it.
    EXPECT_TRUE(platform.Log().FileOpen());

    std::wstring userFolder;
    Json::Value user;
    // The user record that the service returns is what its folder query takes, so the two calls go
    // together. The expected path is the client folder, then "User", then the default user name
    // "demo".
    platform.Users().GetCurrentUser(user, Json::Value());
    platform.Users().GetUserFolder(userFolder, user, Json::Value());
    EXPECT_EQ(userFolder, folder.WidePath() + L"/User/demo");

    // Without a database file the database lives in memory and still answers.
    Handle<Interface::DatabaseI> database;
    platform.Database().OpenDatabase(database, L"QXTrade", Json::Value());
    EXPECT_TRUE(database);
}

// Two separate reasons for Start to return false: a file that cannot be read, and a platform that
// was started before. Both must leave a text in the error.
TEST(Platform, StartsOnceAndFailsOnAMissingKernelFile) {
    TempFolder folder;
    {
        // The block ends the failed platform's life before the second one is built over the same
        // folder.
        PlatformOptions options = Bare(folder);
        options.kernelConfigFile = folder.WideFile("missing.json");
        Platform platform(options);
        std::wstring error;
        EXPECT_FALSE(platform.Start(&error));
        EXPECT_NE(error.find(L"missing.json"), std::wstring::npos) << Utility::WideToUtf8(error);
        EXPECT_FALSE(platform.Core().IsRunning());
    }
    {
        // The first Start succeeds, so the second one fails for no other reason than being the
        // second. The platform then leaves scope without Stop, which leaves the shutdown to its
        // destructor, as in most tests here.
        Platform platform(Bare(folder));
        EXPECT_TRUE(platform.Start());
        std::wstring error;
        EXPECT_FALSE(platform.Start(&error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Platform, LoadsTheKernelValuesAndTheStartingAccounts) {
    TempFolder folder;
    WriteFile(folder.File("kernel.json"), R"({"jpath://CfgB/Olvex/System/Global/FullScreen": true})");
    // The first account sets most of the optional members to values that differ from their
    // defaults; the second has nothing but its id, so that the defaults show (logger 1, no flow
    // control).
    WriteFile(folder.File("accounts.json"), R"([
        {"Info": {"EAccountID": "A1", "67": "8"}, "LoggerId": 7,
         "Contracts": [{"Record": {"54": "SHFE", "63": "rb2501"}, "Key": {"MarketID": 2000, "QXCode": "rb2501"}}],
         "Positions": [{"54": "SHFE", "63": "rb2501", "112": "0", "742": "1", "137": "3"}],
         "FlowControlled": true},
        {"Info": {"EAccountID": "A2"}}
    ])");
    PlatformOptions options = Bare(folder);
    options.kernelConfigFile = folder.WideFile("kernel.json");
    options.accountsFile = folder.WideFile("accounts.json");
    Platform platform(options);
    std::wstring error;
    ASSERT_TRUE(platform.Start(&error)) << Utility::WideToUtf8(error);

    Json::Value value;
    // The fallback passed in is false, so the true that is expected can come from the kernel file
    // alone.
    platform.Core().GetKernel().GetConfigValue(value, L"jpath://CfgB/Olvex/System/Global/FullScreen",
                                               Json::Value(false));
    EXPECT_EQ(value, Json::Value(true));

    Handle<EntityAccount> first = platform.FindAccount(Json::Value(L"A1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetLoggerId(), 7);
    EXPECT_TRUE(first->IsFlowControlled());
    EXPECT_EQ(first->Positions().size(), 1u);
    Json::Value contracts;
    first->GetContracts(contracts, Json::Value());
    EXPECT_EQ(contracts.size(), 2u);  // the head row and the one contract

    Handle<EntityAccount> second = platform.FindAccount(Json::Value(L"A2"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetLoggerId(), 1);
    EXPECT_FALSE(second->IsFlowControlled());
    // An id that no account has gives an empty handle, not an error.
    EXPECT_FALSE(platform.FindAccount(Json::Value(L"A3")));
}

TEST(Platform, ABadAccountsFileStopsTheStartAndSaysWhichAccount) {
    // The three cases fail at different depths: valid JSON of the wrong outer form, a valid array
    // whose second account repeats an id, and text that ends too early. Accounts are counted from
    // 1 in the message, so the repeated one is "account 2"; the parser's own error gives a line
    // instead.
    const struct {
        const char* file;
        const wchar_t* says;
    } cases[] = {
        {R"({"Info": {"EAccountID": "A1"}})", L"not a JSON array"},
        {R"([{"Info": {"EAccountID": "A1"}}, {"Info": {"EAccountID": "A1"}}])",
         L"account 2: an account \"A1\" exists"},
        {R"([{"Info": {"EAccountID": "A1"},)", L"line 1"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        WriteFile(folder.File("accounts.json"), c.file);
        PlatformOptions options = Bare(folder);
        options.accountsFile = folder.WideFile("accounts.json");
        Platform platform(options);
        std::wstring error;
        EXPECT_FALSE(platform.Start(&error)) << c.file;
        EXPECT_NE(error.find(c.says), std::wstring::npos) << Utility::WideToUtf8(error);
        // In the second case the first account is fine by itself, yet the start fails as a whole
        // and the core does not run.
        EXPECT_FALSE(platform.Core().IsRunning());
    }
}

TEST(Platform, AFailedStartNamesTheFileAndLeavesNoNewFoldersBehind) {
    // In each case just one thing is wrong. The first has a valid empty accounts list and a bad
    // database file; the second has a database path that can be created and a broken accounts
    // file.
    const struct {
        const char* name;
        const char* database;  // the text put where the database file goes; null: none
        const char* accounts;
        const wchar_t* says;
    } cases[] = {
        {.name = "not a database",
         .database = "a note, not a database, long enough for the hundred bytes of a database file's "
                     "header to be read from it",
         .accounts = "[]",
         .says = L"is not a database"},
        {.name = "bad accounts", .database = nullptr, .accounts = "{", .says = L"accounts.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFile(folder.File("accounts.json"), c.accounts);
        PlatformOptions options = Bare(folder);
        options.accountsFile = folder.WideFile("accounts.json");
        // Two levels are missing here, "Log" and "deep". The check below looks for the upper one,
        // so cleaning up the innermost folder alone would not pass.
        options.logFile = folder.WideFile("Log/deep/Platform.log");
        // Made before the platform is constructed, so this folder is not one of those that
        // construction created and the failed start must not remove it.
        if (c.database != nullptr) {
            std::filesystem::create_directories(folder.File("Data"));
            WriteFile(folder.File("Data/QXTrade.sqlite"), c.database);
        }
        options.databaseFile = c.database != nullptr ? folder.WideFile("Data/QXTrade.sqlite")
                                                     : folder.WideFile("New/QXTrade.sqlite");
        Platform platform(options);
        std::wstring error;
        EXPECT_FALSE(platform.Start(&error));
        EXPECT_NE(error.find(c.says), std::wstring::npos) << Utility::WideToUtf8(error);
        // A text that says what is wrong is not enough for the database: the message must carry
        // the full path of the file too.
        if (c.database != nullptr) {
            EXPECT_NE(error.find(folder.WideFile("Data/QXTrade.sqlite")), std::wstring::npos);
        }
        // Checked while the platform object still exists, which shows that the failed Start takes
        // the folders away and does not leave that to the destructor.
        EXPECT_FALSE(std::filesystem::exists(folder.File("Log")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("New")));
        // What was there before stays.
        EXPECT_EQ(std::filesystem::exists(folder.File("Data/QXTrade.sqlite")), c.database != nullptr);
    }
}

TEST(Platform, AFailedDatabaseWriteIsALogLine) {
    TempFolder folder;
    PlatformOptions options = Bare(folder);
    options.databaseFile = folder.WideFile("Data/QXTrade.sqlite");
    // The commit waits this long for the lock before it gives up. With the default of 5000 ms the
    // test would stand still for seconds.
    options.databaseBusyTimeoutMs = 20;
    Platform platform(options);
    ASSERT_TRUE(platform.Start());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder.File("Data/QXTrade.sqlite").c_str(), &other), SQLITE_OK);
    // A second connection takes SQLite's exclusive lock, which keeps the platform's connection
    // from writing. This comes after Start, since the platform has to open the file first.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Handle<Interface::DatabaseI> database;
    platform.Database().OpenDatabase(database, L"QXTrade", Json::Value());
    Handle<Interface::DataTableI> table;
    database->OpenTable(table, L"Global", Json::Value());
    // The change is made in the table's writable data, and CommitData then tries to bring it to
    // the file while the other connection holds the lock. Nothing is thrown or returned to the
    // caller here; the failure shows in the log.
    table->GetWritableData()[L"Lock"] = 0;
    table->CommitData();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Exactly one line is expected for the whole sequence, so opening the database and the table
    // under the lock must not add lines of their own.
    const std::vector<LogLine> lines = platform.Log().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LogLine::Kind::kModule);
    EXPECT_EQ(lines[0].module, L"Database");
    EXPECT_NE(lines[0].detail.find(folder.WideFile("Data/QXTrade.sqlite")), std::wstring::npos);
}

// Runs on a platform that was never started, since accounts can be made from construction on.
TEST(Platform, CreateAccountRefusesDescriptionsOfAnotherForm) {
    TempFolder folder;
    Platform platform(Bare(folder));
    // Each description has one thing wrong, and the text names it. Types are not converted: a
    // LoggerId of "7" is refused although it reads as a number, and so is a FlowControlled of 1.
    const struct {
        const wchar_t* description;
        const wchar_t* says;
    } cases[] = {
        {L"[]", L"an object"},
        {LR"({"EAccountID": "A1"})", L"unknown member \"EAccountID\""},
        {LR"({"Info": {}})", L"non-null \"EAccountID\""},
        {LR"({"Info": {"EAccountID": null}})", L"non-null \"EAccountID\""},
        {LR"({"Info": {"EAccountID": "A1"}, "LoggerId": "7"})", L"\"LoggerId\" must be an int"},
        {LR"({"Info": {"EAccountID": "A1"}, "Contracts": {}})", L"must be arrays"},
        {LR"({"Info": {"EAccountID": "A1"}, "Contracts": [{"Record": {}}]})", L"a contract is"},
        {LR"({"Info": {"EAccountID": "A1"}, "Positions": [1]})", L"a position is an object"},
        {LR"({"Info": {"EAccountID": "A1"}, "Records": {}})", L"must be arrays"},
        {LR"({"Info": {"EAccountID": "A1"}, "Records": [[]]})", L"a record is an object"},
        {LR"({"Info": {"EAccountID": "A1"}, "FlowControlled": 1})", L"must be a boolean"},
    };
    for (const auto& c : cases) {
        std::wstring error;
        EXPECT_FALSE(platform.CreateAccount(J(c.description), &error)) << Utility::WideToUtf8(c.description);
        EXPECT_NE(error.find(c.says), std::wstring::npos) << Utility::WideToUtf8(error);
    }
    // None of them left an account behind.
    EXPECT_FALSE(platform.FindAccount(Json::Value(L"A1")));
    // The id "A1" appeared in several refused descriptions. That it can be used now shows that a
    // refused description does not reserve its id.
    EXPECT_TRUE(platform.CreateAccount(J(LR"({"Info": {"EAccountID": "A1"}})")));
}

TEST(Platform, AccountRecordsAndTheCloudsDeviceId) {
    TempFolder folder;
    PlatformOptions options = Bare(folder);
    options.deviceId = L"device-7";
    Platform platform(options);
    // The two records differ in field "54", so the query for "DCE" has one to return and one to
    // leave out. The match comes back whole, with the fields that the query did not name.
    Handle<EntityAccount> account = platform.CreateAccount(J(
        LR"({"Info": {"EAccountID": "A1"}, "Records": [{"54": "DCE", "52": "D1", "161": "S1"}, {"54": "SHFE", "52": "F1"}]})"));
    ASSERT_TRUE(account);
    Json::Value records;
    account->QueryRecords(records, J(LR"({"54": "DCE"})"));
    EXPECT_EQ(records, J(LR"([{"54": "DCE", "52": "D1", "161": "S1"}])"));

    // User and Jgid are set before the query, and the record from GetCurrentUser is what
    // GetUserInfo takes; the UUID in its answer is the device id from the options.
    platform.Cloud().SetLoggedInUser(L"u1");
    platform.Cloud().SetJgid(L"g1");
    Json::Value user;
    platform.Cloud().GetCurrentUser(user);
    Json::Value info;
    platform.Cloud().GetUserInfo(info, user);
    EXPECT_EQ(info[L"UUID"], Json::Value(L"device-7"));

    // Without a device id the platform makes one of its own.
    TempFolder other;
    Platform second(Bare(other));
    second.Cloud().SetLoggedInUser(L"u1");
    second.Cloud().SetJgid(L"g1");
    second.Cloud().GetCurrentUser(user);
    second.Cloud().GetUserInfo(info, user);
    // 36 is the length of a GUID text without braces: 32 hexadecimal digits and 4 hyphens. The
    // variable still held "device-7", with 8 characters, from the first platform, so a stale value
    // would not pass.
    EXPECT_EQ(info[L"UUID"].asString().size(), 36u);
}

TEST(Platform, DrivePostsTheQueuedRepliesOfTheAccounts) {
    TempFolder folder;
    Platform platform(Bare(folder));
    ASSERT_TRUE(platform.Start());
    Handle<Recorder> recorder(new Recorder);
    // Subscribed before the account acts, so that a reply posted too early would be caught. The
    // handle is rebuilt from the raw pointer to get one of the interface type.
    platform.Core().NormalCentre().Subscribe(Handle<Interface::MsgHandlerI>(recorder.get()),
                                             Interface::MSG_TRADE_RAW_DATA);
    Handle<EntityAccount> account = platform.CreateAccount(J(LR"({"Info": {"EAccountID": "A1"}})"));
    ASSERT_TRUE(account);

    Json::Value answer;
    account->DoTradeAction(answer, Json::Value(6021),
                           J(LR"([null, {"54":"SHFE","63":"rb2501","112":"0","130":"1","129":"3500"}])"),
                           Json::Value());
    // Flush lets the centre deliver whatever it holds, so the emptiness check below is about the
    // account's queue and not about a delivery that is merely late.
    platform.Core().NormalCentre().Flush();
    EXPECT_TRUE(recorder->Messages().empty());  // nothing is posted until the host drives

    EXPECT_EQ(platform.Drive(), 2u);  // the reply and the order push
    platform.Core().NormalCentre().Flush();
    ASSERT_EQ(recorder->Messages().size(), 2u);
    // The reply comes first and the order push second. Its raw content gives the action back as
    // text, "6021", although the action was passed as an int.
    EXPECT_EQ(recorder->Messages()[0].second[L"RawContent"][0][L"3"], Json::Value(L"6021"));
    // The queue was emptied by the first round, so nothing is posted twice.
    EXPECT_EQ(platform.Drive(), 0u);
}

// An instruction provider that notes the thread each instruction ran on.
class Provider final : public Interface::InstructProviderI {
public:
    std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() override {
        return std::make_shared<std::vector<Utility::OptionMap>>(
            std::vector<Utility::OptionMap>{{{L"Instruct", L"Later"}}});
    }
    void ExecuteInstruct(Json::Value& result, const std::wstring&, const Json::Value&,
                         const Json::Value&) override {
        // These members have no lock. The test reads them before Drive is called and after it has
        // returned, so Drive has to wait until the UI thread has run the instruction.
        ranOn = std::this_thread::get_id();
        ++runs;
        result = Json::Value(true);
    }
    std::thread::id ranOn;
    int runs = 0;
};

TEST(Platform, DriveRunsDeferredInstructionsOnTheUiThread) {
    TempFolder folder;
    Platform platform(Bare(folder));
    ASSERT_TRUE(platform.Start());
    Handle<Provider> provider(new Provider);
    platform.Instructions().RegisterProvider(Handle<Interface::InstructProviderI>(provider.get()), {});

    Json::Value result;
    // CallLater makes the service keep the instruction instead of running it, so the count is
    // still 0 when this call returns.
    platform.Instructions().ExecuteInstruct(result, L"Later", Json::Value(), J(LR"({"CallLater": true})"));
    EXPECT_EQ(provider->runs, 0);

    EXPECT_EQ(platform.Drive(), 1u);
    EXPECT_EQ(provider->runs, 1);
    // Drive is called on the test's thread, so equality with the UI thread's id shows that the
    // instruction was handed over and not run in place.
    EXPECT_EQ(provider->ranOn, platform.Core().Ui().StdThreadId());
    EXPECT_EQ(platform.Drive(), 0u);
}

TEST(Platform, AdvanceClockFiresTheTimersThatCameDue) {
    TempFolder folder;
    Platform platform(Bare(folder));
    ASSERT_TRUE(platform.Start());
    ASSERT_NE(platform.GetManualClock(), nullptr);
    // The clock is set before the timer is added, which puts 9:01 exactly 60 seconds ahead.
    platform.GetManualClock()->SetDateTime(2024, 6, 3, 9, 0, 0);
    Handle<Recorder> recorder(new Recorder);
    platform.Core().NormalCentre().Subscribe(Handle<Interface::MsgHandlerI>(recorder.get()),
                                             Interface::MSG_TIMER_FIRED);

    Json::Value id;
    platform.Time().AddTimer(id, J(LR"({"Time": "9:01", "Repeat": false})"), Json::Value());
    platform.Time().StartTimer(id);

    // 59 seconds lead to 9:00:59, one short of the timer. The negative count must not move
    // anything: had it set the clock back to 9:00:54, the single second after it would not reach
    // 9:01:00 and the last call would return 0.
    EXPECT_EQ(platform.AdvanceClock(59), 0u);
    EXPECT_EQ(platform.AdvanceClock(-5), 0u);
    EXPECT_EQ(platform.AdvanceClock(1), 1u);
    platform.Core().NormalCentre().Flush();
    ASSERT_EQ(recorder->Messages().size(), 1u);
    EXPECT_EQ(recorder->Messages()[0].second, id);
}

TEST(Platform, TheManualClockDrivesTheProcesssSystemClockFromStartToStop) {
    TempFolder folder;
    {
        Platform platform(Bare(folder));
        // Construction alone must leave the process's clock as it is. The driving is process-wide
        // state, so it is tied to the time between Start and Stop.
        EXPECT_FALSE(Port::SystemClockIsDriven());
        ASSERT_TRUE(platform.Start());
        platform.GetManualClock()->SetDateTime(2024, 6, 3, 9, 0, 0);
        EXPECT_EQ(Port::SystemClockSeconds(), 1717376400);  // 01:00 UTC
        // 90 seconds on from 09:00:00 is 09:01:30, which must show both in the count of seconds
        // (1717376400 + 90) and in the local date and time.
        platform.AdvanceClock(90);
        EXPECT_EQ(Port::SystemClockSeconds(), 1717376490);
        const Port::LocalTime t = Port::GetLocalTime();
        EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  (std::vector<int>{2024, 6, 3, 9, 1, 30}));
        platform.Stop();
        EXPECT_FALSE(Port::SystemClockIsDriven());
    }
    // The second platform is made after the first has let go of the process's clock, so a clock
    // that is still driven would be noticed here.
    PlatformOptions options = Bare(folder);
    options.manualClock = false;
    Platform onTheSystemClock(options);
    ASSERT_TRUE(onTheSystemClock.Start());
    EXPECT_FALSE(Port::SystemClockIsDriven());
}

TEST(Platform, EngineLogLinesAreThoseWrittenSinceStart) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("Bin/Log"));
    // This line is 9 bytes long and there before Start. Start notes the size of each file, and
    // reading later begins behind it.
    WriteFile(folder.File("Bin/Log/a.log"), "old line\n");
    PlatformOptions options = Bare(folder);
    options.engineLogFolder = folder.WideFile("Bin/Log");
    Platform platform(options);
    ASSERT_TRUE(platform.Start());
    // Appends, so the old bytes keep their place before the noted size. The carriage return must
    // not appear in the line that comes back. The file written next did not exist at Start, so it
    // is read from its beginning.
    std::ofstream(folder.File("Bin/Log/a.log"), std::ios::app | std::ios::binary) << "new line\r\n";
    WriteFile(folder.File("Bin/Log/b.log"), "second file\n");
    EXPECT_EQ(platform.EngineLogLines(), (std::vector<std::wstring>{L"new line", L"second file"}));
}

TEST(Platform, TheSystemClockCannotBeAdvanced) {
    TempFolder folder;
    PlatformOptions options = Bare(folder);
    options.manualClock = false;
    Platform platform(options);
    ASSERT_TRUE(platform.Start());
    EXPECT_FALSE(platform.HasManualClock());
    EXPECT_EQ(platform.GetManualClock(), nullptr);
    // A caller can tell this 0 from "no timer was due" by HasManualClock or by the null pointer.
    EXPECT_EQ(platform.AdvanceClock(3600), 0u);
}

TEST(Platform, GlobalValuesPersistFromOneRunToTheNext) {
    TempFolder folder;
    PlatformOptions options = Bare(folder);
    options.databaseFile = folder.WideFile("Data/QXTrade.sqlite");
    // Gives back an empty handle when the database does not open, so that the assertion at the
    // caller reports it instead of a call through an empty handle.
    auto table = [](Platform& platform) {
        Handle<Interface::DatabaseI> database;
        platform.Database().OpenDatabase(database, L"QXTrade", Json::Value());
        Handle<Interface::DataTableI> global;
        if (database)
            database->OpenTable(global, L"Global", Json::Value());
        return global;
    };
    {
        // This platform lives in a block of its own, so it is gone before the next one opens the
        // same file. The value can then reach the second run by way of the file alone.
        Platform platform(options);
        ASSERT_TRUE(platform.Start());
        Handle<Interface::DataTableI> global = table(platform);
        ASSERT_TRUE(global);
        global->GetWritableData()[L"Lock"] = Json::Value(0);
        global->CommitData();
    }
    Platform platform(options);
    ASSERT_TRUE(platform.Start());
    Handle<Interface::DataTableI> global = table(platform);
    ASSERT_TRUE(global);
    Json::Value data;
    global->GetData(data);
    EXPECT_EQ(data, J(LR"({"Lock": 0})"));
}

}  // namespace
}  // namespace Olvex::Host
