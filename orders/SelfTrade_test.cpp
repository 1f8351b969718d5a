// Tests of the self-trade cancels: which working orders a smart order crosses, the cancel it sends and the
// business event it logs, and the cases in which nothing is looked at.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "orders/OrderPrice.h"

#include "host/services/LogService.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::CallsOf;
using testing::J;
using testing::OrdersTestPlatform;

// The contract service with the quote of one contract: every other operation goes to the recording one.
class QuotedContracts final : public Host::HostService, public Interface::QXTContractI {
public:
    // Builds a book whose only quoted price is ask 1. The levels are cleared, then both sides of
    // each are marked empty, and last the given ask is set; another order of these steps would
    // wipe it out. Passing kEmptyPrice as askPrice gives a book with no price at all.
    QuotedContracts(Utility::Handle<Host::testing::FakeContracts> inner, ContractKey key, int askPrice)
        : HostService(Interface::kQXTContractServiceId), inner_(std::move(inner)), key_(std::move(key)) {
        std::memset(&snapshot_, 0, sizeof snapshot_);
        for (QuoteLevel& level : snapshot_.Levels)
            level.BidPrice = level.AskPrice = kEmptyPrice;
        snapshot_.Levels[0].AskPrice = askPrice;
    }
    // Number of snapshot requests, read by the tests to see that a smart order is priced at most
    // once.
    int snapshots = 0;

