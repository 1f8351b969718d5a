// The component's start and stop against several sets of platform services, its message relay, and its
// behaviour on messages whose parameters are of every JSON kind.
#include "component/ThisComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "component/testing/ComponentTestPlatform.h"
#include "host/services/QuoteServices.h"
#include "port/Event.h"
#include "ui/TradeMonitorDlg.h"

namespace Olvex::Engine::testing {
namespace {

using Strings = std::vector<std::string>;

// Checks the component from outside by comparing the text events that a test platform notes while
// Start, Stop and the message handler run. The constants and helpers here build the expected event
// lists, fixed in order where the component's order is fixed and sorted where it is not. The tests
// then run the component with services present, absent or removed midway, send it messages through
// the normal centre, and look at the posts, deferred instructions and handles that result. Tests
// that compare events of Stop clear the log after Start, so that the two phases are not mixed.
const std::string kRegisterEngine = "register Olvex.Platform.Service.QXTEngine started";
const std::string kUnregisterEngine = "unregister Olvex.Platform.Service.QXTEngine";
const std::string kRegisterContract = "register Olvex.Platform.Service.QXTContract";
const std::string kUnregisterContract = "unregister Olvex.Platform.Service.QXTContract";
const std::string kRegisterProvider = "register provider";
const std::string kUnregisterProvider = "unregister provider";
// In the order of the three SubscribeMsg calls in Start, which is compared exactly.
const Strings kSubscriptions = {"subscribe 10000565", "subscribe 58007161", "subscribe 10000014"};
// The same three ids in ascending text order, because they are compared with a sorted list.
const Strings kUnsubscriptions = {"unsubscribe 10000014", "unsubscribe 10000565", "unsubscribe 58007161"};
// The engine's sound notifier subscribes when the engine is made and unsubscribes when it goes.
const Strings kNotifierSubscriptions = {"subscribe 58007014", "subscribe 10000551", "subscribe 58007160",
                                        "subscribe 10000004", "subscribe 58007107", "subscribe 58007061",
                                        "subscribe 58007063"};

// Joins the lists in the order given, so {{a, b}, {c}} becomes {a, b, c}. Taking an initializer
// list lets callers mix named lists with single events in braces.
Strings Concat(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The unsubscriptions come from a set, so their order is not fixed: they are compared sorted.
Strings SortedTail(Strings events, size_t from) {
    // Forming an iterator beyond the end would be undefined, so a list shorter than from comes
    // back unchanged and the comparison then reports the missing events. With from = 2 and five
    // events, the first two stay put and the last three are sorted.
    if (from < events.size())
        std::sort(events.begin() + static_cast<std::ptrdiff_t>(from), events.end());
    return events;
}

const std::string kRegisterInstructs = "register instruction provider";
const std::string kUnregisterInstructs = "unregister instruction provider";

// What a start with the registry does, before the hot-key monitor's provider is registered (when the
// content-window service is there): the instruction provider is registered before the engine is made.
Strings StartEvents(bool instructs = true) {
    // With the instruction service this gives 3 + 1 + 7 + 2 = 13 events. Without it just the
    // provider's line drops out, and the order of the others stays the same.
    Strings events = kSubscriptions;
    if (instructs)
        events.push_back(kRegisterInstructs);
    return Concat({events, kNotifierSubscriptions, {kRegisterEngine, kRegisterContract}});
}
// Built during static initialization, which runs from top to bottom within a file, so this has to
// stay below the constants that StartEvents reads.
const Strings kStartEvents = StartEvents();
// What its stop does: the timer and the engine first, then (in no fixed order) the contract service, the
// providers when they were registered, the notifier's unsubscriptions as the engine goes, and the
// component's own.
Strings StopEvents(bool provider = false, bool instructs = true) {
    // The tail collects whatever may come in varying order. With both providers it holds 1 + 3 + 2
    // + 7 = 13 events, behind the two fixed ones added at the end.
    Strings tail = Concat({{kUnregisterContract}, kUnsubscriptions});
    if (provider)
        tail.push_back(kUnregisterProvider);
    if (instructs)
        tail.push_back(kUnregisterInstructs);
    // Prefixing the text is enough to get the opposite event: "subscribe 58007014" becomes
    // "unsubscribe 58007014".
    for (const std::string& subscription : kNotifierSubscriptions)
        tail.push_back("un" + subscription);
    // Sorted the same way as SortedTail sorts the real events, so both sides line up. The timer
    // and the engine stay outside the sort, which is why callers pair this list with sortedFrom =
    // 2.
    std::sort(tail.begin(), tail.end());
    return Concat({{"remove timer null", kUnregisterEngine}, tail});
}

// One row of the table below: a set of platform services and the exact events that Start and Stop
// must cause with it.
struct ServiceSetCase {
    const char* name;
    ServiceSet set;
    Strings start;          // events of Start
    Strings stop;           // events of Stop, the unsubscriptions last
    size_t sortedFrom = 0;  // the events of Stop from here on are compared sorted
};

// Adds nothing to the base class; it exists so that TEST_P has a fixture that carries a
// ServiceSetCase.
class ComponentServiceSetTest : public ::testing::TestWithParam<ServiceSetCase> {};

// Runs one start and one stop per row and checks the events together with the handles and the
// registry's contents, since an event alone would not show that the component let go of a service.
TEST_P(ComponentServiceSetTest, StartAndStopRunTheirStepsInOrder) {
    const ServiceSetCase& c = GetParam();
    ComponentTestPlatform platform(c.set);

    EXPECT_TRUE(platform.component->Start());
    EXPECT_EQ(platform.events->Events(), c.start);
    // The engine and the contract service depend on the registry alone, so the same flag is
    // expected for them even in the rows that lack the instruction or content-window service.
    EXPECT_EQ(static_cast<bool>(platform.component->Engine()), c.set.registry);
    EXPECT_EQ(platform.host.Registry().IsRegistered(Interface::kQXTEngineServiceId), c.set.registry);
    EXPECT_EQ(static_cast<bool>(platform.component->Contract()), c.set.registry);
    EXPECT_EQ(platform.host.Registry().IsRegistered(Interface::kQXTContractServiceId), c.set.registry);

    // From here the log holds nothing but what Stop does.
    platform.events->Clear();
    EXPECT_TRUE(platform.component->Stop());
    EXPECT_EQ(SortedTail(platform.events->Events(), c.sortedFrom), c.stop);
    // Expected in every row: Stop leaves these handles empty whether or not Start had filled them.
    EXPECT_FALSE(platform.component->Engine());
    EXPECT_FALSE(platform.host.Registry().IsRegistered(Interface::kQXTEngineServiceId));
    EXPECT_FALSE(platform.component->Contract());
    EXPECT_FALSE(platform.host.Registry().IsRegistered(Interface::kQXTContractServiceId));
}

// The row without a registry keeps sortedFrom at 0, so its whole stop list is sorted and matches
// the three unsubscriptions. It has no timer event either, because the time service cannot be
// found. The lambda turns the row's name into the test's suffix, which has to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ServiceSets, ComponentServiceSetTest,
    ::testing::Values(
        ServiceSetCase{.name = "Full",
                       .set = ServiceSet{},
                       .start = Concat({kStartEvents, {kRegisterProvider}}),
                       .stop = StopEvents(true),
                       .sortedFrom = 2},
        // Every service is found through the registry: without it only the subscriptions remain.
        ServiceSetCase{.name = "NoRegistry",
                       .set = ServiceSet{.registry = false},
                       .start = kSubscriptions,
                       .stop = kUnsubscriptions},
        ServiceSetCase{.name = "NoInstructionService",
                       .set = ServiceSet{.instructs = false},
                       .start = Concat({StartEvents(false), {kRegisterProvider}}),
                       .stop = StopEvents(true, false),
                       .sortedFrom = 2},
        ServiceSetCase{.name = "NoContentWindowService",
                       .set = ServiceSet{.contentWindows = false},
                       .start = kStartEvents,
                       .stop = StopEvents(),
                       .sortedFrom = 2}),
    [](const ::testing::TestParamInfo<ServiceSetCase>& info) { return std::string(info.param.name); });

// The component as a whole: what the engine's start has done when the engine is registered, what its stop
// has done when it is unregistered, and every step of the component's start and stop in order. The
// registry's calls are noted with the engine's state at that moment.
TEST(ComponentWholeTest, StartAndStopRunEveryStepInOrder) {
    ComponentTestPlatform platform;
    // The hook writes the registry events for this test, with more detail on the engine than the
    // constants above carry. Lookups are left out because the lists are about registering and
    // unregistering.
    platform.registry->OnCall([&platform](const Kernel::testing::RegistryCall& call) {
        if (call.kind == Kernel::testing::RegistryCall::kQuery)
            return;
        // With lookups gone, a call that is not a registration is noted as an unregistration.
        const bool registering = call.kind == Kernel::testing::RegistryCall::kRegister;
        std::string event = (registering ? "register " : "unregister ") + Utility::WideToUtf8(call.id);
        if (call.id == Interface::kQXTEngineServiceId) {
            // The handle is filled at both moments: Start assigns engine_ before it registers the
            // engine, and Stop clears it after unregistering. Changing either order would make
            // this dereference an empty handle.
            Handle<QXTEngineInterface> engine = platform.component->Engine();
            std::wstring startTime;
            int softwareType = 0;
            // Judged by the returned text, not by the output argument: an empty StartTime counts
            // as unstarted.
            event += engine->GetGlobalString(L"StartTime", startTime).empty() ? " unstarted" : " started";
            // A return value of -1 is taken as not stored and adds no text, so the expected string
            // then simply lacks that part.
            event +=
                engine->GetGlobalInt(L"SoftwareType", &softwareType) == -1 ? "" : ", software type stored";
            event += engine->GetCancelOrderThread() ? ", cancel thread running" : ", no cancel thread";
            event += HasTradeMonitorDlg() ? ", trade monitor up" : ", no trade monitor";
        }
        platform.events->Add(event);
    });

    ASSERT_TRUE(platform.component->Start());
    // Compared without sorting, because each step of Start has a fixed place, including the
    // notifier's subscriptions between the instruction provider and the engine's registration.
    const Strings started = {
        "subscribe 10000565", "subscribe 58007161", "subscribe 10000014",
        // The provider first: the engine does not exist yet.
        kRegisterInstructs,
        // The engine is made: its sound notifier subscribes.
        "subscribe 58007014", "subscribe 10000551", "subscribe 58007160", "subscribe 10000004",
        "subscribe 58007107", "subscribe 58007061", "subscribe 58007063",
        // Registered only once its start has run to the end.
        "register Olvex.Platform.Service.QXTEngine started, software type stored, cancel thread running, no "
        "trade monitor",
        kRegisterContract, kRegisterProvider};
    EXPECT_EQ(platform.events->Events(), started);

    // The trade monitor is started as the platform does it, so that the stop has one to take down.
    platform.host.NormalCentre().SendMsg(Interface::MSG_START_TRADE_MONITOR, Json::Value(), nullptr);
    // The message above just queues the instruction, so the dialog comes up when the deferred work
    // is run here on the UI thread. The next line asks for it at once and so relies on Invoke
    // having finished the work.
    ASSERT_TRUE(platform.host.Ui().Invoke([&] { platform.instructs->RunDeferred(); }));
    ASSERT_TRUE(HasTradeMonitorDlg());
    // Also drops what the monitor noted while coming up, leaving the log to the stop.
    platform.events->Clear();

    ASSERT_TRUE(platform.component->Stop());
    // A copy that the steps below shrink: each matched event is erased, until what remains can be
    // compared as a whole with a short list.
    Strings stopped = platform.events->Events();
    // The engine's stop takes the trade monitor down on its UI thread, and with its window go its
    // subscriptions, before the engine leaves the registry.
    const auto engineLeaves = [&stopped] {
        // Searched afresh on each call, because every erase in front of it moves the engine's line
        // and makes an older iterator invalid.
        return std::find(
            stopped.begin(), stopped.end(),
            "unregister Olvex.Platform.Service.QXTEngine started, software type stored, no cancel "
            "thread, no trade monitor");
    };
    // Three of these ids, 58007063, 58007160 and 10000004, are also held by the sound notifier, so
    // their unsubscriptions appear twice in the log.
    for (const char* id :
         {"58007063", "58007062", "58007074", "58007160", "58007101", "58007150", "10000004"}) {
        // The search ends at the engine's line, so for an id that occurs twice it finds the
        // monitor's event and leaves the notifier's later one for the next loop.
        const auto gone = std::find(stopped.begin(), engineLeaves(), std::string("unsubscribe ") + id);
        EXPECT_NE(gone, engineLeaves()) << "the monitor's " << id;
        // A failed search yields the engine's line itself, and erasing that would spoil the checks
        // that follow.
        if (gone != engineLeaves())
            stopped.erase(gone);
    }
    // The notifier goes with the engine, after the engine left the registry.
    const auto engineGone = std::find(stopped.begin(), stopped.end(),
                                      "unregister Olvex.Platform.Service.QXTEngine started, software type "
                                      "stored, no cancel thread, no trade monitor");
    // Stops the test here if the line is missing, since the loop below measures positions against
    // it.
    ASSERT_NE(engineGone, stopped.end()) << ::testing::PrintToString(stopped);
    // Erasing from a vector keeps iterators in front of the erased element valid. The notifier's
    // events are expected behind engineGone, so it can be used through the whole loop.
    for (const std::string& subscription : kNotifierSubscriptions) {
        const auto gone = std::find(stopped.begin(), stopped.end(), "un" + subscription);
        EXPECT_GT(gone - stopped.begin(), engineGone - stopped.begin()) << subscription;
        if (gone != stopped.end())
            stopped.erase(gone);
    }
    // The component's own subscriptions go last, from a set: in no fixed order.
    ASSERT_GE(stopped.size(), 3u);
    // The check above makes sure that three elements exist before stepping back from the end.
    // Sorting just those keeps the order of the contract service and the two providers under test.
    std::sort(stopped.end() - 3, stopped.end());
    // What is left after the monitor's and the notifier's events were taken out: the timer first,
    // the engine, the contract service, the instruction provider, the monitor provider, then the
    // three own subscriptions.
    const Strings expected = {"remove timer null",
                              "unregister Olvex.Platform.Service.QXTEngine started, software type stored, no "
                              "cancel thread, no trade monitor",
                              kUnregisterContract,
                              kUnregisterInstructs,
                              kUnregisterProvider,
                              "unsubscribe 10000014",
                              "unsubscribe 10000565",
                              "unsubscribe 58007161"};
    EXPECT_EQ(stopped, expected);
    EXPECT_FALSE(HasTradeMonitorDlg());
    EXPECT_FALSE(platform.component->Engine());
    EXPECT_FALSE(platform.component->Contract());
    EXPECT_FALSE(platform.component->InstructProvider());
    EXPECT_FALSE(platform.component->MonitorProvider());
    // The hook holds a reference to platform and calls into its component, so it is removed before
    // the platform is torn down.
    platform.registry->OnCall(nullptr);
}

// Takes the path another component would: it asks the registry by id and version and never uses
// the component's own handle until the final comparison.
TEST(ComponentTest, EngineIsRegisteredUnderItsIdAndAnswersThroughTheRegistry) {
    ComponentTestPlatform platform;
    platform.component->Start();
    Handle<Interface::ServiceInterfaceI> service;
    platform.host.Registry().QueryService(service, Interface::kQXTEngineServiceId, 1);
    Handle<Interface::QXTEngineI> engine(service);
    ASSERT_TRUE(engine);
    // The full id is the service id with the version appended: "Olvex.Platform.Service.QXTEngine"
    // and 1 give the text ending in ".1".
    EXPECT_EQ(engine->GetFullID(), L"Olvex.Platform.Service.QXTEngine.1");
    EXPECT_EQ(engine->GetVersion(), 1);
    // Both handles must refer to one object, so what the registry gives out is the engine that the
    // component will stop.
    EXPECT_TRUE(engine == platform.component->Engine());
}

// The log is not cleared between the two calls. It must still equal the events of a single start,
// and the engine must be the same object, so a repeat neither registers twice nor replaces the
// engine.
TEST(ComponentTest, SecondStartDoesNothing) {
    ComponentTestPlatform platform;
    platform.component->Start();
    Handle<QXTEngineInterface> first = platform.component->Engine();
    EXPECT_TRUE(platform.component->Start());
    EXPECT_EQ(platform.events->Events(), Concat({kStartEvents, {kRegisterProvider}}));
    EXPECT_TRUE(platform.component->Engine() == first);
}

// With nothing started the handles are empty and there is no subscription to withdraw, which
// leaves the timer call that Stop makes whenever it finds the time service.
TEST(ComponentTest, StopWithoutStartOnlyRemovesTheNullTimer) {
    ComponentTestPlatform platform;
    EXPECT_TRUE(platform.component->Stop());
    EXPECT_EQ(platform.events->Events(), Strings{"remove timer null"});
}

TEST(ComponentTest, StopReleasesTheEngineEvenWhenTheRegistryIsGone) {
    ComponentTestPlatform platform;
    platform.component->Start();
    // The registry disappears with everything it held; only the component still holds the engine.
    platform.host.GetKernel().UnregisterObject(Interface::kAPIMgrServiceId);
    platform.host.Registry().Clear();
    // Named like the engine's full id and opened before Stop, so the test already holds it when
    // the engine goes. The zero wait further down returns at once, and its result 0 is read as the
    // sign of destruction.
    Port::Event ended = Port::Event::CreateNamed(L"Olvex.Platform.Service.QXTEngine.1", true, false);
    platform.events->Clear();

    EXPECT_TRUE(platform.component->Stop());
    EXPECT_FALSE(platform.component->Engine());
    EXPECT_EQ(ended.Wait(0), 0) << "the engine was not destroyed";
    Strings events = platform.events->Events();
    // Stop skips the unregistering when it cannot find the registry, yet still stops the engine
    // and drops its handle.
    EXPECT_EQ(std::count(events.begin(), events.end(), kUnregisterEngine), 0);
}

// Stop resets started_, so the second Start runs in full. The notifier's subscriptions in the list
// show that a new engine was made, as they come from the making of an engine.
TEST(ComponentTest, StartAfterStopStartsAFreshEngine) {
    ComponentTestPlatform platform;
    platform.component->Start();
    platform.component->Stop();
    platform.events->Clear();
    platform.component->Start();
    EXPECT_EQ(platform.events->Events(), Concat({kStartEvents, {kRegisterProvider}}));
    EXPECT_TRUE(platform.component->Engine());
}

TEST(ComponentTest, RegistersTheInstructionProviderAtStartAndWithdrawsItAtStop) {
    ComponentTestPlatform platform;
    platform.component->Start();
    Handle<QXTEngineInstruct> provider = platform.component->InstructProvider();
    ASSERT_TRUE(provider);
    {
        // The list holds handles of its own. The inner block releases them early, as otherwise the
        // reference count checked after Stop would be higher than 1.
        const auto providers = platform.instructs->Providers();
        ASSERT_EQ(providers.size(), 1u);
        EXPECT_TRUE(providers[0] == Handle<Interface::InstructProviderI>(provider));
    }
    // The names are compared in the order in which the provider lists them, so a reordered list
    // fails as well as a missing name.
    std::vector<std::wstring> names;
    const auto list = provider->GetInstructList();
    for (const Utility::OptionMap& record : *list)
        names.push_back(Utility::GetMapString(record, L"Instruct"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"ShowTrade", L"ShowTradeMini", L"OptionEnquiry",
                                                L"StartTradeMonitor"}));
    // The service routes the component's instructions to it.
    Json::Value result;
    platform.instructs->ExecuteInstruct(result, L"OptionEnquiry", Json::Value(), Json::Value());
    EXPECT_EQ(result, J(L"{\"Done\": true}"));

