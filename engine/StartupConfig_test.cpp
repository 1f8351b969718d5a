// The start-up configuration: what the engine holds after starting on each "QXTrade.json" document.
// This test runs from a folder of its own, so the configuration folder it writes belongs to it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/testing/EngineTestPlatform.h"
#include "framework/utility/FileCache.h"

namespace Olvex::Engine::testing {
namespace {

// The account types of each login type as "type:[a,b];...", and the virtual account of each login type as
// "type=VAccountID;...".
std::string AccountTypesText(const QXTEngineInterface& engine) {
    std::string text;
    // Login types and the account types within each come out in ascending order, so the text does
    // not depend on the order in the document: types 5 and 0 under login type 2 give "2:[0,5]".
    for (const auto& [loginType, types] : engine.LoginTypeAccountTypes()) {
        text += (text.empty() ? "" : ";") + std::to_string(loginType) + ":[";
        // The inner list needs a flag of its own: text already holds something like "2:[" here, so
        // testing it for emptiness would put a comma before the first number.
        bool first = true;
        for (int type : types) {
            text += (first ? "" : ",") + std::to_string(type);
            first = false;
        }
        text += "]";
    }
    return text;
}

// Writes one "type=id" pair per login type, such as "7=QXTEngine:P". A record without a VAccountID
// shows as "?", so it fails the comparison visibly instead of leaving a blank.
std::string VAccountsText(const QXTEngineInterface& engine) {
    std::string text;
    for (const auto& [loginType, record] : engine.LoginTypeVAccounts())
        text += (text.empty() ? "" : ";") + std::to_string(loginType) + "=" +
                Utility::WideToUtf8(GetJsonString(record, L"VAccountID", L"?"));
    return text;
}

// Gives each test a new platform and a configuration folder without a document. A test writes its
// document first and calls Start afterwards, because the engine reads the file while starting.
class StartupConfigTest : public ::testing::Test {
protected:
    // The path is a member declared before the platform, so it is worked out before the platform
    // exists; the constructor's body runs once both are there.
    StartupConfigTest() : file(Utility::WideToUtf8(Kernel::GetCfgDir()) + "/TradeCfg/QXTrade.json") {
        // An output stream does not create folders, so they must exist before the first write.
        // Folders that are already there are no error.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // Clears what an interrupted earlier run may have left behind, which the "no file"
        // expectations would otherwise trip over.
        RemoveDocument();
    }
    // The body runs before the members are destroyed, so the platform is still up while the file
    // goes and the cache is told.
    ~StartupConfigTest() override { RemoveDocument(); }

    // The file cache keeps serving the file it read until it is told that the file was replaced.
    void WriteDocument(const std::string& text) {
        {
            // The inner scope closes the stream, and so flushes it, before the cache is told;
            // otherwise the file could be read again half written. Truncation matters when a
            // shorter document follows a longer one.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
        }
        CFileCache::FollowReplacedFile(Utility::Utf8ToWide(file));
    }
    // Removing a file that is not there is no error, so this can be called at any time. The cache
    // has to hear of it too, or the next start could still be served the removed document.
    void RemoveDocument() {
        std::filesystem::remove(file);
        CFileCache::FollowReplacedFile(Utility::Utf8ToWide(file));
    }
    // Each call makes a new engine, so the account maps and flags of an earlier start cannot leak
    // into the next result.
    Handle<QXTEngineInterface> Start() {
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);
        engine->StartService();
        return engine;
    }