    // With a scale of 1, the book's integer 3500 is the price 3500, so asks can be compared
    // directly with the limit prices in the tests. An unknown key gives an empty pointer, which
    // PreventSelfTrade treats as no price.
    std::shared_ptr<StockInfo> GetQuoteInfo(const ContractKey& key) override {
        if (!Known(key))
            return {};
        auto info = std::make_shared<StockInfo>();
        info->PriceScale = 1;
        return info;
    }
    // Copies the whole record out, so a caller may change its snapshot without touching the book.
    bool GetQuoteSnapshot(const ContractKey& key, QuoteSnapshot* snapshot) override {
        // Counted before the key is checked, so a refused request shows up as well.
        ++snapshots;
        if (!Known(key) || snapshot == nullptr)
            return false;
        *snapshot = snapshot_;
        return true;
    }
    // From here on the operations are passed on unchanged, so that answers set on the recording
    // fake stay in force while this service stands in its place.
    CodeTable GetOptionSeriesTable(const Json::Value& accountRecord) override {
        return inner_->GetOptionSeriesTable(accountRecord);
    }
    CodeTable GetProductTable(const Json::Value& accountRecord) override {
        return inner_->GetProductTable(accountRecord);
    }
    Json::Value GetContracts(const Json::Value& accountId, const Json::Value& filter) override {
        return inner_->GetContracts(accountId, filter);
    }
    void LoadAccountContracts(const Json::Value& accountId) override {
        inner_->LoadAccountContracts(accountId);
    }
    TextTable GetProductTypeTable(const Json::Value& accountRecord) override {
        return inner_->GetProductTypeTable(accountRecord);
    }
    Json::Value GetCachedContract(const Json::Value& accountRecord, const std::wstring& code) override {
        return inner_->GetCachedContract(accountRecord, code);
    }
    Json::Value QueryContractInfo(const Json::Value& accountRecord, const Json::Value& contract,
                                  const Json::Value& unused) override {
        return inner_->QueryContractInfo(accountRecord, contract, unused);
    }
    Json::Value NumericToNamedContract(const Json::Value& contract) override {
        return inner_->NumericToNamedContract(contract);
    }
    Json::Value ExtractNumericContract(Json::Value contract) override {
        return inner_->ExtractNumericContract(std::move(contract));
    }
    Json::Value KeyToContract(const Json::Value& accountRecord, const ContractKey& key) override {
        return inner_->KeyToContract(accountRecord, key);
    }
    ContractKey ResolveMainContract(const ContractKey& key) override {
        return inner_->ResolveMainContract(key);
    }
    ContractKey ContractToKey(const Json::Value& accountRecordOrId, const Json::Value& contract) override {
        return inner_->ContractToKey(accountRecordOrId, contract);
    }
    ContractKey ParseContractKey(std::wstring text) override {
        return inner_->ParseContractKey(std::move(text));
    }
    bool IsSHFEOrINEContract(const Json::Value& contract) override {
        return inner_->IsSHFEOrINEContract(contract);
    }
    bool IsDCEContract(const Json::Value& contract) override { return inner_->IsDCEContract(contract); }
    bool IsCFFEXContract(const Json::Value& contract) override { return inner_->IsCFFEXContract(contract); }
    bool IsCZCEContract(const Json::Value& contract) override { return inner_->IsCZCEContract(contract); }
    bool IsGFEXContract(const Json::Value& contract) override { return inner_->IsGFEXContract(contract); }
    bool IsINEContract(const Json::Value& contract) override { return inner_->IsINEContract(contract); }
    bool IsSameContract(const Json::Value& a, const Json::Value& b) override {
        return inner_->IsSameContract(a, b);
    }
    std::vector<std::wstring> FindFuturesCodes(const std::wstring& text) override {
        return inner_->FindFuturesCodes(text);
    }
    bool IsComboCode(const std::wstring& code) override { return inner_->IsComboCode(code); }
    bool IsComboContract(const Json::Value& contract) override { return inner_->IsComboContract(contract); }
    bool IsFuturesContract(const Json::Value& contract) override {
        return inner_->IsFuturesContract(contract);
    }
    bool IsOptionContract(const Json::Value& contract) override { return inner_->IsOptionContract(contract); }
    // The first thing PreventSelfTrade asks for a smart order. Forwarding it keeps the answer that
    // SetUp stored, without which the quote would never be reached.
    bool IsFourExchangeFuturesContract(const Json::Value& contract) override {
        return inner_->IsFourExchangeFuturesContract(contract);
    }
    wchar_t GetContractCategory(const Json::Value& contract, const Json::Value& unused) override {
        return inner_->GetContractCategory(contract, unused);
    }
    std::wstring BuildProductKey(const std::wstring& code, std::wstring name, int width) override {
        return inner_->BuildProductKey(code, std::move(name), width);
    }
    std::wstring GetProductCode(const std::wstring& code) override { return inner_->GetProductCode(code); }
    std::wstring GetOptionSeries(const std::wstring& code) override { return inner_->GetOptionSeries(code); }
    std::wstring GetProductIdentifier(const std::wstring& code) override {
        return inner_->GetProductIdentifier(code);
    }
    bool GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                        std::wstring& name) override {
        return inner_->GetProductName(accountRecordOrId, contract, name);
    }
    bool SplitPriceTypeCode(const wchar_t& code, wchar_t& first, wchar_t& second, wchar_t& third,
                            const Json::Value& unused1, const Json::Value& unused2) override {
        return inner_->SplitPriceTypeCode(code, first, second, third, unused1, unused2);
    }
    bool IsExchangeMapOptionMarket(int marketId) override {
        return inner_->IsExchangeMapOptionMarket(marketId);
    }
    bool IsOptionCode(const std::wstring& code) override { return inner_->IsOptionCode(code); }
    bool IsCallOptionCode(const std::wstring& code) override { return inner_->IsCallOptionCode(code); }
    bool IsPutOptionCode(const std::wstring& code) override { return inner_->IsPutOptionCode(code); }
    std::wstring LookupAccountText(const Json::Value& accountId, int kind, const std::wstring& key) override {
        return inner_->LookupAccountText(accountId, kind, key);
    }
    std::wstring GetFirstContractOfProduct(const Json::Value& accountRecord,
                                           const std::wstring& code) override {
        return inner_->GetFirstContractOfProduct(accountRecord, code);
    }

private:
    // A contract is recognised by market and code together; nothing else in the key is compared.
    bool Known(const ContractKey& key) const {
        return key.MarketID == key_.MarketID && key.QXCode == key_.QXCode;
    }

    // Shared with the platform, so calls forwarded here are recorded in the same fake the tests
    // inspect.
    const Utility::Handle<Host::testing::FakeContracts> inner_;
    const ContractKey key_;
    // Written only in the constructor; a different ask needs a new object.
    QuoteSnapshot snapshot_;
};

