// The portable layer's basics: GUID bytes, executable path, folders, the DPI and code-page settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "port/CodePage.h"
#include "port/FileSystem.h"
#include "port/Guid.h"
#include "port/LocalTime.h"
#include "port/Process.h"
#include "port/Screen.h"
#include "port/SystemClock.h"

namespace Olvex::Port {
namespace {

// A version 4 GUID carries its version in the high half of byte 6, so 0x40 to 0x4F pass, and its
// variant in the top two bits of byte 8, so 0x80 to 0xBF pass. The set drops duplicates, so its
// size reaches 100 only if no GUID repeats.
TEST(Guid, IsVersion4RandomAndDistinct) {
    std::set<std::array<std::uint8_t, 16>> seen;
    for (int i = 0; i < 100; ++i) {
        std::array<std::uint8_t, 16> guid{};
        ASSERT_TRUE(NewGuid(guid));
        EXPECT_EQ(guid[6] & 0xF0, 0x40);
        EXPECT_EQ(guid[8] & 0xC0, 0x80);
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Process, ExecutablePathNamesThisTest) {
    std::string path = GetExecutablePath();
    // Stops here on an empty path, since front() on an empty string is undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "port_test");
}

TEST(FileSystem, MakeDirectoryReportsTheFolderExisting) {
    // mkdtemp writes the folder's name over the six X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/olvex-port-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string base = pattern;
    EXPECT_TRUE(PathExists(base));
    EXPECT_TRUE(MakeDirectory(base)) << "an existing folder counts as made";
    EXPECT_TRUE(MakeDirectory(base + "/a"));
    EXPECT_TRUE(IsDirectory(base + "/a"));
    EXPECT_FALSE(MakeDirectory(base + "/missing/b")) << "the parent must exist";
    EXPECT_FALSE(PathExists(""));
    // The EXPECT checks above do not end the test, so the folder is removed even after one of them
    // fails.
    std::system(("rm -rf " + base).c_str());
}

TEST(Settings, DpiAndCodePage) {
    int x = 0, y = 0;
    ASSERT_TRUE(GetScreenDpi(x, y));
    EXPECT_GT(x, 0);
    // Two different values, so that swapped axes would show.
    SetScreenDpi(144, 120);
    SetScreenDpi(0, -1);  // ignored
    ASSERT_TRUE(GetScreenDpi(x, y));
    EXPECT_EQ(x, 144);
    EXPECT_EQ(y, 120);

    EXPECT_EQ(GetSystemCodePage(), kCodePageUtf8);
    SetSystemCodePage(12345);  // unknown: ignored
    EXPECT_EQ(GetSystemCodePage(), kCodePageUtf8);
    SetSystemCodePage(936);
    EXPECT_EQ(GetSystemCodePage(), 936u);
    EXPECT_STREQ(CodePageCharset(936), "GBK");
    // The setting outlives the test, so UTF-8 is put back for the tests that follow.
    SetSystemCodePage(kCodePageUtf8);
}

TEST(LocalTime, FieldsAreInRange) {
    LocalTime t = GetLocalTime();
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_LE(t.hour, 23);
    EXPECT_LE(t.milliseconds, 999);
}

}  // namespace
TEST(SystemClock, FollowsADrivingSourceAndReturnsToTheMachinesClock) {
    std::int64_t now = 1717376400000;  // 2024-06-03 01:00:00 UTC, 09:00 in China
    // The source reads now through the context pointer, so changing the variable moves the clock.
    // It must be taken away before now goes out of scope.
    SetSystemClockSource([](void* context) { return *static_cast<std::int64_t*>(context); }, &now);
    EXPECT_TRUE(SystemClockIsDriven());
    EXPECT_EQ(SystemClockMilliseconds(), 1717376400000);
    // 61250 ms is 1 min 1.250 s: the seconds drop the 250 ms, and the local time goes from
    // 09:00:00.000 to 09:01:01.250.
    now += 61250;
    EXPECT_EQ(SystemClockSeconds(), 1717376461);
    const LocalTime t = GetLocalTime();
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds}),
              (std::vector<int>{2024, 6, 3, 9, 1, 1, 250}));
    // Plain integer division would turn -1500 ms into -1 s; rounding down gives -2.
    now = -1500;  // before the epoch: seconds round down
    EXPECT_EQ(SystemClockSeconds(), -2);

    SetSystemClockSource(nullptr, &now);
    EXPECT_FALSE(SystemClockIsDriven());
    EXPECT_GT(SystemClockSeconds(), 1577836800);  // after 2020
}

}  // namespace Olvex::Port
