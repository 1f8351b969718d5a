// The cancel queue: merging jobs, the worker's registration and sending passes, and the matching of
// replies and pushes against the wait records.
#include "orders/CancelQueue.h"

#include <functional>
#include <iterator>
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
    // Missing and null differ for callers with a fallback: TakeCancelWork reads a missing request
    // key as "-1" but a null one as the empty text, which Consume ignores.
    if (!value.isObject() || !value.isMember(name))
        return fallback;
    const Json::Value& member = value[name];
    return member.isNull() ? std::wstring() : JsonToString(member);
}

// The entries of a job that merging keeps, as (number, entry): objects with an order number, each number
// once (an order named twice in one job is cancelled and waited for once).
std::vector<std::pair<std::wstring, Json::Value>> MergedEntries(const Json::Value& orders) {
    std::vector<std::pair<std::wstring, Json::Value>> entries;
    if (!orders.isArray())
        return entries;
    // Most jobs name a handful of orders: those are checked against the entries kept so far, larger ones
    // through a set.
    constexpr Json::ArrayIndex kScanned = 16;
    std::set<std::wstring, std::less<>> numbers;
    auto isNew = [&](const std::wstring& number) {
        // The size counts the raw array, skipped entries included, so one job stays with one
        // method throughout: 16 elements are scanned, 17 go through the set.
        if (orders.size() > kScanned)
            return numbers.insert(number).second;
        for (const auto& kept : entries) {
            if (kept.first == number)
                return false;
        }
        return true;
    };
    for (const Json::Value& entry : orders) {
        if (!entry.isObject())
            continue;
        std::wstring number = OrderNumberOf(entry);
        // The empty test comes first because isNew also records the number when the set is in use.
        // The first entry of a repeated number is kept, and the order of the array is preserved.
        if (!number.empty() && isNew(number))
            entries.emplace_back(std::move(number), entry);
    }
    return entries;
}

// The old hash is part of what is mixed in, so the result depends on the order of the calls as
// well as on the parts.
void Mix(std::size_t& hash, std::size_t part) {
    hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

void MixText(std::size_t& hash, const wchar_t* begin, const wchar_t* end) {
    Mix(hash,
        std::hash<std::wstring_view>()(std::wstring_view(begin, static_cast<std::size_t>(end - begin))));
}

// A hash that equal values (operator==) share: kinds, numbers, texts, member names and indexes all count.
// Values that are not equal may share one too (an empty text with a missing one, 0.0 with -0.0).
std::size_t HashJson(const Json::Value& value) {
    std::size_t hash = static_cast<std::size_t>(value.type());
    switch (value.type()) {
        case Json::nullValue:
            break;
        case Json::intValue:
            Mix(hash, std::hash<Json::Int64>()(value.asInt64()));
            break;
        case Json::uintValue:
            Mix(hash, std::hash<Json::UInt64>()(value.asUInt64()));
            break;
        case Json::realValue: {
            const double real = value.asDouble();
            Mix(hash, real == 0.0 ? 0 : std::hash<double>()(real));
            break;
        }
        case Json::booleanValue:
            Mix(hash, value.asBool() ? 1 : 0);
            break;
        case Json::stringValue: {
            const wchar_t* begin = nullptr;
            const wchar_t* end = nullptr;
            if (value.getString(&begin, &end))
                MixText(hash, begin, end);
            break;
        }
        case Json::arrayValue:
        case Json::objectValue:
            for (auto it = value.begin(); it != value.end(); ++it) {
                const wchar_t* nameEnd = nullptr;
                // Object members are mixed with their name and array elements with their index, so
                // the same value in another place normally changes the hash. The recursion then
                // adds the whole nested value.
                if (const wchar_t* name = it.memberName(&nameEnd))
                    MixText(hash, name, nameEnd);
                else
                    Mix(hash, it.index());
                Mix(hash, HashJson(*it));
            }
            break;
    }
    return hash;
}

Json::Value WaitRecord(const std::wstring& orderNo) {
    Json::Value record(Json::objectValue);
    record[FIELD_ORDER_NO] = orderNo;
    return record;
}

}  // namespace

