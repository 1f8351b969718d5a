// Small test services for the getter tests: each implements the service base and one cheap platform
// interface. Test-only; nothing of the product links it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Olvex/Interface/PlatformServices.h"
#include "framework/kernel/ServiceInterface.h"

namespace Olvex::Kernel::testing {

// A service that implements the platform interface I as well as the service base.
template <class I>
class FakeService : public ServiceInterface, public I {
public:
    FakeService() : ServiceInterface(L"Test.FakeService", 1) {}
};

class FakeUserBehavior : public FakeService<Interface::UserBehaviorSvcI> {
public:
    void RecordBehavior(const std::wstring&) override;
};

class FakeGlobalOption : public FakeService<Interface::GlobalOptionSvcI> {};

class FakeFrame : public FakeService<Interface::QXTFrameI> {};

class FakeUniversal : public FakeService<Interface::UniversalServiceI> {
public:
    bool IsExiting() override;
};

class FakeSound : public FakeService<Interface::SoundServiceI> {
public:
    void PlaySound(const Json::Value&) override;
};

class FakeCloud : public FakeService<Interface::CloudServiceI> {
public:
    bool IsCloudSupported(const Json::Value&) override;
    bool IsLoggedIn() override;
    void GetBoundAccount(std::wstring&, const Json::Value&) override;
    void GetLoginInfo(Json::Value&) override;
    void GetJgid(std::wstring&) override;
    void GetCurrentUser(Json::Value&) override;
    void GetUserInfo(Json::Value&, const Json::Value&) override;
};

// Knows the attributes of the fonts put into `fonts`; any other id gives a null item.
class FakeTheme : public FakeService<Interface::ThemeSvcI> {
public:
    void GetThemeItem(std::shared_ptr<Utility::OptionMap>& item, const std::wstring& kind,
                      const std::wstring& id, const Utility::OptionMap&) override;

    std::map<std::wstring, Utility::OptionMap> fonts;
    std::wstring lastKind;
};

}  // namespace Olvex::Kernel::testing
