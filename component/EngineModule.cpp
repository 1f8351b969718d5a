// CreateComponent, the one export of libQXTEngine.so: the host's way to the component object.
#include <new>

#include "component/CreateComponent.h"
#include "component/ThisComponent.h"

extern "C" OLVEX_API Olvex::Interface::ComponentI* CreateComponent(
    Olvex::Utility::Handle<Olvex::Interface::KernelI> kernel) {
    return new (std::nothrow) ThisComponent(kernel);
}
