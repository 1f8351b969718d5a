// The engine tests' platform: the reference host with recording doubles in place.
#include "engine/testing/EngineTestPlatform.h"

#include <filesystem>
#include <fstream>

namespace Olvex::Engine::testing {

void EventList::Add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

// Returns a copy made under the lock, so a test can walk the result while other threads keep
// adding events.
std::vector<std::string> EventList::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void EventList::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

// Dropped without a trace: Messages() holds what arrived through OnOlvexNotify and nothing else.
void CollectingHandler::OnHPNotify(int, const Json::Value&, const Json::Value&) {}

void CollectingHandler::OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) {
    std::lock_guard lock(mutex_);
    messages_.push_back({msgId, p1, p2});
}

std::vector<CollectingHandler::Message> CollectingHandler::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

RecordingTimeService::RecordingTimeService(std::shared_ptr<EventList> events)
    : HostService(Interface::kTimeSvcId), events_(std::move(events)) {}

// No timer is made. The id is overwritten with a null value, whatever the caller had in it.
void RecordingTimeService::AddTimer(Json::Value& id, const Json::Value&, const Json::Value&) {
    id = Json::Value();
}

void RecordingTimeService::GetTimer(Json::Value& timer, const Json::Value&) {
    timer = Json::Value();
}

void RecordingTimeService::StartTimer(const Json::Value&) {}

void RecordingTimeService::StopTimer(const Json::Value&) {}

void RecordingTimeService::RemoveTimer(const Json::Value& id) {
    events_->Add("remove timer " + Utility::WideToUtf8(JsonToFastString(id)));
}

RecordingContentWindowSvc::RecordingContentWindowSvc(std::shared_ptr<EventList> events)
    : HostService(Interface::kContentWindowSvcId), events_(std::move(events)) {}

void RecordingContentWindowSvc::RegisterProvider(Handle<Interface::ContentWindowProviderI>) {
    events_->Add("register provider");
}

void RecordingContentWindowSvc::UnregisterProvider(Handle<Interface::ContentWindowProviderI>) {
    events_->Add("unregister provider");
}

// Clears the caller's handle, so a window it held before the call is not mistaken for a new one.
// The request leaves no event.
void RecordingContentWindowSvc::CreateContentWindow(Handle<Interface::ContentWindowI>& window,
                                                    const std::wstring&, const Utility::OptionMap&) {
    window = Handle<Interface::ContentWindowI>();
}

FakeFrame::FakeFrame() : HostService(Interface::kQXTFrameServiceId) {}

int FakeFrame::OnOperation(OperationResult*, const Json::Value&, const Json::Value&, const Json::Value&) {
    return 0;
}

// Keeps the pointer without dereferencing it, so any address will do as a request. The answer
// depends on the request: 0x1000 gives 0x1001, which lets a test see that both the argument and
// the result passed through unchanged.
std::intptr_t FakeFrame::ForwardToFrame(void* request) {
    requests.push_back(request);
    return reinterpret_cast<std::intptr_t>(request) + 1;
}

void FakeFrame::GetComponentInfo(Json::Value&) {}

RecordingAccountMgr::RecordingAccountMgr() : HostService(Interface::kEntityAccountMgrId) {}

// Adding an id a second time replaces the account that GetAccount finds; handles to the earlier
// one stay valid but are no longer reachable by lookup.
Handle<RecordingAccount> RecordingAccountMgr::Add(const Json::Value& id, int loggerId, Json::Value info) {
    if (!info.isObject())
        info = Json::Value(Json::objectValue);
    // Set after `info` is in place, so `id` wins over an "EAccountID" already there and the record
    // agrees with the map key.
    info[L"EAccountID"] = id;
    Handle<RecordingAccount> account = RecordingAccount::Make(info, loggerId);
    std::lock_guard lock(mutex_);
    accounts_[id] = account;
    return account;
}

std::vector<Json::Value> RecordingAccountMgr::Lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

// The id is noted before the search, so Lookups() also shows failed lookups and repeats, in call
// order. An unknown id yields an empty handle.
void RecordingAccountMgr::GetAccount(Handle<Interface::EntityAccountI>& account,
                                     const Json::Value& accountId) {
    std::lock_guard lock(mutex_);
    lookups_.push_back(accountId);
    auto found = accounts_.find(accountId);
    account = found == accounts_.end() ? Handle<Interface::EntityAccountI>()
                                       : Handle<Interface::EntityAccountI>(found->second);
}

