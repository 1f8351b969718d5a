// The process-wide list of getter caches.
#include "framework/kernel/internal/HandleCache.h"

namespace Olvex::Kernel::internal {
namespace {

Port::Mutex gListMutex;
CacheSlot* gFirst GUARDED_BY(gListMutex) = nullptr;

}  // namespace

CacheSlot::CacheSlot() {
    Port::MutexLock lock(gListMutex);
    next_ = gFirst;
    gFirst = this;
}

void ClearHandleCaches() {
    CacheSlot* first;
    {
        Port::MutexLock lock(gListMutex);
        first = gFirst;
    }
    // Walked without the list's lock (a released service may itself use a getter): slots are only ever
    // put in front, so the links behind the first one never change.
    for (CacheSlot* slot = first; slot; slot = slot->next_)
        slot->Clear();
}

}  // namespace Olvex::Kernel::internal
