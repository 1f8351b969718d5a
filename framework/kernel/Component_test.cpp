// The component base's process-wide pointers and MsgHandler's subscription bookkeeping.
#include "framework/kernel/Component.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/kernel/Kernel.h"
#include "framework/kernel/testing/FakePlatform.h"

namespace Olvex::Kernel {
namespace {

using Interface::kHighPerformanceMsgCenterId;
using Interface::kNormalMsgCenterId;
using testing::CentreCall;
using testing::FakePlatform;
using testing::PlainComponent;
using testing::PlatformScope;
using Utility::Handle;

TEST(Component, PublishesTheKernelAndItselfForItsLifetime) {
    internal::ClearHandleCaches();
    FakePlatform platform;
    // Taken before the component exists, so the later comparison shows whether construction left a
    // reference to the kernel behind.
    const int kernelRefs = platform.kernel->GetRef();
    EXPECT_FALSE(GetKernel());
    EXPECT_FALSE(GetComponent());

    // The constructor takes its kernel handle by value and empties it after publishing the raw
    // pointer, and the temporary made here dies with this statement, so the count is back at its
    // start.
    Handle<PlainComponent> component(new PlainComponent(Handle<Interface::KernelI>(platform.kernel.get())));
    EXPECT_EQ(GetKernel().get(), platform.kernel.get());
    // The constructor publishes the ComponentI part of the object, whose address may differ from
    // the whole object's, so both sides are compared as that type.
    EXPECT_EQ(GetComponent().get(), static_cast<Interface::ComponentI*>(component.get()));
    EXPECT_EQ(platform.kernel->GetRef(), kernelRefs) << "the component keeps no reference to the kernel";
    EXPECT_EQ(component->GetRef(), 1) << "GetComponent's handles are gone again";

    // Drops the last reference, which runs the base destructor and sets both process-wide pointers
    // to null.
    component = Handle<PlainComponent>();
    EXPECT_FALSE(GetKernel());
    EXPECT_FALSE(GetComponent());
    internal::ClearHandleCaches();
}

// A component whose own destructor still sees the pointers, because the base is destroyed after it.
class ObservingComponent : public virtual Component {
public:
    // The virtual base Component is built before this body runs, so the kernel is already
    // published here.
    ObservingComponent(Handle<Interface::KernelI> kernel, bool* sawKernel)
        : Component(kernel), sawKernel_(sawKernel) {
        *sawKernel_ = static_cast<bool>(GetKernel());
    }
    // This body runs before the base destructor clears the pointers. The flag stays true only if
    // the constructor saw the kernel as well.
    ~ObservingComponent() override { *sawKernel_ = *sawKernel_ && static_cast<bool>(GetKernel()); }

private:
    // Points at a flag outside the object, because the result is read after the object is gone.
    bool* sawKernel_;
};

TEST(Component, PointersAreValidThroughoutTheDerivedObjectsLife) {
    FakePlatform platform;
    bool sawKernel = false;
    Handle<ObservingComponent> component(
        new ObservingComponent(Handle<Interface::KernelI>(platform.kernel.get()), &sawKernel));
    // The object must be destroyed before the flag is checked, since the destructor has the last
    // say in it.
    component = Handle<ObservingComponent>();
    EXPECT_TRUE(sawKernel);
    EXPECT_FALSE(GetKernel());
}

TEST(Component, DefaultOperationsAnswerTrue) {
    PlatformScope scope;
    Interface::ComponentI& component = *scope.component;
    EXPECT_TRUE(component.Operation0());
    EXPECT_TRUE(component.Operation1());
    EXPECT_TRUE(component.Start());
    EXPECT_TRUE(component.Stop());
    // The default callbacks do nothing (and must not throw).
    scope.component->OnOlvexNotify(1, Json::Value(), Json::Value());
    scope.component->OnHPNotify(1, Json::Value(), Json::Value());
}

class MsgHandlerTest : public ::testing::Test {
protected:
    // A dynamic_cast to void pointer gives the address of the most derived object, so the identity
    // does not depend on which base the handler is seen through.
    const void* Self() const { return dynamic_cast<const void*>(handler.get()); }
    CentreCall Sub(int id) const { return {CentreCall::kSubscribe, id, Json::Value(), Self()}; }
    CentreCall Unsub(int id) const { return {CentreCall::kUnsubscribe, id, Json::Value(), Self()}; }

