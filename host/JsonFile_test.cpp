// Reading the host's JSON files: a byte-order mark, missing files, and where a syntax error is.
#include "host/JsonFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

// Writes small files into a temporary folder and reads them back through ReadJsonFile, once for
// the value and once for the error text. Accepted files are compared with the parse of an
// equivalent literal. Rejected ones are judged by how the message begins, so the reader's own
// wording may change freely.
TEST(ReadJsonFile, ReadsUtf8WithOrWithoutAByteOrderMark) {
    Utility::testing::TempFolder folder;
    const struct {
        const char* bytes;
        const wchar_t* expected;
    } cases[] = {
        {"{\"a\": [1, \"\xE5\xA7\x94\xE6\x89\x98\"]}", L"{\"a\": [1, \"委托\"]}"},
        {"\xEF\xBB\xBF[true]", L"[true]"},
        {"  // a comment first\n 7", L"7"},
    };
    for (const auto& c : cases) {
        // Each case reuses the name, so the old bytes are truncated, and the temporary stream
        // closes before the read.
        std::ofstream(folder.File("f.json"), std::ios::binary | std::ios::trunc) << c.bytes;
        Json::Value value;
        std::wstring error;
        EXPECT_TRUE(ReadJsonFile(folder.WideFile("f.json"), value, error)) << Utility::WideToUtf8(error);
        EXPECT_EQ(value, ParseJsonText(c.expected)) << c.bytes;
    }
}

TEST(ReadJsonFile, SaysWhatWentWrong) {
    Utility::testing::TempFolder folder;
    Json::Value value;
    std::wstring error;
    EXPECT_FALSE(ReadJsonFile(folder.WideFile("none.json"), value, error));
    EXPECT_EQ(error, L"cannot read " + folder.WideFile("none.json"));

    const struct {
        const char* bytes;
        const wchar_t* position;
    } cases[] = {
        {"[1,\n 2,\n  x]", L": line 3, column 3: "},
        {"{\"a\": 1", L": line 1, column "},
        {"", L": line 1, column 1: "},
    };
    for (const auto& c : cases) {
        std::ofstream(folder.File("bad.json"), std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_FALSE(ReadJsonFile(folder.WideFile("bad.json"), value, error)) << c.bytes;
        // rfind with position 0 matches at the very start or not at all.
        EXPECT_EQ(error.rfind(folder.WideFile("bad.json") + c.position, 0), 0u) << Utility::WideToUtf8(error);
    }
}

}  // namespace
}  // namespace Olvex::Host