void RecordingAccountMgr::FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&,
                                      const std::wstring&, const std::wstring&) {
    account = Handle<Interface::EntityAccountI>();
}

// `start_` is computed by Size(), which opens `path_`; this works because the header declares
// `path_` first. Swapping the two members would measure the file through an unconstructed string.
EngineLogReader::EngineLogReader()
    : path_(Utility::ToFileName(Kernel::GetAppDir() + L"/Log/" + Utility::GetModuleName() + L".log")),
      start_(Size()) {}

// `start_` never moves, so each call returns everything logged since construction, not since the
// previous call. With `start_` 120 and a file of 150 bytes, the result is the last 30 bytes. A
// file that is missing or has not grown gives an empty string.
std::string EngineLogReader::NewText() const {
    if (KZSvc::LoggerMgr* mgr = GetEngineLoggerMgr())
        mgr->Flush();
    // Binary mode, as in Size(), keeps the offset and the text in the same unit, bytes, with no
    // newline translation between them.
    std::ifstream in(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > start_ ? text.substr(start_) : std::string();
}

// Starts with the tab that follows the time stamp, so a test can search for it in NewText()
// without knowing the time. Level 2 with "M", "a" and "b" gives "\t10\t2\tM\ta\tb\n"; the kind is
// fixed at 10.
std::string EngineLogReader::Line(int level, const std::wstring& module, const std::wstring& text,
                                  const std::wstring& detail) {
    return "\t10\t" + std::to_string(level) + "\t" + Utility::WideToUtf8(module) + "\t" +
           Utility::WideToUtf8(text) + "\t" + Utility::WideToUtf8(detail) + "\n";
}

// The flush brings lines still buffered into the count; otherwise text logged before the reader
// was made would later appear as new. A file that does not exist yet counts as 0, so all of its
// later content is new.
std::size_t EngineLogReader::Size() const {
    if (KZSvc::LoggerMgr* mgr = GetEngineLoggerMgr())
        mgr->Flush();
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

ProbeEngine::ProbeEngine()
    : Kernel::ServiceInterface(Interface::kQXTEngineServiceId, Interface::kQXTEngineServiceVersion) {}

// Does not call the base class: the answer comes from `giveUp` alone.
bool ProbeEngine::PromptOrderFlowControl(const Json::Value& account, HWND parent) {
    std::lock_guard lock(mutex_);
    prompts.push_back({account, parent});
    return giveUp;
}

void ProbeEngine::WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                                  const std::wstring& detail, const std::wstring& module) {
    {
        // The lock ends before the base call. `mutex_` is not recursive and the other overrides
        // take it too, so holding it would deadlock if the base class called one of them.
        std::lock_guard lock(mutex_);
        accountLogs.push_back({level, account, text, detail, module});
    }
    QXTEngineInterface::WriteAccountLog(level, account, text, detail, module);
}

void ProbeEngine::CreateLogger(int id, const std::wstring& path, const std::wstring& name) {
    {
        std::lock_guard lock(mutex_);
        loggers.push_back({id, path, name});
    }
    QXTEngineInterface::CreateLogger(id, path, name);
}

int ProbeEngine::OnOperation(OperationResult* result, const Json::Value& a, const Json::Value& operation,
                             const Json::Value& value) {
    {
        std::lock_guard lock(mutex_);
        operations.push_back({a, operation, value});
    }
    // Runs once the operation is recorded but before the engine handles it, and without the lock,
    // so the hook may call the engine again.
    if (onOperation)
        onOperation();
    return QXTEngineInterface::OnOperation(result, a, operation, value);
}

EngineTestPlatform::EngineTestPlatform(ServiceSet set) {
    // Handles cached under an earlier platform would otherwise still lead to that host's services.
    Kernel::internal::ClearHandleCaches();
    host.GetKernel().SetCanCacheHandles(false);
    centre = Handle<Kernel::testing::NormalCentre>(
        new Kernel::testing::NormalCentre(Handle<Interface::MsgCenterI>(&host.NormalCentre())));
    // The callback holds a bare `this`, so the destructor has to detach it. It is set before the
    // kernel gets the centre, so no call made through the kernel goes unnoted.
    centre->OnCall([this](const CentreCall& call) { NoteCentreCall(*events, call); });
    host.GetKernel().SetMsgCenter(Interface::kNormalMsgCenterId, Handle<Utility::Shared>(centre));
    registry = Handle<Kernel::testing::RecordingRegistry>(
        new Kernel::testing::RecordingRegistry(Handle<Interface::APIMgrI>(&host.Registry())));
    registry->OnCall(
        [events = events](const Kernel::testing::RegistryCall& call) { NoteRegistryCall(*events, call); });
    // Without a registry the host's own is withdrawn, so a lookup through the kernel finds none.
    // Add() still works, since it goes to the host's registry directly.
    if (set.registry)
        host.RegisterObject(Interface::kAPIMgrServiceId, Handle<Utility::Shared>(registry));
    else
        host.GetKernel().UnregisterObject(Interface::kAPIMgrServiceId);

    // Exactly one of `hostAccounts` and `accounts` is filled; the other stays an empty handle,
    // which a test must not use.
    if (set.hostAccounts) {
        hostAccounts = Handle<Host::EntityAccountMgr>(
            new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>(&host.NormalCentre())));
        Add(hostAccounts);
    } else {
        accounts = Handle<RecordingAccountMgr>(new RecordingAccountMgr);
        Add(accounts);
    }
    log = Handle<Host::LogService>(new Host::LogService);
    database = Handle<Host::DatabaseService>(new Host::DatabaseService(folder.WideFile("db/QXTrade.sqlite")));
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
        instructs->OnProvidersChanged([events = events](bool registered) {
            events->Add(registered ? "register instruction provider" : "unregister instruction provider");
        });
        Add(instructs);
    }
    if (set.contentWindows) {
        windows = Handle<RecordingContentWindowSvc>(new RecordingContentWindowSvc(events));
        Add(windows);
    }
    // Starts after the chosen services are registered; the component is built last, on the running
    // host.
    host.Start();
    component = Handle<Kernel::Component>(new Kernel::Component(host.KernelHandle()));
}

