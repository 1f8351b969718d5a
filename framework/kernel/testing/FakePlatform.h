// Test doubles of the host for the kernel classes' tests: a counting kernel, a counting service registry,
// message centres that record their calls and deliver on demand, and a scope that puts a component object
// in place. Header-only; nothing of the product links it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/MsgCenter.h"
#include "Olvex/Interface/Service.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "framework/json/Value.h"
#include "framework/kernel/Component.h"
#include "framework/kernel/internal/HandleCache.h"

namespace Olvex::Kernel::testing {

using Utility::Handle;

// A kernel whose lookups are counted per id. Objects and centres are held by handle; CanCacheHandles is a
// switch. Thread-safe.
class CountingKernel : public Interface::KernelI {
public:
    void QueryObject(Handle<Utility::Shared>& object, const std::wstring& id) override {
        std::lock_guard lock(mutex_);
        ++objectQueries_[id];
        object = Find(objects_, id);
    }

    void GetConfigValue(Json::Value& value, const std::wstring& path,
                        const Json::Value& defaultValue) override {
        std::lock_guard lock(mutex_);
        auto found = config_.find(path);
        value = found == config_.end() ? defaultValue : found->second;
    }

    bool CanCacheHandles() override { return canCache_.load(); }

    void QueryMsgCenter(Handle<Utility::Shared>& centre, const std::wstring& id) override {
        std::lock_guard lock(mutex_);
        ++centreQueries_[id];
        centre = Find(centres_, id);
    }

    void SetCanCache(bool allowed) { canCache_ = allowed; }

    void SetObject(const std::wstring& id, Handle<Utility::Shared> object) {
        std::lock_guard lock(mutex_);
        objects_[id] = object;
    }
    void SetMsgCenter(const std::wstring& id, Handle<Utility::Shared> centre) {
        std::lock_guard lock(mutex_);
        centres_[id] = centre;
    }
    void SetConfig(const std::wstring& path, const Json::Value& value) {
        std::lock_guard lock(mutex_);
        config_[path] = value;
    }

    int ObjectQueries(const std::wstring& id) {
        std::lock_guard lock(mutex_);
        return objectQueries_[id];
    }
    int CentreQueries(const std::wstring& id) {
        std::lock_guard lock(mutex_);
        return centreQueries_[id];
    }

private:
    static Handle<Utility::Shared> Find(const std::map<std::wstring, Handle<Utility::Shared>>& map,
                                        const std::wstring& id) {
        auto found = map.find(id);
        return found == map.end() ? Handle<Utility::Shared>() : found->second;
    }

    std::mutex mutex_;
    std::atomic<bool> canCache_{true};
    std::map<std::wstring, Handle<Utility::Shared>> objects_;
    std::map<std::wstring, Handle<Utility::Shared>> centres_;
    std::map<std::wstring, Json::Value> config_;
    std::map<std::wstring, int> objectQueries_;
    std::map<std::wstring, int> centreQueries_;
};

// A registry of services by id with a count of QueryService calls per id and the last mode passed.
class CountingRegistry : public Interface::APIMgrI {
public:
    void QueryService(Handle<Interface::ServiceInterfaceI>& service, const std::wstring& id,
                      int mode) override {
        std::lock_guard lock(mutex_);
        ++queries_[id];
        lastMode_ = mode;
        auto found = services_.find(id);
        service = found == services_.end() ? Handle<Interface::ServiceInterfaceI>() : found->second;
    }
    void RegisterService(Handle<Interface::ServiceInterfaceI> service) override {
        std::wstring id = service->GetID();
        std::lock_guard lock(mutex_);
        services_[id] = service;
    }
    void UnregisterService(Handle<Interface::ServiceInterfaceI> service) override {
        std::wstring id = service->GetID();
        Handle<Interface::ServiceInterfaceI> dropped;
        std::lock_guard lock(mutex_);
        auto found = services_.find(id);
        if (found != services_.end()) {
            dropped = found->second;
            services_.erase(found);
        }
    }

