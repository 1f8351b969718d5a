// The cancel queue, the kept cancel work and the pending flag: cancel jobs that other components queue,
// the wait records of the cancels the worker sent, and whether the worker is busy with a batch.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OlvexUtility/RecursiveLock.h"
#include "framework/json/Value.h"
#include "port/ThreadAnnotations.h"

namespace Olvex::Orders {

// One cancel job.
struct CancelWorkItem {
    // The order to place once every order of the job is confirmed cancelled; null: the job only cancels.
    Json::Value followUp;
    // In the queue: the order records to cancel (each with its order number "65"). In the kept work: wait
    // records, {"65": number} until the cancel is sent, {"5": request key, "65": number} after.
    Json::Value orders = Json::Value(Json::arrayValue);
    // Handed back unchanged with the follow-up.
    int option = 0;
    // Some order of the job failed to cancel or ended otherwise (filled): the follow-up is never placed,
    // and no later job joins this one.
    bool failed = false;
};

// One account's jobs in the order they were queued. A deque, so that a batch of thousands of jobs is kept
// in small blocks: one large block per account would make the allocator sweep its free lists each time,
// at a cost that grows with everything else freed meanwhile.
using CancelJobs = std::deque<CancelWorkItem>;

// Account id (the account record's "EAccountID" value) -> its jobs in the order they were queued.
using CancelWorkTable = std::map<Json::Value, CancelJobs>;

// The key of an account record in the tables: its "EAccountID" value, null when it has none.
Json::Value CancelWorkKey(const Json::Value& account);

// The text of an order entry's order number; empty when it has none.
std::wstring OrderNumberOf(const Json::Value& entry);

// Merges one job into `table` under `key`:
//  - entries that are not objects or have no order number are left out; a job left with none changes
//    nothing (and makes no entry for the key); a number named twice counts once;
//  - an order number lives in one job only: the newest job wins, and an earlier job left without orders
//    is removed;
//  - the orders join the first job that has an equal follow-up (whole-value equality) and has not
//    failed, keeping that job's option; otherwise the job is appended.
// Answers whether anything was merged. The caller holds the table's lock.
bool MergeCancelWork(CancelWorkTable& table, const Json::Value& key, const Json::Value& orders,
                     const Json::Value& followUp, int option);

// One account's jobs with the indexes that keep every merge and match from scanning the whole work:
// the entries by order number and by request key (in job order, then entry order), and the jobs that have
// not failed by follow-up (in job order). Jobs and entries live in lists, so removing one from the middle
// leaves the others where the indexes point.
class AccountCancelWork {
public:
    AccountCancelWork() = default;
    // The jobs of a plain table; jobs without orders are left out (a merge would drop them anyway).
    explicit AccountCancelWork(const CancelJobs& jobs);
    AccountCancelWork(const AccountCancelWork&) = delete;
    AccountCancelWork& operator=(const AccountCancelWork&) = delete;
    AccountCancelWork(AccountCancelWork&&) = default;
    AccountCancelWork& operator=(AccountCancelWork&&) = default;

    bool Empty() const { return jobs_.empty(); }
    // The plain form, jobs in order.
    CancelJobs Jobs() const;
    // The plain form, moved out; the work is left empty.
    CancelJobs TakeJobs();

    // The merge rules of MergeCancelWork for entries already reduced to (number, entry) pairs, each number
    // not empty and named once.
    void Merge(std::vector<std::pair<std::wstring, Json::Value>> entries, const Json::Value& followUp,
               int option);
    // Sets the request key of the first entry of `orderNo`; false when no job holds one.
    bool SetRequestKey(const std::wstring& orderNo, const std::wstring& requestKey);
    // Whether some entry holds the request key (never for the empty key).
    bool HoldsRequestKey(const std::wstring& requestKey) const;
    // In every job that holds an entry named `text` (by request key or by order number), removes the first
    // such entry; a job touched when `release` is false fails. Jobs left empty go; the (option, follow-up)
    // pairs of those that may be placed are answered in job order.
    std::vector<std::pair<int, Json::Value>> Consume(const std::wstring& text, bool byRequestKey,
                                                     bool release);

private:
    // A text of the indexes with its hash.
    using TextKey = std::pair<std::size_t, std::wstring>;
    struct Entry {
        Json::Value value;
        std::uint64_t seq = 0;
        TextKey number;      // never empty
        TextKey requestKey;  // empty: not indexed
    };
    struct Job;
    using JobList = std::list<Job>;
    using EntryList = std::list<Entry>;
    struct Location {
        JobList::iterator job;
        EntryList::iterator entry;
    };
    // ((hash of text, text), (job seq, entry seq)) -> the entry: a text's entries in job order, then entry
    // order. The hash goes first, so that most comparisons on the way down are of two numbers.
    using Position = std::pair<std::uint64_t, std::uint64_t>;
    using Index = std::map<std::pair<TextKey, Position>, Location>;
    // Hash of a follow-up -> the jobs that have not failed with a follow-up of that hash, in job order.
    // Equal follow-ups merge, so a hash names one job but for collisions; comparing whole values on the way
    // down a tree of them would cost as much as the values are large.
    using FollowUps = std::multimap<std::size_t, JobList::iterator>;
    struct Job {
        Json::Value followUp;
        EntryList orders;
        int option = 0;
        bool failed = false;
        std::uint64_t seq = 0;
        bool listed = false;  // in followUps_ (only while not failed)
        FollowUps::iterator followUpNode;
    };