// Sets up futures self-trade prevention for account F1. The account and the log are the host's own
// implementations, so a test can judge the outcome by order status and log lines, while the
// contract and engine services give prepared answers and record their calls.
class SelfTradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.UseSettings(J(LR"({"SelfTradePrevention":{"期货":true}})"));
        // The fixture registers its own log so that it can read the lines directly.
        platform.scope.platform.registry->SetService(
            Interface::kLogServiceId, Utility::Handle<Interface::ServiceInterfaceI>(log.get()));
        // Needed after the registry changed, so that the getters look the log service up again.
        Kernel::internal::ClearHandleCaches();
        // The fake is told that each contract belongs to the four exchanges; CrossingTable
        // switches this off for one row.
        platform.contracts->SetAnswer(L"IsFourExchangeFuturesContract", Json::Value(true));
        // This object ends up whole in the context of the logged event, under VAccountID.
        platform.engine->SetAnswer(L"GetLoginTypeVAccount", J(LR"({"VAccountID":"QXTEngine:8"})"));
        account = platform.accounts->CreateAccount(J(LR"({"EAccountID":"F1"})"), 7);
        ASSERT_TRUE(account);
    }

    // A working limit order (or of `kind`) of rb2405 on SHFE; answers its order number.
    std::wstring Work(const wchar_t* direction, const wchar_t* price, const wchar_t* kind = L"2") {
        // The numeric keys are the ones PreventSelfTrade reads back from a working order: "112"
        // for direction, "40" for price kind, "129" for price, "63" and "54" for the log text.
        Json::Value record(Json::objectValue);
        record[L"54"] = L"SHFE";
        record[L"63"] = L"rb2405";
        record[L"112"] = direction;
        record[L"130"] = L"1";
        record[L"40"] = kind;
        record[L"129"] = price;
        Json::Value params(Json::arrayValue);
        // Trade actions take an array of two, with null in front and the record second; the cancel
        // has the same shape.
        params.append(Json::Value());
        params.append(record);
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(6021), params, Json::Value());
        // An answer without a number gives an empty text, for which Status finds no order unless
        // one lacks a number too.
        return GetJsonString(answer, L"65", L"");
    }

    // A smart order of account F1 on rb2405.
    static Json::Value Smart(const wchar_t* direction, const wchar_t* limitPrice,
                             const wchar_t* kind = L"2") {
        // Direction and kind belong in the raw record and the price in the order around it,
        // because PreventSelfTrade reads them from these two places.
        Json::Value raw(Json::objectValue);
        raw[L"54"] = L"SHFE";
        raw[L"63"] = L"rb2405";
        raw[L"112"] = direction;
        raw[L"40"] = kind;
        Json::Value order(Json::objectValue);
        // The order spells this key EAccountId, whereas account records and the event context use
        // EAccountID. The wrong spelling here would leave the account unresolved.
        order[L"EAccountId"] = L"F1";
        order[L"Contract"] = J(LR"({"ExchangeCode":"SHFE","ContractCode":"rb2405"})");
        order[L"ExtRawData"] = raw;
        // An empty text is not a price of zero: it sends the code on to LimitPriceType, or to no
        // price if that is missing too.
        order[L"LimitPrice"] = limitPrice;
        Json::Value smart(Json::objectValue);
        smart[L"Order"] = order;
        return smart;
    }

    // PreventSelfTrade ignores anything but an array, so a single smart order has to be wrapped.
    static Json::Value List(const Json::Value& smart) {
        Json::Value list(Json::arrayValue);
        list.append(smart);
        return list;
    }

    // Withdraws an order without going through PreventSelfTrade, so no event is logged. The table
    // tests use it to clear orders that a row left working.
    void CancelDirectly(const std::wstring& number) {
        Json::Value cancel(Json::objectValue);
        cancel[L"65"] = number;
        Json::Value params(Json::arrayValue);
        params.append(Json::Value());
        params.append(cancel);
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(6022), params, Json::Value());
    }

    // The status of the account's order `number`.
    std::wstring Status(const std::wstring& number) const {
        // In these tests "1" is a working order and "4" a cancelled one. An unknown number gives
        // an empty text, which matches neither, so a mistaken number fails the test.
        for (const Json::Value& order : account->Orders()) {
            if (GetJsonString(order, L"65", L"") == number)
                return GetJsonString(order, L"156", L"");
        }
        return std::wstring();
    }

    // Declared before the log and account handles, so it is destroyed after them.
    OrdersTestPlatform platform;
    // Held by the fixture as well as the registry, so the lines can still be counted after the
    // service was removed from the platform.
    Utility::Handle<Host::LogService> log{new Host::LogService};
    Utility::Handle<Host::EntityAccount> account;
};

