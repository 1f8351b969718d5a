// The service base: identity, defaults, and the end-of-service event.
#include "framework/kernel/ServiceInterface.h"

#include <gtest/gtest.h>

#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "port/Event.h"

namespace Olvex::Kernel {
namespace {

using Utility::Handle;

TEST(ServiceInterface, FullIdIsTheIdAFullStopAndTheVersion) {
    struct Case {
        const wchar_t* id;
        int version;
        const wchar_t* fullId;
    };
    // The version is written as a plain decimal with its sign, so -3 follows the full stop as "-3"
    // and 0 is not left out.
    const Case cases[] = {
        {.id = L"Olvex.Platform.Service.QXTEngine",
         .version = 1,
         .fullId = L"Olvex.Platform.Service.QXTEngine.1"},
        {.id = L"X", .version = -3, .fullId = L"X.-3"},
        {.id = L"X", .version = 0, .fullId = L"X.0"},
        {.id = L"", .version = 12, .fullId = L".12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.fullId));
        Handle<ServiceInterface> service(new ServiceInterface(c.id, c.version));
        EXPECT_EQ(service->GetID(), c.id);
        EXPECT_EQ(service->GetVersion(), c.version);
        EXPECT_EQ(service->GetFullID(), c.fullId);
    }
}

TEST(ServiceInterface, DefaultsThroughTheInterface) {
    // Held through the interface, so each call below reaches the base's defaults by virtual
    // dispatch, as the platform would call them.
    Handle<Interface::ServiceInterfaceI> service(
        new ServiceInterface(L"Olvex.Platform.Service.QXTContract", 1));
    EXPECT_TRUE(service->GetProperties().empty());
    service->StartService();
    service->StopService();
    EXPECT_EQ(service->GetFullID(), L"Olvex.Platform.Service.QXTContract.1");
}

TEST(ServiceInterface, DestructionSetsAWaitingPartysEvent) {
    const std::wstring fullId = L"Test.ServiceEnd.Waited.1";
    bool existed = true;
    Port::Event ended =
        Port::Event::CreateNamed(fullId, /*manualReset=*/true, /*initiallySet=*/false, &existed);
    // An event of this name left by someone else might already be set, and the waits below would
    // then prove nothing.
    ASSERT_FALSE(existed);
    Handle<ServiceInterface> service(new ServiceInterface(L"Test.ServiceEnd.Waited", 1));
    // A wait of 0 only polls, so an event not yet set gives the timeout at once.
    EXPECT_EQ(ended.Wait(0), Port::kWaitTimeout) << "not while the service lives";
    // This drops the only reference, so the destructor runs here on this thread and has set the
    // event before the next line polls it.
    service = Handle<ServiceInterface>();
    EXPECT_EQ(ended.Wait(0), 0);
}

TEST(ServiceInterface, DestructionWithoutAnEventCreatesNone) {
    const std::wstring fullId = L"Test.ServiceEnd.Unwatched.7";
    // The name must be free beforehand, or the last check could find an event the destructor did
    // not create.
    ASSERT_FALSE(Port::Event::Open(fullId));
    Handle<ServiceInterface> service(new ServiceInterface(L"Test.ServiceEnd.Unwatched", 7));
    service = Handle<ServiceInterface>();
    EXPECT_FALSE(Port::Event::Open(fullId));
}

TEST(ServiceInterface, OnlyTheEventOfItsOwnFullIdIsSet) {
    // Same id, other version: the service's destructor looks for "Test.ServiceEnd.Other.1", so
    // this event stays unset.
    Port::Event other = Port::Event::CreateNamed(L"Test.ServiceEnd.Other.2", true, false);
    Handle<ServiceInterface> service(new ServiceInterface(L"Test.ServiceEnd.Other", 1));
    service = Handle<ServiceInterface>();
    EXPECT_EQ(other.Wait(0), Port::kWaitTimeout);
}

}  // namespace
}  // namespace Olvex::Kernel