    // Registers under `id` whatever GetID says.
    void SetService(const std::wstring& id, Handle<Interface::ServiceInterfaceI> service) {
        std::lock_guard lock(mutex_);
        services_[id] = service;
    }
    void RemoveService(const std::wstring& id) {
        Handle<Interface::ServiceInterfaceI> dropped;
        std::lock_guard lock(mutex_);
        auto found = services_.find(id);
        if (found != services_.end()) {
            dropped = found->second;
            services_.erase(found);
        }
    }
    int Queries(const std::wstring& id) {
        std::lock_guard lock(mutex_);
        return queries_[id];
    }
    int LastMode() {
        std::lock_guard lock(mutex_);
        return lastMode_;
    }

private:
    std::mutex mutex_;
    std::map<std::wstring, Handle<Interface::ServiceInterfaceI>> services_;
    std::map<std::wstring, int> queries_;
    int lastMode_ = 0;
};

// A call a centre saw.
struct CentreCall {
    enum Kind { kSubscribe, kUnsubscribe, kSend, kPost } kind;
    int msgId;
    Json::Value param;  // send and post
    const void* who;    // the handler's object (subscriptions) or the sender
    bool operator==(const CentreCall& other) const {
        return kind == other.kind && msgId == other.msgId && who == other.who;
    }
};

// A message centre (Centre is MsgCenterI or HPMsgCenterI) that records its calls and delivers only when a
// test calls Deliver, on the test's thread, to the handlers subscribed at that moment: they are copied
// under the lock and called outside it, so handlers may subscribe and unsubscribe from inside callbacks.
template <class Centre>
class RecordingCentre : public Centre {
public:
    void Subscribe(Handle<Interface::MsgHandlerI> handler, int msgId) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({CentreCall::kSubscribe, msgId, Json::Value(), Identity(handler.get())});
        subscribers_.emplace_back(msgId, handler);
    }
    void Unsubscribe(Handle<Interface::MsgHandlerI> handler, int msgId) override {
        Handle<Interface::MsgHandlerI> dropped;
        std::lock_guard lock(mutex_);
        calls_.push_back({CentreCall::kUnsubscribe, msgId, Json::Value(), Identity(handler.get())});
        for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) {
            if (it->first == msgId && it->second.get() == handler.get()) {
                dropped = it->second;
                subscribers_.erase(it);
                break;
            }
        }
    }
    void SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({CentreCall::kSend, msgId, param, Identity(sender)});
    }
    void PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({CentreCall::kPost, msgId, param, Identity(sender)});
    }

    // Calls each handler subscribed to the id (once per subscription). Returns how many were called.
    int Deliver(int msgId, const Json::Value& first, const Json::Value& second) {
        std::vector<Handle<Interface::MsgHandlerI>> targets;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, handler] : subscribers_) {
                if (id == msgId)
                    targets.push_back(handler);
            }
        }
        for (auto& handler : targets) {
            if constexpr (std::is_same_v<Centre, Interface::HPMsgCenterI>)
                handler->OnHPNotify(msgId, first, second);
            else
                handler->OnOlvexNotify(msgId, first, second);
        }
        return static_cast<int>(targets.size());
    }

    std::vector<CentreCall> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void ClearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    int SubscriberCount() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(subscribers_.size());
    }

    static const void* Identity(Interface::MsgHandlerI* handler) {
        return handler ? dynamic_cast<const void*>(handler) : nullptr;
    }

private:
    std::mutex mutex_;
    std::vector<CentreCall> calls_;
    std::vector<std::pair<int, Handle<Interface::MsgHandlerI>>> subscribers_;
};

using NormalCentre = RecordingCentre<Interface::MsgCenterI>;
using HPCentre = RecordingCentre<Interface::HPMsgCenterI>;

// A kernel with a registry and both centres in place.
struct FakePlatform {
    FakePlatform() {
        kernel->SetObject(Interface::kAPIMgrServiceId, Handle<Utility::Shared>(registry.get()));
        kernel->SetMsgCenter(Interface::kNormalMsgCenterId, Handle<Utility::Shared>(normal.get()));
        kernel->SetMsgCenter(Interface::kHighPerformanceMsgCenterId, Handle<Utility::Shared>(hp.get()));
    }

    Handle<CountingKernel> kernel{new CountingKernel};
    Handle<CountingRegistry> registry{new CountingRegistry};
    Handle<NormalCentre> normal{new NormalCentre};
    Handle<HPCentre> hp{new HPCentre};
};

// The component base with nothing of its own.
class PlainComponent : public virtual Component {
public:
    explicit PlainComponent(Handle<Interface::KernelI> kernel) : Component(std::move(kernel)) {}
};

// A fresh platform and a component object for one test. Empties every getter cache before and after, so
// that no test sees another's handles.
class PlatformScope {
public:
    PlatformScope() {
        internal::ClearHandleCaches();
        component =
            Handle<PlainComponent>(new PlainComponent(Handle<Interface::KernelI>(platform.kernel.get())));
    }
    ~PlatformScope() {
        component = Handle<PlainComponent>();
        internal::ClearHandleCaches();
    }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

    FakePlatform platform;
    Handle<PlainComponent> component;
};

}  // namespace Olvex::Kernel::testing