// The component stops first, while the host runs and the callbacks are attached, so what it
// unregisters still reaches `events`. The callbacks are detached afterwards because the recorders
// are shared handles that may outlive this object.
EngineTestPlatform::~EngineTestPlatform() {
    if (component)
        component->Stop();
    component = Handle<Kernel::Component>();
    host.Stop();
    centre->OnCall(nullptr);
    registry->OnCall(nullptr);
    if (instructs)
        instructs->OnProvidersChanged(nullptr);
    Kernel::internal::ClearHandleCaches();
}

void EngineTestPlatform::Flush() {
    host.NormalCentre().Flush();
}

void EngineTestPlatform::OnPost(std::function<void()> hook) {
    std::lock_guard lock(hookMutex_);
    onPost_ = std::move(hook);
}

void EngineTestPlatform::NoteCentreCall(EventList& events, const CentreCall& call) {
    if (call.kind == CentreCall::kSubscribe)
        events.Add("subscribe " + std::to_string(call.msgId));
    else if (call.kind == CentreCall::kUnsubscribe)
        events.Add("unsubscribe " + std::to_string(call.msgId));
    if (call.kind != CentreCall::kPost)
        return;
    // Copied under the lock and run outside it, so a hook may call OnPost() or post again without
    // deadlocking. A hook replaced meanwhile can therefore still run once more.
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex_);
        hook = onPost_;
    }
    if (hook)
        hook();
}

void EngineTestPlatform::NoteRegistryCall(EventList& events, const Kernel::testing::RegistryCall& call) {
    if (call.kind == Kernel::testing::RegistryCall::kUnregister) {
        events.Add("unregister " + Utility::WideToUtf8(call.id));
    } else if (call.kind == Kernel::testing::RegistryCall::kRegister) {
        std::string event = "register " + Utility::WideToUtf8(call.id);
        // Other services get no suffix. For an engine, the start time is read during the
        // registration call itself, so the event shows whether it was set before the engine was
        // published.
        if (Handle<Interface::QXTEngineI> engine{call.service}) {
            std::wstring startTime;
            event += engine->GetGlobalString(L"StartTime", startTime).empty() ? " unstarted" : " started";
        }
        events.Add(event);
    }
}

// The temporary stream closes at the end of its statement, so the file is complete before the
// service is built on the folder. Reusing a name overwrites the earlier document.
Handle<Host::QXTConfigService> SettingsFrom(const Utility::testing::TempFolder& folder,
                                            const std::string& name, const Json::Value& document) {
    std::filesystem::create_directories(folder.File(name));
    std::ofstream(folder.File(name + "/QXTConfig.json"), std::ios::binary)
        << Utility::WideToUtf8(document.toStyledString());
    return Handle<Host::QXTConfigService>(new Host::QXTConfigService(folder.WideFile(name)));
}

}  // namespace Olvex::Engine::testing
