// The operation tables of the scenario runner: one line per operation, its argument kinds and the call.
#include "host/internal/ScenarioOps.h"

#include <cstring>
#include <set>
#include <vector>

#include "framework/json/Json.h"

namespace Olvex::Host::internal {

namespace {

using Interface::QXTContractI;
using Interface::QXTEngineI;

Json::Value ToJson(const std::set<Json::Value>& values) {
    Json::Value array(Json::arrayValue);
    for (const Json::Value& value : values)
        array.append(value);
    return array;
}

Json::Value ToJson(const std::vector<std::wstring>& texts) {
    Json::Value array(Json::arrayValue);
    for (const std::wstring& text : texts)
        array.append(Json::Value(text));
    return array;
}

Json::Value ToJson(const QXTContractI::CodeTable& table) {
    Json::Value object(Json::objectValue);
    for (const auto& [key, codes] : table)
        object[key] = ToJson(codes);
    return object;
}

Json::Value ToJson(const QXTContractI::TextTable& table) {
    Json::Value object(Json::objectValue);
    for (const auto& [key, text] : table)
        object[key] = Json::Value(text);
    return object;
}

// clang-format off
const EngineOperation kEngineOperations[] = {
    // Service object, start and stop
    {L"NextSequenceNo", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.NextSequenceNo()); }},
    {L"GetComponentInfo", "j", [](QXTEngineI& e, const Arguments& a) {
        Json::Value info = a.J(0);
        e.GetComponentInfo(info);
        return info;
    }},
    // Global settings and trade lock
    {L"SetGlobalString", "TT", [](QXTEngineI& e, const Arguments& a) {
        e.SetGlobalString(a.T(0).c_str(), a.T(1));
        return Json::Value();
    }},
    {L"SetGlobalDouble", "TD", [](QXTEngineI& e, const Arguments& a) {
        e.SetGlobalDouble(a.T(0).c_str(), a.D(1));
        return Json::Value();
    }},
    {L"SetGlobalInt", "TI", [](QXTEngineI& e, const Arguments& a) {
        e.SetGlobalInt(a.T(0).c_str(), a.I(1));
        return Json::Value();
    }},
    {L"GetGlobalString", "Tt", [](QXTEngineI& e, const Arguments& a) {
        std::wstring value = a.T(1);
        return Json::Value(e.GetGlobalString(a.T(0).c_str(), value));
    }},
    {L"GetGlobalDouble", "T", [](QXTEngineI& e, const Arguments& a) {
        double out = 0.0;
        return Json::Value(e.GetGlobalDouble(a.T(0).c_str(), &out));
    }},
    {L"GetGlobalInt", "T", [](QXTEngineI& e, const Arguments& a) {
        int out = 0;
        return Json::Value(e.GetGlobalInt(a.T(0).c_str(), &out));
    }},
    {L"IsTradeLocked", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.IsTradeLocked()); }},
    // Time stamps, dates and account categories
    {L"GetTimeStamp1", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetTimeStamp1()); }},
    {L"TouchTimeStamp1", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.TouchTimeStamp1()); }},
    {L"GetTimeStamp2", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetTimeStamp2()); }},
    {L"TouchTimeStamp2", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.TouchTimeStamp2()); }},
    {L"GetCurrentDate", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetCurrentDate()); }},
    {L"GetCurrentDateTime", "", [](QXTEngineI& e, const Arguments&) {
        return Json::Value(e.GetCurrentDateTime());
    }},
    {L"GetTradingDay", "J", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.GetTradingDay(a.J(0))); }},
    {L"GetTradeCategory", "J", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.GetTradeCategory(a.J(0)));
    }},
    {L"FindAccountOfCategory", "I", [](QXTEngineI& e, const Arguments& a) {
        return e.FindAccountOfCategory(a.I(0));
    }},
    // Logged accounts, current account and account cache
    {L"ClearLoginRecords", "", [](QXTEngineI& e, const Arguments&) {
        e.ClearLoginRecords();
        return Json::Value();
    }},
    {L"GetLoggedAccountIds", "", [](QXTEngineI& e, const Arguments&) { return ToJson(e.GetLoggedAccountIds()); }},
    {L"GetCurrentAccount", "", [](QXTEngineI& e, const Arguments&) { return e.GetCurrentAccount(); }},
    {L"GetLoggedAccount", "I", [](QXTEngineI& e, const Arguments& a) { return e.GetLoggedAccount(a.I(0)); }},
    {L"SetCurrentAccount", "J", [](QXTEngineI& e, const Arguments& a) {
        e.SetCurrentAccount(a.J(0));
        return Json::Value();
    }},
    {L"RemoveLoginRecord", "IJ", [](QXTEngineI& e, const Arguments& a) {
        return e.RemoveLoginRecord(a.I(0), a.J(1));
    }},
    {L"AddLoginRecord", "IJ", [](QXTEngineI& e, const Arguments& a) {
        e.AddLoginRecord(a.I(0), a.J(1));
        return Json::Value();
    }},
    {L"ClearAccountCache", "J", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.ClearAccountCache(a.J(0)));
    }},
    {L"GetAccountCache", "JI", [](QXTEngineI& e, const Arguments& a) { return e.GetAccountCache(a.J(0), a.I(1)); }},
    {L"SetAccountCache", "JIJ", [](QXTEngineI& e, const Arguments& a) {
        e.SetAccountCache(a.J(0), a.I(1), a.J(2));
        return Json::Value();
    }},
    // Account queries
    {L"QueryAccountRows", "Jj", [](QXTEngineI& e, const Arguments& a) { return e.QueryAccountRows(a.J(0), a.J(1)); }},
    {L"QueryAccountRecords", "Jj", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryAccountRecords(a.J(0), a.J(1));
    }},
    {L"QueryAccountData", "Jjj", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryAccountData(a.J(0), a.J(1), a.J(2));
    }},
    {L"QueryContractInfo", "jjj", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryContractInfo(a.J(0), a.J(1), a.J(2));
    }},
    {L"QueryOrders", "jjj", [](QXTEngineI& e, const Arguments& a) { return e.QueryOrders(a.J(0), a.J(1), a.J(2)); }},
    {L"QueryPositions", "jjj", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryPositions(a.J(0), a.J(1), a.J(2));
    }},
    {L"PassToAccountObjects", "Jj", [](QXTEngineI& e, const Arguments& a) {
        e.PassToAccountObjects(a.J(0), a.J(1));
        return Json::Value();
    }},
    // Trade actions
    {L"DoTradeAction", "JIjjw", [](QXTEngineI& e, const Arguments& a) {
        return e.DoTradeAction(a.J(0), a.I(1), a.J(2), a.J(3), a.W(4));
    }},
    // Close planning, option enquiry, order-type flags and strategy requests
    {L"PlanClosePosition", "JJj", [](QXTEngineI& e, const Arguments& a) {
        return e.PlanClosePosition(a.J(0), a.J(1), a.J(2));
    }},
    {L"SendOptionEnquiry", "JJi", [](QXTEngineI& e, const Arguments& a) {
        return e.SendOptionEnquiry(a.J(0), a.J(1), a.I(2));
    }},
    {L"GetOrderTypeFlags", "TJi", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.GetOrderTypeFlags(a.T(0), a.J(1), a.I(2)));
    }},
    {L"BuildSmartOrderRequest", "JJi", [](QXTEngineI& e, const Arguments& a) {
        return e.BuildSmartOrderRequest(a.J(0), a.J(1), a.I(2));
    }},
    {L"BuildComboOrderRequest", "JJJ", [](QXTEngineI& e, const Arguments& a) {
        return e.BuildComboOrderRequest(a.J(0), a.J(1), a.J(2));
    }},
    {L"BuildStrategyParams", "JJi", [](QXTEngineI& e, const Arguments& a) {
        return e.BuildStrategyParams(a.J(0), a.J(1), a.I(2));
    }},
    // Engine logging and paths
    {L"CreateLogger", "ITT", [](QXTEngineI& e, const Arguments& a) {
        e.CreateLogger(a.I(0), a.T(1), a.T(2));
        return Json::Value();
    }},
    {L"WriteEngineLog", "ITtt", [](QXTEngineI& e, const Arguments& a) {
        e.WriteEngineLog(a.I(0), a.T(1), a.T(2), a.T(3));
        return Json::Value();
    }},
    {L"WriteAccountLog", "IJTtt", [](QXTEngineI& e, const Arguments& a) {
        e.WriteAccountLog(a.I(0), a.J(1), a.T(2), a.T(3), a.T(4));
        return Json::Value();
    }},
    {L"WriteLoggerRaw", "IIITTt", [](QXTEngineI& e, const Arguments& a) {
        e.WriteLoggerRaw(a.I(0), a.I(1), a.I(2), a.T(3), a.T(4), a.T(5));
        return Json::Value();
    }},
    {L"GetUserDataPath", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetUserDataPath()); }},
    {L"GetTradeCfgPath", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetTradeCfgPath()); }},
};

