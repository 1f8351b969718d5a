// The calling thread's last error: the error code (an errno value) that the last failing call of the
// portable layer's threads and events left behind, as the Windows calls leave theirs.
#pragma once

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// Only failing calls set it; a successful call leaves it as it was. Per thread.
OLVEX_API int GetLastError();
OLVEX_API void SetLastError(int error);

}  // namespace Olvex::Port
