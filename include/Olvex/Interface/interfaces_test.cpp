// Checks of the host interface headers: every interface is abstract and shares one virtual Shared base,
// and handles convert between the interfaces of one object with a single count.
#include <gtest/gtest.h>

#include <map>
#include <type_traits>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/MsgCenter.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/Service.h"
#include "Olvex/Interface/ServiceIds.h"
#include "Olvex/Interface/Settings.h"
#include "Olvex/Interface/UIServices.h"

namespace {

using namespace Olvex::Interface;
using Olvex::Utility::Handle;
using Olvex::Utility::Shared;

// A downcast from a virtual base is ill-formed, so it is valid exactly when Shared is a plain base.
template <class I>
concept HasVirtualShared = std::is_base_of_v<Shared, I> && !requires(Shared * p) {
    static_cast<I*>(p);
};

template <class I>
constexpr bool IsHostInterface() {
    static_assert(std::is_abstract_v<I>);
    static_assert(std::has_virtual_destructor_v<I>);
    static_assert(HasVirtualShared<I>);
    return true;
}

template <class... I>
constexpr bool AreHostInterfaces() {
    return (IsHostInterface<I>() && ...);
}

static_assert(
    AreHostInterfaces<KernelI, ComponentI, MsgHandlerI, MsgCenterI, HPMsgCenterI, ServiceInterfaceI, APIMgrI,
                      EntityAccountMgrI, EntityAccountI, VirtualAccountMgrI, VirtualAccountI, QXTConfigI,
                      LogServiceI, TimeServiceI, DatabaseServiceI, DatabaseI, DataTableI, BaseQuoteDataSvcI,
                      OptionsDataSvcI, InstructSvcI, InstructProviderI, ContentWindowSvcI,
                      ContentWindowProviderI, ContentWindowI, UIFrameI, Do2I, CloudServiceI, SoundServiceI,
                      ThemeSvcI, UserMgrSvcI, SysMgrServiceI, UserBehaviorSvcI, UniversalServiceI,
                      GlobalOptionSvcI, QXTFrameI, QXTI, QXTEngineI, QXTContractI, QuitObserverI>());

// The detection itself tells a plain base from a virtual one.
struct PlainShared : Shared {};
struct VirtualShared : virtual Shared {};
static_assert(!HasVirtualShared<PlainShared>);
static_assert(HasVirtualShared<VirtualShared>);

// A service object implements its interface and a service base: both must meet in one ServiceInterfaceI
// (and one QXTI) part, or converting to it would be ambiguous.
template <class Derived, class Base>
concept ConvertsUniquely = requires(Derived* p) {
    static_cast<Base*>(p);
};

struct EngineObject : virtual QXTEngineI, virtual ServiceInterfaceI, virtual QXTI {};
struct ContractObject : virtual QXTContractI, virtual ServiceInterfaceI {};
static_assert(ConvertsUniquely<EngineObject, ServiceInterfaceI>);
static_assert(ConvertsUniquely<EngineObject, QXTI>);
static_assert(ConvertsUniquely<EngineObject, Shared>);
static_assert(ConvertsUniquely<ContractObject, ServiceInterfaceI>);
static_assert(ConvertsUniquely<ContractObject, Shared>);
// And the check itself sees an ambiguous base (the compiler warns about the inaccessible base it makes).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
struct TwoPlainBases : PlainShared, ServiceInterfaceI {};
#pragma GCC diagnostic pop
static_assert(!ConvertsUniquely<TwoPlainBases, Shared>);

static_assert(MSG_TRADE_RAW_DATA == 58007160 && FUN_INSERT_ORDER == 6021 && FUN_CANCEL_ORDER == 6022);
static_assert(sizeof(FIELD_EXCHANGE_CODE) / sizeof(wchar_t) == 3 && FIELD_EXCHANGE_CODE[0] == L'5');

// A component: ComponentI and MsgHandlerI on one object. `destroyed` outlives the object.
class TestComponent : public virtual ComponentI, public virtual MsgHandlerI {
public:
    explicit TestComponent(bool& destroyed) : destroyed_(destroyed) {}
    ~TestComponent() override { destroyed_ = true; }

    bool Operation0() override { return true; }
    bool Operation1() override { return true; }
    bool Start() override { return ++starts_ > 0; }
    bool Stop() override { return true; }
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int, const Json::Value&, const Json::Value&) override {}

    int starts_ = 0;

private:
    bool& destroyed_;
};

