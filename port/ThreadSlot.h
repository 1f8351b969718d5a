// ThisThreadSlot: a small number for the calling thread, for tables that give each thread a cache line
// of its own. While at most kThreadSlots threads live, no two of them share a number: a thread takes the
// lowest number free and gives it back when it ends, so that threads started later do not land on the
// numbers of threads that still run (numbering threads in turn would, once the count wrapped).
#pragma once

#include <cstddef>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

inline constexpr std::size_t kThreadSlots = 64;

// The calling thread's number: below kThreadSlots while no more threads than that live, and counting on
// from there for the threads beyond them. Two threads sharing a number only share a cache line: tables
// indexed by it must stay right when that happens. Callers on a hot path keep their own copy.
OLVEX_API std::size_t ThisThreadSlot();

}  // namespace Olvex::Port
