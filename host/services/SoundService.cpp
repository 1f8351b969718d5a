// The simulated sound service and the global option service.
#include "host/services/SoundService.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/MemberAccess.h"

namespace Olvex::Host {

// Under one mutex each request either adds its path to the played list or raises the refused
// count, and the readers answer with copies or take the list away.
SoundService::SoundService() : HostService(Interface::kSoundServiceId) {}

void SoundService::PlaySound(const Json::Value& param) {
    // A missing path becomes null here and is refused by the same test as a path of another kind.
    const Json::Value path = GetJsonMember(param, L"SoundPath", Json::Value());
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path.isString() || path.asString().empty()) {
        ++refused_;
        return;
    }
    played_.push_back(path.asString());
}

std::vector<std::wstring> SoundService::TakePlayed() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Hands over the list and empties it under one lock, so no sound is lost or given twice.
    return std::exchange(played_, {});
}

std::vector<std::wstring> SoundService::Played() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

std::size_t SoundService::RefusedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
}

GlobalOptionService::GlobalOptionService() : HostService(Interface::kGlobalOptionSvcId) {}

}  // namespace Olvex::Host
