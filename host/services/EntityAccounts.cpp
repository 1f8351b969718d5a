// The simulated entity-account manager and its accounts: order book, positions, contracts, and the queue of
// replies and pushes that waits for the host to post it.
#include "host/services/EntityAccounts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <set>
#include <utility>

#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace internal {

// The messages of all accounts of one manager, in the order they arose.
class ReplyOutbox {
public:
    explicit ReplyOutbox(Utility::Handle<Interface::MsgCenterI> centre) : centre_(std::move(centre)) {}

    // fetch_add gives the value before the addition, so the keys run "1", "2", "3". The accounts
    // of one manager share the outbox, so a key is unique among all of them, and the atomic
    // counter needs no lock.
    std::wstring NextRequestKey() { return std::to_wstring(nextKey_.fetch_add(1)); }

    // Called while an account's mutex is held, which sets the lock order: account first, then
    // queue. Nothing is posted here; the message waits for PostAll.
    void Add(Json::Value param) {
        Port::MutexLock lock(mutex_);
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
                Port::MutexLock lock(mutex_);
                if (queue_.empty())
                    break;
                param = std::move(queue_.front());
                queue_.pop_front();
            }
            // Without a centre the message is dropped, yet the queue is still emptied.
            if (centre_)
                centre_->PostMsg(Interface::MSG_TRADE_RAW_DATA, param, nullptr);
            // Counts what this call took off the queue. Messages posted by a flush nested inside
            // PostMsg are in that flush's own result and not in this one.
            ++posted;
        }
        return posted;
    }

    // A message that is being posted at this moment has already left the queue and is not counted.
    std::size_t Pending() const {
        Port::MutexLock lock(mutex_);
        return queue_.size();
    }

private:
    const Utility::Handle<Interface::MsgCenterI> centre_;
    std::atomic<long long> nextKey_{1};
    mutable Port::Mutex mutex_;
    std::deque<Json::Value> queue_ GUARDED_BY(mutex_);
    std::recursive_mutex postMutex_;
};

}  // namespace internal

namespace {

// Values of an order's member "156". The first two are the ones IsWorking accepts; the other three
// are final, because both a fill and a cancel demand a working order.
constexpr wchar_t kStatusWorking[] = L"1";
constexpr wchar_t kStatusPartlyFilled[] = L"2";
constexpr wchar_t kStatusFilled[] = L"3";
constexpr wchar_t kStatusCancelled[] = L"4";
constexpr wchar_t kStatusPartlyCancelled[] = L"5";

// Function numbers for messages that answer no request. QueueLocked puts them in member "3" of the
// head and, as their key is empty, leaves out member "5".
constexpr int kPushOrder = 56005;
constexpr int kPushTrade = 56006;

// A member as text: a string's own text, a number's decimal text, the empty text when missing.
std::wstring MemberText(const Json::Value& record, const wchar_t* name) {
    // Lets callers pass the null that RequestRecord gives for a malformed request: every member
    // then reads as empty.
    if (!record.isObject())
        return std::wstring();
    // find takes the name as a begin and end pair and gives a null pointer when the member is
    // missing, so reading does not add it. A member holding JSON null counts as missing too.
    const Json::Value* member = record.find(name, name + std::char_traits<wchar_t>::length(name));
    if (member == nullptr || member->isNull())
        return std::wstring();
    return JsonToString(*member);
}

// A whole number above 0 (a JSON integer or a text of decimal digits that fits 64 bits), or -1.
std::int64_t PositiveWhole(const Json::Value& value) {
    if (value.isInt64() || value.isUInt64()) {
        // An unsigned number beyond the signed 64-bit range is refused before asInt64 is asked for
        // it.
        if (!value.isInt64())
            return -1;
        const std::int64_t number = value.asInt64();
        return number > 0 ? number : -1;
    }
    if (!value.isString())
        return -1;
    const std::wstring text = value.asString();
    // The largest signed 64-bit number has 19 digits. Leading zeros count towards the length, so
    // "007" is 7, but a text of 20 characters is refused whatever its value.
    if (text.empty() || text.size() > 19)
        return -1;
    std::int64_t number = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        // Tests before multiplying, since signed overflow is undefined. After 922337203685477580 a
        // digit 7 still passes and gives the maximum; a digit 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (number > (std::numeric_limits<std::int64_t>::max() - (c - L'0')) / 10)
            return -1;
        number = number * 10 + (c - L'0');
    }
    return number > 0 ? number : -1;
}

// A member's whole number (0 when missing or not one); the simulation writes these itself.
std::int64_t MemberInt(const Json::Value& record, const wchar_t* name) {
    // Goes through text, so 5 and "5" read alike. A fraction such as "2.5" gives 0, as does "0"
    // itself, so callers cannot tell a bad value from none.
    const std::wstring text = MemberText(record, name);
    if (text.empty())
        return 0;
    if (text[0] == L'-') {
        // PositiveWhole accepts digits only, so the sign is cut off and put back: "-5" becomes 5
        // and then -5, while "--5" ends as 0.
        const std::int64_t magnitude = PositiveWhole(Json::Value(text.substr(1)));
        return magnitude > 0 ? -magnitude : 0;
    }
    const std::int64_t number = PositiveWhole(Json::Value(text));
    return number > 0 ? number : 0;
}

