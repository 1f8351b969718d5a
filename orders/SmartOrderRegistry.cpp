// The smart-order registry.
#include "orders/SmartOrderRegistry.h"

#include "framework/json/Json.h"
#include "framework/json/MemberAccess.h"

namespace Olvex::Orders {

namespace {

// Keeps one JSON record per smart-order id in a map under a lock. Register creates records, Update
// appends re-order items to them and later looks those items up by re-order id, and OnState erases
// a record when its order finishes. A failure message is therefore answered true only after the
// message that added its item, and only while the record exists. Fields are read with a fallback,
// so an absent one yields null, an empty string or a chosen number.
Json::Value Member(const Json::Value& value, const wchar_t* name) {
    return GetJsonMember(value, name, Json::Value());
}

// The element of an array, or null.
Json::Value ElementAt(const Json::Value& array, Json::ArrayIndex index) {
    // The index may come from a longer list, so the bound is tested before the access.
    return array.isArray() && index < array.size() ? array[index] : Json::Value();
}

}  // namespace

void SmartOrderRegistry::Register(const Json::Value& submission, int orderFrom) {
    const Json::Value entries = Member(submission, L"AccountIdList");
    const Json::Value orders = Member(submission, L"SmartOrderList");
    const Json::Value tradeActionId = Member(submission, L"TradeActionId");

    // Pair by id: a submission that left out entries for empty ids has its two lists out of step.
    std::map<std::wstring, Json::ArrayIndex> byId;
    if (orders.isArray()) {
        for (Json::ArrayIndex i = 0; i < orders.size(); ++i) {
            const std::wstring id = GetJsonString(orders[i], L"Id", L"");
            // emplace keeps the first index of a repeated id: ids A, B, A give A at 0 and B at 1.
            if (!id.empty())
                byId.emplace(id, i);
        }
    }

    // Taken only now because the work above touches just the argument and locals.
    CRecursiveLockGuard guard(lock_);
    if (!entries.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        const std::wstring id = GetJsonString(entries[i], L"SmartOrderId", L"");
        if (id.empty())
            continue;
        Json::Value order;
        if (auto found = byId.find(id); found != byId.end()) {
            order = orders[found->second];
        } else {
            Json::Value atIndex = ElementAt(orders, i);
            // An element with its own id belongs to another entry, so the order stays null. Past
            // the end of the list atIndex is null, reads as having no id, and also leaves null.
            if (GetJsonString(atIndex, L"Id", L"").empty())
                order = std::move(atIndex);
        }
        Json::Value record(Json::objectValue);
        record[L"AccountId"] = Member(entries[i], L"AccountId");
        record[L"ReorderItems"] = Json::Value();
        record[L"TradeActionId"] = tradeActionId;
        record[L"OrderFrom"] = orderFrom;
        record[L"SmartOrderItem"] = std::move(order);
        // Assignment replaces the whole record, so re-order items collected under the same id are
        // lost, and the last of two entries with one id wins.
        records_[id] = std::move(record);
    }
}

bool SmartOrderRegistry::Update(const Json::Value& message, std::pair<int, Json::Value>* out) {
    const std::wstring id = GetJsonString(message, L"SmartOrderId", L"");
    const std::wstring reorderId = GetJsonString(message, L"ReorderId", L"");
    // The default of -1 matches no branch below, so a message without a state changes no items and
    // answers false.
    const int state = GetJsonInt(message, L"State", -1);
    const int sub = GetJsonInt(message, L"SubState", -1);

    CRecursiveLockGuard guard(lock_);
    auto found = records_.find(id);
    if (found == records_.end())
        return false;
    Json::Value& record = found->second;
    const int orderFrom = GetJsonInt(record, L"OrderFrom", 0);
    // A reference into the stored record, so turning null into an array below changes the record
    // itself.
    Json::Value& items = record[L"ReorderItems"];

    if (state == 1 && sub == 1) {
        // Empty ids skip the duplicate check, so each such message appends another item.
        if (!reorderId.empty() && items.isArray()) {
            for (const Json::Value& item : items) {
                if (GetJsonString(item, L"ReorderId", L"") == reorderId)
                    return false;
            }
        }
        Json::Value item(Json::objectValue);
        item[L"ReorderId"] = reorderId;
        item[L"Order"] = Member(Member(message, L"OrderInfo"), L"Order");
        if (!items.isArray())
            items = Json::Value(Json::arrayValue);
        items.append(std::move(item));
        return false;
    }
    if ((state == 1 || state == 4) && sub == 4) {
        if (reorderId.empty() || !items.isArray())
            return false;
        for (const Json::Value& item : items) {
            if (GetJsonString(item, L"ReorderId", L"") != reorderId)
                continue;
            if (out != nullptr) {
                out->first = orderFrom;
                out->second = Member(item, L"Order");
            }
            // The item stays in the record, so a repeated failure message answers true again.
            return true;
        }
    }
    return false;
}

void SmartOrderRegistry::OnState(const Json::Value& message) {
    const std::wstring id = GetJsonString(message, L"SmartOrderId", L"");
    const int state = GetJsonInt(message, L"State", 1);
    CRecursiveLockGuard guard(lock_);
    if (state == 5)
        records_.erase(id);
}

void SmartOrderRegistry::Clear() {
    CRecursiveLockGuard guard(lock_);
    records_.clear();
}

Json::Value SmartOrderRegistry::Find(const std::wstring& id) const {
    CRecursiveLockGuard guard(lock_);
    auto found = records_.find(id);
    // The copy is made before the guard releases the lock, so the caller's value is independent of
    // later updates.
    return found != records_.end() ? found->second : Json::Value();
}

std::size_t SmartOrderRegistry::Size() const {
    CRecursiveLockGuard guard(lock_);
    return records_.size();
}

}  // namespace Olvex::Orders
