// The host's core as one object: the kernel's wiring, start with a configuration file, a message posted on
// the normal centre reaching a window on the UI thread, and stop.
#include "host/Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "port/Event.h"

namespace Olvex::Host {
namespace {

using Interface::MsgHandlerI;
using Utility::Handle;
using Utility::Shared;

// An application-defined message number above WM_USER. ToWindow posts it and the window procedure
// in the test below looks for it, so both must use this constant.
constexpr UINT kHandOver = WM_USER + 40;

// Hands each message to a window: a heap copy of both parameters travels in lParam, as windows of the
// component receive them from their centre callbacks.
class ToWindow : public MsgHandlerI {
public:
    explicit ToWindow(HWND hwnd) : hwnd_(hwnd) {}
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
        // The array belongs to whoever handles the window message. Index 0 holds the first
        // parameter and index 1 the second, the order in which the test reads them back.
        auto* both = new Json::Value(Json::arrayValue);
        both->append(first);
        both->append(second);
        // When the post fails no window procedure will see the pointer, so ownership stays here
        // and the array is freed.
        if (!Port::PostMessageW(hwnd_, kHandOver, WPARAM(msgId), reinterpret_cast<LPARAM>(both)))
            delete both;
    }

private:
    HWND hwnd_;
};

// The least a service has to provide. Its GetID is what the unregister observer hears in the last
// test.
class Service : public Interface::ServiceInterfaceI {
public:
    std::wstring GetID() override { return L"Test.Service"; }
    std::wstring GetFullID() override { return L"Test.Service.1"; }
    int GetVersion() override { return 1; }
    Utility::OptionMap GetProperties() override { return {}; }
    void StartService() override {}
    void StopService() override {}
};

TEST(Host, TheKernelAnswersWithTheRegistryAndBothCentres) {
    Host host;
    Handle<Interface::KernelI> kernel = host.KernelHandle();
    ASSERT_TRUE(kernel);

    Handle<Shared> object;
    kernel->QueryObject(object, Interface::kAPIMgrServiceId);
    Handle<Interface::APIMgrI> registry(object);
    ASSERT_TRUE(registry);
    // Compares addresses, not contents: the kernel has to hand out the host's own registry, and a
    // copy would fail.
    EXPECT_EQ(registry.get(), &host.Registry());

    kernel->QueryMsgCenter(object, Interface::kNormalMsgCenterId);
    Handle<Interface::MsgCenterI> normal(object);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal.get(), &host.NormalCentre());
    // Converting a handle to an interface the object lacks gives an empty handle, so this shows
    // that the normal centre does not pass for the high-performance one.
    EXPECT_FALSE(Handle<Interface::HPMsgCenterI>(object));

    kernel->QueryMsgCenter(object, Interface::kHighPerformanceMsgCenterId);
    Handle<Interface::HPMsgCenterI> hp(object);
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp.get(), &host.HPCentre());

    // Further objects by id.
    Handle<Shared> unit(new Service());
    host.RegisterObject(L"Some.DataUnit", unit);
    kernel->QueryObject(object, L"Some.DataUnit");
    EXPECT_EQ(object.get(), unit.get());
}

TEST(Host, APostedMessageReachesAWindowOnTheUiThreadWithBothParameters) {
    Host host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.IsRunning());

    // The window procedure writes these values on the UI thread and the test reads them on its
    // own. gotId and got are plain variables, which works because they are read only after the
    // event has been waited for.
    std::atomic<Port::ThreadId> handledOn{0};
    int gotId = 0;
    Json::Value got;
    Port::Event arrived = Port::Event::Create(true, false);
    HWND hwnd = host.Ui().CreateUiWindow([&](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == kHandOver) {
            // Takes over the array that ToWindow released into the message, so it is freed when
            // this block is left.
            std::unique_ptr<Json::Value> both(reinterpret_cast<Json::Value*>(lParam));
            handledOn = Port::GetCurrentThreadId();
            gotId = int(wParam);
            got = *both;
            // Must stay the last step: the test thread may read the id and the value as soon as
            // the event is set.
            arrived.Set();
            return 1;
        }
        return Port::DefWindowProcW(h, message, wParam, lParam);
    });
    ASSERT_NE(hwnd, nullptr);

    // Found the way a component finds it: through the kernel.
    Handle<Shared> object;
    host.KernelHandle()->QueryMsgCenter(object, Interface::kNormalMsgCenterId);
    Handle<Interface::MsgCenterI> centre(object);
    ASSERT_TRUE(centre);
    centre->Subscribe(Handle<MsgHandlerI>(new ToWindow(hwnd)), 58007161);
    // Set on the centre before the post; it travels as the second parameter, which PostMsg itself
    // is not given.
    host.NormalCentre().SetSecondParam(Json::Value(L"extra"));

    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = L"A1";
    centre->PostMsg(58007161, account, nullptr);
    ASSERT_EQ(arrived.Wait(Port::kInfinite), 0);

    // ToWindow runs where the centre delivers, so equality with the UI thread's id proves the
    // hand-over through the window.
    EXPECT_EQ(handledOn.load(), host.Ui().ThreadId());
    EXPECT_EQ(gotId, 58007161);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], account);
    EXPECT_EQ(got[1], Json::Value(L"extra"));
    host.Stop();
    EXPECT_FALSE(host.IsRunning());
}

TEST(Host, StartLoadsTheConfigurationFileAndRefusesOneThatCannotBeRead) {
    // The process id in the name keeps test runs in parallel processes out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("olvex-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "host.json";
    // The temporary stream closes at the end of this statement, so the text is on file before
    // Start reads it.
    std::ofstream(file, std::ios::binary) << "{\"jpath://CfgB/Olvex/System/Global/FullScreen\": true}";

    Host host;
    // A refused file must not use up the host's single start; the same object starts with a
    // readable file two lines on.
    EXPECT_FALSE(host.Start(Utility::Utf8ToWide((dir / "absent.json").string())));
    EXPECT_FALSE(host.IsRunning());
    ASSERT_TRUE(host.Start(Utility::Utf8ToWide(file.string())));
    Json::Value value;
    // The default is a null value, so a result of true can only have come from the file.
    host.KernelHandle()->GetConfigValue(value, L"jpath://CfgB/Olvex/System/Global/FullScreen", Json::Value());
    EXPECT_EQ(value, Json::Value(true));
    // Names no file, so the refusal comes from the earlier start and not from loading.
    EXPECT_FALSE(host.Start());
    host.Stop();
    std::filesystem::remove_all(dir);
}

TEST(Host, StopUnregistersTheServicesReleasesTheObjectsAndCannotBeUndone) {
    Host host;
    ASSERT_TRUE(host.Start());
    Handle<Interface::ServiceInterfaceI> service(new Service());
    host.Registry().RegisterService(service);
    std::wstring heard;
    host.Registry().AddUnregisterObserver(
        [&](const std::wstring& id, Interface::ServiceInterfaceI*) { heard = id; });

    host.Stop();
    EXPECT_EQ(heard, L"Test.Service");
    // The test's own handle is the one reference left, which shows that the registry has let go of
    // the service.
    EXPECT_EQ(service->GetRef(), 1);
    Handle<Shared> object;
    // The kernel object itself is still alive through the host's handle; it just has no registry
    // to answer with any more.
    host.KernelHandle()->QueryObject(object, Interface::kAPIMgrServiceId);
    EXPECT_FALSE(object);
    EXPECT_FALSE(host.Start());
    EXPECT_FALSE(host.Ui().Post([] {}));
}

}  // namespace
}  // namespace Olvex::Host
