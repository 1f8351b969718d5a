// Test doubles and a fixture for the engine's tests: the reference host with its simulated services, a
// registry and a normal centre that record what the component does in one event list, accounts that record
// what the engine hands them, and readers of the engine's log file. Test-only; nothing of the product
// links it.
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
#include "framework/kernel/Component.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/internal/HandleCache.h"
#include "host/Host.h"
#include "host/services/DatabaseService.h"
#include "host/services/EntityAccounts.h"
#include "host/services/HostService.h"
#include "host/services/InstructService.h"
#include "host/services/LogService.h"
#include "host/services/UserServices.h"
#include "host/services/VirtualAccounts.h"
#include "host/services/testing/TempFolder.h"
#include "platform/KZSvc/LoggerMgr.h"

namespace Olvex::Engine::testing {

using Utility::Handle;

// JSON from its text, for tables of cases.
inline Json::Value J(const std::wstring& text) {
    return ParseJsonText(text);
}

// What the component did, in order, across the registry, the centre and the time service.
class EventList {
public:
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// The host's registry with every registration and unregistration recorded. A registered engine is noted
// "started" when its start time is already in the global settings at that moment.
class RecordingRegistry final : public Interface::APIMgrI {
public:
    RecordingRegistry(Handle<Interface::APIMgrI> inner, std::shared_ptr<EventList> events)
        : inner_(std::move(inner)), events_(std::move(events)) {}

    void QueryService(Handle<Interface::ServiceInterfaceI>& service, const std::wstring& id,
                      int mode) override {
        inner_->QueryService(service, id, mode);
    }
    void RegisterService(Handle<Interface::ServiceInterfaceI> service) override {
        std::string event = "register " + Utility::WideToUtf8(service->GetID());
        if (Handle<Interface::QXTEngineI> engine{service}) {
            std::wstring startTime;
            event += engine->GetGlobalString(L"StartTime", startTime).empty() ? " unstarted" : " started";
        }
        events_->Add(event);
        inner_->RegisterService(service);
    }
    void UnregisterService(Handle<Interface::ServiceInterfaceI> service) override {
        events_->Add("unregister " + Utility::WideToUtf8(service->GetID()));
        inner_->UnregisterService(service);
    }

private:
    const Handle<Interface::APIMgrI> inner_;
    const std::shared_ptr<EventList> events_;
};

// One post seen by the recording centre.
struct PostedMessage {
    int msgId;
    Json::Value param;
    const void* sender;  // the sending object, null for none
};

// The host's normal centre with subscriptions recorded as events and posts kept.
class RecordingCentre final : public Interface::MsgCenterI {
public:
    RecordingCentre(Handle<Host::NormalMsgCenter> inner, std::shared_ptr<EventList> events)
        : inner_(std::move(inner)), events_(std::move(events)) {}

    void Subscribe(Handle<Interface::MsgHandlerI> handler, int msgId) override {
        events_->Add("subscribe " + std::to_string(msgId));
        inner_->Subscribe(handler, msgId);
    }
    void Unsubscribe(Handle<Interface::MsgHandlerI> handler, int msgId) override {
        events_->Add("unsubscribe " + std::to_string(msgId));
        inner_->Unsubscribe(handler, msgId);
    }
    void SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override {
        inner_->SendMsg(msgId, param, sender);
    }
    void PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            posts_.push_back({msgId, param, sender ? dynamic_cast<const void*>(sender) : nullptr});
            hook = onPost_;
        }
        if (hook)
            hook();
        inner_->PostMsg(msgId, param, sender);
    }

    // Runs inside every PostMsg, on the poster's thread.
    void OnPost(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        onPost_ = std::move(hook);
    }

    std::vector<PostedMessage> Posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::vector<PostedMessage> PostsOf(int msgId) const {
        std::vector<PostedMessage> found;
        for (const PostedMessage& post : Posts()) {
            if (post.msgId == msgId)
                found.push_back(post);
        }
        return found;
    }
    void ClearPosts() {
        std::lock_guard lock(mutex_);
        posts_.clear();
    }

private:
    const Handle<Host::NormalMsgCenter> inner_;
    const std::shared_ptr<EventList> events_;
    mutable std::mutex mutex_;
    std::vector<PostedMessage> posts_;
    std::function<void()> onPost_;
};

