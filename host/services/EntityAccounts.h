// The simulated trading accounts: the entity-account manager "Olvex.Platform.Service.EntityAccountMgr" and
// its account objects, which keep orders, positions and contracts, accept order inserts and cancels, and
// queue the trading system's replies and pushes until the host posts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/MsgCenter.h"
#include "framework/json/Value.h"
#include "host/services/Clock.h"
#include "host/services/HostService.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// ---- Record forms of the simulated trading system --------------------------------------------------
//
// Values of trade records are texts unless said otherwise.
//
// Order record: a copy of the insert's parameter record (element 1 of [null, record]) plus
//   "65"  order number, unique within the account ("1", "2", ...);
//   "156" status: "1" working, "2" partly filled and working, "3" filled, "4" cancelled,
//         "5" partly filled then cancelled; only "1" and "2" can be cancelled;
//   "131" filled volume so far.
// An insert needs "54" exchange and "63" contract code (non-empty texts), "112" direction ("0" buy,
// "1" sell) and "130" volume, a whole number above 0 (a text of digits or a JSON integer); "117" offset
// flag: missing or "0" opens, "2" closes today's positions, any other value closes (earlier positions
// first). The trading system refuses, as an exchange does: any insert or cancel while the account is
// rate-limited; a contract that the account does not list (an account without any contract list takes
// every contract); a limit order ("40" "2") whose "129" price is not a number above 0; a volume above the
// contract's largest order ("246" for limit orders and orders without "40", "247" for other price kinds;
// none when missing or 0); a close beyond the closable volume, where working closes hold their volume
// left frozen until they fill or are cancelled. Volumes are 64-bit.
//
// Contracts: a contract added twice (same "54" and "63" and same key "MarketID" and "QXCode") is one
// contract, its record taking the members of the later one.
//
// Position record: "54", "63", "112" direction of the position, "119" hedge flag (when the opening order
// had one), "742" "2" for a position opened today or "1" for an earlier one, "137" closable volume.
// Positions opened by fills merge with the position of equal "54", "63", "112", "119" and "742"; closing
// fills lower "137" of the opposite direction's positions, and a position at 0 goes away.
//
// Trade record (one fill): the order's "54", "63", "65", "112", "117" and "119" (those it has), "130" the
// volume of this fill, "129" its price.
//
// Message MSG_TRADE_RAW_DATA, posted on the normal centre, for replies and pushes alike:
//   {"EAccountID": account id, "RawContent": [head, record, ...]}
//   head: {"1": return code ("0" done, "-1" refused), "2": message text, "3": function id, "5": request
//          key (replies only)}
//   other function id: reply of that id ["1" "-1", "2" "模拟交易系统不支持功能号 <id>"] with the parameter
//          record (when it is one).
// In the order in which they are posted:
//   accepted insert:  reply 6021 ["1" "0"] with the order, then push 56005 with the order;
//   refused insert:   reply 6021 ["1" "-1", "2" the reason] with the parameter record (when it is one);
//   accepted cancel:  reply 6022 ["1" "0"] with the cancelled order, then push 56005 with it;
//   refused cancel:   reply 6022 ["1" "-1", "2" the reason] with the parameter record;
//   fill:             push 56006 with the trade record, then push 56005 with the order;
//   other function:   reply <id> ["1" "-1", "2" "模拟交易系统不支持功能号 <id>"] with the parameter record
//   (when it
//                     is one), for every int function id but 6021 and 6022.
// Nothing is posted inside the account's operations: messages wait, in the order in which they arose
// over all accounts of a manager, until EntityAccountMgr::PostPendingReplies posts them. So a reply
// never reaches anyone before the call that caused it has returned.
//
// Answers of DoTradeAction and CancelOrder: {"5": request key, "65": order number} for an accepted insert
// or cancel; {"5": request key} for a refused one (the reply says why); {"5": request key, "ErrorCode":
// text} for any other function id, {"ErrorCode": text} alone for a function id that is not an int.
//
// Head rows (GetContracts, QueryContract without parameters, QueryRows): element 0 of the answer is the
// array of the column names, that is every member name of the rows after it, in ascending order.

namespace internal {
class ReplyOutbox;
}

// One account. The record, orders, positions and the rest are guarded by the account's own lock, so every
// operation may run on any thread.
class EntityAccount final : public Interface::EntityAccountI {
public:
    // `clock` times a rate limit of a set length (LimitFlowFor); without one such a limit cannot be set.
    EntityAccount(Json::Value info, int loggerId, std::shared_ptr<internal::ReplyOutbox> outbox,
                  std::shared_ptr<Clock> clock = nullptr);
    ~EntityAccount() override;

    // The account's "EAccountID" value.
    const Json::Value& Id() const { return id_; }

