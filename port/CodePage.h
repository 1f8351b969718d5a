// The system code page: the narrow encoding of texts at the system's edges. A setting, UTF-8 (65001) by
// default; the host (or the environment variable OLVEX_CODEPAGE) may choose another, such as 936.
#pragma once

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

constexpr unsigned kCodePageUtf8 = 65001;

// Thread-safe.
OLVEX_API unsigned GetSystemCodePage();
OLVEX_API void SetSystemCodePage(unsigned codePage);

// The iconv name of a code page ("UTF-8", "GBK", "CP1252" ...), or null when it is not known.
OLVEX_API const char* CodePageCharset(unsigned codePage);

}  // namespace Olvex::Port
