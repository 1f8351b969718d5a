// Named blocks: one address per name, shared by every module of this process and by no other process
// (the portable form of a named shared-memory block that holds one pointer).
#pragma once

#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// The registry lives in this shared library, which every module of the process links, so every module
// finds the same blocks. It ends with the process: a block left by a process that crashed can never be
// taken for a live one, and a process made by fork finds its parent's blocks only under the parent's names
// (callers that put their process id in the name therefore start afresh in a child).

// Returns the address held under `name`. When the name is new, calls `make` once, under the registry's
// lock, and keeps what it returns; a null result (or a throwing `make`) creates nothing and gives null.
// The module that holds `make` is kept loaded for the rest of the process, so that the code of the object
// it made stays valid after that module is unloaded.
// Thread-safe: of several threads that ask for a new name at once, one makes the block and all get it.
// REQUIRES: `make` does not itself ask the registry for a block.
OLVEX_API void* FindOrCreateNamedBlock(const std::string& name, void* (*make)());

// The address held under `name`, or null when there is no such block.
OLVEX_API void* FindNamedBlock(const std::string& name);

}  // namespace Olvex::Port
