// The library's one export: CreateComponent, and the type a host looks it up as.
#pragma once

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Api.h"
#include "OlvexUtility/Handle"

// The new component, holding no reference yet (the caller's handle takes the first); null when it cannot
// be made. The kernel handle's own reference is released on return.
extern "C" OLVEX_API Olvex::Interface::ComponentI* CreateComponent(
    Olvex::Utility::Handle<Olvex::Interface::KernelI> kernel);

using CreateComponentFn =
    Olvex::Interface::ComponentI* (*)(Olvex::Utility::Handle<Olvex::Interface::KernelI>);
