// The getter tests' small services.
#include "framework/kernel/testing/FakeServices.h"

namespace Olvex::Kernel::testing {

// Gives the getter tests services that do nothing: actions are ignored, yes-or-no questions answer
// false, and the cloud getters leave their output arguments as they came. Only the theme service
// holds data, which a test puts straight into its public map.
void FakeUserBehavior::RecordBehavior(const std::wstring&) {}

bool FakeUniversal::IsExiting() {
    return false;
}

void FakeSound::PlaySound(const Json::Value&) {}

bool FakeCloud::IsCloudSupported(const Json::Value&) {
    return false;
}
bool FakeCloud::IsLoggedIn() {
    return false;
}
void FakeCloud::GetBoundAccount(std::wstring&, const Json::Value&) {}
void FakeCloud::GetLoginInfo(Json::Value&) {}
void FakeCloud::GetJgid(std::wstring&) {}
void FakeCloud::GetCurrentUser(Json::Value&) {}
void FakeCloud::GetUserInfo(Json::Value&, const Json::Value&) {}

// The kind is noted even when the lookup fails, but plays no part in it. A hit hands out a fresh
// copy, so changing it leaves `fonts` alone; a miss leaves `item` untouched.
void FakeTheme::GetThemeItem(std::shared_ptr<Utility::OptionMap>& item, const std::wstring& kind,
                             const std::wstring& id, const Utility::OptionMap&) {
    lastKind = kind;
    auto found = fonts.find(id);
    if (found != fonts.end())
        item = std::make_shared<Utility::OptionMap>(found->second);
}

}  // namespace Olvex::Kernel::testing