    // Stop has to release both references besides the test's own: the one in the service and the
    // one in the component.
    platform.component->Stop();
    EXPECT_FALSE(platform.component->InstructProvider());
    EXPECT_EQ(platform.instructs->ProviderCount(), 0u);
    EXPECT_EQ(provider->GetRef(), 1) << "only the test's handle is left";
    // result still holds the answer of the earlier call, so a null value afterwards shows that
    // this call replaced it without reaching a provider.
    platform.instructs->ExecuteInstruct(result, L"OptionEnquiry", Json::Value(), Json::Value());
    EXPECT_TRUE(result.isNull()) << "nobody lists it any more";
}

// The provider is made inside the registry branch of Start, so a platform without the registry
// leaves both the component's handle and the service's list empty.
TEST(ComponentTest, WithoutTheRegistryNoInstructionProviderIsMade) {
    ComponentTestPlatform platform(ServiceSet{.registry = false});
    platform.component->Start();
    EXPECT_FALSE(platform.component->InstructProvider());
    EXPECT_EQ(platform.instructs->ProviderCount(), 0u);
}

// Remove makes the service unavailable to the component, while the test can still ask it directly.
// That is how the count of 1 at the end shows that the provider was never withdrawn.
TEST(ComponentTest, WithoutTheInstructionServiceAtStopTheProviderIsNotWithdrawn) {
    ComponentTestPlatform platform;
    platform.component->Start();
    platform.Remove(platform.instructs);
    platform.events->Clear();
    platform.component->Stop();
    Strings events = platform.events->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), kUnregisterInstructs), 0);
    EXPECT_TRUE(platform.component->InstructProvider()) << "kept until the component goes";
    EXPECT_EQ(platform.instructs->ProviderCount(), 1u);
}