Json::Value CancelWorkKey(const Json::Value& account) {
    // Account records without the member share the null key, so their jobs are merged as if they
    // belonged to one account.
    return GetJsonMember(account, L"EAccountID", Json::Value());
}

std::wstring OrderNumberOf(const Json::Value& entry) {
    return MemberText(entry, FIELD_ORDER_NO, std::wstring());
}

// ---- One account's indexed work ------------------------------------------------------------------------

AccountCancelWork::AccountCancelWork(const CancelJobs& jobs) {
    // Jobs are copied as they stand, in order and without merging, and get fresh sequence numbers.
    // A failed job stays failed, so AddJob leaves it out of the follow-up index and later merges
    // cannot join it.
    for (const CancelWorkItem& item : jobs) {
        if (item.orders.empty())
            continue;
        const JobList::iterator job = AddJob(item.followUp, item.option, item.failed);
        for (const Json::Value& entry : item.orders)
            AddEntry(job, entry, OrderNumberOf(entry));
    }
}

CancelJobs AccountCancelWork::Jobs() const {
    CancelJobs jobs;
    for (const Job& job : jobs_) {
        CancelWorkItem item;
        item.followUp = job.followUp;
        for (const Entry& entry : job.orders)
            item.orders.append(entry.value);
        item.option = job.option;
        item.failed = job.failed;
        jobs.push_back(std::move(item));
    }
    return jobs;
}

// Values are moved out entry by entry, which leaves the jobs hollow. The three indexes hold
// iterators into the job list, so they have to be emptied along with it. The sequence counter runs
// on, so later jobs never reuse a number.
CancelJobs AccountCancelWork::TakeJobs() {
    CancelJobs jobs;
    for (Job& job : jobs_) {
        CancelWorkItem item;
        item.followUp = std::move(job.followUp);
        for (Entry& entry : job.orders)
            item.orders.append(std::move(entry.value));
        item.option = job.option;
        item.failed = job.failed;
        jobs.push_back(std::move(item));
    }
    jobs_.clear();
    byNumber_.clear();
    byRequestKey_.clear();
    followUps_.clear();
    return jobs;
}

AccountCancelWork::TextKey AccountCancelWork::KeyOf(const std::wstring& text) {
    return TextKey(std::hash<std::wstring>()(text), text);
}

AccountCancelWork::JobList::iterator AccountCancelWork::AddJob(const Json::Value& followUp, int option,
                                                               bool failed) {
    Job& job = jobs_.emplace_back();
    job.followUp = followUp;
    job.option = option;
    job.failed = failed;
    // Jobs and entries draw on one rising counter. If a job gets 1 and its entries 2 and 3, the
    // next job gets 4; an entry added later to the first job gets 5 and has position (1, 5), which
    // still sorts before everything in job 4.
    job.seq = nextSeq_++;
    const JobList::iterator it = std::prev(jobs_.end());
    // A follow-up that is not equal to itself (it holds a NaN) can never be merged into: it is not listed.
    if (!failed && followUp == followUp) {
        // Equal hashes stand in job order: a new one goes after those already listed.
        job.followUpNode = followUps_.emplace(HashJson(followUp), it);
        job.listed = true;
    }
    return it;
}

// The number must not be empty, since it is indexed without a test. The request key is read from
// the value itself, so an entry that already carries one is found by it at once; a fresh wait
// record has none and is indexed by number alone until SetRequestKey.
void AccountCancelWork::AddEntry(JobList::iterator job, Json::Value value, std::wstring number) {
    Entry& entry = job->orders.emplace_back();
    entry.value = std::move(value);
    entry.seq = nextSeq_++;
    entry.number = KeyOf(number);
    const std::wstring requestKey = MemberText(entry.value, FIELD_REQ_KEY, std::wstring());
    if (!requestKey.empty())
        entry.requestKey = KeyOf(requestKey);
    const Location at{job, std::prev(job->orders.end())};
    byNumber_.emplace(std::make_pair(entry.number, Position(job->seq, entry.seq)), at);
    if (!entry.requestKey.second.empty())
        byRequestKey_.emplace(std::make_pair(entry.requestKey, Position(job->seq, entry.seq)), at);
}

