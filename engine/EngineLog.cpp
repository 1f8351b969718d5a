// The engine's logging: the service library's logger manager for the engine's own lines, the platform's
// log service for the lines of an account, and the two folder operations.
#include <atomic>

#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "platform/KZSvc/LoggerMgr.h"
#include "port/CriticalSection.h"
#include "port/Module.h"

using Olvex::Port::SectionGuard;
using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

constexpr int kEngineLoggerId = 1000;
constexpr int kLogKind = 10;
constexpr wchar_t kDefaultModule[] = L"交易引擎";

std::atomic<KZSvc::LoggerMgr*> g_loggerMgr{nullptr};

const std::wstring& ModuleOrDefault(const std::wstring& module, const std::wstring& fallback) {
    return module.empty() ? fallback : module;
}

// The current user's folder from the user manager; empty without the manager or a folder.
std::wstring CurrentUserFolder() {
    Handle<Interface::UserMgrSvcI> users = Olvex::Kernel::GetUserMgrSvc();
    if (!users)
        return std::wstring();
    Json::Value user;
    users->GetCurrentUser(user, Json::Value());
    std::wstring folder;
    users->GetUserFolder(folder, user, Json::Value());
    return folder;
}

}  // namespace

KZSvc::LoggerMgr* GetEngineLoggerMgr() {
    return g_loggerMgr.load();
}

void QXTEngineInterface::LoadLoggerMgr() {
    if (g_loggerMgr.load() != nullptr)
        return;
    std::string path = Olvex::Utility::WideToUtf8(Olvex::Kernel::GetAppDir() + L"/Components/libKZSvc.so");
    Olvex::Port::ModuleHandle library = Olvex::Port::LoadModule(path);
    if (library == nullptr)
        return;
    auto getLoggerMgr =
        reinterpret_cast<KZSvc::GetLoggerMgrFn>(Olvex::Port::FindExport(library, "GetLoggerMgr"));
    if (getLoggerMgr == nullptr)
        return;
    g_loggerMgr.store(getLoggerMgr());
}

void QXTEngineInterface::CreateLogger(int id, const std::wstring& path, const std::wstring& name) {
    if (KZSvc::LoggerMgr* mgr = g_loggerMgr.load())
        mgr->CreateLogger(id, path, name);
}

void QXTEngineInterface::WriteEngineLog(int level, const std::wstring& text, const std::wstring& detail,
                                        const std::wstring& module) {
    static const std::wstring fallback = kDefaultModule;
    SectionGuard guard(accountKeyLock_);
    int id = kEngineLoggerId;
    if (!FindLoggerId(Json::Value(), id)) {
        EnterLoggerId(Json::Value(), kEngineLoggerId);
        CreateLogger(kEngineLoggerId, Olvex::Kernel::GetAppDir() + L"/Log", Olvex::Utility::GetModuleName());
    }
    if (KZSvc::LoggerMgr* mgr = g_loggerMgr.load())
        mgr->Write(id, kLogKind, level, ModuleOrDefault(module, fallback), text, detail);
}

void QXTEngineInterface::WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                                         const std::wstring& detail, const std::wstring& module) {
    static const std::wstring fallback = kDefaultModule;
    Json::Value current;
    if (account.isNull())
        current = GetCurrentAccount();
    const Json::Value& target = account.isNull() ? current : account;
    const std::wstring& moduleName = ModuleOrDefault(module, fallback);
    if (target.isNull()) {
        WriteEngineLog(level, text, detail, moduleName);
        return;
    }
    int id = -1;
    if (!FindLoggerId(target, id)) {
        SectionGuard guard(accountKeyLock_);
        // Another thread may have entered it while this one waited for the lock.
        if (!FindLoggerId(target, id)) {
            // The key is kept apart from the caller's record, which a call into the platform could change.
            const Json::Value key = target;
            id = GetAccountLoggerId(key);
            if (id < 0)
                return;
            EnterLoggerId(key, id);
        }
    }
    if (Olvex::Kernel::ServiceLoan<Interface::LogServiceI> log = Olvex::Kernel::LendLogService())
        log->Write(id, kLogKind, level, moduleName, text, detail);
}

void QXTEngineInterface::WriteLoggerRaw(int loggerId, int kind, int level, const std::wstring& module,
                                        const std::wstring& text, const std::wstring&) {
    if (KZSvc::LoggerMgr* mgr = g_loggerMgr.load())
        mgr->Write(loggerId, kind, level, module, text, std::wstring());
}

namespace {

// Set once the thread's copy below is destroyed at its exit, for a log line written by a later destructor.
thread_local bool t_lastLoggerIdGone = false;

// The account whose logger id the calling thread found last, in the thread's own copy. Entries are only
// ever added while an engine lives, so what a thread found stays true; reading its own copy spares the
// shared lock and the map's nodes, which lie among memory that other threads write.
struct LastLoggerId {
    std::uint64_t engine = 0;
    Json::Value account;
    int id = -1;
    ~LastLoggerId() { t_lastLoggerIdGone = true; }
};
thread_local LastLoggerId t_lastLoggerId;

}  // namespace

std::uint64_t QXTEngineInterface::NextEngineSerial() {
    static std::atomic<std::uint64_t> serials{0};
    return serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool QXTEngineInterface::FindLoggerId(const Json::Value& account, int& id) {
    LastLoggerId* last = t_lastLoggerIdGone ? nullptr : &t_lastLoggerId;
    if (last != nullptr && last->engine == serial_ && last->account.compare(account) == 0) {
        id = last->id;
        return true;
    }
    {
        Olvex::Port::ReadLock lock(loggerIdsLock_);
        const LoggerIdProbe probe{account};
        auto found = loggerIds_.lower_bound(probe);
        if (found == loggerIds_.end() || (probe.equal != &found->first && found->first.compare(account) != 0))
            return false;
        id = found->second;
    }
    if (last == nullptr)
        return true;
    // Kept from the caller's record, after the lock: the copy allocates. Marked empty while it is made,
    // should it fail.
    last->engine = 0;
    last->account = account;
    last->id = id;
    last->engine = serial_;
    return true;
}

void QXTEngineInterface::EnterLoggerId(const Json::Value& account, int id) {
    Olvex::Port::WriteLock lock(loggerIdsLock_);
    loggerIds_.emplace(account, id);
}

int QXTEngineInterface::GetAccountLoggerId(const Json::Value& account) {
    Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr();
    if (!manager)
        return -1;
    Handle<Interface::EntityAccountI> object;
    manager->GetAccount(object, GetJsonMember(account, L"EAccountID", Json::Value()));
    return object ? object->GetLoggerId() : -1;
}

std::wstring QXTEngineInterface::GetTradeCfgPath() {
    std::wstring folder = CurrentUserFolder();
    // Without a user folder the path would hang from the file system's root; nothing is made there.
    if (folder.empty())
        return std::wstring();
    std::wstring path = folder + L"/TradeCfg/";
    Olvex::Utility::CreateDirectories(path);
    return path;
}

std::wstring QXTEngineInterface::GetUserDataPath() {
    std::wstring folder = CurrentUserFolder();
    if (!folder.empty())
        return folder;
    Handle<Interface::SysMgrServiceI> system = Olvex::Kernel::GetSysMgrSvc();
    if (!system)
        return std::wstring();
    Json::Value answer;
    system->Operation0(answer, Json::Value());
    return GetJsonString(answer, L"UserDataPath", std::wstring());
}