// Follows the monitor's provider through one cycle: one registration, one content-window type on
// offer, one withdrawal, and then no holder but the test.
TEST(ComponentTest, RegistersTheMonitorProviderAtStartAndWithdrawsItAtStop) {
    ComponentTestPlatform platform;
    platform.component->Start();
    Handle<CWHotKeyOrderMonitorProvider> provider = platform.component->MonitorProvider();
    ASSERT_TRUE(provider);
    std::shared_ptr<std::vector<Utility::OptionMap>> types = provider->GetContentWindowTypes();
    ASSERT_EQ(types->size(), 1u);
    EXPECT_EQ(Utility::GetMapString(types->front(), L"Type"), L"CWHotKeyOrderMonitor");
    Strings events = platform.events->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), kRegisterProvider), 1);

    platform.events->Clear();
    platform.component->Stop();
    EXPECT_FALSE(platform.component->MonitorProvider());
    events = platform.events->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), kUnregisterProvider), 1);
    // If either the service or the component had kept its handle, the count would be 2 or more.
    EXPECT_EQ(provider->GetRef(), 1) << "only the test's handle is left";
}

// The withdrawal and the release of the handle sit in the same branch of Stop, so without the
// service neither happens.
TEST(ComponentTest, WithoutTheContentWindowServiceAtStopTheProviderIsNotWithdrawn) {
    ComponentTestPlatform platform;
    platform.component->Start();
    platform.Remove(platform.windows);
    platform.events->Clear();
    platform.component->Stop();
    Strings events = platform.events->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), kUnregisterProvider), 0);
    EXPECT_TRUE(platform.component->MonitorProvider()) << "kept until the component goes";
}

