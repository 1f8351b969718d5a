// The screen's DPI. There is no screen here: the DPI is a setting, 96 on both axes unless the host (or the
// environment variable OLVEX_SCREEN_DPI, "x" or "x,y") says otherwise.
#pragma once

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// Reads the DPI of both axes. Returns false when no screen is available (never, with the setting).
// Thread-safe.
OLVEX_API bool GetScreenDpi(int& x, int& y);

// Changes the setting; values of 0 or below are ignored. Thread-safe.
OLVEX_API void SetScreenDpi(int x, int y);

}  // namespace Olvex::Port
