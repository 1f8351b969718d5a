// The DPI setting.
#include "port/Screen.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Olvex::Port {
namespace {

// Holds the DPI in two atomics where 0 means not set yet. Getter and setter both run the
// environment reading first, once per process, so a later set replaces the environment's value.
std::atomic<int> g_dpiX{0};
std::atomic<int> g_dpiY{0};
std::once_flag g_fromEnvironment;

void ReadEnvironment() {
    int x = 96, y = 96;
    if (const char* text = std::getenv("OLVEX_SCREEN_DPI")) {
        int a = 0, b = 0;
        int n = std::sscanf(text, "%d,%d", &a, &b);
        // "120" gives 120 on both axes, and so does "120,0"; "0,144" leaves x at 96.
        if (n >= 1 && a > 0)
            x = y = a;
        if (n == 2 && b > 0)
            y = b;
    }
    int expected = 0;
    g_dpiX.compare_exchange_strong(expected, x);
    expected = 0;
    g_dpiY.compare_exchange_strong(expected, y);
}

}  // namespace

bool GetScreenDpi(int& x, int& y) {
    std::call_once(g_fromEnvironment, ReadEnvironment);
    x = g_dpiX.load();
    y = g_dpiY.load();
    return true;
}

void SetScreenDpi(int x, int y) {
    std::call_once(g_fromEnvironment, ReadEnvironment);
    if (x > 0)
        g_dpiX.store(x);
    if (y > 0)
        g_dpiY.store(y);
}

}  // namespace Olvex::Port