// Each row places one working order, submits one smart order and expects either a cancel with one
// event or no change at all.
TEST_F(SelfTradeTest, CrossingTable) {
    struct Row {
        const char* name;
        const wchar_t* direction;  // of the smart order
        const wchar_t* price;      // its limit price
        const wchar_t* kind;       // its price kind
        const wchar_t* working;    // direction of the working order
        const wchar_t* workingPrice;
        const wchar_t* workingKind;
        bool prevention;  // switched on for futures
        bool fourExchanges;
        bool cancelled;
    };
    // The first six rows move the price one tick around 3500 for both sides, which fixes that
    // equal prices cross. The same-direction row has no limit on either side, so only the
    // direction can stop it. Three rows then leave one side without a limit, at prices that do not
    // meet or with none. In the last two rows the working order would cross at any price, so the
    // row passes only if the switch or the exchange check returns first.
    const Row rows[] = {
        {.name = "buy one tick through",
         .direction = L"0",
         .price = L"3501",
         .kind = L"2",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "buy at the sell price",
         .direction = L"0",
         .price = L"3500",
         .kind = L"2",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "buy one tick short",
         .direction = L"0",
         .price = L"3499",
         .kind = L"2",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = false},
        {.name = "sell one tick through",
         .direction = L"1",
         .price = L"3499",
         .kind = L"2",
         .working = L"0",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "sell at the buy price",
         .direction = L"1",
         .price = L"3500",
         .kind = L"2",
         .working = L"0",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "sell one tick short",
         .direction = L"1",
         .price = L"3501",
         .kind = L"2",
         .working = L"0",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = false},
        {.name = "same direction never",
         .direction = L"0",
         .price = L"3600",
         .kind = L"1",
         .working = L"0",
         .workingPrice = L"3500",
         .workingKind = L"1",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = false},
        {.name = "working market order, prices apart",
         .direction = L"0",
         .price = L"3000",
         .kind = L"2",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"1",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "new market order, prices apart",
         .direction = L"1",
         .price = L"4000",
         .kind = L"1",
         .working = L"0",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "new five-level order, no price",
         .direction = L"0",
         .price = L"",
         .kind = L"G",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"2",
         .prevention = true,
         .fourExchanges = true,
         .cancelled = true},
        {.name = "switched off",
         .direction = L"0",
         .price = L"3501",
         .kind = L"2",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"1",
         .prevention = false,
         .fourExchanges = true,
         .cancelled = false},
        {.name = "INE, GFEX and options are not of the four exchanges",
         .direction = L"0",
         .price = L"3501",
         .kind = L"2",
         .working = L"1",
         .workingPrice = L"3500",
         .workingKind = L"1",
         .prevention = true,
         .fourExchanges = false,
         .cancelled = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces the settings of the previous row; an empty object leaves the prevention off.
        platform.UseSettings(row.prevention ? J(LR"({"SelfTradePrevention":{"期货":true}})") : J(L"{}"));
        platform.contracts->SetAnswer(L"IsFourExchangeFuturesContract", Json::Value(row.fourExchanges));
        const std::wstring number = Work(row.working, row.workingPrice, row.workingKind);
        // Without this check, a row that expects no cancel could fail for the wrong reason, as an
        // order that was never accepted has no status.
        ASSERT_EQ(Status(number), L"1");
        // The log keeps growing through the table, so each row compares against the count before
        // its own call.
        const std::size_t events = log->LineCount();

        OrderByStrategy::PreventSelfTrade(List(Smart(row.direction, row.price, row.kind)));

        EXPECT_EQ(Status(number), row.cancelled ? L"4" : L"1");
        // An event must come with a cancel and only with one.
        EXPECT_EQ(log->LineCount(), events + (row.cancelled ? 1u : 0u));
        // A crossed order is already out of the market. One left working could be crossed by the
        // next row and add an unexpected event.
        if (!row.cancelled)
            CancelDirectly(number);  // keeps the rows apart
    }
}

// The smart order buys at 3550: the buy at 3400 is on its own side, the sell at 3500 is crossed,
// and the sell at 3600 is out of reach.
TEST_F(SelfTradeTest, CancelAndEventLine) {
    const std::wstring same = Work(L"0", L"3400");
    const std::wstring crossed = Work(L"1", L"3500");
    const std::wstring beyond = Work(L"1", L"3600");

    OrderByStrategy::PreventSelfTrade(List(Smart(L"0", L"3550")));

    EXPECT_EQ(Status(same), L"1");
    EXPECT_EQ(Status(crossed), L"4");
    EXPECT_EQ(Status(beyond), L"1");
    const auto lines = log->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, Host::LogLine::Kind::kEvent);
    EXPECT_EQ(lines[0].code, 3004);
    // VAccountID holds the engine's complete answer, which explains the nested member of the same
    // name.
    EXPECT_EQ(lines[0].record, J(LR"({"EAccountID":"F1","VAccountID":{"VAccountID":"QXTEngine:8"}})"));
    // Contract, order number and market come from the cancelled working order, not from the smart
    // order.
    EXPECT_EQ(lines[0].text, L"rb2405|委托编号：" + crossed + L"|市场代码：SHFE|自成交撤单");
    EXPECT_EQ(lines[0].detail, L"|自成交撤单");
    EXPECT_EQ(lines[0].third, L"");
    // The context is built once, and its only argument is the login type 8.
    ASSERT_EQ(CallsOf(*platform.engine, L"GetLoginTypeVAccount").size(), 1u);
    EXPECT_EQ(CallsOf(*platform.engine, L"GetLoginTypeVAccount")[0], J(L"[8]"));
}