// A price: a finite number above 0, given as a JSON number or a decimal text.
bool IsPositivePrice(const Json::Value& value) {
    double price = 0;
    if (value.type() == Json::intValue || value.type() == Json::uintValue ||
        value.type() == Json::realValue) {
        price = value.asDouble();
    } else if (value.isString()) {
        const std::string text = Utility::WideToUtf8(value.asString());
        // Keeps out forms that strtod would accept but that are no plain decimal price: signs,
        // exponents, hexadecimal, leading spaces, "inf" and "nan".
        if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
            return false;
        char* end = nullptr;
        price = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use: "1.2.3" is read as 1.2 with ".3" left
        // over, and "." is not read at all. Both are refused.
        if (end != text.c_str() + text.size())
            return false;
    } else {
        return false;
    }
    // The finite test also catches a text with so many digits that strtod returns infinity.
    return std::isfinite(price) && price > 0;
}

// A missing "117" and "0" both mean an opening order; any other text closes. "2" closes today's
// positions only, which ClosableLocked and the fill treat apart.
bool IsClose(const Json::Value& order) {
    const std::wstring offset = MemberText(order, L"117");
    return !offset.empty() && offset != L"0";
}

bool IsWorking(const Json::Value& order) {
    const std::wstring status = MemberText(order, L"156");
    return status == kStatusWorking || status == kStatusPartlyFilled;
}

// Puts a list of column names before the rows. The rows {"63":"a"} and {"54":"X","63":"b"} give
// [["54","63"], {"63":"a"}, {"54":"X","63":"b"}]; no rows give [[]], so a reader can skip the
// first element in either case.
Json::Value WithHeadRow(std::vector<Json::Value> rows) {
    // The set drops names that several rows share and puts them in text order, so the head does
    // not depend on the order of the rows.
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
    // Both members of a form must be present, and the numbered form wins when both forms are. When
    // neither fits, the result is false and the two outputs stay as they were.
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
    // The first element is not looked at. A null result stands for every malformed shape, so
    // callers test just for an object.
    if (!request.isArray() || request.size() < 2)
        return Json::Value();
    const Json::Value& record = request[1u];
    return record.isObject() ? record : Json::Value();
}

// Why an insert's parameters cannot make an order whatever the account holds, or the empty text.
std::wstring InsertProblem(const Json::Value& params) {
    // The first failing check decides the text. This check has to come first, because the ones
    // after it look up members of the record.
    if (!params.isObject())
        return L"委托参数错误：缺少委托记录";
    if (GetJsonString(params, L"54", L"").empty() || GetJsonString(params, L"63", L"").empty())
        return L"委托参数错误：缺少合约";
    // Any other direction has to stop here: the position code treats whatever is not "0" as the
    // other side.
    const std::wstring direction = MemberText(params, L"112");
    if (direction != L"0" && direction != L"1")
        return L"委托参数错误：买卖方向无效";
    // Accepts 3 as well as "3". InsertRefusalLocked relies on this check when it later reads the
    // volume as a positive number.
    if (PositiveWhole(params[L"130"]) <= 0)
        return L"委托参数错误：委托数量必须是正整数";
    // A limit order ("40" is "2") needs its price.
    if (MemberText(params, L"40") == L"2" && !IsPositivePrice(params[L"129"]))
        return L"委托参数错误：限价委托的价格必须是正数";
    return std::wstring();
}

constexpr wchar_t kFlowControlText[] = L"报单流量控制：请求过于频繁，请稍后再试";

}  // namespace

// ---- EntityAccount -----------------------------------------------------------------------------------

EntityAccount::EntityAccount(Json::Value info, int loggerId, std::shared_ptr<internal::ReplyOutbox> outbox,
                             std::shared_ptr<Clock> clock)
    : id_(GetJsonMember(info, L"EAccountID", Json::Value())),
      loggerId_(loggerId),
      outbox_(std::move(outbox)),
      clock_(std::move(clock)),
      info_(std::move(info)) {}

EntityAccount::~EntityAccount() = default;

