// ServiceLoan<I>: a service for the length of one call, as the lending getters of ServiceGetters.h give
// it.
#pragma once

#include <atomic>
#include <cstdint>

#include "OlvexUtility/Api.h"
#include "OlvexUtility/Handle"

namespace Olvex::Kernel {

namespace internal {
class LoanBook;
// Counts a loan of `book` out of `count`, where its lending counted it.
OLVEX_API void ReturnLoan(LoanBook& book, std::atomic<std::uint32_t>& count) noexcept;
}  // namespace internal

// Either the object a getter's cache holds, lent without a reference of its own (so that the calls of
// many threads share no counter on the object), or a handle of its own when the getter had to look the
// service up. A lent object stays whole until the loan ends, even when the cache lets it go meanwhile:
// the cache then keeps its reference until every loan made before has come back. Keep a loan in a local
// variable for one call: like a handle, a loan kept long keeps a service that was let go alive.
template <class I>
class ServiceLoan {
public:
    ServiceLoan() noexcept = default;
    explicit ServiceLoan(const Utility::Handle<I>& held) noexcept : service_(held.get()), held_(held) {}
    ServiceLoan(I* lent, internal::LoanBook& book, std::atomic<std::uint32_t>& count) noexcept
        : service_(lent), book_(&book), count_(&count) {}
    ServiceLoan(ServiceLoan&& other) noexcept
        : service_(other.service_), held_(other.held_), book_(other.book_), count_(other.count_) {
        other.service_ = nullptr;
        other.held_ = Utility::Handle<I>();
        other.count_ = nullptr;
    }
    ServiceLoan(const ServiceLoan&) = delete;
    ServiceLoan& operator=(const ServiceLoan&) = delete;
    ServiceLoan& operator=(ServiceLoan&&) = delete;
    ~ServiceLoan() {
        if (count_)
            internal::ReturnLoan(*book_, *count_);
    }

    // Throws NullHandleException without a service, as a handle does.
    I* operator->() const {
        if (!service_)
            Utility::ThrowNullHandle();
        return service_;
    }
    explicit operator bool() const noexcept { return service_ != nullptr; }
    I* get() const noexcept { return service_; }

private:
    I* service_ = nullptr;
    Utility::Handle<I> held_;  // the service's handle when it was looked up, not lent
    internal::LoanBook* book_ = nullptr;
    std::atomic<std::uint32_t>* count_ = nullptr;  // where a lent service is counted
};

}  // namespace Olvex::Kernel
