// The engine's log: its own lines in the service library's log file, account lines in the platform's log
// service, the logger ids, and the two folder operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/UtcClock.h"
#include "engine/testing/EngineTestPlatform.h"
#include "framework/utility/testing/TempFolder.h"

namespace Olvex::Engine::testing {
namespace {

// Writes engine, account and raw log lines through a ProbeEngine and checks where they land:
// engine lines in the text an EngineLogReader returns, account lines in platform.log with the
// logger id their account answers. Tests that read engine text make the reader before they write.
// The fixture loads the logger library up front, because without it the engine's own lines are
// dropped silently. Further tests cover the user's folders, for which a separate test builds its
// own platform to take services away one at a time.
class EngineLogTest : public ::testing::Test {
protected:
    EngineLogTest() : engine(new ProbeEngine) { engine->LoadLoggerMgr(); }

    // Declared ahead of the engine, so it is built first and still stands when the fixture's
    // engine handle is released.
    EngineTestPlatform platform;
    Handle<ProbeEngine> engine;
};

TEST_F(EngineLogTest, ServiceLibraryIsLoadedFromTheComponentsFolder) {
    // LoadLoggerMgr returns without a word when the library or its export is missing, so this
    // assertion is what names the cause.
    ASSERT_NE(GetEngineLoggerMgr(), nullptr) << "Components/libKZSvc.so beside the test is missing";
}

TEST_F(EngineLogTest, FirstEngineLineCreatesLogger1000InTheLogFolder) {
    EngineLogReader reader;
    // No id is entered under the null account yet, so this line enters 1000 and creates the
    // logger; the next line finds 1000 and goes straight to the write. The empty module falls back
    // to the default name, while the second line keeps its own.
    engine->WriteEngineLog(3, L"first", L"d1", L"");
    engine->WriteEngineLog(4, L"second", L"", L"我的模块");
    ASSERT_EQ(engine->loggers.size(), 1u) << "later lines skip the creation";
    EXPECT_EQ(engine->loggers[0].id, 1000);
    EXPECT_EQ(engine->loggers[0].path, Kernel::GetAppDir() + L"/Log");
    EXPECT_EQ(engine->loggers[0].name, Utility::GetModuleName());

    std::string text = reader.NewText();
    EXPECT_NE(text.find(EngineLogReader::Line(3, L"交易引擎", L"first", L"d1")), std::string::npos) << text;
    EXPECT_NE(text.find(EngineLogReader::Line(4, L"我的模块", L"second", L"")), std::string::npos) << text;
}

std::int64_t KeptClock() {
    return 1767268245;  // 2026-01-01 11:50:45 UTC
}

TEST_F(EngineLogTest, ConfigurationFileKeptBeforeAWriteIsNamedInTheEngineLog) {
    Utility::testing::TempFolder folder;
    {
        std::ofstream out(folder.File("cfg.json"), std::ios::binary);
        // The comma after "v" is not valid JSON, which makes this a file that cannot be read
        // completely.
        out << R"({"A":{"k":"v",}, "B":{"keep":"me"}})";
    }
    SetUtcSource(&KeptClock);
    EngineLogReader reader;
    CQXTCfg& store = engine->ConfigStore();
    store.Open(folder.WideFile("cfg.json").c_str(), 3, L"acct");
    // The immediate write is what sets the unreadable original aside and logs its new name.
    store.SetString(L"A", L"k2", L"x", 3, CFG_WRITE_NOW, L"acct");
    SetUtcSource(nullptr);
    // The suffix is the pinned clock as UTC date and time: 1767268245 gives 20260101T115045.
    const std::wstring kept = folder.WideFile("cfg.json.unreadable-20260101T115045");
    EXPECT_TRUE(std::filesystem::exists(folder.File("cfg.json.unreadable-20260101T115045")));
    EXPECT_NE(reader.NewText().find(EngineLogReader::Line(
                  14, L"交易引擎", L"配置文件未能完整读取，写入前已将原文件另存为 " + kept, L"")),
              std::string::npos);
}

TEST_F(EngineLogTest, AccountLineWithoutAnyAccountGoesToTheEngineLog) {
    EngineLogReader reader;
    // The null account is replaced by the current one, which is null here too, so the line ends up
    // with WriteEngineLog.
    engine->WriteAccountLog(14, Json::Value(), L"no account", L"detail", L"");
    EXPECT_NE(reader.NewText().find(EngineLogReader::Line(14, L"交易引擎", L"no account", L"detail")),
              std::string::npos);
    EXPECT_EQ(platform.log->LineCount(), 0u);
}

TEST_F(EngineLogTest, AccountLineGoesToTheAccountsLogger) {
    Handle<RecordingAccount> a = platform.accounts->Add(J(L"\"A\""), 31);
    const Json::Value account = J(L"{\"EAccountID\": \"A\"}");
    // This write finds no id, asks the account object for it and enters 31; the second takes 31
    // from the engine's map.
    engine->WriteAccountLog(14, account, L"one", L"d", L"");
    engine->WriteAccountLog(9, account, L"two", L"", L"模块");
    std::vector<Host::LogLine> lines = platform.log->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].loggerId, 31);
    EXPECT_EQ(lines[0].logKind, 10);
    EXPECT_EQ(lines[0].level, 14);
    EXPECT_EQ(lines[0].module, L"交易引擎");
    EXPECT_EQ(lines[0].text, L"one");
    EXPECT_EQ(lines[0].detail, L"d");
    EXPECT_EQ(lines[1].level, 9);
    EXPECT_EQ(lines[1].module, L"模块");
    EXPECT_EQ(a->CallsOf("GetLoggerId").size(), 1u) << "the id is remembered";
}

