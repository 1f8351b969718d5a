// The cancel queue: merging jobs, the worker's registration and sending passes, and the matching of
// replies and pushes against the wait records.
#include "orders/CancelQueue.h"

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

// The request key of a wait record; empty for a record whose cancel was not sent or got no key, which
// no reply can match.
std::wstring RequestKeyOf(const Json::Value& entry) {
    return MemberText(entry, FIELD_REQ_KEY, std::wstring());
}

bool HoldsOrder(const CancelWorkItem& item, const std::wstring& orderNo) {
    for (const Json::Value& entry : item.orders) {
        if (OrderNumberOf(entry) == orderNo)
            return true;
    }
    return false;
}

// Removes the entries of `orderNo` from every job of `jobs`, and the jobs left empty.
void RemoveOrder(std::vector<CancelWorkItem>& jobs, const std::wstring& orderNo) {
    for (CancelWorkItem& job : jobs) {
        if (!HoldsOrder(job, orderNo))
            continue;
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& entry : job.orders) {
            if (OrderNumberOf(entry) != orderNo)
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
    std::vector<Json::Value> entries;
    if (orders.isArray()) {
        for (const Json::Value& entry : orders) {
            if (entry.isObject() && !OrderNumberOf(entry).empty())
                entries.push_back(entry);
        }
    }
    if (entries.empty())
        return false;

    std::vector<CancelWorkItem>& jobs = table[key];
    for (const Json::Value& entry : entries)
        RemoveOrder(jobs, OrderNumberOf(entry));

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
        for (const CancelWorkItem& job : jobs) {
            for (const Json::Value& entry : job.orders) {
                Json::Value records(Json::arrayValue);
                records.append(WaitRecord(OrderNumberOf(entry)));
                MergeCancelWork(kept_, key, records, job.followUp, job.option);
            }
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
            if (OrderNumberOf(entry) == orderNo) {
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
        if (byRequestKey)
            return !key5.empty() && RequestKeyOf(entry) == key5;
        return !no65.empty() && OrderNumberOf(entry) == no65;
    };

    bool matched = false;
    bool release = true;
    if (rc < 0) {
        release = false;
        for (const CancelWorkItem& job : jobs) {
            for (const Json::Value& entry : job.orders) {
                if (!key5.empty() && RequestKeyOf(entry) == key5)
                    matched = true;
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
        Json::Value rest(Json::arrayValue);
        bool found = false;
        for (const Json::Value& entry : job->orders) {
            if (!found && names(entry))
                found = true;
            else
                rest.append(entry);
        }
        if (!found) {
            ++job;
            continue;
        }
        job->orders = std::move(rest);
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
