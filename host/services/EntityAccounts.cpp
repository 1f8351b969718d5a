// The simulated entity-account manager and its accounts: order book, positions, contracts, and the queue of
// replies and pushes that waits for the host to post it.
#include "host/services/EntityAccounts.h"

#include <atomic>
#include <deque>
#include <set>
#include <utility>

#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace internal {

// The messages of all accounts of one manager, in the order they arose.
class ReplyOutbox {
public:
    explicit ReplyOutbox(Utility::Handle<Interface::MsgCenterI> centre) : centre_(std::move(centre)) {}

    std::wstring NextRequestKey() { return std::to_wstring(nextKey_.fetch_add(1)); }

    void Add(Json::Value param) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(param));
    }

    // Takes one message at a time and posts it without the queue's lock, so that a centre that delivers
    // inside PostMsg may let its handlers trade. The post lock keeps concurrent flushes from interleaving;
    // it is recursive because such a handler may flush too, and then posts what waits behind.
    std::size_t PostAll() {
        std::lock_guard<std::recursive_mutex> postLock(postMutex_);
        std::size_t posted = 0;
        for (;;) {
            Json::Value param;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty())
                    break;
                param = std::move(queue_.front());
                queue_.pop_front();
            }
            if (centre_)
                centre_->PostMsg(Interface::MSG_TRADE_RAW_DATA, param, nullptr);
            ++posted;
        }
        return posted;
    }

    std::size_t Pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

private:
    const Utility::Handle<Interface::MsgCenterI> centre_;
    std::atomic<long long> nextKey_{1};
    mutable std::mutex mutex_;
    std::deque<Json::Value> queue_;
    std::recursive_mutex postMutex_;
};

}  // namespace internal

namespace {

constexpr wchar_t kStatusWorking[] = L"1";
constexpr wchar_t kStatusPartlyFilled[] = L"2";
constexpr wchar_t kStatusFilled[] = L"3";
constexpr wchar_t kStatusCancelled[] = L"4";
constexpr wchar_t kStatusPartlyCancelled[] = L"5";

constexpr int kPushOrder = 56005;
constexpr int kPushTrade = 56006;

// A member as text: a string's own text, a number's decimal text, the empty text when missing.
std::wstring MemberText(const Json::Value& record, const wchar_t* name) {
    if (!record.isObject())
        return std::wstring();
    const Json::Value* member = record.find(name, name + std::char_traits<wchar_t>::length(name));
    if (member == nullptr || member->isNull())
        return std::wstring();
    return JsonToString(*member);
}

int MemberInt(const Json::Value& record, const wchar_t* name) {
    return Utility::WStringToInt(MemberText(record, name));
}

bool IsWorking(const Json::Value& order) {
    const std::wstring status = MemberText(order, L"156");
    return status == kStatusWorking || status == kStatusPartlyFilled;
}

Json::Value WithHeadRow(std::vector<Json::Value> rows) {
    std::set<std::wstring> names;
    for (const Json::Value& row : rows) {
        if (!row.isObject())
            continue;
        for (const std::wstring& name : row.getMemberNames())
            names.insert(name);
    }
    Json::Value head(Json::arrayValue);
    for (const std::wstring& name : names)
        head.append(Json::Value(name));
    Json::Value answer(Json::arrayValue);
    answer.append(head);
    for (Json::Value& row : rows)
        answer.append(std::move(row));
    return answer;
}

// The exchange and code of a contract in either form.
bool ContractCodes(const Json::Value& contract, std::wstring& exchange, std::wstring& code) {
    if (!contract.isObject())
        return false;
    if (contract.isMember(L"54") && contract.isMember(L"63")) {
        exchange = MemberText(contract, L"54");
        code = MemberText(contract, L"63");
        return true;
    }
    if (contract.isMember(L"ExchangeCode") && contract.isMember(L"ContractCode")) {
        exchange = MemberText(contract, L"ExchangeCode");
        code = MemberText(contract, L"ContractCode");
        return true;
    }
    return false;
}

Json::Value ErrorAnswer(const std::wstring& text) {
    Json::Value answer(Json::objectValue);
    answer[L"ErrorCode"] = text;
    return answer;
}

// The parameter record of a trade request [null, record], or null.
Json::Value RequestRecord(const Json::Value& request) {
    if (!request.isArray() || request.size() < 2)
        return Json::Value();
    const Json::Value& record = request[1u];
    return record.isObject() ? record : Json::Value();
}

// Why an insert's parameters cannot make an order, or the empty text.
std::wstring InsertProblem(const Json::Value& params) {
    if (!params.isObject())
        return L"委托参数错误：缺少委托记录";
    if (GetJsonString(params, L"54", L"").empty() || GetJsonString(params, L"63", L"").empty())
        return L"委托参数错误：缺少合约";
    const std::wstring direction = MemberText(params, L"112");
    if (direction != L"0" && direction != L"1")
        return L"委托参数错误：买卖方向无效";
    if (MemberInt(params, L"130") <= 0)
        return L"委托参数错误：数量无效";
    return std::wstring();
}

}  // namespace