// ---- Messages ---------------------------------------------------------------------------------------

TEST(ComponentMessageTest, ReloadNoticeCarriesExactlyTheAccountValue) {
    // The integer 5, the unsigned 5 and the floating 5.0 can look alike when written out, which is
    // why the loop compares the type as well as the text.
    const std::vector<Json::Value> accounts = {
        J(L"{\"EAccountID\": {\"67\": \"8\", \"ID\": \"甲\"}, \"VAccountID\": \"V1\"}"),
        J(L"\"A1\""),
        Json::Value(5),
        Json::Value(Json::UInt64(5)),
        Json::Value(5.0),
        Json::Value(),
        J(L"[1, null, {\"x\": []}]"),
        Json::Value(std::wstring(L"\U0001F600")),
    };
    for (const Json::Value& account : accounts) {
        // A new platform for each value keeps the count of posts at one. The component is not
        // started, as the notice needs the message centre and nothing that Start creates.
        ComponentTestPlatform platform;
        platform.component->NotifyContractsReloaded(0, account);
        std::vector<CentreCall> posts = platform.centre->PostsOf(Interface::MSG_ACCOUNT_CONTRACTS_RELOADED);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].param.type(), account.type());
        EXPECT_EQ(posts[0].param.toFastString(), account.toFastString());
        // The dynamic cast to void gives the address of the complete object. The sender is passed
        // as one of its bases, whose own address may differ.
        EXPECT_EQ(posts[0].who, dynamic_cast<const void*>(platform.component.get()));
    }
}

