// The cancel queue: merging jobs, the worker's registration and sending passes, and the matching of
// replies and pushes against the wait records.
#include "orders/CancelQueue.h"

#include <set>
#include <string_view>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/FieldIds.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"

namespace Olvex::Orders {
namespace {

using Interface::FIELD_156;
using Interface::FIELD_ORDER_NO;
using Interface::FIELD_REQ_KEY;
using Interface::FIELD_RET_CODE;

// A member read as text: `fallback` when the value is no object or lacks the member, the empty text for
// a null member.
std::wstring MemberText(const Json::Value& value, const wchar_t* name, const std::wstring& fallback) {
    if (!value.isObject() || !value.isMember(name))
        return fallback;
    const Json::Value& member = value[name];
    return member.isNull() ? std::wstring() : JsonToString(member);
}

// A member's text as a view into the value when it is a string (no copy); false for anything else.
bool StringMember(const Json::Value& value, std::wstring_view name, std::wstring_view& text) {
    if (!value.isObject())
        return false;
    const Json::Value* member = value.find(name.data(), name.data() + name.size());
    const wchar_t* begin = nullptr;
    const wchar_t* end = nullptr;
    if (member == nullptr || !member->getString(&begin, &end))
        return false;
    text = std::wstring_view(begin, static_cast<std::size_t>(end - begin));
    return true;
}

// Whether the member's text equals `text`; without building a text for the common string members.
bool MemberIs(const Json::Value& value, std::wstring_view name, std::wstring_view text) {
    std::wstring_view own;
    if (StringMember(value, name, own))
        return own == text;
    return MemberText(value, std::wstring(name).c_str(), std::wstring()) == text;
}

// The request key of a wait record names it only when it is not empty: a record whose cancel was not
// sent, or got no key, no reply can match.
bool HasRequestKey(const Json::Value& entry, const std::wstring& key) {
    return !key.empty() && entry.isObject() && entry.isMember(FIELD_REQ_KEY) &&
           MemberIs(entry, FIELD_REQ_KEY, key);
}

bool HasOrderNumber(const Json::Value& entry, const std::wstring& number) {
    return !number.empty() && MemberIs(entry, FIELD_ORDER_NO, number);
}

// The number of an entry, as a view when the entry holds it as a string, else as `storage`'s text.
std::wstring_view NumberView(const Json::Value& entry, std::wstring& storage) {
    std::wstring_view view;
    if (StringMember(entry, FIELD_ORDER_NO, view))
        return view;
    storage = OrderNumberOf(entry);
    return storage;
}

// Removes the entries whose numbers are in `numbers` from every job of `jobs`, and the jobs left empty.
// One pass over the account's work whatever the number of entries merged.
void RemoveOrders(std::vector<CancelWorkItem>& jobs, const std::set<std::wstring, std::less<>>& numbers) {
    std::wstring storage;
    for (CancelWorkItem& job : jobs) {
        bool holds = false;
        for (const Json::Value& entry : job.orders) {
            if (numbers.count(NumberView(entry, storage)) != 0) {
                holds = true;
                break;
            }
        }
        if (!holds)
            continue;
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& entry : job.orders) {
            if (numbers.count(NumberView(entry, storage)) == 0)
                kept.append(entry);
        }
        job.orders = std::move(kept);
    }
    std::erase_if(jobs, [](const CancelWorkItem& job) { return job.orders.empty(); });
}

Json::Value WaitRecord(const std::wstring& orderNo) {
    Json::Value record(Json::objectValue);
    record[FIELD_ORDER_NO] = orderNo;
    return record;
}

}  // namespace

Json::Value CancelWorkKey(const Json::Value& account) {
    return GetJsonMember(account, L"EAccountID", Json::Value());
}

std::wstring OrderNumberOf(const Json::Value& entry) {
    return MemberText(entry, FIELD_ORDER_NO, std::wstring());
}

bool MergeCancelWork(CancelWorkTable& table, const Json::Value& key, const Json::Value& orders,
                     const Json::Value& followUp, int option) {
    // An order named twice in one job is cancelled and waited for once.
    std::vector<Json::Value> entries;
    std::set<std::wstring, std::less<>> numbers;
    if (orders.isArray()) {
        for (const Json::Value& entry : orders) {
            if (!entry.isObject())
                continue;
            std::wstring number = OrderNumberOf(entry);
            if (!number.empty() && numbers.insert(std::move(number)).second)
                entries.push_back(entry);
        }
    }
    if (entries.empty())
        return false;

    std::vector<CancelWorkItem>& jobs = table[key];
    if (!jobs.empty())
        RemoveOrders(jobs, numbers);

    for (CancelWorkItem& job : jobs) {
        if (!job.failed && job.followUp == followUp) {
            for (const Json::Value& entry : entries)
                job.orders.append(entry);
            return true;
        }
    }
    CancelWorkItem job;
    job.followUp = followUp;
    for (const Json::Value& entry : entries)
        job.orders.append(entry);
    job.option = option;
    jobs.push_back(std::move(job));
    return true;
}

bool CancelQueue::AddToQueue(const Json::Value& account, const Json::Value& orders,
                             const Json::Value& followUp, int option) {
    CRecursiveLockGuard lock(queueLock_);
    return MergeCancelWork(queue_, CancelWorkKey(account), orders, followUp, option);
}