// ---- EntityAccount -----------------------------------------------------------------------------------

EntityAccount::EntityAccount(Json::Value info, int loggerId, std::shared_ptr<internal::ReplyOutbox> outbox)
    : id_(GetJsonMember(info, L"EAccountID", Json::Value())),
      loggerId_(loggerId),
      outbox_(std::move(outbox)),
      info_(std::move(info)) {}

EntityAccount::~EntityAccount() = default;

bool EntityAccount::FillOrder(const std::wstring& orderNo, int volume, const std::wstring& price) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = orderIndex_.find(orderNo);
    if (found == orderIndex_.end())
        return false;
    Json::Value& order = orders_[found->second];
    if (!IsWorking(order))
        return false;
    const int total = MemberInt(order, L"130");
    const int filled = MemberInt(order, L"131");
    if (volume <= 0 || volume > total - filled)
        return false;

    order[L"131"] = std::to_wstring(filled + volume);
    order[L"156"] = filled + volume == total ? kStatusFilled : kStatusPartlyFilled;
    ApplyFillToPositionsLocked(order, volume);

    Json::Value trade(Json::objectValue);
    for (const wchar_t* name : {L"54", L"63", L"65", L"112", L"117", L"119"}) {
        if (order.isMember(name))
            trade[name] = order[name];
    }
    trade[L"130"] = std::to_wstring(volume);
    trade[L"129"] = price.empty() ? MemberText(order, L"129") : price;

    Json::Value tradeRecords(Json::arrayValue);
    tradeRecords.append(trade);
    QueueLocked(kPushTrade, L"0", L"", L"", std::move(tradeRecords));
    Json::Value orderRecords(Json::arrayValue);
    orderRecords.append(order);
    QueueLocked(kPushOrder, L"0", L"", L"", std::move(orderRecords));
    return true;
}

// Opening fills add to today's position of the order's direction; closing fills take from the opposite
// direction's positions, today's only for "2", else earlier ones first.
void EntityAccount::ApplyFillToPositionsLocked(const Json::Value& order, int volume) {
    const std::wstring exchange = MemberText(order, L"54");
    const std::wstring code = MemberText(order, L"63");
    const std::wstring direction = MemberText(order, L"112");
    const std::wstring hedge = MemberText(order, L"119");
    const std::wstring offset = MemberText(order, L"117");
    auto sameContract = [&](const Json::Value& p) {
        return MemberText(p, L"54") == exchange && MemberText(p, L"63") == code &&
               MemberText(p, L"119") == hedge;
    };

    if (offset.empty() || offset == L"0") {
        for (Json::Value& p : positions_) {
            if (sameContract(p) && MemberText(p, L"112") == direction && MemberText(p, L"742") == L"2") {
                p[L"137"] = std::to_wstring(MemberInt(p, L"137") + volume);
                return;
            }
        }
        Json::Value p(Json::objectValue);
        p[L"54"] = exchange;
        p[L"63"] = code;
        p[L"112"] = direction;
        if (order.isMember(L"119"))
            p[L"119"] = hedge;
        p[L"742"] = L"2";
        p[L"137"] = std::to_wstring(volume);
        positions_.push_back(std::move(p));
        return;
    }

    const std::wstring held = direction == L"0" ? L"1" : L"0";
    int left = volume;
    auto take = [&](bool today) {
        for (Json::Value& p : positions_) {
            if (left == 0)
                return;
            if (!sameContract(p) || MemberText(p, L"112") != held)
                continue;
            if ((MemberText(p, L"742") == L"2") != today)
                continue;
            const int closable = MemberInt(p, L"137");
            const int used = closable < left ? closable : left;
            if (used <= 0)
                continue;
            p[L"137"] = std::to_wstring(closable - used);
            left -= used;
        }
    };
    if (offset != L"2")
        take(false);
    take(true);
    std::erase_if(positions_, [](const Json::Value& p) { return MemberInt(p, L"137") <= 0; });
}

void EntityAccount::SetFlowControlled(bool limited) {
    std::lock_guard<std::mutex> lock(mutex_);
    flowControlled_ = limited;
}