const ContractOperation kContractOperations[] = {
    {L"GetOptionSeriesTable", "J", [](QXTContractI& c, const Arguments& a) {
        return ToJson(c.GetOptionSeriesTable(a.J(0)));
    }},
    {L"GetProductTable", "J", [](QXTContractI& c, const Arguments& a) { return ToJson(c.GetProductTable(a.J(0))); }},
    {L"GetContracts", "Jj", [](QXTContractI& c, const Arguments& a) { return c.GetContracts(a.J(0), a.J(1)); }},
    {L"LoadAccountContracts", "J", [](QXTContractI& c, const Arguments& a) {
        c.LoadAccountContracts(a.J(0));
        return Json::Value();
    }},
    {L"GetProductTypeTable", "J", [](QXTContractI& c, const Arguments& a) {
        return ToJson(c.GetProductTypeTable(a.J(0)));
    }},
    {L"GetCachedContract", "JT", [](QXTContractI& c, const Arguments& a) {
        return c.GetCachedContract(a.J(0), a.T(1));
    }},
    {L"QueryContractInfo", "JJ", [](QXTContractI& c, const Arguments& a) {
        return c.QueryContractInfo(a.J(0), a.J(1), Json::Value());
    }},
    {L"NumericToNamedContract", "J", [](QXTContractI& c, const Arguments& a) {
        return c.NumericToNamedContract(a.J(0));
    }},
    {L"ExtractNumericContract", "J", [](QXTContractI& c, const Arguments& a) {
        return c.ExtractNumericContract(a.J(0));
    }},
    {L"IsSHFEOrINEContract", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsSHFEOrINEContract(a.J(0)));
    }},
    {L"IsDCEContract", "J", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsDCEContract(a.J(0))); }},
    {L"IsCFFEXContract", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsCFFEXContract(a.J(0)));
    }},
    {L"IsCZCEContract", "J", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsCZCEContract(a.J(0))); }},
    {L"IsGFEXContract", "J", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsGFEXContract(a.J(0))); }},
    {L"IsINEContract", "J", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsINEContract(a.J(0))); }},
    {L"IsSameContract", "JJ", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsSameContract(a.J(0), a.J(1)));
    }},
    {L"FindFuturesCodes", "T", [](QXTContractI& c, const Arguments& a) { return ToJson(c.FindFuturesCodes(a.T(0))); }},
    {L"IsComboCode", "T", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsComboCode(a.T(0))); }},
    {L"IsComboContract", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsComboContract(a.J(0)));
    }},
    {L"IsFuturesContract", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsFuturesContract(a.J(0)));
    }},
    {L"IsOptionContract", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsOptionContract(a.J(0)));
    }},
    {L"IsFourExchangeFuturesContract", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsFourExchangeFuturesContract(a.J(0)));
    }},
    {L"GetContractCategory", "J", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(std::wstring(1, c.GetContractCategory(a.J(0), Json::Value())));
    }},
    {L"BuildProductKey", "TTI", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.BuildProductKey(a.T(0), a.T(1), a.I(2)));
    }},
    {L"GetProductCode", "T", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.GetProductCode(a.T(0))); }},
    {L"GetOptionSeries", "T", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.GetOptionSeries(a.T(0)));
    }},
    {L"GetProductIdentifier", "T", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.GetProductIdentifier(a.T(0)));
    }},
    {L"IsExchangeMapOptionMarket", "I", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsExchangeMapOptionMarket(a.I(0)));
    }},
    {L"IsOptionCode", "T", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsOptionCode(a.T(0))); }},
    {L"IsCallOptionCode", "T", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsCallOptionCode(a.T(0)));
    }},
    {L"IsPutOptionCode", "T", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsPutOptionCode(a.T(0)));
    }},
    {L"LookupAccountText", "JIT", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.LookupAccountText(a.J(0), a.I(1), a.T(2)));
    }},
    {L"GetFirstContractOfProduct", "JT", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.GetFirstContractOfProduct(a.J(0), a.T(1)));
    }},
};
// clang-format on

