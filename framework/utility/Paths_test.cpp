// Folders and the executable's folder and name.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "port/FileSystem.h"
#include "port/Process.h"

namespace Olvex::Utility {
namespace {

// A path without a separator comes back whole, as "abc" does, while the root "/" gives an empty
// string because nothing stands before its only separator. A trailing separator counts as the last
// one, so "a/" gives "a".
TEST(GetParentDir, SplitsAtTheLastSeparatorOfEitherKind) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"/a/b/c", L"/a/b"}, {L"a\\b", L"a"}, {L"a\\b/c", L"a\\b"}, {L"a/b\\c", L"a/b"},
        {L"abc", L"abc"},     {L"/", L""},     {L"a/", L"a"},        {L"", L""},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(GetParentDir(path), parent) << WideToUtf8(path);
}

// Only the backslashes change: a drive prefix such as "C:" stays, and characters outside ASCII
// come out as their UTF-8 bytes.
TEST(ToFileName, GivesUtf8WithForwardSlashes) {
    struct Case {
        std::wstring path;
        std::string name;
    };
    const Case cases[] = {
        {.path = L"/a/b.json", .name = "/a/b.json"},
        {.path = L"C:\\Cfg\\x.json", .name = "C:/Cfg/x.json"},
        {.path = L"a\\b/c", .name = "a/b/c"},
        {.path = L"/\u6570\u636e/d", .name = "/\xe6\x95\xb0\xe6\x8d\xae/d"},
        {.path = L"", .name = ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToFileName(c.path), c.name) << c.name;
}

// Rejoining folder and name gives the full path only because the executable's name has no dot:
// GetModuleName drops everything from the last dot on.
TEST(Module, DirAndNameOfThisExecutable) {
    std::wstring exe = Utf8ToWide(Port::GetExecutablePath());
    ASSERT_FALSE(exe.empty());
    std::wstring dir = GetModuleDir();
    EXPECT_EQ(dir + L"/" + GetModuleName(), exe) << "the test executable has no extension";
    EXPECT_NE(dir.back(), L'/');
    EXPECT_EQ(GetParentDir(exe), dir);
    // Ties the test to the name of the executable it is built into, so renaming that executable
    // means changing this line.
    EXPECT_EQ(GetModuleName(), L"utility_text_test");
}

// A fresh folder under /tmp, removed with everything in it at the end.
class CreateDirectoriesTest : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's in place, so the pattern must be a writable array and not a
    // literal. base_ is set only after it succeeded, and so stays empty when no folder was made.
    void SetUp() override {
        char pattern[] = "/tmp/olvex-dirs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
    }
    void TearDown() override {
        // With an empty base_ there is nothing to remove, and the command would name no folder.
        if (!base_.empty())
            std::system(("rm -rf '" + base_ + "'").c_str());
    }
    std::wstring Base() const { return Utf8ToWide(base_); }
    std::string base_;
};

TEST_F(CreateDirectoriesTest, MakesWhatIsMissing) {
    struct Case {
        const char* name;
        std::wstring path;  // below the base folder
        // Narrow and with forward slashes, because it is appended to base_ and handed to the port
        // layer, which takes UTF-8 names.
        std::string made;   // the deepest folder that must exist afterwards
    };
    const std::vector<Case> cases = {
        {.name = "one level", .path = L"/a", .made = "/a"},
        {.name = "nested new", .path = L"/b/c/d", .made = "/b/c/d"},
        {.name = "trailing separator", .path = L"/e/f/", .made = "/e/f"},
        {.name = "backslashes", .path = L"\\g\\h", .made = "/g/h"},
        {.name = "mixed and doubled separators", .path = L"/i\\j//k", .made = "/i/j/k"},
        {.name = "non-ASCII names",
         .path = std::wstring(L"/") + static_cast<wchar_t>(0x6570) + static_cast<wchar_t>(0x636E),
         .made = "/\xE6\x95\xB0\xE6\x8D\xAE"},
    };
    for (const auto& c : cases) {
        // The result alone would also be true for a path that was there before, so the next line
        // checks the deepest folder by its expected name.
        EXPECT_TRUE(CreateDirectories(Base() + c.path)) << c.name;
        EXPECT_TRUE(Port::IsDirectory(base_ + c.made)) << c.name;
    }
}

// An existing path is answered before the length check and before any folder is made. A plain file
// passes too, so true does not promise a folder.
TEST_F(CreateDirectoriesTest, ExistingPathIsTrue) {
    EXPECT_TRUE(CreateDirectories(Base()));
    std::ofstream(base_ + "/file") << "x";
    EXPECT_TRUE(CreateDirectories(Base() + L"/file")) << "anything that exists counts";
}

TEST_F(CreateDirectoriesTest, LengthLimit) {
    // 255 characters are allowed, 256 are not; names stay below the file system's 255 bytes.
    auto pathOfLength = [this](size_t length) {
        // Adds names of 50 letters until the path is long enough, then cuts it to the exact
        // length. If the cut leaves a separator at the end, a letter replaces it, so the path ends
        // in a name and keeps its length.
        std::wstring path = Base();
        while (path.size() < length)
            path += L"/" + std::wstring(50, L'n');
        path.resize(length);
        if (path.back() == L'/')
            path.back() = L'm';
        return path;
    };
    // The outermost folder that the long paths would need. Its absence shows that they are refused
    // before the first step, not halfway down.
    const std::string first = base_ + "/" + std::string(50, 'n');
    for (size_t length : {size_t{256}, size_t{300}}) {
        EXPECT_FALSE(CreateDirectories(pathOfLength(length))) << length;
        EXPECT_FALSE(Port::PathExists(first)) << length << ": nothing is made";
    }
    std::wstring ok = pathOfLength(255);
    EXPECT_TRUE(CreateDirectories(ok));
    EXPECT_TRUE(Port::IsDirectory(ToFileName(ok)));
}

// The first two failures show only in the final existence check, since the results of the single
// steps are not looked at. The long name passes the limit of 256 characters, which counts wide
// characters, and fails in the file system, which counts bytes.
TEST_F(CreateDirectoriesTest, FailureIsReported) {
    // The temporary stream closes at the end of the statement, so the file is there for the next
    // call.
    std::ofstream(base_ + "/file") << "x";
    EXPECT_FALSE(CreateDirectories(Base() + L"/file/sub")) << "a file stands in the way";
    // 100 characters but 300 bytes: more than a file name may have.
    EXPECT_FALSE(CreateDirectories(Base() + L"/" + std::wstring(100, static_cast<wchar_t>(0x6570))))
        << "a name the file system refuses";
    EXPECT_FALSE(CreateDirectories(L""));
}

}  // namespace
}  // namespace Olvex::Utility
