// The simulated cloud service "Olvex.Platform.Service.CloudService": the cloud login of this terminal,
// the trading accounts that may use the cloud and the cloud accounts bound to them.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "Olvex/Interface/PlatformServices.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// Logged out at construction. While logged in:
//   GetLoginInfo  {"loginName": name}             GetJgid      the login's group id
//   GetCurrentUser {"loginName": name}            GetUserInfo  {"loginName": name, "UUID": device id}
//                                                              for that user, {} for any other value
// Logged out, GetLoginInfo and GetUserInfo answer {}, GetCurrentUser null, GetJgid and GetBoundAccount the
// empty text. Accounts are named by their "EAccountID" value. Every operation may run on any thread.
class CloudService final : public HostService, public Interface::CloudServiceI {
public:
    // `deviceId`: this terminal's device UUID as the cloud knows it.
    explicit CloudService(std::wstring deviceId);

    // ---- What the host and tests do ----
    // False, and nothing changed, for an empty login name.
    bool LogIn(const std::wstring& loginName, const std::wstring& jgid);
    void LogOut();
    void SetCloudSupported(const Json::Value& accountId, bool supported);
    // An empty cloud account removes the binding.
    void BindAccount(const Json::Value& accountId, const std::wstring& cloudAccount);

    // ---- CloudServiceI ----
    // Whether the account's "EAccountID" was marked supported; false for anything else.
    bool IsCloudSupported(const Json::Value& account) override;
    bool IsLoggedIn() override;
    // A null id names no account: the empty text.
    void GetBoundAccount(std::wstring& cloudAccount, const Json::Value& accountId) override;
    void GetLoginInfo(Json::Value& info) override;
    void GetJgid(std::wstring& jgid) override;
    void GetCurrentUser(Json::Value& user) override;
    void GetUserInfo(Json::Value& info, const Json::Value& user) override;

private:
    // REQUIRES: mutex_ held.
    Json::Value CurrentUserLocked() const;

    const std::wstring deviceId_;
    mutable std::mutex mutex_;
    bool loggedIn_ = false;
    std::wstring loginName_;
    std::wstring jgid_;
    std::set<Json::Value> supported_;
    std::map<Json::Value, std::wstring> bound_;
};

}  // namespace Olvex::Host