// Plays the market's side for a working order. On false nothing has changed and nothing is queued.
// On success the order, the positions and both pushes are brought up to date under one lock, so no
// reader sees a fill without its position.
bool EntityAccount::FillOrder(const std::wstring& orderNo, std::int64_t volume, const std::wstring& price) {
    Port::MutexLock lock(mutex_);
    auto found = orderIndex_.find(orderNo);
    if (found == orderIndex_.end())
        return false;
    Json::Value& order = orders_[found->second];
    if (!IsWorking(order))
        return false;
    const std::int64_t total = MemberInt(order, L"130");
    const std::int64_t filled = MemberInt(order, L"131");
    // Compares with the remainder rather than adding first, so a huge volume cannot overflow the
    // sum.
    if (volume <= 0 || volume > total - filled)
        return false;

    // For an order of 5 with 3 filled, a fill of 2 gives "131" = "5" and status "3"; a fill of 1
    // gives "4" and status "2", and the order can still be filled or cancelled.
    order[L"131"] = std::to_wstring(filled + volume);
    order[L"156"] = filled + volume == total ? kStatusFilled : kStatusPartlyFilled;
    // A closing fill lowers the position and the order's frozen remainder by the same amount, so
    // what others can close stays the same: a position of 5 with a close of 3 working leaves 2,
    // and after a fill of 1 it is 4 less 2, again 2.
    ApplyFillToPositionsLocked(order, volume);

    Json::Value trade(Json::objectValue);
    // Only members the order has are copied, so one that is absent there is absent in the trade as
    // well.
    for (const wchar_t* name : {L"54", L"63", L"65", L"112", L"117", L"119"}) {
        if (order.isMember(name))
            trade[name] = order[name];
    }
    // In the trade record "130" is the volume of this fill, not that of the whole order.
    trade[L"130"] = std::to_wstring(volume);
    // An empty price means the fill happened at the order's own price.
    trade[L"129"] = price.empty() ? MemberText(order, L"129") : price;

    Json::Value tradeRecords(Json::arrayValue);
    tradeRecords.append(trade);
    // The trade is queued before the order, so a receiver learns of the fill first and then of the
    // order's new state.
    QueueLocked(kPushTrade, L"0", L"", L"", std::move(tradeRecords));
    Json::Value orderRecords(Json::arrayValue);
    orderRecords.append(order);
    QueueLocked(kPushOrder, L"0", L"", L"", std::move(orderRecords));
    return true;
}

// Opening fills add to today's position of the order's direction; closing fills take from the opposite
// direction's positions, today's only for "2", else earlier ones first.
void EntityAccount::ApplyFillToPositionsLocked(const Json::Value& order, std::int64_t volume) {
    const std::wstring exchange = MemberText(order, L"54");
    const std::wstring code = MemberText(order, L"63");
    const std::wstring direction = MemberText(order, L"112");
    const std::wstring hedge = MemberText(order, L"119");
    const std::wstring offset = MemberText(order, L"117");
    // The hedge flag is part of the match: positions with different flags are kept apart. A
    // missing flag reads as empty and so matches another missing one.
    auto sameContract = [&](const Json::Value& p) {
        return MemberText(p, L"54") == exchange && MemberText(p, L"63") == code &&
               MemberText(p, L"119") == hedge;
    };

    if (offset.empty() || offset == L"0") {
        for (Json::Value& p : positions_) {
            // "742" equal to "2" marks today's position. An earlier position in the same direction
            // is passed over, so an opening fill never makes older volume look newer or the
            // reverse.
            if (sameContract(p) && MemberText(p, L"112") == direction && MemberText(p, L"742") == L"2") {
                p[L"137"] = std::to_wstring(MemberInt(p, L"137") + volume);
                return;
            }
        }
        Json::Value p(Json::objectValue);
        p[L"54"] = exchange;
        p[L"63"] = code;
        p[L"112"] = direction;
        // The flag is left out when the order has none; sameContract reads both as empty, so the
        // next fill still finds this row.
        if (order.isMember(L"119"))
            p[L"119"] = hedge;
        p[L"742"] = L"2";
        p[L"137"] = std::to_wstring(volume);
        positions_.push_back(std::move(p));
        return;
    }

    // Closing works against the other side: an order with direction "0" reduces positions held
    // with "1".
    const std::wstring held = direction == L"0" ? L"1" : L"0";
    std::int64_t left = volume;
    // Takes from one age group of positions in list order and lowers `left`, which carries over to
    // a second call. The annotation is repeated here because Clang's thread safety analysis looks
    // at a lambda as a function of its own.
    auto take = [&](bool today) REQUIRES(mutex_) {
        for (Json::Value& p : positions_) {
            if (left == 0)
                return;
            if (!sameContract(p) || MemberText(p, L"112") != held)
                continue;
            if ((MemberText(p, L"742") == L"2") != today)
                continue;
            const std::int64_t closable = MemberInt(p, L"137");
            const std::int64_t used = closable < left ? closable : left;
            if (used <= 0)
                continue;
            p[L"137"] = std::to_wstring(closable - used);
            left -= used;
        }
    };
    // With 3 earlier and 5 today, a general close of 4 takes 3 here and the last 1 from today's,
    // which leaves 4. With offset "2" the earlier ones are skipped and today's become 1.
    if (offset != L"2")
        take(false);
    take(true);
    // Rows used up are removed only after both passes, as erasing inside the loop would upset the
    // iteration. The sweep covers the whole list, so a position added without a volume in "137"
    // goes too.
    std::erase_if(positions_, [](const Json::Value& p) { return MemberInt(p, L"137") <= 0; });
}

// Sets a limit that lasts until it is switched off. It also clears a timed limit, so passing false
// ends either kind.
void EntityAccount::SetFlowControlled(bool limited) {
    Port::MutexLock lock(mutex_);
    flowControlled_ = limited;
    flowLimitEndsMs_ = 0;
}

// Replaces a limit set by SetFlowControlled with one that runs out by itself. Without a clock, or
// for less than 1 ms, it returns false and leaves the present state alone.
bool EntityAccount::LimitFlowFor(std::int64_t ms) {
    if (!clock_ || ms < 1)
        return false;
    const std::int64_t ends = clock_->NowMs() + ms;
    Port::MutexLock lock(mutex_);
    flowControlled_ = false;
    flowLimitEndsMs_ = ends;
    return true;
}

