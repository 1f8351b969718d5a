// Test doubles and a fixture for the engine's tests: the reference host with its simulated services, a
// registry and a normal centre that record what the component does in one event list, accounts that record
// what the engine hands them, and readers of the engine's log file. Test-only; nothing of the product
// links it.
//
// Surface: EngineTestPlatform (the fixture: host, services, `events`, `centre`, `registry`, `accounts`,
// `component`), RecordingAccountMgr, ProbeEngine, EngineLogReader, CollectingHandler and the recording
// time and content-window services.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/MsgCenter.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/ServiceIds.h"
#include "Olvex/Interface/Settings.h"
#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/Component.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/internal/HandleCache.h"
#include "framework/kernel/testing/RecordingAccount.h"
#include "framework/kernel/testing/RecordingCentre.h"
#include "framework/kernel/testing/RecordingRegistry.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/Host.h"
#include "host/services/DatabaseService.h"
#include "host/services/EntityAccounts.h"
#include "host/services/HostService.h"
#include "host/services/InstructService.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/services/UserServices.h"
#include "host/services/VirtualAccounts.h"
#include "platform/KZSvc/LoggerMgr.h"

namespace Olvex::Engine::testing {

using Utility::Handle;

using Json::testing::J;
using Kernel::testing::AccountCall;
using Kernel::testing::CentreCall;
using Kernel::testing::RecordingAccount;

// What the component did, in order, across the registry, the centre, the time service and the
// instruction service's providers.
class EventList {
public:
    void Add(std::string event);
    std::vector<std::string> Events() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// A message handler that keeps what it receives. Thread-safe.
class CollectingHandler final : public Interface::MsgHandlerI {
public:
    struct Message {
        int msgId;
        Json::Value p1;
        Json::Value p2;
    };
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override;
    void OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) override;
    std::vector<Message> Messages() const;

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

// A time service that records the timers it is asked to remove.
class RecordingTimeService final : public Host::HostService, public Interface::TimeServiceI {
public:
    explicit RecordingTimeService(std::shared_ptr<EventList> events);

    void AddTimer(Json::Value& id, const Json::Value&, const Json::Value&) override;
    void GetTimer(Json::Value& timer, const Json::Value&) override;
    void StartTimer(const Json::Value&) override;
    void StopTimer(const Json::Value&) override;
    void RemoveTimer(const Json::Value& id) override;

private:
    const std::shared_ptr<EventList> events_;
};

// A content-window service that records its providers.
class RecordingContentWindowSvc final : public Host::HostService, public Interface::ContentWindowSvcI {
public:
    explicit RecordingContentWindowSvc(std::shared_ptr<EventList> events);

    void RegisterProvider(Handle<Interface::ContentWindowProviderI>) override;
    void UnregisterProvider(Handle<Interface::ContentWindowProviderI>) override;
    void CreateContentWindow(Handle<Interface::ContentWindowI>& window, const std::wstring&,
                             const Utility::OptionMap&) override;

private:
    const std::shared_ptr<EventList> events_;
};

// The trade frame service with its QXTI part: ForwardToFrame answers the request's address plus one.
class FakeFrame final : public Host::HostService, public Interface::QXTFrameI, public Interface::QXTI {
public:
    FakeFrame();

    int OnOperation(OperationResult*, const Json::Value&, const Json::Value&, const Json::Value&) override;
    std::intptr_t ForwardToFrame(void* request) override;
    void GetComponentInfo(Json::Value&) override;

    std::vector<void*> requests;
};

// ---- Accounts that record what they are handed --------------------------------------------------------

// An entity-account manager over recording accounts, found by their "EAccountID" value.
class RecordingAccountMgr final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    RecordingAccountMgr();

    // The account of `id`, with the record {"EAccountID": id} merged with `info`.
    Handle<RecordingAccount> Add(const Json::Value& id, int loggerId, Json::Value info = Json::Value());
    std::vector<Json::Value> Lookups() const;

    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override;
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&, const std::wstring&,
                     const std::wstring&) override;

private:
    mutable std::mutex mutex_;
    std::map<Json::Value, Handle<RecordingAccount>> accounts_;
    std::vector<Json::Value> lookups_;
};

// ---- The engine's own log file ------------------------------------------------------------------------

// The text that the engine's logger (1000) appends to "<executable's folder>/Log/<executable>.log" after
// the reader was made. Flushes the logger manager first.
class EngineLogReader {
public:
    EngineLogReader();

    std::string NewText() const;

