// DPI scaling and font descriptions from attribute maps. Its own executable: the first test sees the
// scale state before anything has read the DPI.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "port/Screen.h"

namespace Olvex::Utility {
namespace {

// Must run before anything else scales, since it needs the DPI still at 0. 144 / 96 is 1.5, so 60
// becomes 90; 120 / 96 is 1.25, so 7 becomes 8.75 and is cut to 8. ScaleX reads both axes at once,
// so ScaleY already finds its factor.
TEST(DpiScale, FirstUseReadsTheDpi) {
    Port::SetScreenDpi(144, 120);
    EXPECT_EQ(ScaleX(60), 90) << "no InitDpiScale yet: ScaleX reads the DPI itself";
    EXPECT_EQ(ScaleY(7), 8);
}

// The rows keep the axes apart and cover the rounding: -7 at 1.5 is -10.5 and gives -10, not -11,
// and 10 at 72 / 96 is 7.5 and gives 7. At 192 the factor is 2, so INT_MAX and INT_MIN would leave
// the range and stay at the limits instead.
TEST(DpiScale, FactorsTruncateTowardZero) {
    struct Case {
        int dpiX, dpiY;
        int value;
        int x, y;
    };
    const std::vector<Case> cases = {
        {.dpiX = 96, .dpiY = 96, .value = 60, .x = 60, .y = 60},
        {.dpiX = 144, .dpiY = 96, .value = 60, .x = 90, .y = 60},
        {.dpiX = 96, .dpiY = 120, .value = 7, .x = 7, .y = 8},
        {.dpiX = 120, .dpiY = 144, .value = 7, .x = 8, .y = 10},
        {.dpiX = 144, .dpiY = 144, .value = -7, .x = -10, .y = -10},
        {.dpiX = 144, .dpiY = 144, .value = 0, .x = 0, .y = 0},
        {.dpiX = 192, .dpiY = 192, .value = INT_MAX, .x = INT_MAX, .y = INT_MAX},
        {.dpiX = 192, .dpiY = 192, .value = INT_MIN, .x = INT_MIN, .y = INT_MIN},
        {.dpiX = 72, .dpiY = 48, .value = 10, .x = 7, .y = 5},
    };
    for (const auto& c : cases) {
        Port::SetScreenDpi(c.dpiX, c.dpiY);
        // Needed in each round: once a DPI is stored, ScaleX and ScaleY no longer ask for it, and
        // the values of the previous row would stay in force.
        InitDpiScale();
        EXPECT_EQ(ScaleX(c.value), c.x) << c.dpiX << " " << c.value;
        EXPECT_EQ(ScaleY(c.value), c.y) << c.dpiY << " " << c.value;
        int inPlace = c.value;
        ScaleXInPlace(inPlace);
        EXPECT_EQ(inPlace, c.x);
    }
    // The scale state belongs to the process, so it is put back to a factor of 1 for whatever runs
    // next.
    Port::SetScreenDpi(96, 96);
    InitDpiScale();
}

// Makes one wchar_t of each value, without surrogate pairs, so each value must fit a single unit.
std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    for (unsigned u : units)
        text.push_back(static_cast<wchar_t>(u));
    return text;
}

TEST(LogFontFromAttributes, Defaults) {
    LOGFONTW font;
    // Filled with a non-zero byte so that a field the function leaves alone shows up in the checks
    // for 0 below.
    std::memset(&font, 0x5A, sizeof(font));
    LogFontFromAttributes(OptionMap{}, font);
    EXPECT_EQ(font.lfHeight, 80);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfEscapement, 0);
    EXPECT_EQ(font.lfOrientation, 0);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfCharSet, 1);
    EXPECT_EQ(font.lfOutPrecision, 0);
    EXPECT_EQ(font.lfClipPrecision, 0);
    EXPECT_EQ(font.lfQuality, 0);
    EXPECT_EQ(font.lfPitchAndFamily, 0x20);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Arial");
    // "Arial" takes units 0 to 4 and its terminator unit 5, so the unused rest begins at 6.
    for (size_t i = 6; i < 32; ++i)
        EXPECT_EQ(font.lfFaceName[i], L'\0') << "the rest of the name is zeroed";
}