bool EntityAccount::FlowLimitedLocked() const {
    if (flowControlled_)
        return true;
    // 0 stands for no timed limit. The end itself is outside it: a limit of 500 ms set at 1000
    // holds at 1499 and is over at 1500. No timer is needed, as the time is compared at each
    // question.
    return flowLimitEndsMs_ != 0 && clock_ && clock_->NowMs() < flowLimitEndsMs_;
}

void EntityAccount::SetConnectStatus(const std::wstring& status) {
    Port::MutexLock lock(mutex_);
    connectStatus_ = status;
}

void EntityAccount::AddContract(const Json::Value& record, const Json::Value& key) {
    Port::MutexLock lock(mutex_);
    // A contract can be found in two ways, by exchange and code or by the members of its key, and
    // each way has its own index into contracts_.
    const auto codes = std::make_pair(MemberText(record, L"54"), MemberText(record, L"63"));
    const auto keyTexts = std::make_pair(MemberText(key, L"MarketID"), MemberText(key, L"QXCode"));
    auto byCodes = contractByCodes_.find(codes);
    auto byKey = contractByKey_.find(keyTexts);
    // Only when both indexes lead to the same entry is it the same contract. If just one of them
    // matches, a new entry is added below.
    if (byCodes != contractByCodes_.end() && byKey != contractByKey_.end() &&
        byCodes->second == byKey->second) {
        // The same contract again: one entry, whose record takes the later members.
        Contract& contract = contracts_[byCodes->second];
        if (contract.record.isObject() && record.isObject()) {
            // Later members overwrite earlier ones and members not named stay. The stored key is
            // not touched, since the match was made on it.
            for (auto it = record.begin(); it != record.end(); ++it)
                contract.record[it.name()] = *it;
        }
        return;
    }
    contracts_.push_back({record, key});
    // The indexes hold positions in the vector and not pointers, which would go stale when the
    // vector grows.
    const std::size_t index = contracts_.size() - 1;
    // emplace does not replace an existing entry, so when only one of the two matched, lookups by
    // that one go on finding the earlier contract.
    contractByCodes_.emplace(codes, index);
    contractByKey_.emplace(keyTexts, index);
}

// Adds a row as given, without merging it into one for the same contract; ClosableLocked sums such
// rows, and a closing fill works through them in order.
void EntityAccount::AddPosition(const Json::Value& position) {
    Port::MutexLock lock(mutex_);
    positions_.push_back(position);
}

void EntityAccount::AddRecord(const Json::Value& record) {
    Port::MutexLock lock(mutex_);
    records_.push_back(record);
}

// QueryRows turns its request into text and looks for that, so `request` here must be the same
// text. Setting it again replaces the earlier rows.
void EntityAccount::SetRows(const std::wstring& request, const Json::Value& rows) {
    Port::MutexLock lock(mutex_);
    rows_[request] = rows;
}

void EntityAccount::SetData(const std::wstring& name, const Json::Value& value) {
    Port::MutexLock lock(mutex_);
    data_[name] = value;
}

void EntityAccount::SetLookThroughInfo(const Json::Value& record) {
    Port::MutexLock lock(mutex_);
    lookThrough_ = record;
}

// Hands out copies made under the lock, so the caller may keep the result while orders go on
// changing.
Json::Value EntityAccount::Orders() const {
    Port::MutexLock lock(mutex_);
    Json::Value all(Json::arrayValue);
    for (const Json::Value& order : orders_)
        all.append(order);
    return all;
}

Json::Value EntityAccount::Positions() const {
    Port::MutexLock lock(mutex_);
    Json::Value all(Json::arrayValue);
    for (const Json::Value& p : positions_)
        all.append(p);
    return all;
}

std::vector<Json::Value> EntityAccount::Operation32Values() const {
    Port::MutexLock lock(mutex_);
    return operation32_;
}

int EntityAccount::Operation40Count() const {
    Port::MutexLock lock(mutex_);
    return operation40_;
}

std::vector<EntityAccount::ConditionOrderCall> EntityAccount::ConditionOrderCalls() const {
    Port::MutexLock lock(mutex_);
    return conditionOrderCalls_;
}

void EntityAccount::GetStatus(Json::Value& status, const Json::Value&) {
    Port::MutexLock lock(mutex_);
    status = Json::Value(Json::objectValue);
    status[L"ConnectStatus"] = connectStatus_;
}

void EntityAccount::GetInfo(Json::Value& info, const std::wstring&) {
    Port::MutexLock lock(mutex_);
    info = info_;
}

void EntityAccount::SetInfoValue(const std::wstring& key, const Json::Value& value) {
    // The id is fixed at construction: queued messages carry id_ and the manager files the account
    // under it, so a changed value in info_ would contradict both.
    if (key == L"EAccountID")
        return;
    Port::MutexLock lock(mutex_);
    info_[key] = value;
}

void EntityAccount::UpdateInfo(const Json::Value& members) {
    if (!members.isObject())
        return;
    // One lock for all members, so that GetInfo sees either none or all of an update.
    Port::MutexLock lock(mutex_);
    for (auto it = members.begin(); it != members.end(); ++it) {
        const std::wstring name = it.name();
        if (name != L"EAccountID")
            info_[name] = *it;
    }
}

int EntityAccount::GetLoggerId() {
    return loggerId_;
}