// A message handler that keeps what it receives. Thread-safe.
class CollectingHandler final : public Interface::MsgHandlerI {
public:
    struct Message {
        int msgId;
        Json::Value p1;
        Json::Value p2;
    };
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) override {
        std::lock_guard lock(mutex_);
        messages_.push_back({msgId, p1, p2});
    }
    std::vector<Message> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

// A time service that records the timers it is asked to remove.
class RecordingTimeService final : public Host::HostService, public Interface::TimeServiceI {
public:
    explicit RecordingTimeService(std::shared_ptr<EventList> events)
        : HostService(Interface::kTimeSvcId), events_(std::move(events)) {}

    void AddTimer(Json::Value& id, const Json::Value&, const Json::Value&) override { id = Json::Value(); }
    void GetTimer(Json::Value& timer, const Json::Value&) override { timer = Json::Value(); }
    void StartTimer(const Json::Value&) override {}
    void StopTimer(const Json::Value&) override {}
    void RemoveTimer(const Json::Value& id) override {
        events_->Add("remove timer " + Utility::WideToUtf8(JsonToFastString(id)));
    }

private:
    const std::shared_ptr<EventList> events_;
};

// A content-window service that records its providers.
class RecordingContentWindowSvc final : public Host::HostService, public Interface::ContentWindowSvcI {
public:
    explicit RecordingContentWindowSvc(std::shared_ptr<EventList> events)
        : HostService(Interface::kContentWindowSvcId), events_(std::move(events)) {}

    void RegisterProvider(Handle<Interface::ContentWindowProviderI>) override {
        events_->Add("register provider");
    }
    void UnregisterProvider(Handle<Interface::ContentWindowProviderI>) override {
        events_->Add("unregister provider");
    }
    void CreateContentWindow(Handle<Interface::ContentWindowI>& window, const std::wstring&,
                             const Utility::OptionMap&) override {
        window = Handle<Interface::ContentWindowI>();
    }

private:
    const std::shared_ptr<EventList> events_;
};

// The trade frame service with its QXTI part: ForwardToFrame answers the request's address plus one.
class FakeFrame final : public Host::HostService, public Interface::QXTFrameI, public Interface::QXTI {
public:
    FakeFrame() : HostService(Interface::kQXTFrameServiceId) {}

    int OnOperation(OperationResult*, const Json::Value&, const Json::Value&, const Json::Value&) override {
        return 0;
    }
    std::intptr_t ForwardToFrame(void* request) override {
        requests.push_back(request);
        return reinterpret_cast<std::intptr_t>(request) + 1;
    }
    void GetComponentInfo(Json::Value&) override {}

    std::vector<void*> requests;
};

// ---- Accounts that record what they are handed --------------------------------------------------------

// One call of an account operation: its name and arguments.
struct AccountCall {
    std::string operation;
    std::vector<Json::Value> args;
};

// Every operation is recorded and answers what the test set for it ("answers"; null when unset). The
// record starts as `info`; SetInfoValue and UpdateInfo change it. Thread-safe.
class RecordingAccount final : public Interface::EntityAccountI {
public:
    RecordingAccount(Json::Value info, int loggerId) : info_(std::move(info)), loggerId_(loggerId) {}

    void SetAnswer(const std::string& operation, const Json::Value& answer) {
        std::lock_guard lock(mutex_);
        answers_[operation] = answer;
    }
    std::vector<AccountCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<AccountCall> CallsOf(const std::string& operation) const {
        std::vector<AccountCall> found;
        for (const AccountCall& call : Calls()) {
            if (call.operation == operation)
                found.push_back(call);
        }
        return found;
    }
    Json::Value Info() const {
        std::lock_guard lock(mutex_);
        return info_;
    }
    // Runs inside Operation40, on the engine's calling thread.
    void OnOperation40(std::function<void()> callback) {
        std::lock_guard lock(mutex_);
        onOperation40_ = std::move(callback);
    }