// Follows a reload from the host's message to its two results: the tables of the contract service
// and the notice with the unchanged account value.
TEST(ComponentMessageTest, ReloadRequestReloadsThroughTheContractServiceAndAnnouncesIt) {
    ComponentTestPlatform platform(ServiceSet{.hostAccounts = true});
    Handle<Host::EntityAccount> account =
        platform.hostAccounts->CreateAccount(J(L"{\"EAccountID\": \"A1\"}"), 1);
    account->AddContract(J(L"{\"54\": \"SHFE\", \"63\": \"rb2501\", \"364\": \"rb\"}"),
                         J(L"{\"MarketID\": 2000, \"QXCode\": \"rb2501\", \"Market\": 0, \"Serial\": 0}"));
    // Added before Start so that it is in place when the contract service starts and when the
    // reload runs.
    Handle<Host::UniversalService> universal(new Host::UniversalService);
    platform.Add(universal);
    platform.component->Start();
    ASSERT_TRUE(platform.component->Contract());
    // The platform names the account by its id.
    const Json::Value accountId(L"A1");
    platform.host.NormalCentre().SendMsg(Interface::MSG_ACCOUNT_CONTRACTS_RELOAD, accountId, nullptr);
    // The notice is posted rather than sent, so the queue is flushed before the posts are
    // examined.
    platform.Flush();
    std::vector<CentreCall> posts = platform.centre->PostsOf(Interface::MSG_ACCOUNT_CONTRACTS_RELOADED);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].param, accountId);
    // The tables of the account were built from its contracts.
    const auto products = platform.component->Contract()->GetProductTable(J(L"{\"EAccountID\": \"A1\"}"));
    // Exactly one product with exactly one contract: the host account was given rb2501 and nothing
    // else.
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products.begin()->second, std::vector<std::wstring>{L"rb2501"});
    EXPECT_EQ(
        platform.component->Contract()->GetCachedContract(J(L"{\"EAccountID\": \"A1\"}"), L"rb2501")[L"364"],
        Json::Value(L"rb"));
}