// The type name is known, but no quote information is available, so the price becomes 0. The two
// limit orders then stay, and only the kind "1" order, which needs no price to cross, is
// cancelled.
TEST_F(SelfTradeTest, PriceByNameWithoutQuoteCancelsOnlyNoLimitKinds) {
    const std::wstring limit = Work(L"1", L"3500");
    const std::wstring market = Work(L"1", L"0", L"1");
    const std::wstring another = Work(L"1", L"3600");
    // The limit price has to be empty, since otherwise it would be used and the type name never
    // looked at.
    Json::Value smart = Smart(L"0", L"");
    smart[L"Order"][L"LimitPriceType"] = L"对手价";

    OrderByStrategy::PreventSelfTrade(List(smart));

    EXPECT_EQ(Status(limit), L"1");
    EXPECT_EQ(Status(market), L"4");
    EXPECT_EQ(Status(another), L"1");
    // One contract query and one quote for the smart order, however many working orders it meets.
    EXPECT_EQ(CallsOf(*platform.contracts, L"GetQuoteSnapshot").size(), 1u);
    // Three working orders are compared, so a count of one shows that a failed pricing is
    // remembered and not tried again.
    EXPECT_EQ(CallsOf(*platform.contracts, L"GetQuoteInfo").size(), 1u);
}

