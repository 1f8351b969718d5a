// The engine's registry of the smart orders placed from this client, kept while they run so that a failed
// re-order item can be shown with its order and offered for follow-up. The engine owns one instance and
// backs its operations with it: RegisterSmartOrders, UpdateSmartOrder, OnSmartOrderState and
// ClearSmartOrders.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "OlvexUtility/RecursiveLock.h"
#include "framework/json/Value.h"
#include "port/ThreadAnnotations.h"

namespace Olvex::Orders {

// Records by smart-order id:
//   {"AccountId": {"VAccountID", "EAccountID"}, "ReorderItems": null or [{"ReorderId", "Order"}, ...],
//    "TradeActionId", "OrderFrom": int, "SmartOrderItem": the smart order}
// Every operation holds the registry's own lock for its whole access and takes no other lock; none calls
// out of the registry, so the lock is never held across a platform call. Any thread.
class SmartOrderRegistry {
public:
    SmartOrderRegistry() = default;
    SmartOrderRegistry(const SmartOrderRegistry&) = delete;
    SmartOrderRegistry& operator=(const SmartOrderRegistry&) = delete;

    // Records the smart orders of a strategy submission (the summary of an insert command: its
    // "AccountIdList", "SmartOrderList" and "TradeActionId"). Each entry of "AccountIdList" with a
    // non-empty "SmartOrderId" makes a record, replacing one of the same id. Its smart order is the element
    // of "SmartOrderList" whose "Id" is that id; when there is none, the element at the entry's index if
    // that element carries no id of its own; else null.
    void Register(const Json::Value& submission, int orderFrom);

    // Applies a re-order state message {"SmartOrderId", "ReorderId", "State", "SubState", "OrderInfo"}.
    // State 1 / sub 1 adds the re-order item once per non-empty id. State 1 or 4 with sub 4 for a recorded
    // re-order id answers true and sets `out` (may be null) to the record's "OrderFrom" and a copy of the
    // item's "Order". Every other message answers false.
    bool Update(const Json::Value& message, std::pair<int, Json::Value>* out);

    // Applies a smart-order state message {"SmartOrderId", "State"}: State 5 (finished) drops the record.
    void OnState(const Json::Value& message);

    void Clear();

    // A copy of the record of `id`, null when there is none; and the number of records.
    Json::Value Find(const std::wstring& id) const;
    std::size_t Size() const;

private:
    mutable CRecursiveLock lock_;
    std::map<std::wstring, Json::Value> records_ GUARDED_BY(lock_);
};

}  // namespace Olvex::Orders