TEST_F(EngineLogTest, EachEngineFindsTheIdsOfTheAccountsItWritesFor) {
    platform.accounts->Add(J(L"\"A\""), 31);
    platform.accounts->Add(J(L"\"B\""), 32);
    const Json::Value a = J(L"{\"EAccountID\": \"A\"}");
    const Json::Value b = J(L"{\"EAccountID\": \"B\", \"VAccountID\": \"V\"}");
    // The order exercises the thread's one remembered entry. The first a and the first b are
    // misses that only fill the map, the second b is found there and remembered, and the last a
    // differs from that b, so it is read from the map and remembered in turn.
    for (const Json::Value* account : {&a, &b, &b, &a})
        engine->WriteAccountLog(14, *account, L"line", L"", L"");
    // A later engine, which may be made where this one was, asks the account for its id afresh.
    engine = Handle<ProbeEngine>();
    // The thread still remembers a with 31 under the old engine's serial. Only the differing
    // serial makes the new engine ask again, so a stale entry would show as 31 instead of 47.
    platform.accounts->Add(J(L"\"A\""), 47);
    Handle<ProbeEngine> later(new ProbeEngine);
    later->WriteAccountLog(14, a, L"later", L"", L"");
    std::vector<int> ids;
    for (const Host::LogLine& line : platform.log->Lines())
        ids.push_back(line.loggerId);
    EXPECT_EQ(ids, (std::vector<int>{31, 32, 32, 31, 47}));
}

TEST_F(EngineLogTest, NullAccountMeansTheCurrentAccount) {
    platform.accounts->Add(J(L"\"A\""), 31);
    engine->SetCurrentAccount(J(L"{\"EAccountID\": \"A\"}"));
    engine->WriteAccountLog(14, Json::Value(), L"current", L"", L"");
    std::vector<Host::LogLine> lines = platform.log->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].loggerId, 31);
}

TEST_F(EngineLogTest, AccountUnknownToTheManagerWritesNothingAndIsAskedAgain) {
    EngineLogReader reader;
    engine->WriteAccountLog(14, J(L"{\"EAccountID\": \"nobody\"}"), L"lost", L"", L"");
    // A negative id is returned on before anything is entered, so the same account costs a second
    // lookup.
    engine->WriteAccountLog(14, J(L"{\"EAccountID\": \"nobody\"}"), L"lost", L"", L"");
    EXPECT_EQ(platform.log->LineCount(), 0u);
    EXPECT_EQ(reader.NewText().find("lost"), std::string::npos);
    EXPECT_EQ(platform.accounts->Lookups().size(), 2u);
    // Comes after the count above, since this call asks the manager as well.
    EXPECT_EQ(engine->GetAccountLoggerId(J(L"{\"EAccountID\": \"nobody\"}")), -1);
}

TEST_F(EngineLogTest, WithoutLogServiceAccountLinesAreDropped) {
    platform.accounts->Add(J(L"\"A\""), 31);
    platform.Remove(platform.log);
    // The id is still found as 31, but no service can be lent to write the line; it is not
    // diverted to the engine log.
    engine->WriteAccountLog(14, J(L"{\"EAccountID\": \"A\"}"), L"dropped", L"", L"");
    EXPECT_EQ(platform.log->LineCount(), 0u);
}

TEST_F(EngineLogTest, RawLinesNeedNoCreatedLogger) {
    const std::string path = Utility::ToFileName(Kernel::GetAppDir() + L"/Log/Logger4242.log");
    std::error_code ec;
    // A file left by an earlier run could satisfy the search below. The error code overload keeps
    // a failed removal from throwing.
    std::filesystem::remove(path, ec);
    engine->WriteLoggerRaw(4242, 11, 2, L"mod", L"raw text", L"not read");
    // The file is read directly below, so buffered lines have to reach it first.
    GetEngineLoggerMgr()->Flush();
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The tab before the line end closes an empty detail field: WriteLoggerRaw passes an empty
    // string in place of its last argument.
    EXPECT_NE(text.find("\t11\t2\tmod\traw text\t\n"), std::string::npos) << text;
    EXPECT_TRUE(engine->loggers.empty());
}

TEST_F(EngineLogTest, TradeCfgPathIsMadeInTheUsersFolder) {
    const std::wstring expected = platform.folder.WidePath() + L"/User/tester/TradeCfg/";
    // The path keeps its trailing slash and the call itself creates the folder, whereas
    // GetUserDataPath returns the user's folder as it stands.
    EXPECT_EQ(engine->GetTradeCfgPath(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(Utility::ToFileName(expected)));
    EXPECT_EQ(engine->GetUserDataPath(), platform.folder.WidePath() + L"/User/tester");
}

TEST(EngineFolderTest, WithoutUserFolderNothingIsMade) {
    EngineTestPlatform platform;
    platform.Remove(platform.users);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_EQ(engine->GetTradeCfgPath(), L"");
    // Without a user folder this falls back to the system manager, which is not registered until
    // further down.
    EXPECT_EQ(engine->GetUserDataPath(), L"");

    // A user without a folder: the path would hang from the root of the file system.
    Handle<Host::UserMgrService> nameless(new Host::UserMgrService(platform.folder.WidePath(), L""));
    platform.Add(nameless);
    EXPECT_EQ(engine->GetTradeCfgPath(), L"");
    EXPECT_FALSE(std::filesystem::exists("/TradeCfg"));

    Handle<Host::SysMgrService> system(new Host::SysMgrService(L"/data/users", L"1.0"));
    platform.Add(system);
    // The user's folder is still empty, so the answer now comes from the system manager's
    // UserDataPath.
    EXPECT_EQ(engine->GetUserDataPath(), L"/data/users");
}

}  // namespace
}  // namespace Olvex::Engine::testing