// The handler gets an empty handle from Contract() and skips both the load and the notice, so
// listeners are not told of a reload that did not take place.
TEST(ComponentMessageTest, ReloadRequestWithoutContractServicePostsNothing) {
    // Without the registry the component creates no contract service.
    ComponentTestPlatform platform(ServiceSet{.registry = false});
    platform.component->Start();
    EXPECT_FALSE(platform.component->Contract());
    platform.host.NormalCentre().SendMsg(Interface::MSG_ACCOUNT_CONTRACTS_RELOAD,
                                         J(L"{\"EAccountID\": \"A1\"}"), nullptr);
    platform.Flush();
    EXPECT_TRUE(platform.centre->PostsOf(Interface::MSG_ACCOUNT_CONTRACTS_RELOADED).empty());
}

TEST(ComponentMessageTest, HostMainWindowFollowsTheHandleValue) {
    ComponentTestPlatform platform;
    platform.component->Start();
    // One message value and the window expected after it. The steps share one component and build
    // on each other, so their order matters.
    struct Step {
        Json::Value p1;
        HWND expected;
    };
    // Follows the stored handle through 123, null and 77. It then stays at 77 for the text and for
    // 1e300, neither of which converts to an int, and ends at null because a JSON null reads as 0.
    const std::vector<Step> steps = {
        {.p1 = Json::Value(123), .expected = reinterpret_cast<HWND>(123)},
        {.p1 = Json::Value(0), .expected = nullptr},
        {.p1 = Json::Value(77), .expected = reinterpret_cast<HWND>(77)},
        {.p1 = J(L"\"not a handle\""), .expected = reinterpret_cast<HWND>(77)},  // unreadable: unchanged
        {.p1 = Json::Value(1e300), .expected = reinterpret_cast<HWND>(77)},
        {.p1 = Json::Value(), .expected = nullptr},  // null reads as 0
    };
    for (const Step& step : steps) {
        platform.host.NormalCentre().SendMsg(Interface::MSG_HOST_MAIN_WINDOW, step.p1, nullptr);
        EXPECT_EQ(GetComponentMainWindow(), step.expected) << step.p1.toFastString().size();
    }
}

