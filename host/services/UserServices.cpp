// The simulated user and system managers.
#include "host/services/UserServices.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace {

bool IsPlainName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..")
        return false;
    // The explicit length of 3 keeps the NUL in the set. Built from the pointer alone, the text
    // would end before it and names with a NUL would pass.
    return name.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

}  // namespace

UserMgrService::UserMgrService(std::wstring clientFolder, std::wstring userName)
    : HostService(Interface::kUserMgrSvcId),
      clientFolder_(std::move(clientFolder)),
      userName_(std::move(userName)) {}

void UserMgrService::GetCurrentUser(Json::Value& user, const Json::Value&) {
    // Starting from a new object drops whatever members the caller's value held before.
    user = Json::Value(Json::objectValue);
    user[L"UserName"] = userName_;
}

void UserMgrService::GetUserFolder(std::wstring& folder, const Json::Value& user, const Json::Value&) {
    // A missing or non-text "UserName" reads as the empty text, which IsPlainName refuses, so such
    // users need no check of their own. The folder is assigned in either case and never keeps an
    // old value.
    const std::wstring name = GetJsonString(user, L"UserName", L"");
    folder = IsPlainName(name) ? clientFolder_ + L"/User/" + name : std::wstring();
}

SysMgrService::SysMgrService(std::wstring userDataPath, std::wstring version)
    : HostService(Interface::kSysMgrSvcId),
      userDataPath_(std::move(userDataPath)),
      version_(std::move(version)) {}

void SysMgrService::Operation0(Json::Value& answer, const Json::Value&) {
    answer = Json::Value(Json::objectValue);
    answer[L"UserDataPath"] = userDataPath_;
}

void SysMgrService::GetSystemInfo(Json::Value& info, const Json::Value&) {
    info = Json::Value(Json::objectValue);
    info[L"Version"] = version_;
}

}  // namespace Olvex::Host
