// QXTContractI, the contract service "Olvex.Platform.Service.QXTContract": 41 operations in slot order.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Olvex/Interface/Common.h"
#include "Olvex/Interface/Service.h"

namespace Olvex::Interface {

// A contract is a named-form object {"ExchangeCode", "ContractCode"} or a trade record with "54" and "63".
// An account record is an object whose "EAccountID" is the account id; "record or id" accepts either.
// Arguments named `unused` are not read.
//
// What each group answers when it cannot answer:
// - Quote pass-through (GetQuoteInfo, GetQuoteSnapshot): an empty pointer, or false with the snapshot
//   untouched, without the quote service; an empty pointer for a key the service does not know.
// - Account tables (GetOptionSeriesTable, GetProductTable, GetProductTypeTable, LookupAccountText): an
//   empty table or text for an account that was never loaded or a key it does not hold.
// - Contract forms and keys: without the account manager or for an unknown account, null (GetContracts,
//   QueryContractInfo, KeyToContract) or the empty key (ContractToKey), and nothing is cached; null from
//   GetContracts also when "ComboContract" keeps no contract, from GetCachedContract for a code the last
//   load did not store, and from the two form conversions unless the contract has both "54" and "63"; the
//   empty key from ResolveMainContract for a main contract that the quote service cannot map, and from
//   ParseContractKey for a text without a comma.
// - Exchange and kind tests: false for a contract that lacks the members read (a value that is not an
//   object has none), '0' from GetContractCategory; IsExchangeMapOptionMarket is false without the options
//   data service, when it refuses the id, and once the search reaches a malformed configured list.
// - Products: empty text from the code functions for a code without product letters or series;
//   GetProductName leaves the name untouched for a contract whose key is unknown or that the quote service
//   does not know, and answers true only for a cached name or a '+' combination (callers read the name);
//   GetFirstContractOfProduct gives the code itself when its product is not in the account's table.
class OLVEX_API QXTContractI : public virtual ServiceInterfaceI {
public:
    ~QXTContractI() override = default;

    using CodeTable = std::map<std::wstring, std::vector<std::wstring>>;
    using TextTable = std::map<std::wstring, std::wstring>;

    // Empty without the quote service or for an unknown key.
    /* 0 */ virtual std::shared_ptr<StockInfo> GetQuoteInfo(const ContractKey& key) = 0;
    // Copies of the account's tables.
    /* 1 */ virtual CodeTable GetOptionSeriesTable(const Json::Value& accountRecord) = 0;
    /* 2 */ virtual CodeTable GetProductTable(const Json::Value& accountRecord) = 0;
    // The account's contracts without the head row, filtered by "ComboContract" / "NotComboContract".
    /* 3 */ virtual Json::Value GetContracts(const Json::Value& accountId, const Json::Value& filter) = 0;
    /* 4 */ virtual void LoadAccountContracts(const Json::Value& accountId) = 0;
    /* 5 */ virtual TextTable GetProductTypeTable(const Json::Value& accountRecord) = 0;
    // Null when the last load stored no contract under the code.
    /* 6 */ virtual Json::Value GetCachedContract(const Json::Value& accountRecord,
                                                  const std::wstring& code) = 0;
    /* 7 */ virtual Json::Value QueryContractInfo(const Json::Value& accountRecord,
                                                  const Json::Value& contract, const Json::Value& unused) = 0;
    // Null unless the contract has both "54" and "63".
    /* 8 */ virtual Json::Value NumericToNamedContract(const Json::Value& contract) = 0;
    /* 9 */ virtual Json::Value ExtractNumericContract(Json::Value contract) = 0;
    /* 10 */ virtual Json::Value KeyToContract(const Json::Value& accountRecord, const ContractKey& key) = 0;
    // The actual contract of a main contract; any other key unchanged.
    /* 11 */ virtual ContractKey ResolveMainContract(const ContractKey& key) = 0;
    /* 12 */ virtual ContractKey ContractToKey(const Json::Value& accountRecordOrId,
                                               const Json::Value& contract) = 0;
    // "(market id,code)"; the empty key when it does not parse.
    /* 13 */ virtual ContractKey ParseContractKey(std::wstring text) = 0;
    // False without the quote service, the snapshot untouched.
    /* 14 */ virtual bool GetQuoteSnapshot(const ContractKey& key, QuoteSnapshot* snapshot) = 0;
    /* 15 */ virtual bool IsSHFEOrINEContract(const Json::Value& contract) = 0;
    /* 16 */ virtual bool IsDCEContract(const Json::Value& contract) = 0;
    /* 17 */ virtual bool IsCFFEXContract(const Json::Value& contract) = 0;
    /* 18 */ virtual bool IsCZCEContract(const Json::Value& contract) = 0;
    /* 19 */ virtual bool IsGFEXContract(const Json::Value& contract) = 0;
    /* 20 */ virtual bool IsINEContract(const Json::Value& contract) = 0;
    /* 21 */ virtual bool IsSameContract(const Json::Value& a, const Json::Value& b) = 0;
    /* 22 */ virtual std::vector<std::wstring> FindFuturesCodes(const std::wstring& text) = 0;
    /* 23 */ virtual bool IsComboCode(const std::wstring& code) = 0;
    /* 24 */ virtual bool IsComboContract(const Json::Value& contract) = 0;
    /* 25 */ virtual bool IsFuturesContract(const Json::Value& contract) = 0;
    /* 26 */ virtual bool IsOptionContract(const Json::Value& contract) = 0;
    // A futures contract of SHFE, DCE, CZCE or CFFEX (INE and GFEX are not among the four).
    /* 27 */ virtual bool IsFourExchangeFuturesContract(const Json::Value& contract) = 0;
    // Futures / option: a two-leg combination 'f'; INE '9' / 'c'; SHFE (and INE known only from "54")
    // '1' / '2'; DCE '3' / '4'; CZCE '5' / '6'; CFFEX '7' / '8'; GFEX 'd' / 'e'; anything else '0'.
    /* 28 */ virtual wchar_t GetContractCategory(const Json::Value& contract, const Json::Value& unused) = 0;
    /* 29 */ virtual std::wstring BuildProductKey(const std::wstring& code, std::wstring name, int width) = 0;
    /* 30 */ virtual std::wstring GetProductCode(const std::wstring& code) = 0;
    /* 31 */ virtual std::wstring GetOptionSeries(const std::wstring& code) = 0;
    /* 32 */ virtual std::wstring GetProductIdentifier(const std::wstring& code) = 0;
    /* 33 */ virtual bool GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                                         std::wstring& name) = 0;
    // False and nothing written for a code outside the table.
    /* 34 */ virtual bool SplitPriceTypeCode(const wchar_t& code, wchar_t& first, wchar_t& second,
                                             wchar_t& third, const Json::Value& unused1,
                                             const Json::Value& unused2) = 0;
    /* 35 */ virtual bool IsExchangeMapOptionMarket(int marketId) = 0;
    /* 36 */ virtual bool IsOptionCode(const std::wstring& code) = 0;
    /* 37 */ virtual bool IsCallOptionCode(const std::wstring& code) = 0;
    /* 38 */ virtual bool IsPutOptionCode(const std::wstring& code) = 0;
    // `kind` 0 option products, 1 futures products; `key` a contract's "364" value.
    /* 39 */ virtual std::wstring LookupAccountText(const Json::Value& accountId, int kind,
                                                    const std::wstring& key) = 0;
    /* 40 */ virtual std::wstring GetFirstContractOfProduct(const Json::Value& accountRecord,
                                                            const std::wstring& code) = 0;
};

}  // namespace Olvex::Interface
