// The reference host's kernel object: objects and message centres by id, the configuration values of
// "jpath://" paths, and the switch that tells components whether they may keep platform handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Olvex/Interface/Kernel.h"
#include "framework/json/Value.h"

namespace Olvex::Host {

// How often each kernel operation was called since construction or the last ResetCounts.
struct KernelCounts {
    std::uint64_t queryObject = 0;
    std::uint64_t getConfigValue = 0;
    std::uint64_t canCacheHandles = 0;
    std::uint64_t queryMsgCenter = 0;
};

// Every operation is safe on any thread. No lock is held while a registered object is released, so an
// object's destructor may call back into the kernel.
//
// Configuration file: a UTF-8 JSON object (a leading byte-order mark is skipped) whose member names are
// the full path texts and whose member values are the configuration values, for example
//   { "jpath://CfgB/Olvex/System/Global/FullScreen": true,
//     "jpath://CfgB/Olvex/Trade/ExchangeMap/SHFE": { "Option": 1 } }
// A path is found only by exactly the same text; a member whose value is null is a value (null), not an
// absent one.
class Kernel final : public Interface::KernelI {
public:
    Kernel() = default;
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // KernelI. QueryObject and QueryMsgCenter set `object` empty for an unknown id.
    void QueryObject(Utility::Handle<Utility::Shared>& object, const std::wstring& id) override;
    void GetConfigValue(Json::Value& value, const std::wstring& path,
                        const Json::Value& defaultValue) override;
    bool CanCacheHandles() override;
    void QueryMsgCenter(Utility::Handle<Utility::Shared>& centre, const std::wstring& id) override;

    // Makes `object` the answer of QueryObject(id), replacing (and releasing) an earlier one; an empty
    // handle removes the id.
    void RegisterObject(const std::wstring& id, Utility::Handle<Utility::Shared> object);
    void UnregisterObject(const std::wstring& id);

    // The same for QueryMsgCenter.
    void SetMsgCenter(const std::wstring& id, Utility::Handle<Utility::Shared> centre);

    // Releases every object and centre.
    void Clear();

    // Replaces the configuration with the file's values. False, with the configuration unchanged, when
    // the file cannot be read, is not valid JSON or is not an object. `path` is a file name (UTF-8 on disk).
    bool LoadConfigFile(const std::wstring& path);

    // What CanCacheHandles answers from now on; true at construction.
    void SetCanCacheHandles(bool canCache);

    KernelCounts Counts() const;
    void ResetCounts();

private:
    mutable std::mutex mutex_;
    std::map<std::wstring, Utility::Handle<Utility::Shared>> objects_;
    std::map<std::wstring, Utility::Handle<Utility::Shared>> centres_;
    Json::Value config_{Json::objectValue};

    // A count that every service getter of every thread bumps: one cell per thread slot, each on a cache
    // line of its own, summed when read, so that the count does not make the callers queue for one line.
    class SpreadCounter {
    public:
        void Add();
        std::uint64_t Sum() const;
        void Reset();

    private:
        struct alignas(64) Cell {
            std::atomic<std::uint64_t> count{0};
        };
        Cell cells_[16];
    };

    // On a line of its own: it is read on every getter call and written almost never.
    alignas(64) std::atomic<bool> canCacheHandles_{true};
    SpreadCounter canCacheHandlesCalls_;
    std::atomic<std::uint64_t> queryObjectCalls_{0};
    std::atomic<std::uint64_t> getConfigValueCalls_{0};
    std::atomic<std::uint64_t> queryMsgCenterCalls_{0};
};

}  // namespace Olvex::Host
