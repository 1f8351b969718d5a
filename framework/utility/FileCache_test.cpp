// The JSON file cache: one cache per process, reused streams, whole-file writes, path keys, and writes
// that failed not sticking.
#include "framework/utility/FileCache.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "framework/json/Json.h"
#include "framework/utility/DocumentCodec.h"
#include "framework/utility/JsonDocument.h"
#include "framework/utility/testing/TempFolder.h"
#include "port/NamedBlock.h"
#include "port/Process.h"

namespace {

using Olvex::Utility::testing::FileBytes;
using Olvex::Utility::testing::PutFile;
using Olvex::Utility::testing::TempFolder;

// The tests write, replace and remove files and check what CFileCache then reads, reports or
// leaves on disk. Files change in two ways: through the document functions, whose writes the
// cached stream follows, and behind the cache by rename or unlink, which it does not notice. An
// entry appears only after a cached read has opened the file, so tests that need one read first.
// The cache outlives each test, and a path read in one would still have its entry in the next.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

Json::Value Doc(const wchar_t* text) {
    return ParseJsonText(text);
}

// Puts a new file in place of the old one, as another program's safe write would.
void ReplaceBehindTheCache(const std::string& path, const std::string& bytes) {
    // The rename puts a different file under the name, while an open descriptor stays on the old
    // one. Rewriting the file in place would show through the cached stream.
    PutFile(path + ".other", bytes);
    ASSERT_EQ(rename((path + ".other").c_str(), path.c_str()), 0);
}

// Runs a test in another current folder.
class InFolder {
public:
    // The current folder belongs to the whole process, so it is saved here and put back by the
    // destructor; "/" stands in when it cannot be read.
    explicit InFolder(const std::string& folder) {
        char buffer[4096];
        saved_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

private:
    std::string saved_;
};

TEST(FileCache, OneCachePerProcessForEveryModule) {
    CFileCache** mine = CFileCache::Instance();
    ASSERT_NE(*mine, nullptr);
    EXPECT_EQ(CFileCache::Instance(), mine);
    EXPECT_EQ(Olvex::Port::FindNamedBlock("FileCache" + std::to_string(Olvex::Port::GetProcessId())), *mine);

    const std::string exe = Olvex::Port::GetExecutablePath();
    // The library is looked for in the folder of the test program: "/a/b/test" leads to
    // "/a/b/libutility_file_cache_module.so".
    const std::string path = exe.substr(0, exe.rfind('/')) + "/libutility_file_cache_module.so";
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookup for libraries loaded later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto pointerOf = reinterpret_cast<CFileCache** (*)()>(dlsym(module, "ModuleFileCachePointer"));
    ASSERT_NE(pointerOf, nullptr);
    CFileCache** theirs = pointerOf();
    EXPECT_NE(theirs, mine);    // each module keeps its own pointer ...
    EXPECT_EQ(*theirs, *mine);  // ... to the one cache
    // The cache was there before the library was loaded, so unloading it takes away only the
    // module's own pointer.
    dlclose(module);
}

TEST(FileCache, SecondReadReusesTheStream) {
    TempFolder folder;
    const std::string file = folder.File("twice.json");
    PutFile(file, "{\"a\": 1}");
    Json::Value first, second;
    ASSERT_TRUE(CFileCache::Read(Wide(file), first));
    EXPECT_EQ(first, Doc(L"{\"a\": 1}"));

    // The second read rereads the stream it opened: a file put in place by someone else is not seen,
    // nor is its removal.
    ReplaceBehindTheCache(file, "{\"a\": 2}");
    ASSERT_TRUE(CFileCache::Read(Wide(file), second));
    EXPECT_EQ(second, first);
    // The rename already took the first file's name away, and only the cached descriptor keeps its
    // content. Removing the second file changes nothing for that descriptor.
    ASSERT_EQ(unlink(file.c_str()), 0);
    Json::Value third;
    ASSERT_TRUE(CFileCache::Read(Wide(file), third));
    EXPECT_EQ(third, first);
    // Exists asks whether the entry has a stream, not whether the disk has the file, so it is true
    // for a removed one.
    EXPECT_TRUE(CFileCache::Exists(Wide(file)));
}

TEST(FileCache, ExistsOnlyAfterACachedRead) {
    TempFolder folder;
    const std::wstring path = folder.WideFile("exists.json");
    EXPECT_FALSE(CFileCache::Exists(path));
    CFileCache::Write(Doc(L"[1]"), path);
    // A write moves a stream that is there but opens none for a path that was never read.
    EXPECT_FALSE(CFileCache::Exists(path));
    Json::Value value;
    ASSERT_TRUE(CFileCache::Read(path, value));
    EXPECT_TRUE(CFileCache::Exists(path));
}

TEST(FileCache, LongWriteThenShortLeavesExactlyTheShortDocument) {
    TempFolder folder;
    const std::string file = folder.File("shrink.json");
    Json::Value value;
    // Reading the missing file first shows that a failed read does not hinder the write and read
    // that follow.
    ASSERT_FALSE(CFileCache::Read(Wide(file), value));
    Json::Value longDocument;
    for (int i = 0; i < 200; ++i)
        longDocument[L"Key" + std::to_wstring(i)] = L"a long value to make the file big";
    CFileCache::Write(longDocument, Wide(file));
    // Besides checking the long document, this read caches a stream, so that the short write below
    // has one to move.
    ASSERT_TRUE(CFileCache::Read(Wide(file), value));
    EXPECT_EQ(value, longDocument);
    CFileCache::Write(Doc(L"{\"s\": 1}"), Wide(file));
    // Taken from the disk and not through the cache: nothing of the 200 keys may be left behind
    // the short text.
    EXPECT_EQ(FileBytes(file), "{\r\n\t\"s\" : 1\r\n}\r\n");
    ASSERT_TRUE(CFileCache::Read(Wide(file), value));
    EXPECT_EQ(value, Doc(L"{\"s\": 1}"));
}

// Writes of this process through the document functions move the cached stream to the new file.
TEST(FileCache, ReadAfterOwnWriteSeesTheNewDocument) {
    TempFolder folder;
    const std::wstring path = folder.WideFile("follow.json");
    CFileCache::Write(Doc(L"{\"v\": 0}"), path);
    Json::Value value;
    // Creates the entry; without it the writes below would have no stream to move.
    ASSERT_TRUE(CFileCache::Read(path, value));
    const struct {
        const char* name;
        Olvex::Utility::OptionMap options;
    } writers[] = {{"through the cache", {}}, {"without the cache", {{L"NoFileCache", L""}}}};
    int v = 1;
    for (const auto& w : writers) {
        // Gives 1 for the first writer and 2 for the second, so a stream left on the previous
        // document would show a different number.
        const Json::Value next = Doc((L"{\"v\": " + std::to_wstring(v++) + L"}").c_str());
        Olvex::Utility::WriteJsonDocument(next, path, w.options);
        ASSERT_TRUE(CFileCache::Read(path, value)) << w.name;
        EXPECT_EQ(value, next) << w.name;
        // "NoFileCache" reads use the stream the cache holds.
        EXPECT_EQ(Olvex::Utility::ReadJsonDocument(path, {{L"NoFileCache", L""}}), next) << w.name;
    }
}

TEST(FileCache, RelativeAndAbsolutePathsAreOneEntry) {
    TempFolder folder;
    // Declared after the TempFolder and so destroyed before it: the process leaves the folder
    // before its owner goes.
    InFolder inFolder(folder.Path());
    // Needed by the backslash case, whose file "sub\\back.json" is written as "sub/back.json".
    ASSERT_EQ(mkdir("sub", 0777), 0);
    const struct {
        const char* name;
        std::wstring readAs;
        std::wstring askedAs;
        bool sameEntry;
    } cases[] = {
        {"relative, then absolute", L"rel.json", Wide(folder.File("rel.json")), true},
        {"absolute, then relative", Wide(folder.File("abs.json")), L"abs.json", true},
        {"backslash, then slash", L"sub\\back.json", L"sub/back.json", true},
        {"other letter case", L"case.json", L"CASE.json", false},
        {"with a dot folder", L"dot.json", L"./dot.json", false},
    };
    for (const auto& c : cases) {
        CFileCache::Write(Doc(L"{\"x\": 1}"), c.readAs);
        Json::Value value;
        ASSERT_TRUE(CFileCache::Read(c.readAs, value)) << c.name;
        // Exists compares keys and opens no file, so "CASE.json" is a different entry even on a
        // file system that ignores letter case.
        EXPECT_EQ(CFileCache::Exists(c.askedAs), c.sameEntry) << c.name;
    }
    // The left side starts with the current folder as the system reports it, so the two match only
    // when folder.Path() has no symbolic links in it.
    EXPECT_EQ(GetFullPath(L"rel.json"), boost::filesystem::path(folder.File("rel.json")));
    EXPECT_EQ(GetFullPath(L"sub\\back.json"), boost::filesystem::path(folder.File("sub/back.json")));
    EXPECT_EQ(GetFullPath(L"/abs/x.json"), boost::filesystem::path("/abs/x.json"));
}

// A failed open does not stick: once the folder exists, the next write goes through.
TEST(FileCache, WriteBeforeItsFolderExistsThenAfterSucceeds) {
    TempFolder folder;
    const std::string file = folder.File("later/doc.json");
    CFileCache::Write(Doc(L"{\"n\": 1}"), Wide(file));
    // The write has no way to report its failure, so the test looks for the file itself.
    EXPECT_EQ(FileBytes(file), "<missing>");
    Json::Value value;
    EXPECT_FALSE(CFileCache::Read(Wide(file), value));
    ASSERT_EQ(mkdir(folder.File("later").c_str(), 0777), 0);
    CFileCache::Write(Doc(L"{\"n\": 2}"), Wide(file));
    ASSERT_TRUE(CFileCache::Read(Wide(file), value));
    EXPECT_EQ(value, Doc(L"{\"n\": 2}"));
}

TEST(FileCache, MissingFileReadsFalseAndLeavesTheValue) {
    TempFolder folder;
    // A value that is not null, so that a read which cleared it would be noticed.
    Json::Value value = 5;
    EXPECT_FALSE(CFileCache::Read(folder.WideFile("none.json"), value));
    EXPECT_EQ(value, Json::Value(5));
    EXPECT_FALSE(CFileCache::Exists(folder.WideFile("none.json")));
    EXPECT_FALSE(CFileCache::Read(L"", value));
}

TEST(FileCache, BrokenTextReadsFalseWithThePartBeforeTheError) {
    TempFolder folder;
    // The brackets balance, 1200 of each, so the text is well formed and only the depth limit can
    // make it fail.
    const std::string deep = std::string(1200, '[') + std::string(1200, ']');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"syntax error", "{\"a\": [1, 2}"}, {"nested too deep", deep}, {"empty", ""}};
    int i = 0;
    for (const auto& c : cases) {
        // A name for each case, "broken0" to "broken2", keeps a case from meeting the stream
        // cached for an earlier one.
        const std::string file = folder.File("broken" + std::to_string(i++));
        PutFile(file, c.text);
        Json::Value value;
        // Starts as true so that a false afterwards must have come from Read.
        bool ok = true;
        EXPECT_NO_THROW(ok = CFileCache::Read(Wide(file), value)) << c.name;
        EXPECT_FALSE(ok) << c.name;
        // ParseJsonText on the same text supplies the expected part, so the table need not spell
        // out what survives each error.
        EXPECT_EQ(value, ParseJsonText(Wide(c.text))) << c.name;
    }
}

}  // namespace
