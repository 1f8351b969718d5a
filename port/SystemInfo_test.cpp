// The system's name from os-release texts and the kernel's numbers from release texts.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "port/SystemInfo.h"

namespace Olvex::Port {
namespace {

// Feeds texts to the parsers and compares their final results, so a mistake in a trimming, quoting
// or digit step shows as a wrong name or number. Two tests walk tables of fixed cases. The other
// two touch the system, one through a temporary file and one by comparing with a direct uname
// call.
TEST(SystemInfo, ProductNameFromOsReleaseTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::string product;
    };
    // Each text goes through parsing and name choice together. In "nothing usable", garbage has no
    // '=', =value has no key, and VERSION=1 is stored but gives no name without NAME.
    const std::vector<Case> cases = {
        {.name = "pretty name quoted",
         .text = "NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                 "(bookworm)\"\n",
         .product = "Debian GNU/Linux 12 (bookworm)"},
        {.name = "name and version without a pretty name",
         .text = "NAME=Fedora\nVERSION='39 (Workstation Edition)'\n",
         .product = "Fedora 39 (Workstation Edition)"},
        {.name = "name alone", .text = "# comment\n\nNAME=Alpine\n", .product = "Alpine"},
        {.name = "empty pretty name falls back", .text = "PRETTY_NAME=\"\"\nNAME=Arch\n", .product = "Arch"},
        {.name = "escapes undone",
         .text = "PRETTY_NAME=\"My \\\"OS\\\" \\\\ \\$1\"\n",
         .product = "My \"OS\" \\ $1"},
        {.name = "CR LF lines and blanks",
         .text = "  PRETTY_NAME = \"Win Lines\"\r\n",
         .product = "Win Lines"},
        {.name = "last of a repeated key", .text = "PRETTY_NAME=a\nPRETTY_NAME=b\n", .product = "b"},
        {.name = "nothing usable", .text = "garbage\n=value\nVERSION=1\n", .product = ""},
        {.name = "empty", .text = "", .product = ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsProductName(ParseOsRelease(c.text)), c.product) << c.name;
}

TEST(SystemInfo, ReadsTheFileItIsGiven) {
    const std::string path = ::testing::TempDir() + "/os-release-test";
    {
        // The inner scope closes the stream, so the text has reached the file before it is read
        // back.
        std::ofstream out(path, std::ios::binary);
        out << "NAME=\"Test OS\"\nVERSION_ID=1\n";
    }
    // VERSION_ID is a different key from VERSION, so it adds nothing to the name.
    EXPECT_EQ(ReadOsProductName(path), "Test OS");
    std::remove(path.c_str());
    // With the file gone the open fails, which must give the empty text.
    EXPECT_EQ(ReadOsProductName(path), "");
}

TEST(SystemInfo, KernelNumbersFromReleaseTexts) {
    struct Case {
        std::string release;
        int major;
        int minor;
    };
    const std::vector<Case> cases = {
        {.release = "6.1.0-18-amd64", .major = 6, .minor = 1},
        {.release = "5.15.146.1-microsoft-standard-WSL2", .major = 5, .minor = 15},
        {.release = "4", .major = 4, .minor = 0},
        {.release = "4.x", .major = 4, .minor = 0},
        {.release = "", .major = 0, .minor = 0},
        {.release = "abc", .major = 0, .minor = 0},
        {.release = "99999999999.2", .major = 0, .minor = 0},
        {.release = "3.99999999999", .major = 3, .minor = 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that both outputs are written even when nothing parses, as for
        // "abc".
        int major = -1, minor = -1;
        ParseKernelRelease(c.release, major, minor);
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
    }
}

TEST(SystemInfo, KernelVersionIsUnames) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    KernelVersion version;
    ASSERT_TRUE(GetKernelVersion(version));
    EXPECT_EQ(version.name, names.sysname);
    EXPECT_EQ(version.release, names.release);
    int major = 0, minor = 0;
    ParseKernelRelease(names.release, major, minor);
    EXPECT_EQ(version.major, major);
    EXPECT_EQ(version.minor, minor);
    // The two comparisons above would also hold if parsing gave 0 for every release; this one
    // would not.
    EXPECT_GT(version.major, 0);
}

}  // namespace
}  // namespace Olvex::Port