// The index rows are erased first because their keys are built from the entry's own texts and
// sequence number. The job stays even when this was its last entry; callers test for that and call
// RemoveJob.
void AccountCancelWork::RemoveEntry(JobList::iterator job, EntryList::iterator entry) {
    const Position position(job->seq, entry->seq);
    byNumber_.erase(std::make_pair(entry->number, position));
    if (!entry->requestKey.second.empty())
        byRequestKey_.erase(std::make_pair(entry->requestKey, position));
    job->orders.erase(entry);
}

// The stored node is valid only while the job is listed. The flag makes a second call harmless,
// which happens when Consume fails a job and then removes it because it is empty.
void AccountCancelWork::Unlist(Job& job) {
    if (!job.listed)
        return;
    followUps_.erase(job.followUpNode);
    job.listed = false;
}

void AccountCancelWork::RemoveJob(JobList::iterator job) {
    // Entries go through RemoveEntry and not with the list, as erasing the job alone would leave
    // index rows pointing at destroyed entries.
    while (!job->orders.empty())
        RemoveEntry(job, job->orders.begin());
    Unlist(*job);
    jobs_.erase(job);
}

std::vector<std::pair<AccountCancelWork::Position, AccountCancelWork::Location>> AccountCancelWork::Named(
    const Index& index, const TextKey& key) const {
    std::vector<std::pair<Position, Location>> named;
    // Sequence numbers start at 1, so position (0, 0) sorts before every real row of the key and
    // the scan begins at its first one. The rows are copied out so that callers can erase from the
    // index while walking the result.
    for (auto it = index.lower_bound(std::make_pair(key, Position(0, 0)));
         it != index.end() && it->first.first == key; ++it)
        named.emplace_back(it->first.second, it->second);
    return named;
}

void AccountCancelWork::Merge(std::vector<std::pair<std::wstring, Json::Value>> entries,
                              const Json::Value& followUp, int option) {
    // An order number lives in one job only: the newest job wins, and a job left empty goes.
    for (const auto& [number, entry] : entries) {
        // Removal runs before the search for a job to join, which decides the option. With job
        // {1}, option 7, a new {1} with an equal follow-up and option 8 empties and removes the
        // old job, so a new one is made with option 8. Had the old job been {1, 2}, it would
        // survive, take 1 back at its end and keep option 7.
        for (const auto& [position, at] : Named(byNumber_, KeyOf(number))) {
            RemoveEntry(at.job, at.entry);
            // A job emptied here is dropped together with its follow-up. Nothing is released,
            // because its orders were taken over by the newer job and not confirmed cancelled.
            if (at.job->orders.empty())
                RemoveJob(at.job);
        }
    }
    // The first job that has not failed and has an equal follow-up (jobs of the same hash may differ).
    auto [first, last] = followUps_.equal_range(HashJson(followUp));
    while (first != last && !(first->second->followUp == followUp))
        ++first;
    const JobList::iterator job = first != last ? first->second : AddJob(followUp, option, false);
    for (auto& [number, entry] : entries)
        AddEntry(job, std::move(entry), std::move(number));
}

bool AccountCancelWork::SetRequestKey(const std::wstring& orderNo, const std::wstring& requestKey) {
    if (orderNo.empty())
        return false;
    const TextKey number = KeyOf(orderNo);
    // Positions order the rows of a number by job and then by entry, so the lower bound is the
    // first entry when one exists. The text must still be compared, as the bound may land on
    // another number.
    const auto it = byNumber_.lower_bound(std::make_pair(number, Position(0, 0)));
    if (it == byNumber_.end() || it->first.first != number)
        return false;
    const Location at = it->second;
    Entry& entry = *at.entry;
    const Position position(at.job->seq, entry.seq);
    // The old row has to be erased while the entry still holds the old key, since that key is
    // needed to find it. An empty new key is written to the value but not indexed, so no reply can
    // match the entry by it.
    if (!entry.requestKey.second.empty())
        byRequestKey_.erase(std::make_pair(entry.requestKey, position));
    entry.value[FIELD_REQ_KEY] = requestKey;
    entry.requestKey = requestKey.empty() ? TextKey() : KeyOf(requestKey);
    if (!requestKey.empty())
        byRequestKey_.emplace(std::make_pair(entry.requestKey, position), at);
    return true;
}

