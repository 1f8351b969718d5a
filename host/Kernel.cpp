// The reference host's kernel object.
#include "host/Kernel.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Reader.h"
#include "port/ThreadSlot.h"

namespace Olvex::Host {

namespace {

// Looks `id` up under the lock and hands the result out after it, so that releasing the caller's old
// value never runs under the kernel's lock.
void Lookup(std::mutex& mutex, const std::map<std::wstring, Utility::Handle<Utility::Shared>>& table,
            const std::wstring& id, Utility::Handle<Utility::Shared>& out) {
    // An id that is not in the table leaves `found` empty, so the final assignment empties the
    // caller's handle too.
    Utility::Handle<Utility::Shared> found;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = table.find(id);
        if (it != table.end())
            found = it->second;
    }
    out = found;
}

// Sets or removes an entry; the replaced handle is returned so that the caller drops it unlocked.
Utility::Handle<Utility::Shared> Store(std::mutex& mutex,
                                       std::map<std::wstring, Utility::Handle<Utility::Shared>>& table,
                                       const std::wstring& id, Utility::Handle<Utility::Shared> object) {
    Utility::Handle<Utility::Shared> old;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = table.find(id);
    if (it != table.end()) {
        // The extra reference in `old` keeps the replaced object alive while the map overwrites or
        // erases its entry, so its destructor cannot run under the lock.
        old = it->second;
        if (object)
            it->second = object;
        else
            table.erase(it);
    } else if (object) {
        // Reached only with a non-empty handle, so the tables never hold an empty one; removing an
        // unknown id changes nothing.
        table.emplace(id, object);
    }
    return old;
}

}  // namespace

void Kernel::QueryObject(Utility::Handle<Utility::Shared>& object, const std::wstring& id) {
    queryObjectCalls_.fetch_add(1, std::memory_order_relaxed);
    Lookup(mutex_, objects_, id, object);
}

void Kernel::GetConfigValue(Json::Value& value, const std::wstring& path, const Json::Value& defaultValue) {
    getConfigValueCalls_.fetch_add(1, std::memory_order_relaxed);
    // The answer is built in a local first, so the call also works when `value` and `defaultValue`
    // are the same object.
    Json::Value result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // `config_` is an object from construction on, and LoadConfigFile swaps in nothing else,
        // so the member lookup is valid here.
        const Json::Value& config = config_;
        if (config.isMember(path))
            result = config[path];
        else
            result = defaultValue;
    }
    value = std::move(result);
}

bool Kernel::CanCacheHandles() {
    canCacheHandlesCalls_.Add();
    return canCacheHandles_.load();
}

void Kernel::QueryMsgCenter(Utility::Handle<Utility::Shared>& centre, const std::wstring& id) {
    queryMsgCenterCalls_.fetch_add(1, std::memory_order_relaxed);
    Lookup(mutex_, centres_, id, centre);
}

void Kernel::RegisterObject(const std::wstring& id, Utility::Handle<Utility::Shared> object) {
    Store(mutex_, objects_, id, std::move(object));
}

void Kernel::UnregisterObject(const std::wstring& id) {
    Store(mutex_, objects_, id, {});
}

void Kernel::SetMsgCenter(const std::wstring& id, Utility::Handle<Utility::Shared> centre) {
    Store(mutex_, centres_, id, std::move(centre));
}

void Kernel::Clear() {
    // Declared ahead of the lock, both maps are destroyed after it is released. An entry that a
    // destructor registers at that point goes into the emptied member map and stays there.
    std::map<std::wstring, Utility::Handle<Utility::Shared>> objects;
    std::map<std::wstring, Utility::Handle<Utility::Shared>> centres;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        objects.swap(objects_);
        centres.swap(centres_);
    }
}

bool Kernel::LoadConfigFile(const std::wstring& path) {
    std::ifstream in(Utility::WideToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // The mark has to go before the conversion, or the parser would meet it ahead of the opening
    // brace.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);

    const std::wstring text = Utility::Utf8ToWide(bytes);
    Json::Value root;
    Json::Reader reader;
    try {
        if (!reader.parse(text.data(), text.data() + text.size(), root))
            return false;
    } catch (const Json::Exception&) {
        return false;  // nested too deep
    }
    if (!root.isObject())
        return false;

    // Reading and parsing are done by now, so other callers wait only for the swap. `root`
    // outlives the lock and carries the old values away, so they are freed unlocked.
    std::lock_guard<std::mutex> lock(mutex_);
    config_.swap(root);
    return true;
}

void Kernel::SetCanCacheHandles(bool canCache) {
    canCacheHandles_.store(canCache);
}

KernelCounts Kernel::Counts() const {
    KernelCounts counts;
    // The counters are read one after another, so a call on another thread may show in one count
    // and not in another.
    counts.queryObject = queryObjectCalls_.load();
    counts.getConfigValue = getConfigValueCalls_.load();
    counts.canCacheHandles = canCacheHandlesCalls_.Sum();
    counts.queryMsgCenter = queryMsgCenterCalls_.load();
    return counts;
}

void Kernel::SpreadCounter::Add() {
    thread_local const std::size_t slot = Port::ThisThreadSlot();
    // Slots from 16 up wrap around: slots 3 and 19 share cell 3. The add is atomic, so sharing a
    // cell loses no count.
    cells_[slot % std::size(cells_)].count.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t Kernel::SpreadCounter::Sum() const {
    std::uint64_t sum = 0;
    for (const Cell& cell : cells_)
        sum += cell.count.load();
    return sum;
}

void Kernel::SpreadCounter::Reset() {
    // An Add on another thread that hits a cell already cleared stays in the next Sum.
    for (Cell& cell : cells_)
        cell.count.store(0);
}

void Kernel::ResetCounts() {
    queryObjectCalls_.store(0);
    getConfigValueCalls_.store(0);
    canCacheHandlesCalls_.Reset();
    queryMsgCenterCalls_.store(0);
}

}  // namespace Olvex::Host
