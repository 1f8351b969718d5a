// The reference host's core: wiring, start and stop.
#include "host/Host.h"

#include "Olvex/Interface/ServiceIds.h"

namespace Olvex::Host {

// Wires the parts together in the constructor, then drives them through one start and one stop.
// Start sets started_ once it can no longer fail, and Stop sets it too, so neither path allows a
// second run. running_ merely reports the state.
Host::Host()
    : kernel_(new Kernel()),
      registry_(new ServiceRegistry()),
      normal_(new NormalMsgCenter()),
      highPerformance_(new HPMsgCenter()) {
    kernel_->RegisterObject(Interface::kAPIMgrServiceId, registry_);
    kernel_->SetMsgCenter(Interface::kNormalMsgCenterId, normal_);
    kernel_->SetMsgCenter(Interface::kHighPerformanceMsgCenterId, highPerformance_);
}

Host::~Host() {
    // Runs again after an explicit Stop, so each part's Stop and Clear must tolerate a repeat.
    Stop();
}

bool Host::Start(const std::wstring& configFile) {
    if (started_)
        return false;
    // A failed load returns before started_ is set, so the caller may try again with another file.
    if (!configFile.empty() && !kernel_->LoadConfigFile(configFile))
        return false;
    started_ = true;
    normal_->Start();
    highPerformance_->Start();
    ui_.Start();
    running_ = true;
    return true;
}

void Host::Stop() {
    started_ = true;  // a host that never ran cannot be started after Stop either
    running_ = false;
    normal_->Stop();
    highPerformance_->Stop();
    ui_.Stop();
    registry_->Clear();
    kernel_->Clear();
}

void Host::RegisterObject(const std::wstring& id, Utility::Handle<Utility::Shared> object) {
    kernel_->RegisterObject(id, std::move(object));
}

}  // namespace Olvex::Host