bool AccountCancelWork::HoldsRequestKey(const std::wstring& requestKey) const {
    if (requestKey.empty())
        return false;
    const TextKey key = KeyOf(requestKey);
    const auto it = byRequestKey_.lower_bound(std::make_pair(key, Position(0, 0)));
    return it != byRequestKey_.end() && it->first.first == key;
}

std::vector<std::pair<int, Json::Value>> AccountCancelWork::Consume(const std::wstring& text,
                                                                    bool byRequestKey, bool release) {
    std::vector<std::pair<int, Json::Value>> released;
    if (text.empty())
        return released;
    std::uint64_t lastJob = 0;  // job seqs start at 1
    for (const auto& [position, at] : Named(byRequestKey ? byRequestKey_ : byNumber_, KeyOf(text))) {
        // Only the first entry of each job; a job's entries are adjacent in the index.
        if (position.first == lastJob)
            continue;
        // The positions are copies, so this comparison works even after the job they came from was
        // removed.
        lastJob = position.first;
        const JobList::iterator job = at.job;
        RemoveEntry(job, at.entry);
        // Failing comes before the empty test, so a job whose last order ended badly is removed
        // without releasing its follow-up. With orders 1 and 2, a bad end of 1 fails the job; a
        // later confirmed cancel of 2 empties it and still releases nothing.
        if (!release) {
            job->failed = true;
            Unlist(*job);
        }
        if (!job->orders.empty())
            continue;
        // A follow-up is handed out only from order-number matches, for a job that never failed.
        // One that is null or has an "Identity" member is dropped with its job.
        if (!job->failed && !byRequestKey && !job->followUp.isNull() &&
            !HasJsonMember(job->followUp, Json::Value(L"Identity")))
            released.emplace_back(job->option, job->followUp);
        RemoveJob(job);
    }
    return released;
}

// ---- The tables ----------------------------------------------------------------------------------------

bool MergeCancelWork(CancelWorkTable& table, const Json::Value& key, const Json::Value& orders,
                     const Json::Value& followUp, int option) {
    std::vector<std::pair<std::wstring, Json::Value>> entries = MergedEntries(orders);
    if (entries.empty())
        return false;
    // The row is created only after the empty test, so a job without usable orders leaves no empty
    // account behind. The indexes are built for this one call and the plain form is written back,
    // so the cost grows with the account's whole work.
    CancelJobs& jobs = table[key];
    AccountCancelWork work(jobs);
    work.Merge(std::move(entries), followUp, option);
    jobs = work.Jobs();
    return true;
}

CancelWorkTable CancelQueue::Plain(const IndexedTable& table) {
    CancelWorkTable plain;
    for (const auto& [key, work] : table)
        plain.emplace(key, work.Jobs());
    return plain;
}

bool CancelQueue::AddToQueue(const Json::Value& account, const Json::Value& orders,
                             const Json::Value& followUp, int option) {
    // Reducing the entries needs no shared state, so it is done before the lock to keep the hold
    // short. The worker is not woken from here: the caller has to call Wake after queuing.
    std::vector<std::pair<std::wstring, Json::Value>> entries = MergedEntries(orders);
    if (entries.empty())
        return false;
    const Json::Value key = CancelWorkKey(account);
    CRecursiveLockGuard lock(queueLock_);
    queue_[key].Merge(std::move(entries), followUp, option);
    return true;
}

CancelWorkTable CancelQueue::TakeCancelQueue() {
    IndexedTable taken;
    {
        CRecursiveLockGuard lock(queueLock_);
        // The swap keeps the hold short however much is queued; the conversion to plain jobs below
        // runs outside the lock. An empty take leaves the pending flag as it was.
        taken.swap(queue_);
        if (!taken.empty()) {
            CRecursiveLockGuard pending(pendingLock_);
            pending_ = true;
        }
    }
    // The worker's batch is plain: it is only walked in order.
    CancelWorkTable batch;
    for (auto& [key, work] : taken)
        batch.emplace(key, work.TakeJobs());
    return batch;
}