    // ---- What the host and tests do to the account ----
    // Fills `volume` more of a working order at `price` (the order's own "129" when empty): updates the
    // order and the positions and queues the fill's pushes. False, with nothing changed, for an order that
    // is not working or a volume that is not within 1 and the volume left.
    bool FillOrder(const std::wstring& orderNo, std::int64_t volume, const std::wstring& price);
    // The rate-limited state that IsFlowControlled answers: limited until lifted, or lifted (which also
    // ends a limit of a set length).
    void SetFlowControlled(bool limited);
    // Limited from now until `ms` milliseconds later on the account's clock; the limit then ends by
    // itself (IsFlowControlled asks the clock). False, with nothing changed, without a clock or for a
    // length below 1.
    bool LimitFlowFor(std::int64_t ms);
    // The "ConnectStatus" of GetStatus; "OK" at creation.
    void SetConnectStatus(const std::wstring& status);
    // A contract record in the numeric form ({"54", "63", ...}) and its key {"MarketID", "QXCode", ...}.
    void AddContract(const Json::Value& record, const Json::Value& key);
    void AddPosition(const Json::Value& position);
    // A record of QueryRecords (for example {"54", "52", "161"}).
    void AddRecord(const Json::Value& record);
    // The rows of QueryRows for a request whose text is `request`.
    void SetRows(const std::wstring& request, const Json::Value& rows);
    // The answer of QueryData for a first value whose text is `name`.
    void SetData(const std::wstring& name, const Json::Value& value);
    // The record of GetLookThroughInfo; null (the start) makes it answer false.
    void SetLookThroughInfo(const Json::Value& record);
    // A condition order that the cloud keeps for the account, by its id text, running or paused.
    void AddConditionOrder(const std::wstring& idText, bool running);
    // {id text: "running" | "paused"} of the account's condition orders.
    Json::Value ConditionOrders() const;

    // ---- What tests read back ----
    Json::Value Orders() const;  // every order in insert order
    Json::Value Positions() const;
    std::vector<Json::Value> Operation32Values() const;
    int Operation40Count() const;
    struct ConditionOrderCall {
        std::wstring label;
        Json::Value request;
        std::wstring idText;
        Json::Value extra;
        std::wstring operation;
    };
    std::vector<ConditionOrderCall> ConditionOrderCalls() const;

    // ---- EntityAccountI ----
    void GetStatus(Json::Value& status, const Json::Value& option) override;
    void GetInfo(Json::Value& info, const std::wstring& option) override;
    // "EAccountID" cannot be changed: the manager finds the account by it.
    void SetInfoValue(const std::wstring& key, const Json::Value& value) override;
    void UpdateInfo(const Json::Value& members) override;
    int GetLoggerId() override;
    // Without parameters: [head, contracts...]. Otherwise the contract named by the parameters'
    // "Contract" (either form), "STKPTR" (a key: MarketID and QXCode compared) or "54" with "63"; the
    // request "STKPTR" answers its key, any other request its record; null when no contract matches.
    void QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                       const Json::Value& option) override;
    // [head, contracts...]; the filter is the caller's business and is not applied here.
    void GetContracts(Json::Value& contracts, const Json::Value& filter) override;
    void QueryRows(Json::Value& rows, const Json::Value& request) override;
    // The orders of the contract ("54" and "63" compared), or all for null; with {"CanBeCancelled": true}
    // only those that can be cancelled. No head row.
    void QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) override;
    // The positions whose members equal (as texts) every non-null member of the object `first`; all for
    // any other `first`. No head row.
    void QueryPositions(Json::Value& positions, const Json::Value& first, const Json::Value& second) override;
    // The records whose "54" and "52" equal the request's, where the request has them as non-empty texts.
    void QueryRecords(Json::Value& records, const Json::Value& request) override;
    void DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                       const Json::Value& options) override;
    void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value& option) override;
    void QueryData(Json::Value& answer, const Json::Value& first, const Json::Value& second,
                   const Json::Value& option) override;
    void Operation32(const Json::Value& value) override;
    // Recorded. "StartConditionOrder", "StopConditionOrder" and "DeleteConditionOrder" start, pause or
    // delete the condition order of `idText` and answer {"ConditionOrderID": id text, "State": "running",
    // "paused" or "deleted"}; an unknown id or operation answers {"ErrorCode": why} and changes nothing.
    void ConditionOrderOp(std::wstring& answer, const std::wstring& label, const Json::Value& request,
                          const std::wstring& idText, const Json::Value& extra, HWND parent,
                          const std::wstring& operation) override;
    void Operation40() override;
    bool GetLookThroughInfo(Json::Value& record) override;
    bool IsFlowControlled() override;

    // The record's texts of "67", "249" and "879" (else "SeatNumber"), for FindAccount.
    bool Matches(const std::wstring& category, const std::wstring& field249, const std::wstring& seat) const;