// Takes the component's provider away between queuing and running. The instruction then has no
// taker and ends up in the unrouted list, where its name, parameter and options can be inspected.
TEST(ComponentMessageTest, StartTradeMonitorAsksTheInstructionServiceToRunItLater) {
    ComponentTestPlatform platform;
    platform.component->Start();
    platform.host.NormalCentre().SendMsg(Interface::MSG_START_TRADE_MONITOR, Json::Value(), nullptr);
    ASSERT_EQ(platform.instructs->DeferredCount(), 1u);
    // Without the component's provider the service keeps what it was asked to run.
    platform.instructs->UnregisterProvider(
        Handle<Interface::InstructProviderI>(platform.component->InstructProvider()), {});
    platform.instructs->RunDeferred();
    std::vector<Host::InstructService::Instruct> run = platform.instructs->Unrouted();
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].name, L"StartTradeMonitor");
    EXPECT_TRUE(run[0].param.isNull());
    // Compared as a whole object, so an additional option would fail the test too.
    EXPECT_EQ(run[0].option, J(L"{\"CallLater\": true}"));
}

// The counterpart of the test above, with the provider left in place: the same message must now be
// taken by it and leave the unrouted list empty.
TEST(ComponentMessageTest, StartTradeMonitorRunsLaterAsTheComponentsOwnInstruction) {
    ComponentTestPlatform platform;
    platform.component->Start();
    platform.host.NormalCentre().SendMsg(Interface::MSG_START_TRADE_MONITOR, Json::Value(), nullptr);
    ASSERT_EQ(platform.instructs->DeferredCount(), 1u);
    // Written on the UI thread inside Invoke and read here after Invoke has returned.
    size_t ran = 0;
    // The platform runs deferred instructions on its UI thread.
    ASSERT_TRUE(platform.host.Ui().Invoke([&] { ran = platform.instructs->RunDeferred(); }));
    EXPECT_EQ(ran, 1u);
    EXPECT_TRUE(platform.instructs->Unrouted().empty()) << "the component's provider took it";
    // Stopping with the monitor started checks that the engine's StopService also takes the dialog
    // down.
    platform.component->Stop();
    EXPECT_FALSE(HasTradeMonitorDlg()) << "the engine's stop leaves no trade monitor";
}