// Each row names only the attributes it is about; those left out must give the defaults. The flags
// take "true" in any mix of cases, and other text such as "1" or "yes" counts as false.
TEST(LogFontFromAttributes, ReadsEachAttribute) {
    const std::wstring size = L"大小", bold = L"加粗", italic = L"斜体", underline = L"下划线",
                       strike = L"删除线", face = L"字体";
    const std::wstring yahei = Units({0x5FAE, 0x8F6F, 0x96C5, 0x9ED1});
    struct Case {
        const char* name;
        OptionMap attributes;
        // Expected values, in the types of the LOGFONTW fields they are compared with.
        LONG height, weight;
        BYTE italic, underline, strike;
        std::wstring face;
    };
    const std::vector<Case> cases = {
        {.name = "all set",
         .attributes = {{size, L"120"},
                        {bold, L"true"},
                        {italic, L"TRUE"},
                        {underline, L"True"},
                        {strike, L"true"},
                        {face, yahei}},
         .height = 120,
         .weight = 700,
         .italic = 1,
         .underline = 1,
         .strike = 1,
         .face = yahei},
        {.name = "not 'true' is false",
         .attributes = {{bold, L"1"}, {italic, L"yes"}, {underline, L""}, {strike, L"false"}},
         .height = 80,
         .weight = 400,
         .italic = 0,
         .underline = 0,
         .strike = 0,
         .face = L"Arial"},
        {.name = "size 0 falls back",
         .attributes = {{size, L"0"}},
         .height = 80,
         .weight = 400,
         .italic = 0,
         .underline = 0,
         .strike = 0,
         .face = L"Arial"},
        {.name = "size not a number falls back",
         .attributes = {{size, L"big"}},
         .height = 80,
         .weight = 400,
         .italic = 0,
         .underline = 0,
         .strike = 0,
         .face = L"Arial"},
        {.name = "negative size kept",
         .attributes = {{size, L"-12"}},
         .height = -12,
         .weight = 400,
         .italic = 0,
         .underline = 0,
         .strike = 0,
         .face = L"Arial"},
        {.name = "empty face falls back",
         .attributes = {{face, L""}},
         .height = 80,
         .weight = 400,
         .italic = 0,
         .underline = 0,
         .strike = 0,
         .face = L"Arial"},
        {.name = "long face cut to 31",
         .attributes = {{face, std::wstring(40, L'F')}},
         .height = 80,
         .weight = 400,
         .italic = 0,
         .underline = 0,
         .strike = 0,
         .face = std::wstring(31, L'F')},
    };
    // Each row starts from a freshly filled structure, so no value can carry over from the row
    // before.
    for (const auto& c : cases) {
        LOGFONTW font;
        std::memset(&font, 0x5A, sizeof(font));
        LogFontFromAttributes(c.attributes, font);
        EXPECT_EQ(font.lfHeight, c.height) << c.name;
        EXPECT_EQ(font.lfWeight, c.weight) << c.name;
        EXPECT_EQ(font.lfItalic, c.italic) << c.name;
        EXPECT_EQ(font.lfUnderline, c.underline) << c.name;
        EXPECT_EQ(font.lfStrikeOut, c.strike) << c.name;
        // The comparison reads up to the terminator. For the face of 40 letters it therefore shows
        // both the cut to 31 and that the last of the 32 units ends the string.
        EXPECT_EQ(std::wstring(font.lfFaceName), c.face) << c.name;
        // Character set and pitch depend on no attribute, so they are the same for every row.
        EXPECT_EQ(font.lfCharSet, 1) << c.name;
        EXPECT_EQ(font.lfPitchAndFamily, 0x20) << c.name;
    }
}

}  // namespace
}  // namespace Olvex::Utility