// Accepts codes wrapped in "Contract", a key in "STKPTR", or the codes in `params` itself, in that
// order. The result points into contracts_ and holds only while the lock is held and no contract
// is added.
const EntityAccount::Contract* EntityAccount::FindContractLocked(const Json::Value& params) const {
    if (!params.isObject())
        return nullptr;
    std::wstring exchange;
    std::wstring code;
    bool byCodes = false;
    if (params.isMember(L"Contract")) {
        byCodes = ContractCodes(params[L"Contract"], exchange, code);
        // An unreadable "Contract" ends the search; the other forms are not tried.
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
    Port::MutexLock lock(mutex_);
    // Null parameters ask for the whole list, with a head row; anything else asks for one
    // contract, given without a head row.
    if (params.isNull()) {
        std::vector<Json::Value> rows;
        rows.reserve(contracts_.size());
        for (const Contract& c : contracts_)
            rows.push_back(c.record);
        answer = WithHeadRow(std::move(rows));
        return;
    }
    // An unknown contract is answered with JSON null, which the caller has to test for. For a
    // known one the text "STKPTR" as request selects its key, and any other request its record.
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
    Port::MutexLock lock(mutex_);
    std::vector<Json::Value> rows;
    rows.reserve(contracts_.size());
    for (const Contract& c : contracts_)
        rows.push_back(c.record);
    contracts = WithHeadRow(std::move(rows));
}

void EntityAccount::QueryRows(Json::Value& rows, const Json::Value& request) {
    Port::MutexLock lock(mutex_);
    std::vector<Json::Value> list;
    // An unknown request, or stored rows that are no array, is not an error: the answer is then
    // [[]], a head row without names.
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
    // When the contract is in neither form, for example null, the orders of all contracts are
    // given rather than none.
    const bool byContract = ContractCodes(contract, exchange, code);
    const bool cancellableOnly = GetJsonBool(filter, L"CanBeCancelled");
    Port::MutexLock lock(mutex_);
    orders = Json::Value(Json::arrayValue);
    for (const Json::Value& order : orders_) {
        if (byContract && (MemberText(order, L"54") != exchange || MemberText(order, L"63") != code))
            continue;
        // Uses the same test as CancelLocked, so the orders listed as cancellable are the ones
        // whose status a cancel would accept.
        if (cancellableOnly && !IsWorking(order))
            continue;
        orders.append(order);
    }
}

void EntityAccount::QueryPositions(Json::Value& positions, const Json::Value& first, const Json::Value&) {
    Port::MutexLock lock(mutex_);
    positions = Json::Value(Json::arrayValue);
    for (const Json::Value& p : positions_) {
        bool match = true;
        // Each member of `first` is a condition and all must hold. A `first` that is no object
        // sets none, so every position matches.
        if (first.isObject()) {
            for (auto it = first.begin(); it != first.end() && match; ++it) {
                // A null member sets no condition, which lets a caller pass a record with some
                // members left open.
                if (it->isNull())
                    continue;
                const std::wstring name = it.name();
                // Compared as text, so 2 matches "2". A position that lacks the member does not
                // match.
                match = p.isObject() && p.isMember(name) && JsonToString(p[name]) == JsonToString(*it);
            }
        }
        if (match)
            positions.append(p);
    }
}

void EntityAccount::QueryRecords(Json::Value& records, const Json::Value& request) {
    // A missing or empty "54" or "52" does not filter. With both given, a record has to match
    // both.
    const std::wstring exchange = GetJsonString(request, L"54", L"");
    const std::wstring market = GetJsonString(request, L"52", L"");
    Port::MutexLock lock(mutex_);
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
    // Answered at once and not queued: without a valid number there is no function to name in a
    // reply. The answer therefore has no request key.
    if (!funId.isInt()) {
        answer = ErrorAnswer(L"功能号无效：" + JsonToString(funId));
        return;
    }
    const int id = funId.asInt();
    Port::MutexLock lock(mutex_);
    if (id != Interface::FUN_INSERT_ORDER && id != Interface::FUN_CANCEL_ORDER) {
        // The simulated trading system carries orders and cancels only; anything else is answered, as a
        // trading system answers a function it does not offer, by a refusal that says so.
        const std::wstring key = outbox_->NextRequestKey();
        answer = ErrorAnswer(L"模拟交易系统不支持功能号 " + std::to_wstring(id));
        answer[L"5"] = key;
        Json::Value body(Json::arrayValue);
        // Becomes null when the request has no record; the reply then consists of its head alone.
        const Json::Value params = RequestRecord(request);
        if (params.isObject())
            body.append(params);
        // The refusal goes out twice, in the direct answer and as a queued reply with the same key
        // and text, so a caller that waits for the reply is not left waiting.
        QueueLocked(id, L"-1", answer[L"ErrorCode"].asString(), key, std::move(body));
        return;
    }
    if (id == Interface::FUN_INSERT_ORDER) {
        InsertLocked(answer, request);
    } else {
        CancelLocked(answer, request);
    }
}

void EntityAccount::CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value&) {
    Port::MutexLock lock(mutex_);
    // The same path as FUN_CANCEL_ORDER through DoTradeAction, so both ways queue the same reply
    // and push.
    CancelLocked(answer, request);
}

