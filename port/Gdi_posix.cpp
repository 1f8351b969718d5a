// Font objects, device contexts, the drawing records of windows and the system icons.
#include "port/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "port/Window.h"

namespace Olvex::Port {
namespace {

// Turns drawing calls into data that can be read back: fonts, contexts and the drawing records of
// windows sit in one process-wide object behind one mutex. Selecting a font copies its description
// into the context, and drawing copies that description, the colour and the text into the record
// of the context's window. Measuring works on a description alone and takes no lock, so it can run
// with the mutex held or not. Icon handles are computed from their ids and need no shared state.
constexpr LONG kSystemFontHeight = 16;

struct Context {
    // Key of the drawing record. A memory context takes it over from its source, so both draw into
    // the same record.
    HWND window = nullptr;
    // Decides who may remove the context: ReleaseDC refuses memory contexts and DeleteDC refuses
    // all others.
    bool memory = false;
    // Kept only to be returned by the next SelectObject; it may name a font that has since been
    // deleted.
    HFONT font = nullptr;
    LOGFONTW description{};  // the selected font's, kept when the font object is deleted
    bool hasFont = false;
    COLORREF colour = 0;
};

// The mutex guards every other field. It is not recursive, so a function holding it must not call
// another one here that locks it.
struct Gdi {
    std::mutex mutex;
    // Shared by fonts and contexts and raised before use, so the first handle is 1, null is never
    // issued, and a deleted handle does not come to mean a newer object.
    std::uintptr_t lastHandle = 0;
    std::unordered_map<std::uintptr_t, LOGFONTW> fonts;
    std::unordered_map<std::uintptr_t, Context> contexts;
    // Releasing a context leaves its window's record in place, so drawing can be read afterwards.
    std::map<HWND, std::vector<DrawnText>> drawings;
};

Gdi& G() {
    static auto* gdi = new Gdi;  // never destroyed, like the window system
    return *gdi;
}

std::uintptr_t Key(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

bool IsWide(wchar_t c) {
    return static_cast<std::uint32_t>(c) >= 0x2E80;
}

LOGFONTW SystemFont() {
    LOGFONTW font{};
    font.lfHeight = kSystemFontHeight;
    font.lfWeight = 400;
    return font;
}

// The reference may point into the context, so callers copy the description while they still hold
// the mutex.
const LOGFONTW& Selected(const Context& context) {
    static const LOGFONTW system = SystemFont();
    return context.hasFont ? context.description : system;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* description) {
    if (!description)
        return nullptr;
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    const std::uintptr_t key = ++g.lastHandle;
    g.fonts.emplace(key, *description);
    return reinterpret_cast<HFONT>(key);
}

bool GetFontDescription(HFONT font, LOGFONTW* description) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.fonts.find(Key(font));
    if (it == g.fonts.end() || !description)
        return false;
    *description = it->second;
    return true;
}

bool DeleteObject(HGDIOBJ object) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.fonts.erase(Key(object)) > 0;
}

// For lfHeight -13 and lfWidth 0, height is 13, narrow 7 and wide 13, so one narrow and one wide
// character measure 20 by 13. With lfWidth 5 the same text is 5 + 10 = 15 wide.
SIZE MeasureText(const LOGFONTW& font, const std::wstring& text) {
    const LONG height = font.lfHeight == 0 ? kSystemFontHeight : std::abs(font.lfHeight);
    const LONG narrow = font.lfWidth > 0 ? font.lfWidth : (height + 1) / 2;
    const LONG wide = font.lfWidth > 0 ? 2 * font.lfWidth : height;
    // Summed in 64 bits and capped at the end, so a very long text yields 0x7FFFFFFF instead of a
    // wrapped width.
    std::int64_t width = 0;
    for (wchar_t c : text)
        width += IsWide(c) ? wide : narrow;
    return SIZE{static_cast<LONG>(std::min<std::int64_t>(width, 0x7FFFFFFF)), height};
}

HDC GetDC(HWND hwnd) {
    // Asked before the mutex is taken, so the window system is not called with it held.
    if (!IsWindow(hwnd))
        return nullptr;
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    const std::uintptr_t key = ++g.lastHandle;
    g.contexts.emplace(key, Context{hwnd});
    return reinterpret_cast<HDC>(key);
}

bool ReleaseDC(HWND hwnd, HDC dc) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.contexts.find(Key(dc));
    if (it == g.contexts.end() || it->second.memory || it->second.window != hwnd)
        return false;
    g.contexts.erase(it);
    return true;
}