private:
    struct Contract {
        Json::Value record;
        Json::Value key;
    };

    void InsertLocked(Json::Value& answer, const Json::Value& request) REQUIRES(mutex_);
    void CancelLocked(Json::Value& answer, const Json::Value& request) REQUIRES(mutex_);
    void ApplyFillToPositionsLocked(const Json::Value& order, std::int64_t volume) REQUIRES(mutex_);
    // Why the trading system refuses an insert, or the empty text.
    std::wstring InsertRefusalLocked(const Json::Value& params) const REQUIRES(mutex_);
    std::int64_t ClosableLocked(const Json::Value& order, bool todayOnly) const REQUIRES(mutex_);
    void QueueLocked(int funId, const std::wstring& retCode, const std::wstring& message,
                     const std::wstring& requestKey, Json::Value records) REQUIRES(mutex_);
    const Contract* FindContractLocked(const Json::Value& params) const REQUIRES(mutex_);
    bool FlowLimitedLocked() const REQUIRES(mutex_);

    const Json::Value id_;
    const int loggerId_;
    const std::shared_ptr<internal::ReplyOutbox> outbox_;
    const std::shared_ptr<Clock> clock_;

    mutable Port::Mutex mutex_;
    Json::Value info_ GUARDED_BY(mutex_);
    std::wstring connectStatus_ GUARDED_BY(mutex_) = L"OK";
    bool flowControlled_ GUARDED_BY(mutex_) = false;
    // The clock time (ms) at which a limit of a set length ends; 0: none.
    std::int64_t flowLimitEndsMs_ GUARDED_BY(mutex_) = 0;
    std::vector<Json::Value> orders_ GUARDED_BY(mutex_);
    std::map<std::wstring, std::size_t> orderIndex_ GUARDED_BY(mutex_);  // order number -> index into orders_
    int nextOrderNo_ GUARDED_BY(mutex_) = 1;
    std::vector<Json::Value> positions_ GUARDED_BY(mutex_);
    std::vector<Contract> contracts_ GUARDED_BY(mutex_);
    // The first contract of each (exchange, code) and of each (MarketID, QXCode) text pair, as indexes
    // into contracts_, so that lookups stay fast for accounts with tens of thousands of contracts.
    std::map<std::pair<std::wstring, std::wstring>, std::size_t> contractByCodes_ GUARDED_BY(mutex_);
    std::map<std::pair<std::wstring, std::wstring>, std::size_t> contractByKey_ GUARDED_BY(mutex_);
    std::vector<Json::Value> records_ GUARDED_BY(mutex_);
    std::map<std::wstring, Json::Value> rows_ GUARDED_BY(mutex_);
    std::map<std::wstring, Json::Value> data_ GUARDED_BY(mutex_);
    Json::Value lookThrough_ GUARDED_BY(mutex_);
    std::vector<Json::Value> operation32_ GUARDED_BY(mutex_);
    int operation40_ GUARDED_BY(mutex_) = 0;
    std::vector<ConditionOrderCall> conditionOrderCalls_ GUARDED_BY(mutex_);
    std::map<std::wstring, bool> conditionOrders_ GUARDED_BY(mutex_);  // id text -> running
};

// The manager. Accounts are made by the host with CreateAccount; every operation may run on any thread.
class EntityAccountMgr final : public HostService, public Interface::EntityAccountMgrI {
public:
    // Replies and pushes are posted on `normalCentre` (dropped when it is empty); `clock` is the accounts'
    // clock (see EntityAccount).
    explicit EntityAccountMgr(Utility::Handle<Interface::MsgCenterI> normalCentre,
                              std::shared_ptr<Clock> clock = nullptr);
    ~EntityAccountMgr() override;

    // An account whose id is info["EAccountID"]; its record is a copy of `info` (with an empty "Cache"
    // object when it has none). Empty when `info` is not an object, has no or a null "EAccountID", or an
    // account of that id exists.
    Utility::Handle<EntityAccount> CreateAccount(const Json::Value& info, int loggerId);

    // Posts every reply and push queued so far, in the order they arose, and returns how many. Safe on any
    // thread; a handler that trades while it receives a message gets its own messages posted after the
    // ones already waiting.
    std::size_t PostPendingReplies();
    std::size_t PendingReplies() const;

    void GetAccount(Utility::Handle<Interface::EntityAccountI>& account,
                    const Json::Value& accountId) override;
    // The first account (by id order) whose "67", "249" and "879" (or, without "879", "SeatNumber") texts
    // equal the three texts.
    void FindAccount(Utility::Handle<Interface::EntityAccountI>& account, const std::wstring& category,
                     const std::wstring& field249, const std::wstring& seat) override;

private:
    const std::shared_ptr<internal::ReplyOutbox> outbox_;
    const std::shared_ptr<Clock> clock_;
    mutable Port::Mutex mutex_;
    std::map<Json::Value, Utility::Handle<EntityAccount>> accounts_ GUARDED_BY(mutex_);
};

}  // namespace Olvex::Host