// The direct answer carries the request key in "5" and, once accepted, the order number in "65".
// Why an insert was refused is found only in the queued reply, which has the same key.
void EntityAccount::InsertLocked(Json::Value& answer, const Json::Value& request) {
    const std::wstring key = outbox_->NextRequestKey();
    Json::Value params = RequestRecord(request);
    answer = Json::Value(Json::objectValue);
    answer[L"5"] = key;

    const std::wstring problem = InsertRefusalLocked(params);
    if (!problem.empty()) {
        Json::Value body(Json::arrayValue);
        if (params.isObject())
            body.append(params);
        // Sends the caller's record back with the refusal. No order is stored and no order push
        // follows.
        QueueLocked(Interface::FUN_INSERT_ORDER, L"-1", problem, key, std::move(body));
        return;
    }

    // Drawn after the checks, so a refused insert uses up no number.
    const std::wstring orderNo = std::to_wstring(nextOrderNo_++);
    // These three members overwrite whatever the caller sent under the same names, so a new order
    // starts as working with nothing filled.
    params[L"65"] = orderNo;
    params[L"156"] = kStatusWorking;
    params[L"131"] = L"0";
    // The size before push_back is the new order's position, so this line has to come first.
    // Orders are kept after they end, which keeps the stored positions valid.
    orderIndex_[orderNo] = orders_.size();
    orders_.push_back(params);
    answer[L"65"] = orderNo;

    Json::Value reply(Json::arrayValue);
    reply.append(params);
    // The same record goes out twice: first as the reply with the request's key, then as an order
    // push without one. The first call copies it because the second moves it away.
    QueueLocked(Interface::FUN_INSERT_ORDER, L"0", L"委托已受理", key, reply);
    QueueLocked(kPushOrder, L"0", L"", L"", std::move(reply));
}

std::wstring EntityAccount::InsertRefusalLocked(const Json::Value& params) const {
    // Comes before any look at the parameters, so while the limit lasts even a malformed request
    // gets the flow-control text.
    if (FlowLimitedLocked())
        return kFlowControlText;
    std::wstring problem = InsertProblem(params);
    if (!problem.empty())
        return problem;
    const std::wstring exchange = MemberText(params, L"54");
    const std::wstring code = MemberText(params, L"63");
    // An account made without a contract list (as tests make them) trades whatever it is sent.
    const Contract* contract = nullptr;
    if (!contracts_.empty()) {
        auto found = contractByCodes_.find(std::make_pair(exchange, code));
        // With a contract list, a contract that is not in it is refused, and the lookup is by
        // exchange and code together.
        if (found == contractByCodes_.end())
            return L"合约不存在：" + exchange + L" " + code;
        contract = &contracts_[found->second];
    }
    const std::int64_t volume = PositiveWhole(params[L"130"]);
    if (contract != nullptr) {
        // The largest order of a limit order is "246", of any other price kind "247"; 0 or none: no cap.
        const std::int64_t largest = MemberInt(
            contract->record, MemberText(params, L"40") == L"2" || !params.isMember(L"40") ? L"246" : L"247");
        // A missing "40" falls under the limit-order cap "246", although InsertProblem asks for a
        // price only when "40" is "2". With a cap of 100, a volume of 100 passes and 101 is
        // refused.
        if (largest > 0 && volume > largest)
            return L"委托数量超过合约最大下单量 " + std::to_wstring(largest);
    }
    // Volume is checked at insert because an accepted close freezes it: with 5 held, a working
    // close of 3 leaves 2 for the next one.
    if (IsClose(params)) {
        const std::int64_t available = ClosableLocked(params, MemberText(params, L"117") == L"2");
        // More may be frozen than is held, which makes the number negative; the text then says 0.
        if (volume > available)
            return L"可平仓数量不足：可平 " + std::to_wstring(available > 0 ? available : 0);
    }
    return std::wstring();
}

// What a close of `order`'s contract, direction and hedge flag can still close: the opposite direction's
// closable volume less what working closes hold frozen. For a close of today's positions both today's and
// the whole volume must suffice, as a general close may take today's positions too.
std::int64_t EntityAccount::ClosableLocked(const Json::Value& order, bool todayOnly) const {
    const std::wstring exchange = MemberText(order, L"54");
    const std::wstring code = MemberText(order, L"63");
    const std::wstring direction = MemberText(order, L"112");
    const std::wstring hedge = MemberText(order, L"119");
    // What is closed lies on the other side, while the working closes counted below have the
    // order's own direction.
    const std::wstring held = direction == L"0" ? L"1" : L"0";
    std::int64_t all = 0;
    std::int64_t today = 0;
    for (const Json::Value& p : positions_) {
        if (MemberText(p, L"54") != exchange || MemberText(p, L"63") != code ||
            MemberText(p, L"119") != hedge || MemberText(p, L"112") != held)
            continue;
        const std::int64_t closable = MemberInt(p, L"137");
        all += closable;
        if (MemberText(p, L"742") == L"2")
            today += closable;
    }
    for (const Json::Value& o : orders_) {
        if (!IsWorking(o) || !IsClose(o) || MemberText(o, L"54") != exchange ||
            MemberText(o, L"63") != code || MemberText(o, L"119") != hedge ||
            MemberText(o, L"112") != direction)
            continue;
        // Only the unfilled rest is frozen, since the filled part has already been taken off the
        // positions: a close of 4 with 1 filled holds back 3.
        const std::int64_t frozen = MemberInt(o, L"130") - MemberInt(o, L"131");
        all -= frozen;
        if (MemberText(o, L"117") == L"2")
            today -= frozen;
    }
    // With 3 earlier and 2 today, a working general close of 4 leaves 1 in all while today's count
    // is still 2. A close of today's then gets the smaller number, 1; otherwise the two orders
    // together could close 6 of 5.
    return todayOnly ? std::min(all, today) : all;
}