// A host service: the registry's ServiceInterfaceI with two service interfaces beside it.
class TestService : public virtual ServiceInterfaceI,
                    public virtual UniversalServiceI,
                    public virtual UserBehaviorSvcI {
public:
    explicit TestService(std::wstring id) : id_(std::move(id)) {}

    std::wstring GetID() override { return id_; }
    std::wstring GetFullID() override { return id_ + L".1"; }
    int GetVersion() override { return 1; }
    Olvex::Utility::OptionMap GetProperties() override { return {}; }
    void StartService() override {}
    void StopService() override {}
    bool IsExiting() override { return false; }
    void RecordBehavior(const std::wstring& code) override { lastCode_ = code; }

    std::wstring lastCode_;

private:
    std::wstring id_;
};

// A registry keyed by service id, as the host's is.
class TestRegistry : public virtual APIMgrI {
public:
    void QueryService(Handle<ServiceInterfaceI>& service, const std::wstring& id, int) override {
        auto it = services_.find(id);
        service = it == services_.end() ? nullptr : it->second.get();
    }
    void RegisterService(Handle<ServiceInterfaceI> service) override {
        services_[service->GetID()] = service;
    }
    void UnregisterService(Handle<ServiceInterfaceI> service) override { services_.erase(service->GetID()); }

private:
    std::map<std::wstring, Handle<ServiceInterfaceI>> services_;
};

TEST(InterfaceHandles, ConvertBetweenInterfacesOfOneObjectWithOneCount) {
    bool destroyed = false;
    Handle<ComponentI> component(new TestComponent(destroyed));
    Handle<MsgHandlerI> handler(component);
    ASSERT_TRUE(handler);
    EXPECT_EQ(dynamic_cast<void*>(component.get()), dynamic_cast<void*>(handler.get()));
    EXPECT_EQ(component->GetRef(), 2);
    EXPECT_EQ(handler->GetRef(), 2);

    Handle<Shared> shared(handler);
    EXPECT_EQ(component->GetRef(), 3);
    Handle<ComponentI> back(shared);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.get(), component.get());
    EXPECT_EQ(component->GetRef(), 4);

    // Calls reach the same object whichever interface they go through.
    EXPECT_TRUE(back->Start());
    auto* object = dynamic_cast<TestComponent*>(component.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->starts_, 1);

    component = nullptr;
    back = nullptr;
    shared = nullptr;
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(handler->GetRef(), 1);
    handler = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(InterfaceHandles, ConversionToAnInterfaceTheObjectLacksIsEmpty) {
    bool destroyed = false;
    Handle<ComponentI> component(new TestComponent(destroyed));
    Handle<ServiceInterfaceI> service(component);
    Handle<QXTEngineI> engine(component);
    Handle<ContentWindowI> window(component);
    EXPECT_FALSE(service);
    EXPECT_FALSE(engine);
    EXPECT_FALSE(window);
    EXPECT_EQ(component->GetRef(), 1);
    component = nullptr;
    EXPECT_TRUE(destroyed);
}

// The getters' road: the registry answers a ServiceInterfaceI handle, converted to the service interface.
TEST(InterfaceHandles, ServiceFoundInRegistryConvertsToItsInterfaces) {
    Handle<APIMgrI> registry(new TestRegistry);
    Handle<ServiceInterfaceI> registered(new TestService(kUniversalServiceId));
    registry->RegisterService(registered);
    EXPECT_EQ(registered->GetRef(), 2);

    Handle<ServiceInterfaceI> found;
    registry->QueryService(found, kUniversalServiceId, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetFullID(), std::wstring(kUniversalServiceId) + L".1");

    Handle<UniversalServiceI> universal(found);
    Handle<UserBehaviorSvcI> behavior(found);
    Handle<SoundServiceI> sound(found);
    ASSERT_TRUE(universal);
    ASSERT_TRUE(behavior);
    EXPECT_FALSE(sound);
    EXPECT_FALSE(universal->IsExiting());
    behavior->RecordBehavior(L"jy9");
    EXPECT_EQ(dynamic_cast<TestService*>(registered.get())->lastCode_, L"jy9");
    EXPECT_EQ(registered->GetRef(), 5);

    Handle<ServiceInterfaceI> missing;
    registry->QueryService(missing, kSoundServiceId, 1);
    EXPECT_FALSE(missing);

    registry->UnregisterService(registered);
    found = nullptr;
    universal = nullptr;
    behavior = nullptr;
    EXPECT_EQ(registered->GetRef(), 1);
}

}  // namespace