// The handler tests the service handle before using it, so the message is dropped without an
// exception that the centre would count as a failure.
TEST(ComponentMessageTest, StartTradeMonitorWithoutInstructionServiceDoesNothing) {
    ComponentTestPlatform platform(ServiceSet{.instructs = false});
    platform.component->Start();
    platform.host.NormalCentre().SendMsg(Interface::MSG_START_TRADE_MONITOR, Json::Value(), nullptr);
    EXPECT_EQ(platform.host.NormalCentre().HandlerFailures(), 0u);
}

// Every message the component subscribes to, and one it does not, with parameters of every kind.
TEST(ComponentBadInputTest, MessagesOfEveryKindLeaveTheComponentRunning) {
    ComponentTestPlatform platform;
    platform.component->Start();
    // Covers values outside the range of int (2 to the 40th, the largest unsigned 64-bit number,
    // -1e308), empty and numeric text, and nested containers. The length 3 keeps the zero
    // character inside the string. Entries 13 and 15 are picked by index below, so inserting or
    // reordering entries changes which ones serve as second parameter.
    const std::vector<Json::Value> kinds = {
        Json::Value(),
        Json::Value(0),
        Json::Value(-1),
        Json::Value(Json::Int64(1) << 40),
        Json::Value(Json::UInt64(~0ull)),
        Json::Value(2.5),
        Json::Value(-1e308),
        Json::Value(true),
        Json::Value(false),
        Json::Value(L""),
        Json::Value(L"123"),
        Json::Value(std::wstring(L"a\0b", 3)),
        Json::Value(Json::arrayValue),
        J(L"[1, \"x\", [null], {}]"),
        Json::Value(Json::objectValue),
        J(L"{\"EAccountID\": {\"67\": 6}, \"Cache\": [1]}"),
    };
    // The last id is the one the component does not subscribe to. Four ids, sixteen first and
    // three second parameters make 192 combinations, each delivered twice.
    const int ids[] = {Interface::MSG_START_TRADE_MONITOR, Interface::MSG_ACCOUNT_CONTRACTS_RELOAD,
                       Interface::MSG_HOST_MAIN_WINDOW, Interface::MSG_TRADE_RAW_DATA};
    for (int id : ids) {
        for (const Json::Value& p1 : kinds) {
            for (const Json::Value& p2 : {Json::Value(), kinds[13], kinds[15]}) {
                // SendMsg and PostMsg take just the first parameter, so the second is set on the
                // centre beforehand and applies to both calls.
                platform.host.NormalCentre().SetSecondParam(p2);
                // Sent and posted, so that the handler is exercised through both ways of delivery.
                platform.host.NormalCentre().SendMsg(id, p1, nullptr);
                platform.host.NormalCentre().PostMsg(id, p1, nullptr);
            }
        }
    }
    // The posted half may still be waiting; flushing first makes the failure count cover it as
    // well.
    platform.Flush();
    EXPECT_EQ(platform.host.NormalCentre().HandlerFailures(), 0u);
    // Has to hold before the engine is dereferenced on the next line, where a further call shows
    // that it still answers.
    ASSERT_TRUE(platform.component->Engine());
    EXPECT_EQ(platform.component->Engine()->NextSequenceNo(), 2000);
    EXPECT_TRUE(platform.component->Stop());
}

}  // namespace
}  // namespace Olvex::Engine::testing