void EntityAccount::CancelLocked(Json::Value& answer, const Json::Value& request) {
    const std::wstring key = outbox_->NextRequestKey();
    const Json::Value params = RequestRecord(request);
    // A request without a record, or without "65", gives the empty text. Order numbers are decimal
    // texts, so it is found in no index entry and ends in the refusal below.
    const std::wstring orderNo = MemberText(params, L"65");
    answer = Json::Value(Json::objectValue);
    answer[L"5"] = key;

    // Cancels fall under the same limit as inserts, and the order stays working when one is
    // refused.
    if (FlowLimitedLocked()) {
        Json::Value body(Json::arrayValue);
        if (params.isObject())
            body.append(params);
        QueueLocked(Interface::FUN_CANCEL_ORDER, L"-1", kFlowControlText, key, std::move(body));
        return;
    }

    auto found = orderIndex_.find(orderNo);
    // An unknown order and one that is already filled or cancelled get the same refusal, so
    // cancelling twice changes nothing the second time.
    if (found == orderIndex_.end() || !IsWorking(orders_[found->second])) {
        Json::Value body(Json::arrayValue);
        if (params.isObject())
            body.append(params);
        QueueLocked(Interface::FUN_CANCEL_ORDER, L"-1", L"委托不存在或已不可撤单", key, std::move(body));
        return;
    }
    Json::Value& order = orders_[found->second];
    // A cancel after a partial fill has its own status, as the filled part stands. With either
    // status the order is no longer working, which also frees the volume a close had frozen,
    // without further bookkeeping.
    order[L"156"] = MemberInt(order, L"131") > 0 ? kStatusPartlyCancelled : kStatusCancelled;
    answer[L"65"] = orderNo;

    Json::Value body(Json::arrayValue);
    body.append(order);
    // As with an insert, the reply with its key comes first and the order push second, both with
    // the order as it is after the cancel.
    QueueLocked(Interface::FUN_CANCEL_ORDER, L"0", L"撤单成功", key, body);
    QueueLocked(kPushOrder, L"0", L"", L"", std::move(body));
}

// Builds {"EAccountID": id, "RawContent": [head, record, ...]}. The head has the return code in
// "1", the text in "2" and the function number in "3"; an accepted insert gives "0" in "1" and the
// order as the only record.
void EntityAccount::QueueLocked(int funId, const std::wstring& retCode, const std::wstring& message,
                                const std::wstring& requestKey, Json::Value records) {
    Json::Value head(Json::objectValue);
    head[L"1"] = retCode;
    head[L"2"] = message;
    head[L"3"] = std::to_wstring(funId);
    // Pushes have no key, and leaving the member out lets a receiver tell them from replies.
    if (!requestKey.empty())
        head[L"5"] = requestKey;
    Json::Value content(Json::arrayValue);
    content.append(std::move(head));
    for (const Json::Value& r : records)
        content.append(r);
    Json::Value param(Json::objectValue);
    param[L"EAccountID"] = id_;
    param[L"RawContent"] = std::move(content);
    // Queued while the account's lock is held, so an account's messages stand in the order in
    // which its state changed.
    outbox_->Add(std::move(param));
}

void EntityAccount::QueryData(Json::Value& answer, const Json::Value& first, const Json::Value&,
                              const Json::Value&) {
    Port::MutexLock lock(mutex_);
    // Looked up by the text of `first`, so the name given to SetData has to be that text. An
    // unknown name is answered with null.
    auto found = data_.find(JsonToString(first));
    answer = found != data_.end() ? found->second : Json::Value();
}

void EntityAccount::Operation32(const Json::Value& value) {
    Port::MutexLock lock(mutex_);
    operation32_.push_back(value);
}

void EntityAccount::ConditionOrderOp(std::wstring& answer, const std::wstring& label,
                                     const Json::Value& request, const std::wstring& idText,
                                     const Json::Value& extra, HWND, const std::wstring& operation) {
    Port::MutexLock lock(mutex_);
    // Noted before anything is checked, so refused and unknown operations are in the list as well.
    conditionOrderCalls_.push_back({label, request, idText, extra, operation});
    Json::Value reply(Json::objectValue);
    auto found = conditionOrders_.find(idText);
    const bool known = operation == L"StartConditionOrder" || operation == L"StopConditionOrder" ||
                       operation == L"DeleteConditionOrder";
    // The operation is judged before the order, so an unknown operation gets its own error even
    // when the id does not exist either.
    if (!known) {
        reply[L"ErrorCode"] = L"unknown condition-order operation";
    } else if (found == conditionOrders_.end()) {
        reply[L"ErrorCode"] = L"no such condition order";
    } else {
        reply[L"ConditionOrderID"] = idText;
        if (operation == L"DeleteConditionOrder") {
            // The erase makes `found` invalid, so nothing after it in this branch may use it.
            conditionOrders_.erase(found);
            reply[L"State"] = L"deleted";
        } else {
            // True for a start and false for a stop. Starting an order that runs already is no
            // error and is answered "running" again.
            found->second = operation == L"StartConditionOrder";
            reply[L"State"] = found->second ? L"running" : L"paused";
        }
    }
    answer = JsonToFastString(reply);
}