    // The fields after the time stamp of one line: "<kind>\t<level>\t<module>\t<text>\t<detail>\n".
    static std::string Line(int level, const std::wstring& module, const std::wstring& text,
                            const std::wstring& detail);

private:
    std::size_t Size() const;

    std::string path_;
    std::size_t start_;
};

// ---- An engine that records its own inner calls --------------------------------------------------------

// One call of WriteAccountLog.
struct AccountLogCall {
    int level;
    Json::Value account;
    std::wstring text;
    std::wstring detail;
    std::wstring module;
    bool operator==(const AccountLogCall&) const = default;
};

// The engine with the operations that others call replaced by recorders: the flow-control prompt answers
// `giveUp`; account log lines, logger creations and operations are recorded and then run as usual.
class ProbeEngine final : public QXTEngineInterface {
public:
    // The virtual base takes its id from the most-derived class.
    ProbeEngine();

    bool PromptOrderFlowControl(const Json::Value& account, HWND parent) override;
    void WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                         const std::wstring& detail, const std::wstring& module) override;
    void CreateLogger(int id, const std::wstring& path, const std::wstring& name) override;
    int OnOperation(OperationResult* result, const Json::Value& a, const Json::Value& operation,
                    const Json::Value& value) override;

    struct Prompt {
        Json::Value account;
        HWND parent;
    };
    struct Logger {
        int id;
        std::wstring path;
        std::wstring name;
    };
    struct Operation {
        Json::Value a;
        Json::Value operation;
        Json::Value value;
    };

    bool giveUp = false;
    std::function<void()> onOperation;  // runs inside OnOperation; set before use
    std::vector<Prompt> prompts;
    std::vector<AccountLogCall> accountLogs;
    std::vector<Logger> loggers;
    std::vector<Operation> operations;

private:
    std::mutex mutex_;
};

// ---- The fixture --------------------------------------------------------------------------------------

// Which services the platform offers.
struct ServiceSet {
    bool registry = true;
    bool instructs = true;
    bool contentWindows = true;
    // The host's own entity-account manager; false: a RecordingAccountMgr instead.
    bool hostAccounts = false;
};

// The reference host started, with the recording registry and centre in place of its own, the simulated
// services registered, and a component object (not started). Handles are looked up afresh on every call
// (the kernel forbids caching), so that a test may take services away.
class EngineTestPlatform {
public:
    explicit EngineTestPlatform(ServiceSet set = ServiceSet());

    ~EngineTestPlatform();

    EngineTestPlatform(const EngineTestPlatform&) = delete;
    EngineTestPlatform& operator=(const EngineTestPlatform&) = delete;

    template <class Service>
    void Add(const Handle<Service>& service) {
        host.Registry().RegisterService(Handle<Interface::ServiceInterfaceI>(service));
    }
    template <class Service>
    void Remove(const Handle<Service>& service) {
        host.Registry().UnregisterService(Handle<Interface::ServiceInterfaceI>(service));
    }

    // Waits until every post made so far has been delivered.
    void Flush();

    // Runs inside every PostMsg to the recording centre, on the poster's thread. Null: none.
    void OnPost(std::function<void()> hook);

    Utility::testing::TempFolder folder;
    Host::Host host;
    std::shared_ptr<EventList> events = std::make_shared<EventList>();
    // Subscriptions are noted in `events`; posts are kept.
    Handle<Kernel::testing::NormalCentre> centre;
    // Registrations and unregistrations are noted in `events`; a registered engine is noted "started"
    // when its start time is already in the global settings at that moment.
    Handle<Kernel::testing::RecordingRegistry> registry;
    Handle<RecordingAccountMgr> accounts;
    Handle<Host::EntityAccountMgr> hostAccounts;
    Handle<Host::LogService> log;
    Handle<Host::DatabaseService> database;
    Handle<Host::VirtualAccountMgr> virtuals;
    Handle<Host::UserMgrService> users;
    Handle<RecordingTimeService> time;
    Handle<Host::InstructService> instructs;
    Handle<RecordingContentWindowSvc> windows;
    // The module's component object, which publishes the kernel to the engine; the component's own tests
    // put theirs in its place.
    Handle<Kernel::Component> component;

private:
    void NoteCentreCall(EventList& events, const CentreCall& call);
    static void NoteRegistryCall(EventList& events, const Kernel::testing::RegistryCall& call);

    std::mutex hookMutex_;
    std::function<void()> onPost_;
};

// The trade configuration service over a settings document written to the folder `name` inside `folder`.
Handle<Host::QXTConfigService> SettingsFrom(const Utility::testing::TempFolder& folder,
                                            const std::string& name, const Json::Value& document);

}  // namespace Olvex::Engine::testing