    void GetStatus(Json::Value& status, const Json::Value& option) override {
        status = Record("GetStatus", {option});
    }
    void GetInfo(Json::Value& info, const std::wstring& option) override {
        Record("GetInfo", {Json::Value(option)});
        std::lock_guard lock(mutex_);
        info = info_;
    }
    void SetInfoValue(const std::wstring& key, const Json::Value& value) override {
        Record("SetInfoValue", {Json::Value(key), value});
        std::lock_guard lock(mutex_);
        info_[key] = value;
    }
    void UpdateInfo(const Json::Value& members) override {
        Record("UpdateInfo", {members});
        std::lock_guard lock(mutex_);
        for (auto it = members.begin(); it != members.end(); ++it)
            info_[it.name()] = *it;
    }
    int GetLoggerId() override {
        Record("GetLoggerId", {});
        return loggerId_;
    }
    void QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                       const Json::Value& option) override {
        answer = Record("QueryContract", {request, params, option});
        // A contract-pointer lookup answers from its own table when one was set.
        std::lock_guard lock(mutex_);
        auto found = answers_.find("QueryContract " + Utility::WideToUtf8(JsonToFastString(request)));
        if (found != answers_.end())
            answer = found->second;
    }
    void GetContracts(Json::Value& contracts, const Json::Value& filter) override {
        contracts = Record("GetContracts", {filter});
    }
    void QueryRows(Json::Value& rows, const Json::Value& request) override {
        rows = Record("QueryRows", {request});
    }
    void QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) override {
        orders = Record("QueryOrders", {contract, filter});
    }
    void QueryPositions(Json::Value& positions, const Json::Value& first,
                        const Json::Value& second) override {
        positions = Record("QueryPositions", {first, second});
    }
    void QueryRecords(Json::Value& records, const Json::Value& request) override {
        records = Record("QueryRecords", {request});
    }
    void DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                       const Json::Value& options) override {
        answer = Record("DoTradeAction", {funId, request, options});
    }
    void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value& option) override {
        answer = Record("CancelOrder", {request, option});
    }
    void QueryData(Json::Value& answer, const Json::Value& first, const Json::Value& second,
                   const Json::Value& option) override {
        answer = Record("QueryData", {first, second, option});
    }
    void Operation32(const Json::Value& value) override { Record("Operation32", {value}); }
    void ConditionOrderOp(std::wstring& answer, const std::wstring&, const Json::Value&, const std::wstring&,
                          const Json::Value&, HWND, const std::wstring&) override {
        Record("ConditionOrderOp", {});
        answer.clear();
    }
    void Operation40() override {
        Record("Operation40", {});
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex_);
            callback = onOperation40_;
        }
        if (callback)
            callback();
    }
    bool GetLookThroughInfo(Json::Value&) override {
        Record("GetLookThroughInfo", {});
        return false;
    }
    bool IsFlowControlled() override {
        Record("IsFlowControlled", {});
        return false;
    }

private:
    Json::Value Record(const std::string& operation, std::vector<Json::Value> args) {
        std::lock_guard lock(mutex_);
        calls_.push_back({operation, std::move(args)});
        auto found = answers_.find(operation);
        return found == answers_.end() ? Json::Value() : found->second;
    }

    mutable std::mutex mutex_;
    Json::Value info_;
    const int loggerId_;
    std::map<std::string, Json::Value> answers_;
    std::vector<AccountCall> calls_;
    std::function<void()> onOperation40_;
};