// Prices a buy by the counterparty price, which for a buy is the ask, and sets it against a sell
// at 3500.
TEST_F(SelfTradeTest, PriceByNameFromTheQuote) {
    // Ties the contract to the key that the account answers when asked for it. The key must match
    // the one built below, or the quote service would not know the contract.
    account->AddContract(J(LR"({"54":"SHFE","63":"rb2405"})"), J(LR"({"MarketID":2,"QXCode":"rb2405"})"));
    ContractKey key;
    key.FromJson(J(LR"({"MarketID":2,"QXCode":"rb2405"})"));
    struct Row {
        const char* name;
        int ask;  // ask 1 of the book
        int offset;
        bool tick;  // the smart order names its tick
        bool limitCancelled;
    };
    // With the sell at 3500, an ask of 3500 crosses and 3499 does not. An offset of 1 with a tick
    // of 1.0 gives 3499 + 1 = 3500 and crosses again. The same offset without a tick, or an empty
    // ask, gives no price, so the limit order must stay.
    const Row rows[] = {
        {.name = "at the ask", .ask = 3500, .offset = 0, .tick = false, .limitCancelled = true},
        {.name = "below the ask", .ask = 3499, .offset = 0, .tick = true, .limitCancelled = false},
        {.name = "one tick through the ask", .ask = 3499, .offset = 1, .tick = true, .limitCancelled = true},
        {.name = "an offset without a tick",
         .ask = 3499,
         .offset = 1,
         .tick = false,
         .limitCancelled = false},
        {.name = "empty ask: no price, not a huge one",
         .ask = kEmptyPrice,
         .offset = 0,
         .tick = true,
         .limitCancelled = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The ask is fixed at construction, so each row installs a service of its own.
        Utility::Handle<QuotedContracts> quoted{new QuotedContracts(platform.contracts, key, row.ask)};
        platform.scope.platform.registry->SetService(
            Interface::kQXTContractServiceId, Utility::Handle<Interface::ServiceInterfaceI>(quoted.get()));
        // Without this the getter could still return the service of the previous row.
        Kernel::internal::ClearHandleCaches();
        const std::wstring limit = Work(L"1", L"3500");
        // Acts as a control: it crosses at any price, so its cancel shows that the working orders
        // were examined even in rows where the limit order stays.
        const std::wstring market = Work(L"1", L"0", L"1");
        Json::Value smart = Smart(L"0", L"");
        smart[L"Order"][L"LimitPriceType"] = L"对手价";
        smart[L"Order"][L"LimitPriceOffset"] = row.offset;
        // Left out, and not set to 0, because the rule under test depends on the member being
        // absent.
        if (row.tick)
            smart[L"Order"][L"MiniPriceTick"] = 1.0;

        OrderByStrategy::PreventSelfTrade(List(smart));

        EXPECT_EQ(Status(limit), row.limitCancelled ? L"4" : L"1");
        EXPECT_EQ(Status(market), L"4");
        // At most one and not exactly one, because the row with an offset but no tick returns
        // before it asks for a quote.
        EXPECT_LE(quoted->snapshots, 1);
        // The kind "1" order is cancelled in each row, so only the limit order can be left over.
        if (!row.limitCancelled)
            CancelDirectly(limit);
    }
}

// The missing tick has to be noticed before the quote service is called, not after.
TEST_F(SelfTradeTest, OffsetWithoutTickAsksNoQuote) {
    // Pricing starts only when a working order is looked at, so without this order the test would
    // pass without reaching the check.
    Work(L"1", L"3500");
    Json::Value smart = Smart(L"0", L"");
    smart[L"Order"][L"LimitPriceType"] = L"对手价";
    smart[L"Order"][L"LimitPriceOffset"] = 2;
    OrderByStrategy::PreventSelfTrade(List(smart));
    EXPECT_TRUE(CallsOf(*platform.contracts, L"GetQuoteSnapshot").empty());
    // With no price, the limit order at 3500 is not crossed and nothing is logged.
    EXPECT_EQ(log->LineCount(), 0u);
}

// Goes through the early exits in turn: prevention off, unknown account, and a smart order that is
// not in a list.
TEST_F(SelfTradeTest, NothingIsQueriedWhenSwitchedOffOrForeign) {
    platform.UseSettings(J(L"{}"));
    // This order has no limit and stays working throughout, so any of the calls below that got
    // past its exit for account F1 would cancel it and log an event.
    Work(L"1", L"0", L"1");
    OrderByStrategy::PreventSelfTrade(List(Smart(L"0", L"3500")));
    EXPECT_EQ(log->LineCount(), 0u);
    // The engine is asked only when a context is built for a cancel, so no call means that no
    // crossing was handled.
    EXPECT_TRUE(CallsOf(*platform.engine, L"GetLoginTypeVAccount").empty());

    // An account the platform does not know, and a list that is no array.
    platform.UseSettings(J(LR"({"SelfTradePrevention":{"期货":true}})"));
    Json::Value stranger = Smart(L"0", L"3500");
    // The account manager yields an empty handle for this id, which ends the handling before any
    // order is queried.
    stranger[L"Order"][L"EAccountId"] = L"Gone";
    OrderByStrategy::PreventSelfTrade(List(stranger));
    // The smart order itself would cross; it is skipped only because it is passed as an object and
    // not in an array.
    OrderByStrategy::PreventSelfTrade(Smart(L"0", L"3500"));
    EXPECT_EQ(log->LineCount(), 0u);
}

// The cancel must not depend on logging: it is sent first, and the missing service is noticed only
// when the line is to be written.
TEST_F(SelfTradeTest, MissingLogServiceOnlySkipsTheLine) {
    platform.Remove(Interface::kLogServiceId);
    const std::wstring number = Work(L"1", L"3500");
    OrderByStrategy::PreventSelfTrade(List(Smart(L"0", L"3500")));
    EXPECT_EQ(Status(number), L"4");
    // The fixture's own handle still reaches the log object, which shows that nothing was written
    // to it after its removal.
    EXPECT_EQ(log->LineCount(), 0u);
}

}  // namespace
}  // namespace Olvex::Orders