    const std::string file;
    EngineTestPlatform platform;
};

// Runs a table of documents through the same steps: put the file in place, start a new engine,
// compare everything it took from the file. The expected values record how tolerant each reader is
// of wrong kinds.
TEST_F(StartupConfigTest, WhatTheEngineHoldsAfterStartingOnEachDocument) {
    struct Case {
        const char* name;
        std::string document;  // "missing": no file
        // Has to be a JSON number: 3 gives 3, while "3" and [3] fall back to 0. In the row with
        // the syntax error the members before the break still count, hence 5 there.
        int softwareType;
        // Any number other than 0 switches it on, so 1 and 2 both do. The JSON value true, the
        // text "1" and an object are not numbers and leave it off.
        bool singleAccount;
        // True when "Group" is an array holding an object whose "CloudCfg" is not null. The value
        // itself does not matter, so 0 counts, whereas a "Group" written as an object does not.
        bool cloud;
        // In the form of AccountTypesText, filled from "VAccountList" alone. In the mixed row, "5"
        // and " 5" both give 5, "-3x" gives -3 and 3.9 gives 3; "x7", null and true have no
        // leading digits and fall on 0; the array and the object are skipped. The set drops
        // duplicates, leaving [-3,0,3,5].
        std::string accountTypes;
        // In the form of VAccountsText. Types 99 to 102 have generators of their own and any other
        // type uses QXTEngine. When a login type comes twice the later record wins but the first
        // set of account types stays: "Second" stands beside [8]. An element whose identity is an
        // array or an object yields no account and so appears in neither text.
        std::string vAccounts;
    };
    // Each row states every value, so a document that sets one member also proves that the others
    // keep their defaults. The two lists meet in the row for type 100: the first makes
    // QXTEngineOption:StockOption with types [6], then "Options": "100" in the second replaces the
    // record with QXTEngine:Options and leaves [6] alone. A "LoginType" given as an object is
    // walked too, but its elements are texts, not objects, so nothing comes of it.
    const std::vector<Case> cases = {
        {.name = "no file",
         .document = "missing",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "empty object",
         .document = "{}",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "not an object",
         .document = "[1, 2]",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "syntax error",
         .document = R"({"SoftwareType": 5, "SingleAccount": 1,)",
         .softwareType = 5,
         .singleAccount = true,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "software type",
         .document = R"({"SoftwareType": 3})",
         .softwareType = 3,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "software type as text",
         .document = R"({"SoftwareType": "3"})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "software type as array",
         .document = R"({"SoftwareType": [3]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "single account 1",
         .document = R"({"SingleAccount": 1})",
         .softwareType = 0,
         .singleAccount = true,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "single account 2",
         .document = R"({"SingleAccount": 2})",
         .softwareType = 0,
         .singleAccount = true,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "single account true",
         .document = R"({"SingleAccount": true})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "single account text",
         .document = R"({"SingleAccount": "1"})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "single account object",
         .document = R"({"SingleAccount": {"a": 1}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "generators",
         .document = R"({"VAccountList": [{"Type": 99, "Identity": "M"}, {"Type": 100, "Identity": "O"},
             {"Type": 101, "Identity": "A"}, {"Type": 102, "Identity": "C"}, {"Type": 7, "Identity": "P"}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "7:[];99:[];100:[];101:[];102:[]",
         .vAccounts =
             "7=QXTEngine:P;99=QXTEngineMultiAccount:M;100=QXTEngineOption:O;101=QXTEngineArbitrage:A;"
             "102=QXTEngineStockCredit:C"},
        {.name = "account types as numbers and texts",
         .document =
             R"({"VAccountList": [{"Type": 2, "Identity": "S", "LoginType": [0, "5", " 5", "-3x", "x7", 3.9,
             [1], {"n": 4}, null, true]}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "2:[-3,0,3,5]",
         .vAccounts = "2=QXTEngine:S"},
        {.name = "account types as an object",
         .document = R"({"VAccountList": [{"Type": 2, "Identity": "S", "LoginType": {"a": 8, "b": "6"}}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "2:[6,8]",
         .vAccounts = "2=QXTEngine:S"},
        {.name = "account types as a number",
         .document = R"({"VAccountList": [{"Type": 2, "Identity": "S", "LoginType": 8}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "2:[]",
         .vAccounts = "2=QXTEngine:S"},
        {.name = "same login type twice",
         .document = R"({"VAccountList": [{"Type": 1, "Identity": "First", "LoginType": [8]},
             {"Type": 1, "Identity": "Second", "LoginType": [9]}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "1:[8]",
         .vAccounts = "1=QXTEngine:Second"},
        {.name = "numeric identity",
         .document = R"({"VAccountList": [{"Type": 1, "Identity": 42}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "1:[]",
         .vAccounts = "1=QXTEngine:42"},
        {.name = "wrong kinds in an element",
         .document = R"({"VAccountList": [{"Type": "100", "Identity": "T"}, {"Type": 3, "Identity": {"x": 1}},
             {"Type": 4, "Identity": ["y"]}, 5, "text", null]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "0:[]",
         .vAccounts = "0=QXTEngine:T"},
        {.name = "account list of another kind",
         .document = R"({"VAccountList": "Futures"})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "login type list, two members",
         .document = R"({"LoginType": [{"Gold": "7", "Silver": 11}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = "7=QXTEngine:Gold;11=QXTEngine:Silver"},
        {.name = "login type list replaces the record, not the types",
         .document = R"({"VAccountList": [{"Type": 100, "Identity": "StockOption", "LoginType": [6]}],
             "LoginType": [{"Options": "100"}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "100:[6]",
         .vAccounts = "100=QXTEngine:Options"},
        {.name = "login type list, wrong kinds",
         .document = R"({"LoginType": [{"A": [7], "B": {"x": 1}, "C": "x", "D": null}, 3, "E", [{"F": 1}]]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = "0=QXTEngine:D"},
        {.name = "login type list of another kind",
         .document = R"({"LoginType": {"Gold": "7"}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "cloud configured",
         .document = R"({"NetConfig": {"Group": [{"Name": "a"}, {"CloudCfg": {"Port": 1}}]}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = true,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "cloud configured as a number",
         .document = R"({"NetConfig": {"Group": [1, {"CloudCfg": 0}]}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = true,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "cloud null",
         .document = R"({"NetConfig": {"Group": [{"CloudCfg": null}]}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "no cloud member",
         .document = R"({"NetConfig": {"Group": [{"Name": "a"}]}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "group is an object",
         .document = R"({"NetConfig": {"Group": {}}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "group object with cloud",
         .document = R"({"NetConfig": {"Group": {"g": {"CloudCfg": 1}}}})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
        {.name = "net config of another kind",
         .document = R"({"NetConfig": [{"Group": [{"CloudCfg": 1}]}]})",
         .softwareType = 0,
         .singleAccount = false,
         .cloud = false,
         .accountTypes = "",
         .vAccounts = ""},
    };
    // The rows share one platform and its virtual account manager; the document and the engine are
    // new for each.
    for (const Case& c : cases) {
        // Adds the row's name to any failure below. The checks do not stop the loop, so one run
        // reports all failing rows.
        SCOPED_TRACE(c.name);
        // The marker is not written as text. The file has to be removed for it, so such a row may
        // stand anywhere in the table, even after rows that wrote one.
        if (c.document == "missing")
            RemoveDocument();
        else
            WriteDocument(c.document);
        Handle<QXTEngineInterface> engine = Start();
        // The engine stores a software type even when the document names none, so 0 is expected
        // for the missing file as well.
        EXPECT_EQ(engine->GetGlobalInt(L"SoftwareType", nullptr), c.softwareType);
        EXPECT_EQ(engine->SingleAccountFlag(), c.singleAccount);
        EXPECT_EQ(engine->CloudFlag(), c.cloud);
        EXPECT_EQ(AccountTypesText(*engine), c.accountTypes);
        EXPECT_EQ(VAccountsText(*engine), c.vAccounts);
        std::wstring startTime;
        // The start time has nothing to do with the document, so finding it shows that the start
        // went on after an absent or broken file.
        EXPECT_FALSE(engine->GetGlobalString(L"StartTime", startTime).empty());
    }
}

// Ties the client's sample configuration to what the engine makes of it: a change to the accounts,
// the software type or the cloud groups in that file needs the matching change here.
TEST_F(StartupConfigTest, SampleClientDocument) {
    // Read from the source tree through a path set by the build, because the test runs in a folder
    // of its own.
    std::ifstream sample(std::string(OLVEX_SOURCE_DIR) + "/client/Cfg/TradeCfg/QXTrade.json",
                         std::ios::binary);
    // Without this stop, an unreadable sample would be written as an empty document and show up as
    // a string of misleading mismatches.
    ASSERT_TRUE(sample);
    // The sample is copied byte for byte into the configuration folder, the place the engine reads
    // from; the stream iterators skip no white space.
    WriteDocument(std::string((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>()));
    Handle<QXTEngineInterface> engine = Start();
    EXPECT_EQ(engine->GetGlobalInt(L"SoftwareType", nullptr), 3);
    EXPECT_FALSE(engine->SingleAccountFlag());
    EXPECT_TRUE(engine->CloudFlag());
    // Login type 7 is missing here yet has an account below: it comes from the "LoginType" list,
    // which makes records but no account types.
    EXPECT_EQ(AccountTypesText(*engine), "1:[8];2:[0,5];99:[0,8];100:[6]");
    EXPECT_EQ(
        VAccountsText(*engine),
        "1=QXTEngine:Futures;2=QXTEngine:Securities;7=QXTEngine:Gold;99=QXTEngineMultiAccount:MultiAccount;"
        "100=QXTEngineOption:StockOption");
    // The record is the manager's own.
    EXPECT_EQ(engine->LoginTypeVAccounts().at(100),
              J(LR"({"VAccountID": "QXTEngineOption:StockOption", "Type": "VAccountID",
                     "Generator": "QXTEngineOption", "Identity": "StockOption"})"));
}

TEST_F(StartupConfigTest, WithoutTheVirtualAccountManagerTheOtherStepsRun) {
    // Both lists name accounts that could be made, so the empty maps below can only come from the
    // absent manager. The empty "CloudCfg" object is not null and therefore counts as configured.
    WriteDocument(R"({"SoftwareType": 4, "SingleAccount": 1, "VAccountList": [{"Type": 1, "Identity": "F"}],
                     "LoginType": [{"G": "7"}], "NetConfig": {"Group": [{"CloudCfg": {}}]}})");
    // Must come before the start, since both account loaders ask the kernel for the manager at
    // that point and return at once when there is none.
    platform.Remove(platform.virtuals);
    Handle<QXTEngineInterface> engine = Start();
    EXPECT_EQ(engine->GetGlobalInt(L"SoftwareType", nullptr), 4);
    // The flag is set before the accounts are loaded, so the early return there does not lose it.
    EXPECT_TRUE(engine->SingleAccountFlag());
    EXPECT_TRUE(engine->CloudFlag());
    // Account types are kept only along with a record that was made, so this map stays empty too,
    // not just the one with the records.
    EXPECT_TRUE(engine->LoginTypeAccountTypes().empty());
    EXPECT_TRUE(engine->LoginTypeVAccounts().empty());
}

// Both lists reach the manager: one virtual account per element and per member.
TEST_F(StartupConfigTest, EveryVirtualAccountComesFromTheManager) {
    // Type 101 selects the arbitrage generator. Members of the second list use QXTEngine, with the
    // member's name as identity and its value as login type: "Z": "1" becomes QXTEngine:Z under
    // login type 1.
    WriteDocument(
        R"({"VAccountList": [{"Type": 101, "Identity": "Arb"}], "LoginType": [{"Z": "1", "A": "2"}]})");
    Handle<QXTEngineInterface> engine = Start();
    std::set<Json::Value> ids;
    // Asks the manager rather than the engine, so an account the engine recorded without the
    // manager knowing it would be missed here and fail the test.
    platform.virtuals->GetVirtualAccountList(ids, Json::Value());
    const std::set<Json::Value> expected = {Json::Value(L"QXTEngineArbitrage:Arb"),
                                            Json::Value(L"QXTEngine:A"), Json::Value(L"QXTEngine:Z")};
    // Whole sets are compared, so an extra account fails just as a missing one does, and the order
    // of creation plays no part.
    EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace Olvex::Engine::testing
