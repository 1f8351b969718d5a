// The simulated sound service "Olvex.Platform.Service.SoundService", which keeps every sound it was asked
// to play instead of playing it, and the global option service "Olvex.Platform.Service.GlobalOptionSvc",
// whose presence is all that its callers ask of it.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/PlatformServices.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// PlaySound takes {"SoundPath": path}. A request whose "SoundPath" is a non-empty text is played: its
// path is kept, in order, until TakePlayed. Any other request (not an object, no path, a path of another
// kind or the empty text) is refused: nothing is played and it is counted. A path is only a name here:
// the service neither opens nor runs it. Every operation may run on any thread.
class SoundService final : public HostService, public Interface::SoundServiceI {
public:
    SoundService();

    void PlaySound(const Json::Value& param) override;

    // The paths played since the last call, oldest first; the list is empty afterwards.
    std::vector<std::wstring> TakePlayed();
    std::vector<std::wstring> Played() const;
    std::size_t RefusedCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::wstring> played_;
    std::size_t refused_ = 0;
};

class GlobalOptionService final : public HostService, public Interface::GlobalOptionSvcI {
public:
    GlobalOptionService();
};

}  // namespace Olvex::Host