    static TextKey KeyOf(const std::wstring& text);
    JobList::iterator AddJob(const Json::Value& followUp, int option, bool failed);
    void AddEntry(JobList::iterator job, Json::Value value, std::wstring number);
    void RemoveEntry(JobList::iterator job, EntryList::iterator entry);
    void Unlist(Job& job);
    void RemoveJob(JobList::iterator job);
    // The entries named `text`, in job order, then entry order.
    std::vector<std::pair<Position, Location>> Named(const Index& index, const TextKey& key) const;

    JobList jobs_;
    Index byNumber_;
    Index byRequestKey_;
    FollowUps followUps_;
    std::uint64_t nextSeq_ = 1;
};

// The engine's cancel machinery apart from its thread. Thread-safe: the queue is fed by any thread, the
// batch passes run on the worker, TakeCancelWork on the trade monitor's UI thread and the flow-control
// test on any thread.
//
// Locks: the queue lock, the kept-work lock and the pending lock; the only nesting is the queue lock,
// then the pending lock (TakeCancelQueue). Account objects are called outside every lock.
class CancelQueue {
public:
    CancelQueue() = default;
    CancelQueue(const CancelQueue&) = delete;
    CancelQueue& operator=(const CancelQueue&) = delete;

    // Merges a job into the queue under the account's "EAccountID". False when nothing was queued (no
    // entry of `orders` has an order number).
    bool AddToQueue(const Json::Value& account, const Json::Value& orders, const Json::Value& followUp,
                    int option) EXCLUDES(queueLock_);

    // Moves the whole queue out. When it was not empty the pending flag is set (inside the queue lock, so
    // the flow-control test never sees the work in neither place); it stays set until EndBatch.
    CancelWorkTable TakeCancelQueue() EXCLUDES(queueLock_, pendingLock_);

    // The registration pass: every order of the batch gets its wait record {"65"} before the first cancel
    // leaves, so a fast reply always finds it. One hold of the kept-work lock for the whole batch, so
    // that a push cannot find a job half registered.
    void RegisterBatch(const CancelWorkTable& batch) EXCLUDES(keptLock_);

    // The sending pass: for every account, job and order in order, the account object's CancelOrder
    // ([null, order record], null), then the request key of its answer goes into the order's wait record
    // in place. A wait record that a reply consumed meanwhile is not made again. `keepRunning` is asked
    // before each account, job and order; once it answers false the rest of the batch is dropped. An
    // account without an account object (or without the manager) is skipped; its wait records stay.
    void SendBatch(const CancelWorkTable& batch, const std::function<bool()>& keepRunning)
        EXCLUDES(keptLock_);

    // The batch is over (sent, dropped or cut short): clears the pending flag.
    void EndBatch() EXCLUDES(pendingLock_);

    // Takes the kept work that a reply or push confirms and answers the (option, follow-up) pairs whose
    // jobs are now all confirmed cancelled, in job order. `head` is a reply head ("1" return code, "5"
    // request key), `record` an order record ("65" number, "156" status); byRequestKey true for replies
    // (only failures, matched by request key, count), false for order pushes (matched by order number:
    // status "4" or "5" cancelled, "6" still waiting, anything else the order ended otherwise).
    std::vector<std::pair<int, Json::Value>> TakeCancelWork(const Json::Value& account,
                                                            const Json::Value& head,
                                                            const Json::Value& record, bool byRequestKey)
        EXCLUDES(keptLock_);

    // True while the account has jobs in the queue.
    bool HasQueuedWork(const Json::Value& account) const EXCLUDES(queueLock_);
    // True from a non-empty take until EndBatch.
    bool IsPending() const EXCLUDES(pendingLock_);

    // Copies, for inspection.
    CancelWorkTable QueuedWork() const EXCLUDES(queueLock_);
    CancelWorkTable KeptWork() const EXCLUDES(keptLock_);

private:
    // Sets the request key of the wait record of `orderNo`; nothing when no job of the account holds one.
    void RecordRequestKey(const Json::Value& key, const std::wstring& orderNo, const std::wstring& requestKey)
        EXCLUDES(keptLock_);

    mutable CRecursiveLock queueLock_;
    mutable CRecursiveLock keptLock_;
    mutable CRecursiveLock pendingLock_;
    using IndexedTable = std::map<Json::Value, AccountCancelWork>;
    static CancelWorkTable Plain(const IndexedTable& table);

    IndexedTable queue_ GUARDED_BY(queueLock_);
    IndexedTable kept_ GUARDED_BY(keptLock_);
    bool pending_ GUARDED_BY(pendingLock_) = false;
};

}  // namespace Olvex::Orders
