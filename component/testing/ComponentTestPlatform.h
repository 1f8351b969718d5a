// The engine's test platform with this library's component object in place of the framework's plain one,
// for the tests of the component's start, stop and message relay. Test-only.
#pragma once

#include "OlvexUtility/Handle"
#include "component/ThisComponent.h"
#include "engine/testing/EngineTestPlatform.h"
#include "framework/kernel/Component.h"

namespace Olvex::Engine::testing {

// The component object is made (not started) once the platform stands, and stopped and released before
// the platform goes.
class ComponentTestPlatform : public EngineTestPlatform {
public:
    explicit ComponentTestPlatform(ServiceSet set = ServiceSet()) : EngineTestPlatform(set) {
        // One component object per module at a time: the plain one goes first.
        EngineTestPlatform::component = Utility::Handle<Kernel::Component>();
        component = Utility::Handle<ThisComponent>(new ThisComponent(host.KernelHandle()));
    }

    ~ComponentTestPlatform() {
        if (component)
            component->Stop();
        component = Utility::Handle<ThisComponent>();
    }

    Utility::Handle<ThisComponent> component;
};

}  // namespace Olvex::Engine::testing