void EntityAccount::AddConditionOrder(const std::wstring& idText, bool running) {
    Port::MutexLock lock(mutex_);
    // An id that exists already is kept and just takes the new state.
    conditionOrders_[idText] = running;
}

Json::Value EntityAccount::ConditionOrders() const {
    Port::MutexLock lock(mutex_);
    Json::Value orders(Json::objectValue);
    for (const auto& [id, running] : conditionOrders_)
        orders[id] = running ? L"running" : L"paused";
    return orders;
}

void EntityAccount::Operation40() {
    Port::MutexLock lock(mutex_);
    ++operation40_;
}

bool EntityAccount::GetLookThroughInfo(Json::Value& record) {
    Port::MutexLock lock(mutex_);
    // Null means that no record was set; `record` is then left as the caller passed it.
    if (lookThrough_.isNull())
        return false;
    record = lookThrough_;
    return true;
}

bool EntityAccount::IsFlowControlled() {
    Port::MutexLock lock(mutex_);
    // Asks the same test that inserts and cancels use, so a timed limit that has run out reads as
    // false here without having been cleared.
    return FlowLimitedLocked();
}

// All three values must agree. The manager calls this under its own lock, so the lock order is
// manager, then account; code that holds an account's lock must not call back into the manager.
bool EntityAccount::Matches(const std::wstring& category, const std::wstring& field249,
                            const std::wstring& seat) const {
    Port::MutexLock lock(mutex_);
    std::wstring ownSeat = MemberText(info_, L"879");
    // "SeatNumber" counts only when "879" is missing or empty; when both are set and differ, "879"
    // decides.
    if (ownSeat.empty())
        ownSeat = MemberText(info_, L"SeatNumber");
    return MemberText(info_, L"67") == category && MemberText(info_, L"249") == field249 && ownSeat == seat;
}

// ---- EntityAccountMgr --------------------------------------------------------------------------------

EntityAccountMgr::EntityAccountMgr(Utility::Handle<Interface::MsgCenterI> normalCentre,
                                   std::shared_ptr<Clock> clock)
    : HostService(Interface::kEntityAccountMgrId),
      outbox_(std::make_shared<internal::ReplyOutbox>(std::move(normalCentre))),
      clock_(std::move(clock)) {}

EntityAccountMgr::~EntityAccountMgr() = default;

// Gives an empty handle when the record is no object, has no id, or has an id that is already
// taken; the existing account then stays as it is.
Utility::Handle<EntityAccount> EntityAccountMgr::CreateAccount(const Json::Value& info, int loggerId) {
    if (!info.isObject())
        return {};
    const Json::Value id = GetJsonMember(info, L"EAccountID", Json::Value());
    if (id.isNull())
        return {};
    Json::Value record = info;
    // Replaces a missing "Cache", or one of another kind, by an empty object, so the account's
    // record has an object there from the start. The work is done on a copy, as `info` is the
    // caller's.
    if (!record[L"Cache"].isObject())
        record[L"Cache"] = Json::Value(Json::objectValue);

    Port::MutexLock lock(mutex_);
    // Checked under the same lock as the insertion below, so of two concurrent calls with one id
    // just one succeeds.
    if (accounts_.count(id) != 0)
        return {};
    Utility::Handle<EntityAccount> account(new EntityAccount(std::move(record), loggerId, outbox_, clock_));
    accounts_.emplace(id, account);
    return account;
}

std::size_t EntityAccountMgr::PostPendingReplies() {
    // Runs without the manager's lock, so handlers that the centre calls while posting can look up
    // accounts and trade.
    return outbox_->PostAll();
}

std::size_t EntityAccountMgr::PendingReplies() const {
    return outbox_->Pending();
}

void EntityAccountMgr::GetAccount(Utility::Handle<Interface::EntityAccountI>& account,
                                  const Json::Value& accountId) {
    Port::MutexLock lock(mutex_);
    auto found = accounts_.find(accountId);
    if (found == accounts_.end()) {
        // Empties the caller's handle, so that an account it held before is not taken for the one
        // asked for.
        account = Utility::Handle<Interface::EntityAccountI>();
    } else {
        account = found->second;
    }
}

void EntityAccountMgr::FindAccount(Utility::Handle<Interface::EntityAccountI>& account,
                                   const std::wstring& category, const std::wstring& field249,
                                   const std::wstring& seat) {
    Port::MutexLock lock(mutex_);
    for (const auto& [id, candidate] : accounts_) {
        // The first match in the map's order wins; when several accounts agree in all three
        // values, the others are not reported.
        if (candidate->Matches(category, field249, seat)) {
            account = candidate;
            return;
        }
    }
    account = Utility::Handle<Interface::EntityAccountI>();
}

}  // namespace Olvex::Host