void EntityAccount::SetConnectStatus(const std::wstring& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    connectStatus_ = status;
}

void EntityAccount::AddContract(const Json::Value& record, const Json::Value& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    contracts_.push_back({record, key});
    const std::size_t index = contracts_.size() - 1;
    contractByCodes_.emplace(std::make_pair(MemberText(record, L"54"), MemberText(record, L"63")), index);
    contractByKey_.emplace(std::make_pair(MemberText(key, L"MarketID"), MemberText(key, L"QXCode")), index);
}

void EntityAccount::AddPosition(const Json::Value& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    positions_.push_back(position);
}

void EntityAccount::AddRecord(const Json::Value& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
}

void EntityAccount::SetRows(const std::wstring& request, const Json::Value& rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_[request] = rows;
}

void EntityAccount::SetData(const std::wstring& name, const Json::Value& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_[name] = value;
}

void EntityAccount::SetLookThroughInfo(const Json::Value& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    lookThrough_ = record;
}

Json::Value EntityAccount::Orders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value all(Json::arrayValue);
    for (const Json::Value& order : orders_)
        all.append(order);
    return all;
}

Json::Value EntityAccount::Positions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value all(Json::arrayValue);
    for (const Json::Value& p : positions_)
        all.append(p);
    return all;
}

std::vector<Json::Value> EntityAccount::Operation32Values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return operation32_;
}

int EntityAccount::Operation40Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return operation40_;
}

std::vector<EntityAccount::ConditionOrderCall> EntityAccount::ConditionOrderCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return conditionOrderCalls_;
}

void EntityAccount::GetStatus(Json::Value& status, const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    status = Json::Value(Json::objectValue);
    status[L"ConnectStatus"] = connectStatus_;
}

void EntityAccount::GetInfo(Json::Value& info, const std::wstring&) {
    std::lock_guard<std::mutex> lock(mutex_);
    info = info_;
}

void EntityAccount::SetInfoValue(const std::wstring& key, const Json::Value& value) {
    if (key == L"EAccountID")
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    info_[key] = value;
}

void EntityAccount::UpdateInfo(const Json::Value& members) {
    if (!members.isObject())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = members.begin(); it != members.end(); ++it) {
        const std::wstring name = it.name();
        if (name != L"EAccountID")
            info_[name] = *it;
    }
}

int EntityAccount::GetLoggerId() {
    return loggerId_;
}

const EntityAccount::Contract* EntityAccount::FindContractLocked(const Json::Value& params) const {
    if (!params.isObject())
        return nullptr;
    std::wstring exchange;
    std::wstring code;
    bool byCodes = false;
    if (params.isMember(L"Contract")) {
        byCodes = ContractCodes(params[L"Contract"], exchange, code);
        if (!byCodes)
            return nullptr;
    } else if (params.isMember(L"STKPTR")) {
        const Json::Value& key = params[L"STKPTR"];
        if (!key.isObject())
            return nullptr;
        auto found =
            contractByKey_.find(std::make_pair(MemberText(key, L"MarketID"), MemberText(key, L"QXCode")));
        return found == contractByKey_.end() ? nullptr : &contracts_[found->second];
    } else {
        byCodes = ContractCodes(params, exchange, code);
    }
    if (!byCodes)
        return nullptr;
    auto found = contractByCodes_.find(std::make_pair(exchange, code));
    return found == contractByCodes_.end() ? nullptr : &contracts_[found->second];
}

void EntityAccount::QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                                  const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (params.isNull()) {
        std::vector<Json::Value> rows;
        rows.reserve(contracts_.size());
        for (const Contract& c : contracts_)
            rows.push_back(c.record);
        answer = WithHeadRow(std::move(rows));
        return;
    }
    const Contract* found = FindContractLocked(params);
    if (found == nullptr) {
        answer = Json::Value();
    } else if (request.isString() && request.asString() == L"STKPTR") {
        answer = found->key;
    } else {
        answer = found->record;
    }
}

void EntityAccount::GetContracts(Json::Value& contracts, const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Json::Value> rows;
    rows.reserve(contracts_.size());
    for (const Contract& c : contracts_)
        rows.push_back(c.record);
    contracts = WithHeadRow(std::move(rows));
}

void EntityAccount::QueryRows(Json::Value& rows, const Json::Value& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Json::Value> list;
    auto found = rows_.find(JsonToString(request));
    if (found != rows_.end() && found->second.isArray()) {
        for (const Json::Value& row : found->second)
            list.push_back(row);
    }
    rows = WithHeadRow(std::move(list));
}

