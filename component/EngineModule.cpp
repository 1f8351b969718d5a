// CreateComponent, the one export of libQXTEngine.so: the host's way to the component object.
#include <new>

#include "component/CreateComponent.h"
#include "component/ThisComponent.h"

extern "C" OLVEX_API Olvex::Interface::ComponentI* CreateComponent(
    Olvex::Utility::Handle<Olvex::Interface::KernelI> kernel) {
    // Nothing may leave a C entry: a component that cannot be made, for want of memory or because a
    // step of its construction threw, is answered with null.
    try {
        return new ThisComponent(kernel);
    } catch (...) {
        return nullptr;
    }
}
