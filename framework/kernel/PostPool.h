// msg_item_s and CPostPool: how a message that arrives on the message centre's thread is handed to a
// window's own thread, stored under a sequence key that a window message then names.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "framework/json/Value.h"
#include "port/Mutex.h"

// A message held for a window's thread: the centre's message id and [first parameter, second parameter].
struct msg_item_s {
    int msgId = 0;
    Json::Value data;
};

// A map from sequence key to item with two mutexes: the post-order mutex, held from the moment a key is
// given out until the caller has posted it, so that concurrent producers post their keys in key order;
// and the map mutex, which alone guards the map, so the window's thread can take items while a producer
// waits to post. Keys run 1 ... 2147483647; the add after the last key empties the map (items not yet
// taken are dropped) and starts again at 1. Lock order: post-order mutex, then map mutex.
//
// Example (see also PostPoolItemToWindow in MsgReceiver.h, which does this and takes the item back when
// the post fails):
//   auto added = pool.Add(item);
//   PostMessageW(window, kPostPoolMessage, reinterpret_cast<WPARAM>(&pool), added.Key());
//   added.Unlock();   // or let it go out of scope
template <class T>
class CPostPool {
public:
    static constexpr std::int32_t kLastKey = 2147483647;
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

    // The key of an added item and the post-order mutex, held until Unlock or destruction, so that an
    // exception between adding and posting cannot leave the mutex locked.
    class AddGuard {
    public:
        AddGuard(AddGuard&&) noexcept = default;
        AddGuard& operator=(AddGuard&&) noexcept = default;
        ~AddGuard() = default;

        std::uint32_t Key() const { return key_; }
        // Lets the next producer post. Calling it again does nothing.
        void Unlock() {
            if (order_.owns_lock())
                order_.unlock();
        }

    private:
        friend class CPostPool;
        AddGuard(std::unique_lock<std::mutex> order, std::uint32_t key)
            : order_(std::move(order)), key_(key) {}

        std::unique_lock<std::mutex> order_;
        std::uint32_t key_;
    };

    CPostPool() = default;
    CPostPool(const CPostPool&) = delete;
    CPostPool& operator=(const CPostPool&) = delete;

    virtual ~CPostPool() {
        Olvex::Port::MutexLock lock(mapMutex_);
        items_.clear();
    }

    // Stores a copy of the item under the next key, replacing an item of that key. The guard holds the
    // post-order mutex: post the key, then unlock. REQUIRES: the calling thread holds no guard of this pool
    // (the guard's post-order mutex is handed to the caller, which the analysis cannot follow).
    [[nodiscard]] AddGuard Add(const T& item) EXCLUDES(mapMutex_) {
        std::unique_lock order(postOrderMutex_);
        Olvex::Port::MutexLock lock(mapMutex_);
        if (lastKey_ >= kLastKey) {
            items_.clear();
            lastKey_ = 0;
        }
        std::uint32_t key = static_cast<std::uint32_t>(++lastKey_);
        items_.insert_or_assign(key, item);
        return AddGuard(std::move(order), key);
    }

    // Moves the item of `key` into `out` and removes it. False when the key is not (or no longer) in the
    // pool; kNoKey is refused without locking.
    bool Take(std::uint32_t key, T& out) {
        if (key == kNoKey)
            return false;
        Olvex::Port::MutexLock lock(mapMutex_);
        auto found = items_.find(key);
        if (found == items_.end())
            return false;
        out = std::move(found->second);
        items_.erase(found);
        return true;
    }

    // For tests: makes the next key follow `key`, so that the wrap can be reached without 2^31 adds.
    void SetLastKeyForTest(std::int32_t key) {
        Olvex::Port::MutexLock lock(mapMutex_);
        lastKey_ = key;
    }

private:
    std::mutex postOrderMutex_;
    Olvex::Port::Mutex mapMutex_;
    std::map<std::uint32_t, T> items_ GUARDED_BY(mapMutex_);
    std::int32_t lastKey_ GUARDED_BY(mapMutex_) = 0;
};
