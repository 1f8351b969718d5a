// The simulated cloud service.
#include "host/services/CloudService.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

CloudService::CloudService(std::wstring deviceId)
    : HostService(Interface::kCloudServiceId), deviceId_(std::move(deviceId)) {}

bool CloudService::LogIn(const std::wstring& loginName, const std::wstring& jgid) {
    if (loginName.empty())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    loggedIn_ = true;
    loginName_ = loginName;
    jgid_ = jgid;
    return true;
}

void CloudService::LogOut() {
    std::lock_guard<std::mutex> lock(mutex_);
    loggedIn_ = false;
    loginName_.clear();
    jgid_.clear();
}

void CloudService::SetCloudSupported(const Json::Value& accountId, bool supported) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (supported)
        supported_.insert(accountId);
    else
        supported_.erase(accountId);
}

void CloudService::BindAccount(const Json::Value& accountId, const std::wstring& cloudAccount) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cloudAccount.empty())
        bound_.erase(accountId);
    else
        bound_[accountId] = cloudAccount;
}

bool CloudService::IsCloudSupported(const Json::Value& account) {
    const Json::Value id = GetJsonMember(account, L"EAccountID", Json::Value());
    std::lock_guard<std::mutex> lock(mutex_);
    return !id.isNull() && supported_.count(id) != 0;
}

bool CloudService::IsLoggedIn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loggedIn_;
}

void CloudService::GetBoundAccount(std::wstring& cloudAccount, const Json::Value& accountId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = bound_.find(accountId);
    cloudAccount = loggedIn_ && !accountId.isNull() && found != bound_.end() ? found->second : std::wstring();
}

void CloudService::GetLoginInfo(Json::Value& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    info = Json::Value(Json::objectValue);
    if (loggedIn_)
        info[L"loginName"] = loginName_;
}

void CloudService::GetJgid(std::wstring& jgid) {
    std::lock_guard<std::mutex> lock(mutex_);
    jgid = loggedIn_ ? jgid_ : std::wstring();
}

Json::Value CloudService::CurrentUserLocked() const {
    if (!loggedIn_)
        return Json::Value();
    Json::Value user(Json::objectValue);
    user[L"loginName"] = loginName_;
    return user;
}

void CloudService::GetCurrentUser(Json::Value& user) {
    std::lock_guard<std::mutex> lock(mutex_);
    user = CurrentUserLocked();
}

void CloudService::GetUserInfo(Json::Value& info, const Json::Value& user) {
    std::lock_guard<std::mutex> lock(mutex_);
    info = Json::Value(Json::objectValue);
    if (!loggedIn_ || user != CurrentUserLocked())
        return;
    info[L"loginName"] = loginName_;
    info[L"UUID"] = deviceId_;
}

}  // namespace Olvex::Host
