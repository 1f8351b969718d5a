// A second module for the named-block test: it makes its blocks with a maker of its own.
#include "port/NamedBlock.h"

namespace {
int g_object;
void* Make() {
    return &g_object;
}
}  // namespace

extern "C" OLVEX_API void* ModuleFindOrCreate(const char* name) {
    return Olvex::Port::FindOrCreateNamedBlock(name, &Make);
}