CancelWorkTable CancelQueue::TakeCancelQueue() {
    CRecursiveLockGuard lock(queueLock_);
    CancelWorkTable taken;
    taken.swap(queue_);
    if (!taken.empty()) {
        CRecursiveLockGuard pending(pendingLock_);
        pending_ = true;
    }
    return taken;
}

void CancelQueue::RegisterBatch(const CancelWorkTable& batch) {
    CRecursiveLockGuard lock(keptLock_);
    for (const auto& [key, jobs] : batch) {
        // A job's records merged at once end where merging them one by one would put them.
        for (const CancelWorkItem& job : jobs) {
            Json::Value records(Json::arrayValue);
            for (const Json::Value& entry : job.orders)
                records.append(WaitRecord(OrderNumberOf(entry)));
            MergeCancelWork(kept_, key, records, job.followUp, job.option);
        }
    }
}

void CancelQueue::SendBatch(const CancelWorkTable& batch, const std::function<bool()>& keepRunning) {
    for (const auto& [key, jobs] : batch) {
        if (!keepRunning())
            return;
        Utility::Handle<Interface::EntityAccountMgrI> manager = Kernel::GetEntityAccountMgr();
        if (!manager)
            continue;
        Utility::Handle<Interface::EntityAccountI> object;
        manager->GetAccount(object, key);
        if (!object)
            continue;
        for (const CancelWorkItem& job : jobs) {
            if (!keepRunning())
                return;
            for (const Json::Value& entry : job.orders) {
                if (!keepRunning())
                    return;
                Json::Value request(Json::arrayValue);
                request.append(Json::Value());
                request.append(entry);
                Json::Value answer;
                object->CancelOrder(answer, request, Json::Value());
                RecordRequestKey(key, OrderNumberOf(entry),
                                 MemberText(answer, FIELD_REQ_KEY, std::wstring()));
            }
        }
    }
}

void CancelQueue::EndBatch() {
    CRecursiveLockGuard lock(pendingLock_);
    pending_ = false;
}

void CancelQueue::RecordRequestKey(const Json::Value& key, const std::wstring& orderNo,
                                   const std::wstring& requestKey) {
    CRecursiveLockGuard lock(keptLock_);
    const auto it = kept_.find(key);
    if (it == kept_.end())
        return;
    for (CancelWorkItem& job : it->second) {
        for (Json::Value& entry : job.orders) {
            if (HasOrderNumber(entry, orderNo)) {
                entry[FIELD_REQ_KEY] = requestKey;
                return;
            }
        }
    }
}

std::vector<std::pair<int, Json::Value>> CancelQueue::TakeCancelWork(const Json::Value& account,
                                                                     const Json::Value& head,
                                                                     const Json::Value& record,
                                                                     bool byRequestKey) {
    std::vector<std::pair<int, Json::Value>> released;
    CRecursiveLockGuard lock(keptLock_);
    const auto it = kept_.find(CancelWorkKey(account));
    if (it == kept_.end() || it->second.empty())
        return released;
    std::vector<CancelWorkItem>& jobs = it->second;

    const std::wstring key5 = MemberText(head, FIELD_REQ_KEY, L"-1");
    const std::wstring no65 = MemberText(record, FIELD_ORDER_NO, std::wstring());
    const int rc = Utility::WStringToInt(MemberText(head, FIELD_RET_CODE, L"0"));

    // The entry that the reply names: by request key (replies) or by order number (pushes). An empty
    // key or number names nothing.
    const auto names = [&](const Json::Value& entry) {
        return byRequestKey ? HasRequestKey(entry, key5) : HasOrderNumber(entry, no65);
    };

    bool matched = false;
    bool release = true;
    if (rc < 0) {
        release = false;
        for (const CancelWorkItem& job : jobs) {
            for (const Json::Value& entry : job.orders) {
                if (HasRequestKey(entry, key5)) {
                    matched = true;
                    break;
                }
            }
        }
    } else if (!byRequestKey) {
        const std::wstring status = MemberText(record, FIELD_156, std::wstring());
        if (status == L"4" || status == L"5") {
            matched = true;
        } else if (status != L"6") {
            matched = true;
            release = false;
        }
    }
    if (!matched)
        return released;

    for (auto job = jobs.begin(); job != jobs.end();) {
        const Json::ArrayIndex count = job->orders.size();
        Json::ArrayIndex index = 0;
        while (index < count && !names(job->orders[index]))
            ++index;
        if (index == count) {
            ++job;
            continue;
        }
        job->orders.removeIndex(index, nullptr);
        if (!release)
            job->failed = true;
        if (!job->orders.empty()) {
            ++job;
            continue;
        }
        if (!job->failed && !byRequestKey && !job->followUp.isNull() &&
            !HasJsonMember(job->followUp, Json::Value(L"Identity")))
            released.emplace_back(job->option, job->followUp);
        job = jobs.erase(job);
    }
    if (jobs.empty())
        kept_.erase(it);
    return released;
}

bool CancelQueue::HasQueuedWork(const Json::Value& account) const {
    CRecursiveLockGuard lock(queueLock_);
    const auto it = queue_.find(CancelWorkKey(account));
    return it != queue_.end() && !it->second.empty();
}

bool CancelQueue::IsPending() const {
    CRecursiveLockGuard lock(pendingLock_);
    return pending_;
}

CancelWorkTable CancelQueue::QueuedWork() const {
    CRecursiveLockGuard lock(queueLock_);
    return queue_;
}

CancelWorkTable CancelQueue::KeptWork() const {
    CRecursiveLockGuard lock(keptLock_);
    return kept_;
}

}  // namespace Olvex::Orders