// An entity-account manager over recording accounts, found by their "EAccountID" value.
class RecordingAccountMgr final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    RecordingAccountMgr() : HostService(Interface::kEntityAccountMgrId) {}

    // The account of `id`, with the record {"EAccountID": id} merged with `info`.
    Handle<RecordingAccount> Add(const Json::Value& id, int loggerId, Json::Value info = Json::Value()) {
        if (!info.isObject())
            info = Json::Value(Json::objectValue);
        info[L"EAccountID"] = id;
        Handle<RecordingAccount> account(new RecordingAccount(info, loggerId));
        std::lock_guard lock(mutex_);
        accounts_[id] = account;
        return account;
    }
    std::vector<Json::Value> Lookups() const {
        std::lock_guard lock(mutex_);
        return lookups_;
    }

    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override {
        std::lock_guard lock(mutex_);
        lookups_.push_back(accountId);
        auto found = accounts_.find(accountId);
        account = found == accounts_.end() ? Handle<Interface::EntityAccountI>()
                                           : Handle<Interface::EntityAccountI>(found->second);
    }
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&, const std::wstring&,
                     const std::wstring&) override {
        account = Handle<Interface::EntityAccountI>();
    }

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
    EngineLogReader()
        : path_(Utility::WideToUtf8(Kernel::GetAppDir() + L"/Log/" + Utility::GetModuleName() + L".log")),
          start_(Size()) {}

    std::string NewText() const {
        if (KZSvc::LoggerMgr* mgr = GetEngineLoggerMgr())
            mgr->Flush();
        std::ifstream in(path_, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > start_ ? text.substr(start_) : std::string();
    }

    // The fields after the time stamp of one line: "<kind>\t<level>\t<module>\t<text>\t<detail>\n".
    static std::string Line(int level, const std::wstring& module, const std::wstring& text,
                            const std::wstring& detail) {
        return "\t10\t" + std::to_string(level) + "\t" + Utility::WideToUtf8(module) + "\t" +
               Utility::WideToUtf8(text) + "\t" + Utility::WideToUtf8(detail) + "\n";
    }

private:
    std::size_t Size() const {
        if (KZSvc::LoggerMgr* mgr = GetEngineLoggerMgr())
            mgr->Flush();
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        return in ? static_cast<std::size_t>(in.tellg()) : 0;
    }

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
    ProbeEngine()
        : Kernel::ServiceInterface(Interface::kQXTEngineServiceId, Interface::kQXTEngineServiceVersion) {}

    bool PromptOrderFlowControl(const Json::Value& account, HWND parent) override {
        std::lock_guard lock(mutex_);
        prompts.push_back({account, parent});
        return giveUp;
    }
    void WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                         const std::wstring& detail, const std::wstring& module) override {
        {
            std::lock_guard lock(mutex_);
            accountLogs.push_back({level, account, text, detail, module});
        }
        QXTEngineInterface::WriteAccountLog(level, account, text, detail, module);
    }
    void CreateLogger(int id, const std::wstring& path, const std::wstring& name) override {
        {
            std::lock_guard lock(mutex_);
            loggers.push_back({id, path, name});
        }
        QXTEngineInterface::CreateLogger(id, path, name);
    }
    int OnOperation(OperationResult* result, const Json::Value& a, const Json::Value& operation,
                    const Json::Value& value) override {
        {
            std::lock_guard lock(mutex_);
            operations.push_back({a, operation, value});
        }
        if (onOperation)
            onOperation();
        return QXTEngineInterface::OnOperation(result, a, operation, value);
    }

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
    explicit EngineTestPlatform(ServiceSet set = ServiceSet()) {
        Kernel::internal::ClearHandleCaches();
        host.GetKernel().SetCanCacheHandles(false);
        centre = Handle<RecordingCentre>(
            new RecordingCentre(Handle<Host::NormalMsgCenter>(&host.NormalCentre()), events));
        host.GetKernel().SetMsgCenter(Interface::kNormalMsgCenterId, Handle<Utility::Shared>(centre));
        registry = Handle<RecordingRegistry>(
            new RecordingRegistry(Handle<Interface::APIMgrI>(&host.Registry()), events));
        if (set.registry)
            host.RegisterObject(Interface::kAPIMgrServiceId, Handle<Utility::Shared>(registry));
        else
            host.GetKernel().UnregisterObject(Interface::kAPIMgrServiceId);

        if (set.hostAccounts) {
            hostAccounts = Handle<Host::EntityAccountMgr>(
                new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>(&host.NormalCentre())));
            Add(hostAccounts);
        } else {
            accounts = Handle<RecordingAccountMgr>(new RecordingAccountMgr);
            Add(accounts);
        }
        log = Handle<Host::LogService>(new Host::LogService);
        database = Handle<Host::DatabaseService>(new Host::DatabaseService(folder.Wide("db/QXTrade.sqlite")));
        virtuals = Handle<Host::VirtualAccountMgr>(new Host::VirtualAccountMgr);
        users = Handle<Host::UserMgrService>(new Host::UserMgrService(folder.WidePath(), L"tester"));
        time = Handle<RecordingTimeService>(new RecordingTimeService(events));
        Add(log);
        Add(database);
        Add(virtuals);
        Add(users);
        Add(time);
        if (set.instructs) {
            instructs = Handle<Host::InstructService>(new Host::InstructService);
            Add(instructs);
        }
        if (set.contentWindows) {
            windows = Handle<RecordingContentWindowSvc>(new RecordingContentWindowSvc(events));
            Add(windows);
        }
        host.Start();
        component = Handle<Kernel::Component>(new Kernel::Component(host.KernelHandle()));
    }

    ~EngineTestPlatform() {
        if (component)
            component->Stop();
        component = Handle<Kernel::Component>();
        host.Stop();
        Kernel::internal::ClearHandleCaches();
    }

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
    void Flush() { host.NormalCentre().Flush(); }

    Host::testing::TempFolder folder;
    Host::Host host;
    std::shared_ptr<EventList> events = std::make_shared<EventList>();
    Handle<RecordingCentre> centre;
    Handle<RecordingRegistry> registry;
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
};

}  // namespace Olvex::Engine::testing