void EntityAccount::QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) {
    std::wstring exchange;
    std::wstring code;
    const bool byContract = ContractCodes(contract, exchange, code);
    const bool cancellableOnly = GetJsonBool(filter, L"CanBeCancelled");
    std::lock_guard<std::mutex> lock(mutex_);
    orders = Json::Value(Json::arrayValue);
    for (const Json::Value& order : orders_) {
        if (byContract && (MemberText(order, L"54") != exchange || MemberText(order, L"63") != code))
            continue;
        if (cancellableOnly && !IsWorking(order))
            continue;
        orders.append(order);
    }
}

void EntityAccount::QueryPositions(Json::Value& positions, const Json::Value& first, const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    positions = Json::Value(Json::arrayValue);
    for (const Json::Value& p : positions_) {
        bool match = true;
        if (first.isObject()) {
            for (auto it = first.begin(); it != first.end() && match; ++it) {
                if (it->isNull())
                    continue;
                const std::wstring name = it.name();
                match = p.isObject() && p.isMember(name) && JsonToString(p[name]) == JsonToString(*it);
            }
        }
        if (match)
            positions.append(p);
    }
}

void EntityAccount::QueryRecords(Json::Value& records, const Json::Value& request) {
    const std::wstring exchange = GetJsonString(request, L"54", L"");
    const std::wstring market = GetJsonString(request, L"52", L"");
    std::lock_guard<std::mutex> lock(mutex_);
    records = Json::Value(Json::arrayValue);
    for (const Json::Value& r : records_) {
        if (!exchange.empty() && MemberText(r, L"54") != exchange)
            continue;
        if (!market.empty() && MemberText(r, L"52") != market)
            continue;
        records.append(r);
    }
}

void EntityAccount::DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                                  const Json::Value&) {
    const int id = funId.isInt() ? funId.asInt() : 0;
    if (id != Interface::FUN_INSERT_ORDER && id != Interface::FUN_CANCEL_ORDER) {
        const std::wstring text = L"不支持的功能号：" + JsonToString(funId);
        answer = ErrorAnswer(text);
        if (!funId.isInt())
            return;
        // The trading system refuses a function it does not offer with a reply like any other.
        std::lock_guard<std::mutex> lock(mutex_);
        const std::wstring key = outbox_->NextRequestKey();
        answer[L"5"] = key;
        Json::Value body(Json::arrayValue);
        if (Json::Value params = RequestRecord(request); params.isObject())
            body.append(std::move(params));
        QueueLocked(id, L"-1", text, key, std::move(body));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (id == Interface::FUN_INSERT_ORDER) {
        InsertLocked(answer, request);
    } else {
        CancelLocked(answer, request);
    }
}

void EntityAccount::CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    CancelLocked(answer, request);
}

void EntityAccount::InsertLocked(Json::Value& answer, const Json::Value& request) {
    const std::wstring key = outbox_->NextRequestKey();
    Json::Value params = RequestRecord(request);
    answer = Json::Value(Json::objectValue);
    answer[L"5"] = key;

    const std::wstring problem = InsertProblem(params);
    if (!problem.empty()) {
        Json::Value body(Json::arrayValue);
        if (params.isObject())
            body.append(params);
        QueueLocked(Interface::FUN_INSERT_ORDER, L"-1", problem, key, std::move(body));
        return;
    }

    const std::wstring orderNo = std::to_wstring(nextOrderNo_++);
    params[L"65"] = orderNo;
    params[L"156"] = kStatusWorking;
    params[L"131"] = L"0";
    orderIndex_[orderNo] = orders_.size();
    orders_.push_back(params);
    answer[L"65"] = orderNo;

    Json::Value reply(Json::arrayValue);
    reply.append(params);
    QueueLocked(Interface::FUN_INSERT_ORDER, L"0", L"委托已受理", key, reply);
    QueueLocked(kPushOrder, L"0", L"", L"", std::move(reply));
}

void EntityAccount::CancelLocked(Json::Value& answer, const Json::Value& request) {
    const std::wstring key = outbox_->NextRequestKey();
    const Json::Value params = RequestRecord(request);
    const std::wstring orderNo = MemberText(params, L"65");
    answer = Json::Value(Json::objectValue);
    answer[L"5"] = key;

    auto found = orderIndex_.find(orderNo);
    if (found == orderIndex_.end() || !IsWorking(orders_[found->second])) {
        Json::Value body(Json::arrayValue);
        if (params.isObject())
            body.append(params);
        QueueLocked(Interface::FUN_CANCEL_ORDER, L"-1", L"委托不存在或已不可撤单", key, std::move(body));
        return;
    }
    Json::Value& order = orders_[found->second];
    order[L"156"] = MemberInt(order, L"131") > 0 ? kStatusPartlyCancelled : kStatusCancelled;
    answer[L"65"] = orderNo;

    Json::Value body(Json::arrayValue);
    body.append(order);
    QueueLocked(Interface::FUN_CANCEL_ORDER, L"0", L"撤单成功", key, body);
    QueueLocked(kPushOrder, L"0", L"", L"", std::move(body));
}