void CancelQueue::RegisterBatch(const CancelWorkTable& batch) {
    CRecursiveLockGuard lock(keptLock_);
    for (const auto& [key, jobs] : batch) {
        // A job's records merged at once end where merging them one by one would put them.
        for (const CancelWorkItem& job : jobs) {
            // Wait records are built from the number alone, so a request key already present in
            // the queued record is not carried into the kept work.
            Json::Value records(Json::arrayValue);
            for (const Json::Value& entry : job.orders)
                records.append(WaitRecord(OrderNumberOf(entry)));
            std::vector<std::pair<std::wstring, Json::Value>> entries = MergedEntries(records);
            // Merging also works against earlier batches: an order cancelled again leaves its old
            // job, and an equal follow-up joins a job still waiting from before. The account's row
            // is created only when there is something to wait for.
            if (!entries.empty())
                kept_[key].Merge(std::move(entries), job.followUp, job.option);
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
                // This relies on RegisterBatch having run, because it updates an existing wait
                // record and makes none. An answer without a request key gives the empty text,
                // which leaves the record reachable by order number only.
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
    // A lookup with find, not the index operator, because TakeCancelWork may have erased the
    // account's row during the cancel call and it must not come back empty.
    const auto it = kept_.find(key);
    if (it != kept_.end())
        it->second.SetRequestKey(orderNo, requestKey);
}

std::vector<std::pair<int, Json::Value>> CancelQueue::TakeCancelWork(const Json::Value& account,
                                                                     const Json::Value& head,
                                                                     const Json::Value& record,
                                                                     bool byRequestKey) {
    std::vector<std::pair<int, Json::Value>> released;
    CRecursiveLockGuard lock(keptLock_);
    const auto it = kept_.find(CancelWorkKey(account));
    if (it == kept_.end() || it->second.Empty())
        return released;
    AccountCancelWork& work = it->second;

    const std::wstring key5 = MemberText(head, FIELD_REQ_KEY, L"-1");
    const std::wstring no65 = MemberText(record, FIELD_ORDER_NO, std::wstring());
    // A head without a return code reads as 0 and so does not count as a failure.
    const int rc = Utility::WStringToInt(MemberText(head, FIELD_RET_CODE, L"0"));

    bool matched = false;
    bool release = true;
    // A negative code acts only when some entry of the account holds the head's request key. A
    // reply with a code of 0 or more matches nothing and changes nothing: the order goes on
    // waiting for its push.
    if (rc < 0) {
        release = false;
        matched = work.HoldsRequestKey(key5);
    } else if (!byRequestKey) {
        // For an order waiting alone in its job, "4" or "5" releases the follow-up, "6" leaves
        // everything as it is, and another status fails the job. A missing status reads as the
        // empty text and therefore fails it too.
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

    // The entries that the reply names: by request key (replies) or by order number (pushes). An empty
    // key or number names nothing.
    released = work.Consume(byRequestKey ? key5 : no65, byRequestKey, release);
    // The row goes once its last job is gone, so the table does not collect idle accounts. The
    // reference to the work is dead after this.
    if (work.Empty())
        kept_.erase(it);
    return released;
}

bool CancelQueue::HasQueuedWork(const Json::Value& account) const {
    // This sees jobs not yet taken by the worker; once a batch is out of the queue, the pending
    // flag stands for it, without telling which account it concerns.
    CRecursiveLockGuard lock(queueLock_);
    const auto it = queue_.find(CancelWorkKey(account));
    return it != queue_.end() && !it->second.Empty();
}

bool CancelQueue::IsPending() const {
    CRecursiveLockGuard lock(pendingLock_);
    return pending_;
}

CancelWorkTable CancelQueue::QueuedWork() const {
    CRecursiveLockGuard lock(queueLock_);
    return Plain(queue_);
}

CancelWorkTable CancelQueue::KeptWork() const {
    // The copy is made under the lock, so it shows one consistent state, but it may be out of date
    // as soon as it is returned.
    CRecursiveLockGuard lock(keptLock_);
    return Plain(kept_);
}

}  // namespace Olvex::Orders
