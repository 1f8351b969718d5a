// The configuration store: account keys and file types, what unknown accounts and types give, and the
// removal of accounts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "engine/QXTCfg.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"

namespace {

using Olvex::Utility::testing::TempFolder;
namespace Utility = Olvex::Utility;

using Json::testing::J;

class QXTCfgTest : public ::testing::Test {
protected:
    std::wstring PathOf(const std::string& name) const { return folder.WideFile(name); }
    // Truncation replaces any earlier content, so a test can rewrite a file between two opens.
    void WriteRaw(const std::string& name, const std::string& text) {
        std::ofstream out(folder.File(name), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The text is parsed before it is compared, so spacing in the written file does not matter.
    Json::Value OnDisk(const std::string& name) const {
        std::ifstream in(folder.File(name), std::ios::binary);
        return J(Utility::Utf8ToWide(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
    }
    // The preset buffer separates three outcomes: a stored value, "dflt" when the file exists but
    // the key does not, and "untouched" when the store found no file for the account and type.
    std::wstring Read(const wchar_t* key, int fileType, const wchar_t* account) {
        wchar_t buffer[32] = L"untouched";
        store.GetString(L"D", key, L"dflt", buffer, 32, fileType, account);
        return buffer;
    }

    TempFolder folder;
    CQXTCfg store;
};

TEST_F(QXTCfgTest, EachAccountAndFileTypeHasItsOwnFile) {
    WriteRaw("a3.json", R"({"D": {"k": "a3"}})");
    WriteRaw("a4.json", R"({"D": {"k": "a4"}})");
    WriteRaw("b3.json", R"({"D": {"k": "b3"}})");
    WriteRaw("default.json", R"({"D": {"k": "default"}})");
    // Types 3 and 4 of "A" and type 3 of "B" overlap in key or type, so a lookup that ignored
    // either would return the wrong text.
    store.Open(PathOf("a3.json").c_str(), 3, L"A");
    store.Open(PathOf("a4.json").c_str(), 4, L"A");
    store.Open(PathOf("b3.json").c_str(), 3, L"B");
    store.Open(PathOf("default.json").c_str(), 3, nullptr);

    EXPECT_EQ(Read(L"k", 3, L"A"), L"a3");
    EXPECT_EQ(Read(L"k", 4, L"A"), L"a4");
    EXPECT_EQ(Read(L"k", 3, L"B"), L"b3");
    // A null and an empty key both name the default account.
    EXPECT_EQ(Read(L"k", 3, nullptr), L"default");
    EXPECT_EQ(Read(L"k", 3, L""), L"default");

    store.SetString(L"D", L"n", L"new", 4, CFG_WRITE_NOW, L"A");
    // Only the file of type 4 changes; the neighbour of the same account, checked next, keeps its
    // content.
    EXPECT_EQ(OnDisk("a4.json"), J(LR"({"D": {"k": "a4", "n": "new"}})"));
    EXPECT_EQ(OnDisk("a3.json"), J(LR"({"D": {"k": "a3"}})"));
    // A deferred write shows on disk only after Save, so the file is compared once before it and
    // once after.
    store.SetInt(L"D", L"i", 5, 3, CFG_WRITE_ON_SAVE, L"B");
    EXPECT_EQ(OnDisk("b3.json"), J(LR"({"D": {"k": "b3"}})"));
    store.Save(3, L"B");
    EXPECT_EQ(OnDisk("b3.json"), J(LR"({"D": {"i": "5", "k": "b3"}})"));
    store.Remove(L"D", L"k", 3, CFG_WRITE_NOW, L"A");
    // Removing the last key leaves the section behind as an empty object.
    EXPECT_EQ(OnDisk("a3.json"), J(LR"({"D": {}})"));

    Json::Value out;
    store.GetJson(L"D", L"k", Json::Value(), out, 3, L"B");
    EXPECT_EQ(out, Json::Value(L"b3"));
    // The number is on disk as the text "5" and is converted back when read.
    EXPECT_EQ(store.GetInt(L"D", L"i", 0, 3, L"B"), 5);
}

// Unknown account keys and file types outside 2 to 7 leave everything as it was.
TEST_F(QXTCfgTest, UnknownAccountOrFileTypeChangesNothing) {
    WriteRaw("a.json", R"({"D": {"k": "v"}})");
    store.Open(PathOf("a.json").c_str(), 2, L"A");
    struct Case {
        int fileType;
        const wchar_t* account;
    };
    // Types 1 and 8 lie just outside the range. The last case has a valid type but a null key,
    // which names the default account, and that was never opened.
    const std::vector<Case> cases = {
        {.fileType = 3, .account = L"never"}, {.fileType = 1, .account = L"A"},
        {.fileType = 8, .account = L"A"},     {.fileType = 0, .account = L"A"},
        {.fileType = -5, .account = L"A"},    {.fileType = 2, .account = nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileType);
        EXPECT_EQ(store.GetInt(L"D", L"k", 77, c.fileType, c.account), 77);
        EXPECT_EQ(Read(L"k", c.fileType, c.account), L"untouched");
        // The preset array differs from both null and the default, so either of them written to
        // out would be noticed.
        Json::Value out = J(L"[1]");
        store.GetJson(L"D", L"k", Json::Value(L"dflt"), out, c.fileType, c.account);
        EXPECT_EQ(out, J(L"[1]"));
        store.SetString(L"D", L"k", L"changed", c.fileType, CFG_WRITE_NOW, c.account);
        store.SetInt(L"D", L"k", 1, c.fileType, CFG_WRITE_NOW, c.account);
        store.Remove(L"D", L"", c.fileType, CFG_WRITE_NOW, c.account);
        store.Save(c.fileType, c.account);
        // Checked after all four changing calls, so a write that strayed into the one open file
        // would show here.
        EXPECT_EQ(OnDisk("a.json"), J(LR"({"D": {"k": "v"}})"));
    }
    EXPECT_EQ(Read(L"k", 2, L"A"), L"v");
}

TEST_F(QXTCfgTest, OpenWithFileTypeOutsideTheRangeCreatesNoAccount) {
    for (int fileType : {0, 1, 8, 100}) {
        store.Open(PathOf("x.json").c_str(), fileType, L"Z");
        EXPECT_EQ(store.GetInt(L"D", L"k", 3, 2, L"Z"), 3);
        // This is the telling check. GetInt gives its default with or without an account, but an
        // account created by mistake would make this read return "dflt".
        EXPECT_EQ(Read(L"k", 2, L"Z"), L"untouched");
    }
}

// Account "A" was opened only with type 2; asking for type 5 creates an empty file object without
// a path.
TEST_F(QXTCfgTest, FileTypeNeverOpenedOfAnExistingAccountGivesDefaults) {
    WriteRaw("a.json", R"({"D": {"k": "v"}})");
    store.Open(PathOf("a.json").c_str(), 2, L"A");
    EXPECT_EQ(store.GetInt(L"D", L"k", 3, 5, L"A"), 3);
    EXPECT_EQ(Read(L"s", 5, L"A"), L"dflt");
    // Its writes stay in memory: the file has no path.
    store.SetString(L"D", L"m", L"mem", 5, CFG_WRITE_NOW, L"A");
    EXPECT_EQ(Read(L"m", 5, L"A"), L"mem");
    EXPECT_EQ(OnDisk("a.json"), J(LR"({"D": {"k": "v"}})"));
}

TEST_F(QXTCfgTest, RemoveAccount) {
    store.Open(PathOf("a.json").c_str(), 2, L"A");
    store.Open(PathOf("b.json").c_str(), 2, L"B");
    store.Open(PathOf("d.json").c_str(), 2, L"");
    store.SetInt(L"D", L"k", 1, 2, 0, L"A");
    store.SetInt(L"D", L"k", 2, 2, 0, L"B");
    store.SetInt(L"D", L"k", 3, 2, 0, L"");

    EXPECT_TRUE(store.RemoveAccount(L"A"));
    // The second removal finds nothing, which shows the first one really took the entry out.
    EXPECT_FALSE(store.RemoveAccount(L"A"));
    EXPECT_FALSE(store.RemoveAccount(L"never"));
    // The default -1 was never stored, so it stands for an account that is gone, while "B" and the
    // default account still give their values.
    EXPECT_EQ(store.GetInt(L"D", L"k", -1, 2, L"A"), -1);
    EXPECT_EQ(store.GetInt(L"D", L"k", -1, 2, L"B"), 2);
    EXPECT_EQ(store.GetInt(L"D", L"k", -1, 2, L""), 3);

    // False although two accounts were dropped; the reads below prove the removal, not the result.
    EXPECT_FALSE(store.RemoveAccount(L""));
    EXPECT_EQ(store.GetInt(L"D", L"k", -1, 2, L"B"), -1);
    EXPECT_EQ(store.GetInt(L"D", L"k", -1, 2, L""), -1);

    // A removed account starts afresh when it is opened again: its cache went with it.
    WriteRaw("a.json", R"({"D": {"k": "9"}})");
    store.Open(PathOf("a.json").c_str(), 2, L"A");
    // The earlier cached value was 1, so 9 can come only from the newly loaded file.
    EXPECT_EQ(store.GetInt(L"D", L"k", -1, 2, L"A"), 9);
}

TEST_F(QXTCfgTest, DroppingTheStoreOrAnAccountWritesNothing) {
    WriteRaw("a.json", R"({"D": {}})");
    {
        // A store of its own, so that its destructor runs at the end of the block, before the file
        // is checked.
        CQXTCfg local;
        local.Open(PathOf("a.json").c_str(), 2, L"A");
        local.SetString(L"D", L"k", L"v", 2, CFG_WRITE_ON_SAVE, L"A");
        // Both accounts point at the same file, so one comparison covers both ways of dropping
        // entries: RemoveAccount for "B" and the destructor for "A".
        local.Open(PathOf("a.json").c_str(), 3, L"B");
        local.SetString(L"D", L"k", L"v", 3, CFG_WRITE_ON_SAVE, L"B");
        EXPECT_TRUE(local.RemoveAccount(L"B"));
    }
    EXPECT_EQ(OnDisk("a.json"), J(LR"({"D": {}})"));
}

}  // namespace

namespace {

TEST_F(QXTCfgTest, NoticesOfKeptFilesGoToTheSinkOutsideTheLock) {
    // The comma before the closing brace of "D" is not valid JSON, so the document cannot be read
    // whole.
    WriteRaw("broken.json", R"({"D":{"k":"v",}, "B":{"keep":"me"}})");
    std::vector<std::wstring> lines;
    store.SetLogSink([&](const std::wstring& line) {
        // Another thread gets the store meanwhile: the sink runs after the store's lock was released.
        std::thread reader([&] { EXPECT_EQ(store.GetInt(L"D", L"n", 5, 3, L"acct"), 5); });
        // If the store's lock were still held, the reader would wait for it and this join would
        // never return. A second thread is needed because a lock that admits its owner again would
        // hide this.
        reader.join();
        lines.push_back(line);
    });
    store.Open(PathOf("broken.json").c_str(), 3, L"acct");
    // This removal is only remembered, so the original file is not yet at risk and there is
    // nothing to report.
    store.Remove(L"D", L"k", 3, 0, L"acct");
    EXPECT_TRUE(lines.empty()) << "nothing was written";
    // The first real write to the damaged file; the original is put aside beforehand, which gives
    // the one line.
    store.SetString(L"D", L"k2", L"x", 3, CFG_WRITE_NOW, L"acct");
    ASSERT_EQ(lines.size(), 1u);
    // Position 0 means the line begins with this text. What follows "unreadable-" in the kept
    // file's name is left open.
    EXPECT_EQ(
        lines[0].find(L"配置文件未能完整读取，写入前已将原文件另存为 " + PathOf("broken.json.unreadable-")),
        0u);
    store.Save(3, L"acct");
    EXPECT_EQ(lines.size(), 1u) << "the original is kept once";
}

}  // namespace
