// Loading a shared library by path and finding its exports.
#pragma once

#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

using ModuleHandle = void*;

// Loads the library at the UTF-8 path (its own dependencies resolved as usual); null when it cannot be
// loaded. A library stays loaded until FreeModule.
OLVEX_API ModuleHandle LoadModule(const std::string& path);

// The address of the export `name`, or null.
OLVEX_API void* FindExport(ModuleHandle module, const char* name);

OLVEX_API void FreeModule(ModuleHandle module);

// The folder (UTF-8, without a final '/') of the library that contains `address`; empty when unknown.
OLVEX_API std::string ModuleDirOf(const void* address);

}  // namespace Olvex::Port