template <class Operation, std::size_t N>
const Operation* Find(const Operation (&table)[N], const std::wstring& name) {
    for (const Operation& operation : table) {
        if (name == operation.name)
            return &operation;
    }
    return nullptr;
}

bool Fits(char kind, const Json::Value& value) {
    const bool optional = kind >= 'a' && kind <= 'z';
    if (optional && value.isNull())
        return true;
    switch (kind) {
        case 'J':
        case 'j':
            return true;
        case 'I':
        case 'i':
            return value.isInt();
        case 'D':
        case 'd':
            return value.isIntegral() || value.type() == Json::realValue;
        case 'T':
        case 't':
            return value.isString();
        case 'W':
        case 'w':
            return value.isNull() || (value.isIntegral() && value.asInt64() == 0);
        default:
            return false;
    }
}

const wchar_t* KindName(char kind) {
    switch (kind) {
        case 'I':
        case 'i':
            return L"an int";
        case 'D':
        case 'd':
            return L"a number";
        case 'T':
        case 't':
            return L"a string";
        case 'W':
        case 'w':
            return L"a window handle (0)";
        default:
            return L"a JSON value";
    }
}

}  // namespace

const Json::Value& Arguments::J(unsigned i) const {
    return i < args_.size() ? args_[i] : Json::Value::null;
}

