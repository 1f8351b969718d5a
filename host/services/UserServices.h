// The simulated user manager "Olvex.Platform.Service.UserMgrSvc" and system manager
// "Olvex.Platform.Service.SysMgrSvc": the current user, the user's data folder and the system facts.
#pragma once

#include <string>

#include "Olvex/Interface/PlatformServices.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// The current user is {"UserName": name}; its folder is "<client folder>/User/<name>". The folder is not
// created here. Names with '/', '\\' or a NUL, and the names "." and "..", have no folder, so that no user
// reaches outside the client folder. Immutable after construction: every operation may run on any
// thread.
class UserMgrService final : public HostService, public Interface::UserMgrSvcI {
public:
    UserMgrService(std::wstring clientFolder, std::wstring userName);

    void GetCurrentUser(Json::Value& user, const Json::Value& option) override;
    // The empty text for a user without a usable "UserName".
    void GetUserFolder(std::wstring& folder, const Json::Value& user, const Json::Value& option) override;

private:
    const std::wstring clientFolder_;
    const std::wstring userName_;
};

// Operation0 answers {"UserDataPath": the user data folder}, GetSystemInfo {"Version": the version text}.
class SysMgrService final : public HostService, public Interface::SysMgrServiceI {
public:
    SysMgrService(std::wstring userDataPath, std::wstring version);

    void Operation0(Json::Value& answer, const Json::Value& arg) override;
    void GetSystemInfo(Json::Value& info, const Json::Value& option) override;

private:
    const std::wstring userDataPath_;
    const std::wstring version_;
};

}  // namespace Olvex::Host
