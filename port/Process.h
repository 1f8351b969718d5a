// Facts about the running process.
#pragma once

#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// The full path of the executable (UTF-8, '/' separated), from /proc/self/exe; empty when unreadable.
OLVEX_API std::string GetExecutablePath();

// The process id.
OLVEX_API unsigned long GetProcessId();

}  // namespace Olvex::Port