    PlatformScope scope;
    testing::NormalCentre& normal = *scope.platform.normal;
    testing::HPCentre& hp = *scope.platform.hp;
    // Held by a handle from the start, as a handler must be before it subscribes. Declared last,
    // so it is released before the platform.
    Handle<MsgHandler> handler{new MsgHandler};
};

TEST_F(MsgHandlerTest, SubscribeThenUnsubscribeAll) {
    handler->SubscribeMsg(10000565);
    handler->SubscribeHPMsg(7);
    EXPECT_EQ(normal.Calls(), std::vector<CentreCall>{Sub(10000565)});
    EXPECT_EQ(hp.Calls(), std::vector<CentreCall>{Sub(7)});
    normal.ClearCalls();
    hp.ClearCalls();

    handler->UnsubscribeAll();
    EXPECT_EQ(normal.Calls(), std::vector<CentreCall>{Unsub(10000565)});
    EXPECT_EQ(hp.Calls(), std::vector<CentreCall>{Unsub(7)});
    normal.ClearCalls();
    // The first call emptied both id sets, so this one has nothing to ask of the centre.
    handler->UnsubscribeAll();
    EXPECT_TRUE(normal.Calls().empty()) << "the sets are empty now";
}

TEST_F(MsgHandlerTest, ASecondSubscriptionIsPassedOnButRememberedOnce) {
    handler->SubscribeMsg(5);
    handler->SubscribeMsg(5);
    EXPECT_EQ(normal.Calls(), (std::vector<CentreCall>{Sub(5), Sub(5)}));
    normal.ClearCalls();
    // The set holds {5} after two inserts, so two subscriptions lead to a single unsubscribe call.
    handler->UnsubscribeAll();
    EXPECT_EQ(normal.Calls(), std::vector<CentreCall>{Unsub(5)});
}

TEST_F(MsgHandlerTest, UnsubscribingOneIdForgetsIt) {
    handler->SubscribeMsg(1);
    handler->SubscribeMsg(2);
    handler->UnsubscribeMsg(1);
    handler->SubscribeHPMsg(3);
    handler->UnsubscribeHPMsg(3);
    normal.ClearCalls();
    hp.ClearCalls();
    // By now the normal set went from {1, 2} to {2} and the high-performance set from {3} to
    // empty.
    handler->UnsubscribeAll();
    EXPECT_EQ(normal.Calls(), std::vector<CentreCall>{Unsub(2)});
    EXPECT_TRUE(hp.Calls().empty());
}

TEST_F(MsgHandlerTest, UnsubscribingAnUnknownIdStillAsksTheCentre) {
    // The request goes to the centre without a look at the set, and erasing an id that is not
    // there changes nothing.
    handler->UnsubscribeMsg(99);
    handler->UnsubscribeHPMsg(98);
    EXPECT_EQ(normal.Calls(), std::vector<CentreCall>{Unsub(99)});
    EXPECT_EQ(hp.Calls(), std::vector<CentreCall>{Unsub(98)});
    normal.ClearCalls();
    handler->UnsubscribeAll();
    EXPECT_TRUE(normal.Calls().empty());
}

TEST_F(MsgHandlerTest, UnsubscribeAllKeepsTheIdsOfAMissingCentre) {
    handler->SubscribeMsg(1);
    handler->SubscribeHPMsg(2);
    normal.ClearCalls();
    hp.ClearCalls();

    // The normal centre goes away; with caching forbidden the getter sees that at once.
    auto& kernel = *scope.platform.kernel;
    kernel.SetCanCache(false);
    kernel.SetMsgCenter(kNormalMsgCenterId, Handle<Utility::Shared>());
    // For the null centre the walk returns before it swaps the set out, so id 1 stays remembered,
    // while id 2 is unsubscribed as usual.
    handler->UnsubscribeAll();
    EXPECT_TRUE(normal.Calls().empty());
    EXPECT_EQ(hp.Calls(), std::vector<CentreCall>{Unsub(2)});

    kernel.SetMsgCenter(kNormalMsgCenterId, Handle<Utility::Shared>(scope.platform.normal.get()));
    handler->UnsubscribeAll();
    EXPECT_EQ(normal.Calls(), std::vector<CentreCall>{Unsub(1)});
}

TEST_F(MsgHandlerTest, WithoutACentreSubscribingDoesNothing) {
    auto& kernel = *scope.platform.kernel;
    kernel.SetCanCache(false);
    kernel.SetMsgCenter(kNormalMsgCenterId, Handle<Utility::Shared>());
    kernel.SetMsgCenter(kHighPerformanceMsgCenterId, Handle<Utility::Shared>());
    handler->SubscribeMsg(1);
    handler->SubscribeHPMsg(2);
    handler->UnsubscribeMsg(3);

    kernel.SetMsgCenter(kNormalMsgCenterId, Handle<Utility::Shared>(scope.platform.normal.get()));
    kernel.SetMsgCenter(kHighPerformanceMsgCenterId, Handle<Utility::Shared>(scope.platform.hp.get()));
    // With both centres back, an id wrongly remembered earlier would show up here as an
    // unsubscribe call.
    handler->UnsubscribeAll();
    EXPECT_TRUE(normal.Calls().empty()) << "nothing was remembered";
    EXPECT_TRUE(hp.Calls().empty());
}

TEST_F(MsgHandlerTest, TheCentreHoldsTheHandlerWhileSubscribed) {
    handler->SubscribeMsg(1);
    // One reference is the fixture's handle, the other the centre's.
    EXPECT_EQ(handler->GetRef(), 2);
    EXPECT_EQ(normal.Deliver(1, Json::Value(), Json::Value()), 1);
    handler->UnsubscribeAll();
    EXPECT_EQ(handler->GetRef(), 1);
}

}  // namespace
}  // namespace Olvex::Kernel
