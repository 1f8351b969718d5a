// The reference count of Olvex::Utility::Shared and the shared throw of empty handles.
#include "OlvexUtility/Exception.h"
#include "OlvexUtility/Handle"

namespace Olvex::Utility {

Shared::~Shared() = default;

void Shared::IncRef() {
    ref_.fetch_add(1, std::memory_order_relaxed);
}

void Shared::DecRef() {
    // Only the value this decrement produced decides: of two last releases exactly one sees 0.
    if (ref_.fetch_sub(1, std::memory_order_acq_rel) == 1 && (flags_ & 1) == 0)
        delete this;
}

int Shared::GetRef() {
    return ref_.load(std::memory_order_acquire);
}

void Shared::SetNoDelete(bool noDelete) {
    flags_ = static_cast<std::uint8_t>(noDelete ? (flags_ | 1) : (flags_ & ~1));
}

void ThrowNullHandle() {
    throw NullHandleException(L"include/OlvexUtility/Handle", 36);
}

}  // namespace Olvex::Utility