int Arguments::I(unsigned i) const {
    const Json::Value& value = J(i);
    return value.isInt() ? value.asInt() : 0;
}

double Arguments::D(unsigned i) const {
    const Json::Value& value = J(i);
    return value.isNull() ? 0.0 : value.asDouble();
}

std::wstring Arguments::T(unsigned i) const {
    const Json::Value& value = J(i);
    return value.isString() ? value.asString() : std::wstring();
}

const EngineOperation* FindEngineOperation(const std::wstring& name) {
    return Find(kEngineOperations, name);
}

const ContractOperation* FindContractOperation(const std::wstring& name) {
    return Find(kContractOperations, name);
}

std::wstring CheckArguments(const char* kinds, const Json::Value& args) {
    if (!args.isNull() && !args.isArray())
        return L"\"args\" must be an array";
    const std::size_t total = std::strlen(kinds);
    std::size_t required = 0;
    while (required < total && kinds[required] >= 'A' && kinds[required] <= 'Z')
        ++required;
    const std::size_t given = args.size();
    if (given < required || given > total) {
        std::wstring expected = required == total
                                    ? std::to_wstring(total)
                                    : std::to_wstring(required) + L" to " + std::to_wstring(total);
        return L"takes " + expected + L" argument" + (total == 1 && required == 1 ? L"" : L"s") + L", got " +
               std::to_wstring(given);
    }
    for (std::size_t i = 0; i < given; ++i) {
        if (!Fits(kinds[i], args[static_cast<Json::ArrayIndex>(i)]))
            return L"argument " + std::to_wstring(i + 1) + L" must be " + KindName(kinds[i]);
    }
    return std::wstring();
}

}  // namespace Olvex::Host::internal