void EntityAccount::QueueLocked(int funId, const std::wstring& retCode, const std::wstring& message,
                                const std::wstring& requestKey, Json::Value records) {
    Json::Value head(Json::objectValue);
    head[L"1"] = retCode;
    head[L"2"] = message;
    head[L"3"] = std::to_wstring(funId);
    if (!requestKey.empty())
        head[L"5"] = requestKey;
    Json::Value content(Json::arrayValue);
    content.append(std::move(head));
    for (const Json::Value& r : records)
        content.append(r);
    Json::Value param(Json::objectValue);
    param[L"EAccountID"] = id_;
    param[L"RawContent"] = std::move(content);
    outbox_->Add(std::move(param));
}

void EntityAccount::QueryData(Json::Value& answer, const Json::Value& first, const Json::Value&,
                              const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = data_.find(JsonToString(first));
    answer = found != data_.end() ? found->second : Json::Value();
}

void EntityAccount::Operation32(const Json::Value& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    operation32_.push_back(value);
}

void EntityAccount::ConditionOrderOp(std::wstring& answer, const std::wstring& label,
                                     const Json::Value& request, const std::wstring& idText,
                                     const Json::Value& extra, HWND, const std::wstring& operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    conditionOrderCalls_.push_back({label, request, idText, extra, operation});
    answer.clear();
}

void EntityAccount::Operation40() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++operation40_;
}

bool EntityAccount::GetLookThroughInfo(Json::Value& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lookThrough_.isNull())
        return false;
    record = lookThrough_;
    return true;
}

bool EntityAccount::IsFlowControlled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flowControlled_;
}

bool EntityAccount::Matches(const std::wstring& category, const std::wstring& field249,
                            const std::wstring& seat) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::wstring ownSeat = MemberText(info_, L"879");
    if (ownSeat.empty())
        ownSeat = MemberText(info_, L"SeatNumber");
    return MemberText(info_, L"67") == category && MemberText(info_, L"249") == field249 && ownSeat == seat;
}

// ---- EntityAccountMgr --------------------------------------------------------------------------------

EntityAccountMgr::EntityAccountMgr(Utility::Handle<Interface::MsgCenterI> normalCentre)
    : HostService(Interface::kEntityAccountMgrId),
      outbox_(std::make_shared<internal::ReplyOutbox>(std::move(normalCentre))) {}

EntityAccountMgr::~EntityAccountMgr() = default;

Utility::Handle<EntityAccount> EntityAccountMgr::CreateAccount(const Json::Value& info, int loggerId) {
    if (!info.isObject())
        return {};
    const Json::Value id = GetJsonMember(info, L"EAccountID", Json::Value());
    if (id.isNull())
        return {};
    Json::Value record = info;
    if (!record[L"Cache"].isObject())
        record[L"Cache"] = Json::Value(Json::objectValue);

    std::lock_guard<std::mutex> lock(mutex_);
    if (accounts_.count(id) != 0)
        return {};
    Utility::Handle<EntityAccount> account(new EntityAccount(std::move(record), loggerId, outbox_));
    accounts_.emplace(id, account);
    return account;
}

std::size_t EntityAccountMgr::PostPendingReplies() {
    return outbox_->PostAll();
}

std::size_t EntityAccountMgr::PendingReplies() const {
    return outbox_->Pending();
}

void EntityAccountMgr::GetAccount(Utility::Handle<Interface::EntityAccountI>& account,
                                  const Json::Value& accountId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = accounts_.find(accountId);
    if (found == accounts_.end()) {
        account = Utility::Handle<Interface::EntityAccountI>();
    } else {
        account = found->second;
    }
}

void EntityAccountMgr::FindAccount(Utility::Handle<Interface::EntityAccountI>& account,
                                   const std::wstring& category, const std::wstring& field249,
                                   const std::wstring& seat) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, candidate] : accounts_) {
        if (candidate->Matches(category, field249, seat)) {
            account = candidate;
            return;
        }
    }
    account = Utility::Handle<Interface::EntityAccountI>();
}

}  // namespace Olvex::Host