HDC CreateCompatibleDC(HDC dc) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.contexts.find(Key(dc));
    if (it == g.contexts.end())
        return nullptr;
    // Only the window is carried over; the new context starts with the system font and colour 0,
    // whatever the source has selected.
    Context memory{it->second.window, true};
    const std::uintptr_t key = ++g.lastHandle;
    g.contexts.emplace(key, memory);
    return reinterpret_cast<HDC>(key);
}

bool DeleteDC(HDC dc) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.contexts.find(Key(dc));
    if (it == g.contexts.end() || !it->second.memory)
        return false;
    g.contexts.erase(it);
    return true;
}

HFONT SelectObject(HDC dc, HFONT font) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto context = g.contexts.find(Key(dc));
    if (context == g.contexts.end())
        return nullptr;
    // The new selection is gathered first and stored only once the font is found, so an unknown
    // font changes nothing. A null font skips the lookup and puts the system font back.
    LOGFONTW description{};
    bool hasFont = false;
    if (font) {
        auto it = g.fonts.find(Key(font));
        if (it == g.fonts.end())
            return nullptr;
        description = it->second;
        hasFont = true;
    }
    HFONT old = context->second.font;
    context->second.font = font;
    context->second.description = description;
    context->second.hasFont = hasFont;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto context = g.contexts.find(Key(dc));
    if (context == g.contexts.end())
        return CLR_INVALID;
    return std::exchange(context->second.colour, colour);
}

bool GetTextExtentPoint32W(HDC dc, const wchar_t* text, int length, SIZE* size) {
    if (!text || !size || length < -1)
        return false;
    LOGFONTW font;
    {
        Gdi& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        auto context = g.contexts.find(Key(dc));
        if (context == g.contexts.end())
            return false;
        // Copied under the lock, so the measuring below can run after it is released.
        font = Selected(context->second);
    }
    *size = MeasureText(font, length < 0 ? std::wstring(text) : std::wstring(text, length));
    return true;
}

int DrawTextW(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format) {
    if (!text || !rect || length < -1)
        return 0;
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto context = g.contexts.find(Key(dc));
    if (context == g.contexts.end())
        return 0;
    // A length of 0 or more takes exactly that many characters, so the text must hold them. Font
    // and colour are copied, so later selections do not alter what is already recorded.
    DrawnText drawn{length < 0 ? std::wstring(text) : std::wstring(text, length), *rect, format,
                    Selected(context->second), context->second.colour};
    // Must come before the push, which moves the text out of drawn.
    const LONG height = MeasureText(drawn.font, drawn.text).cy;
    g.drawings[context->second.window].push_back(std::move(drawn));
    return height;
}

std::vector<DrawnText> GetWindowDrawing(HWND hwnd) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    // Uses find, so that asking about a window without drawings adds no empty record.
    auto it = g.drawings.find(hwnd);
    return it == g.drawings.end() ? std::vector<DrawnText>{} : it->second;
}

void ClearWindowDrawing(HWND hwnd) {
    Gdi& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.drawings.erase(hwnd);
}

namespace {
// An icon handle is this base plus the id: IDI_APPLICATION, 32512 or 0x7F00, becomes 0x7FFF7F00,
// and GetSystemIconId subtracts the base again.
constexpr std::uintptr_t kIconBase = 0x7FFF0000;
}

HICON LoadIconW(void* instance, int id) {
    if (instance || id < IDI_APPLICATION || id > IDI_INFORMATION)
        return nullptr;
    return reinterpret_cast<HICON>(kIconBase + static_cast<std::uintptr_t>(id));
}

int GetSystemIconId(HICON icon) {
    const std::uintptr_t value = Key(icon);
    // Checked before the subtraction, so null and other handles outside the five icon values give
    // 0.
    if (value < kIconBase + IDI_APPLICATION || value > kIconBase + IDI_INFORMATION)
        return 0;
    return static_cast<int>(value - kIconBase);
}

}  // namespace Olvex::Port
