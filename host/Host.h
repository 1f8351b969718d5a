// The reference host's core in one object: the kernel, the service registry, the two message centres and
// the UI thread, wired together, started and stopped as one.
#pragma once

#include <string>

#include "OlvexUtility/Handle"
#include "host/Kernel.h"
#include "host/MsgCenter.h"
#include "host/ServiceRegistry.h"
#include "host/UiThread.h"

namespace Olvex::Host {

// At construction the kernel answers QueryObject("Olvex.Platform.Service.APIMgr") with the registry and
// QueryMsgCenter with the two centres; further objects are registered by id (RegisterObject). The parts
// are reachable from construction on, so tests and later code can register services and subscribe
// before Start.
//
// Start and Stop are called from one controlling thread (not from the UI or a delivery thread). A host
// runs once: after Stop it cannot be started again.
class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the configuration file when one is named (see Kernel for its form), then starts both
    // centres' delivery threads and the UI thread. False, with nothing started, when the file cannot be
    // loaded or the host was started before.
    bool Start(const std::wstring& configFile = std::wstring());

    // Stops the centres (each delivers what was posted before), then the UI thread (which runs what was
    // handed to it before), then unregisters every service and releases every object of the kernel.
    void Stop();

    bool IsRunning() const { return running_; }

    Kernel& GetKernel() { return *kernel_; }
    // The kernel as a component receives it.
    Utility::Handle<Interface::KernelI> KernelHandle() const { return kernel_; }
    ServiceRegistry& Registry() { return *registry_; }
    NormalMsgCenter& NormalCentre() { return *normal_; }
    HPMsgCenter& HPCentre() { return *highPerformance_; }
    UiThread& Ui() { return ui_; }

    // Makes `object` the kernel's answer to QueryObject(id).
    void RegisterObject(const std::wstring& id, Utility::Handle<Utility::Shared> object);

private:
    Utility::Handle<Kernel> kernel_;
    Utility::Handle<ServiceRegistry> registry_;
    Utility::Handle<NormalMsgCenter> normal_;
    Utility::Handle<HPMsgCenter> highPerformance_;
    UiThread ui_;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace Olvex::Host
