// The screen's DPI scale factors and font descriptions from attribute maps.
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "OlvexUtility/StringUtil.h"
#include "port/Screen.h"

namespace Olvex::Utility {
namespace {

constexpr int kBaseDpi = 96;

// Written on first use; two threads that both find it unset store the same values.
std::atomic<int> g_dpiX{0};
std::atomic<int> g_dpiY{0};
// Until a DPI has been read the factors are 1, so values pass through unscaled.
std::atomic<double> g_factorX{1.0};
std::atomic<double> g_factorY{1.0};

// Drops the fraction toward zero: 7 at 1.5 is 10.5 and gives 10, and -7 gives -10. The limits are
// checked first because converting a double outside int's range is undefined.
int Scale(int value, double factor) {
    double scaled = std::trunc(value * factor);
    if (scaled >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (scaled <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(scaled);
}

}  // namespace

void InitDpiScale() {
    int x = 0, y = 0;
    // A failed read keeps the earlier values; if there were none, the DPI stays 0 and the next
    // scaling call tries again.
    if (!Port::GetScreenDpi(x, y) || x <= 0 || y <= 0)
        return;
    // The factors go in before the DPI values, so a thread that sees a non-zero DPI also finds its
    // factor.
    g_factorX.store(static_cast<double>(x) / kBaseDpi);
    g_factorY.store(static_cast<double>(y) / kBaseDpi);
    g_dpiX.store(x);
    g_dpiY.store(y);
}

int ScaleX(int value) {
    if (g_dpiX.load() == 0)
        InitDpiScale();
    return Scale(value, g_factorX.load());
}

int ScaleY(int value) {
    if (g_dpiY.load() == 0)
        InitDpiScale();
    return Scale(value, g_factorY.load());
}

void ScaleXInPlace(int& value) {
    value = ScaleX(value);
}

void LogFontFromAttributes(const OptionMap& attributes, LOGFONTW& out) {
    std::memset(&out, 0, sizeof(out));
    int height = GetMapInt(attributes, L"大小");
    // A missing size, or one that is not a number, also reads as 0 and gets 80. A negative size is
    // kept.
    out.lfHeight = height != 0 ? height : 80;
    out.lfWeight = GetMapBool(attributes, L"加粗") ? 700 : 400;
    out.lfItalic = GetMapBool(attributes, L"斜体") ? 1 : 0;
    out.lfUnderline = GetMapBool(attributes, L"下划线") ? 1 : 0;
    out.lfStrikeOut = GetMapBool(attributes, L"删除线") ? 1 : 0;
    out.lfCharSet = 1;            // DEFAULT_CHARSET
    out.lfPitchAndFamily = 0x20;  // FF_SWISS, default pitch
    const std::wstring& face = GetMapString(attributes, L"字体");
    // 32 is the capacity of lfFaceName with its terminator, so a longer name is cut to 31
    // characters.
    CopyWString(out.lfFaceName, 32, face.empty() ? L"Arial" : face.c_str());
}

}  // namespace Olvex::Utility
