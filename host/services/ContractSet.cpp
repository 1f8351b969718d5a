// Putting a contract set into the simulated accounts and quote services.
#include "host/services/ContractSet.h"

#include "framework/json/MemberAccess.h"

namespace Olvex::Host {

namespace {

// Validates a whole JSON contract set, then hands its entries to whichever of the three services
// were given. Check finishes before the first write, so a bad entry near the end cannot leave
// earlier ones applied. The apply step reads members without testing their types again, so a new
// member read there needs its test in Check first. Keys must pass IsKey before KeyOf converts
// them; it demands MarketID and QXCode and leaves the other two fields optional.
bool IsKey(const Json::Value& value) {
    return value.isObject() && value.isMember(L"MarketID") && value[L"MarketID"].isInt() &&
           value.isMember(L"QXCode") && value[L"QXCode"].isString();
}

// Absent optional fields become -1: {"MarketID":2100,"QXCode":"m2409b"} gives 2100, "m2409b", -1,
// -1.
ContractKey KeyOf(const Json::Value& value) {
    ContractKey key;
    key.MarketID = GetJsonInt(value, L"MarketID", -1);
    key.QXCode = GetJsonString(value, L"QXCode", std::wstring());
    key.Market = GetJsonInt(value, L"Market", -1);
    key.Serial = GetJsonInt(value, L"Serial", -1);
    return key;
}

// Returns false in every case so that Check can fail in one statement; `error` may be null when
// the caller wants no text.
bool Fail(std::wstring* error, const std::wstring& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

// Tests presence, not null: an explicit "Name": null is a member without being a string, so it is
// refused.
bool IsOptionalText(const Json::Value& entry, const wchar_t* name) {
    return !entry.isMember(name) || entry[name].isString();
}

bool Check(const Json::Value& set, std::wstring* error) {
    if (!set.isObject())
        return Fail(error, L"a contract set is a JSON object");
    const Json::Value& markets = set[L"OptionMarkets"];
    const Json::Value& contracts = set[L"Contracts"];
    const Json::Value& mains = set[L"MainContracts"];
    // A missing list reads as null and passes, and the loops then have nothing to walk. An empty
    // object such as {"Contracts": {}} is refused.
    if ((!markets.isNull() && !markets.isArray()) || (!contracts.isNull() && !contracts.isArray()) ||
        (!mains.isNull() && !mains.isArray()))
        return Fail(error, L"\"OptionMarkets\", \"Contracts\" and \"MainContracts\" must be arrays");
    for (const Json::Value& market : markets) {
        if (!market.isInt())
            return Fail(error, L"an option market is an int: " + market.toFastString());
    }
    for (const Json::Value& entry : contracts) {
        const std::wstring text = entry.toFastString();
        if (!entry.isObject() || !entry[L"Record"].isObject() || !IsKey(entry[L"Key"]))
            return Fail(error, L"a contract needs a \"Record\" object and a \"Key\": " + text);
        if (!IsOptionalText(entry, L"Name") ||
            (entry.isMember(L"PriceScale") && !entry[L"PriceScale"].isInt()))
            return Fail(error, L"\"Name\" is a text and \"PriceScale\" an int: " + text);
        // An empty "Underlying": {} counts as present and fails, because it lacks the key's
        // required fields.
        if (entry.isMember(L"Underlying") && !IsKey(entry[L"Underlying"]))
            return Fail(error, L"\"Underlying\" is a key: " + text);
    }
    for (const Json::Value& entry : mains) {
        if (!entry.isObject() || !IsKey(entry[L"Key"]) || !IsKey(entry[L"Actual"]) ||
            !IsOptionalText(entry, L"Name"))
            return Fail(error,
                        L"a main contract is {\"Key\", \"Name\", \"Actual\"}: " + entry.toFastString());
    }
    return true;
}

}  // namespace

bool ApplyContractSet(const Json::Value& set, EntityAccount* account, BaseQuoteDataService* quotes,
                      OptionsDataService* options, std::wstring* error) {
    if (!Check(set, error))
        return false;
    if (options != nullptr) {
        for (const Json::Value& market : set[L"OptionMarkets"])
            options->AddOptionMarket(market.asInt());
    }
    for (const Json::Value& entry : set[L"Contracts"]) {
        const ContractKey key = KeyOf(entry[L"Key"]);
        // The account receives the key as the set wrote it, while the other services receive the
        // converted ContractKey with its defaults filled in.
        if (account != nullptr)
            account->AddContract(entry[L"Record"], entry[L"Key"]);
        // Without a name no quote record is made, so a PriceScale on its own has no effect.
        if (quotes != nullptr && entry.isMember(L"Name")) {
            StockInfo info;
            info.Name = entry[L"Name"].asString();
            info.PriceScale = GetJsonInt(entry, L"PriceScale", 1);
            quotes->SetStockInfo(key, info);
        }
        if (options != nullptr && entry.isMember(L"Underlying"))
            options->SetOptionInfo(key, KeyOf(entry[L"Underlying"]));
    }
    for (const Json::Value& entry : set[L"MainContracts"]) {
        const ContractKey key = KeyOf(entry[L"Key"]);
        if (quotes != nullptr) {
            if (entry.isMember(L"Name")) {
                StockInfo info;
                info.Name = entry[L"Name"].asString();
                quotes->SetStockInfo(key, info);
            }
            // The mapping is set even when the main contract has no name, and "Actual" need not be
            // among the set's contracts.
            quotes->SetMainContract(key, KeyOf(entry[L"Actual"]));
        }
    }
    return true;
}

}  // namespace Olvex::Host
