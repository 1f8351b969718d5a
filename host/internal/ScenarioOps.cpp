// The operation tables of the scenario runner: one line per operation, its argument kinds and the call.
#include "host/internal/ScenarioOps.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Olvex/Interface/QuoteRecords.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "host/Scenario.h"

namespace Olvex::Host::internal {

namespace {

using Interface::QXTContractI;
using Interface::QXTEngineI;

// Turns a key argument into the ContractKey the interfaces take. An argument left out arrives here
// as JSON null, because Arguments::J answers null past the end, so FromJson has to cope with null
// as well as with an object.
ContractKey Key(const Json::Value& value) {
    ContractKey key;
    key.FromJson(value);
    return key;
}

// The array follows the set's own order, not the order in which values were found, so the same set
// gives the same answer on each run. Starting from arrayValue makes an empty set answer [] and not
// null.
Json::Value ToJson(const std::set<Json::Value>& values) {
    Json::Value array(Json::arrayValue);
    for (const Json::Value& value : values)
        array.append(value);
    return array;
}

// Keeps the vector's order and its duplicates, unlike the overload for sets. An empty vector
// answers [].
Json::Value ToJson(const std::vector<std::wstring>& texts) {
    Json::Value array(Json::arrayValue);
    for (const std::wstring& text : texts)
        array.append(Json::Value(text));
    return array;
}

// Answers an object with one member per table key. The inner ToJson is chosen by the type of the
// table's values, so the overload for that type has to be declared above this one.
Json::Value ToJson(const QXTContractI::CodeTable& table) {
    Json::Value object(Json::objectValue);
    for (const auto& [key, codes] : table)
        object[key] = ToJson(codes);
    return object;
}

// As for the code table, but each key maps to one plain text. An empty table answers {} and not
// null, so a script can tell it from an operation without a result.
Json::Value ToJson(const QXTContractI::TextTable& table) {
    Json::Value object(Json::objectValue);
    for (const auto& [key, text] : table)
        object[key] = Json::Value(text);
    return object;
}

// clang-format off
const EngineOperation kEngineOperations[] = {
    // Service object, start and stop
    {L"NextSequenceNo", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.NextSequenceNo()); }},
    {L"GetComponentInfo", "j", "info", [](QXTEngineI& e, const Arguments& a) {
        // Arguments::J gives a const reference into the step's arguments, while the engine fills
        // in the value it is handed. The copy takes the changes and is the answer; without an
        // argument it starts as null.
        Json::Value info = a.J(0);
        e.GetComponentInfo(info);
        return info;
    }},
    // Global settings and trade lock
    {L"SetGlobalString", "TT", "key value", [](QXTEngineI& e, const Arguments& a) {
        // Arguments::T returns a temporary string, so the pointer from c_str() lives only until
        // this statement ends. That is enough for the call itself; an engine method that keeps the
        // pointer for later would read freed memory. The same holds for the other rows that pass
        // c_str().
        e.SetGlobalString(a.T(0).c_str(), a.T(1));
        // An operation that returns nothing answers JSON null, which every lambda needs because
        // they share one return type. A script sees the same null from a query that found nothing.
        return Json::Value();
    }},
    {L"SetGlobalDouble", "TD", "key value", [](QXTEngineI& e, const Arguments& a) {
        e.SetGlobalDouble(a.T(0).c_str(), a.D(1));
        return Json::Value();
    }},
    {L"SetGlobalInt", "TI", "key value", [](QXTEngineI& e, const Arguments& a) {
        e.SetGlobalInt(a.T(0).c_str(), a.I(1));
        return Json::Value();
    }},
    {L"GetGlobalString", "Tt", "key value", [](QXTEngineI& e, const Arguments& a) {
        // The value is optional and becomes an empty string when it is left out. Only the method's
        // return value is answered; the local string is dropped after the call.
        std::wstring value = a.T(1);
        return Json::Value(e.GetGlobalString(a.T(0).c_str(), value));
    }},
    {L"GetGlobalDouble", "T", "key", [](QXTEngineI& e, const Arguments& a) {
        // The local only gives the method somewhere to write. The answer is the return value, and
        // what lands in out is not passed on.
        double out = 0.0;
        return Json::Value(e.GetGlobalDouble(a.T(0).c_str(), &out));
    }},
    {L"GetGlobalInt", "T", "key", [](QXTEngineI& e, const Arguments& a) {
        int out = 0;
        return Json::Value(e.GetGlobalInt(a.T(0).c_str(), &out));
    }},
    {L"IsTradeLocked", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.IsTradeLocked()); }},
    // Time stamps, dates and account categories
    {L"GetTimeStamp1", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetTimeStamp1()); }},
    {L"TouchTimeStamp1", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.TouchTimeStamp1()); }},
    {L"GetTimeStamp2", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetTimeStamp2()); }},
    {L"TouchTimeStamp2", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.TouchTimeStamp2()); }},
    {L"GetCurrentDate", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetCurrentDate()); }},
    {L"GetCurrentDateTime", "", "", [](QXTEngineI& e, const Arguments&) {
        return Json::Value(e.GetCurrentDateTime());
    }},
    {L"GetTradingDay", "J", "account", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.GetTradingDay(a.J(0))); }},
    {L"GetTradeCategory", "J", "account", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.GetTradeCategory(a.J(0)));
    }},
    {L"FindAccountOfCategory", "I", "category", [](QXTEngineI& e, const Arguments& a) {
        return e.FindAccountOfCategory(a.I(0));
    }},
    // Logged accounts, current account and account cache
    {L"ClearLoginRecords", "", "", [](QXTEngineI& e, const Arguments&) {
        e.ClearLoginRecords();
        return Json::Value();
    }},
    {L"GetLoggedAccountIds", "", "", [](QXTEngineI& e, const Arguments&) { return ToJson(e.GetLoggedAccountIds()); }},
    {L"GetCurrentAccount", "", "", [](QXTEngineI& e, const Arguments&) { return e.GetCurrentAccount(); }},
    {L"GetLoggedAccount", "I", "loginType", [](QXTEngineI& e, const Arguments& a) { return e.GetLoggedAccount(a.I(0)); }},
    {L"SetCurrentAccount", "J", "account", [](QXTEngineI& e, const Arguments& a) {
        e.SetCurrentAccount(a.J(0));
        return Json::Value();
    }},
    {L"RemoveLoginRecord", "IJ", "loginType accountId", [](QXTEngineI& e, const Arguments& a) {
        return e.RemoveLoginRecord(a.I(0), a.J(1));
    }},
    {L"AddLoginRecord", "IJ", "loginType accountId", [](QXTEngineI& e, const Arguments& a) {
        e.AddLoginRecord(a.I(0), a.J(1));
        return Json::Value();
    }},
    {L"ClearAccountCache", "J", "account", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.ClearAccountCache(a.J(0)));
    }},
    {L"GetAccountCache", "JI", "account key", [](QXTEngineI& e, const Arguments& a) { return e.GetAccountCache(a.J(0), a.I(1)); }},
    {L"SetAccountCache", "JIJ", "account key value", [](QXTEngineI& e, const Arguments& a) {
        e.SetAccountCache(a.J(0), a.I(1), a.J(2));
        return Json::Value();
    }},
    // Account queries
    {L"QueryAccountRows", "Jj", "account request", [](QXTEngineI& e, const Arguments& a) { return e.QueryAccountRows(a.J(0), a.J(1)); }},
    {L"QueryAccountRecords", "Jj", "account request", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryAccountRecords(a.J(0), a.J(1));
    }},
    {L"QueryAccountData", "Jjj", "account first second", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryAccountData(a.J(0), a.J(1), a.J(2));
    }},
    {L"QueryContractInfo", "jjj", "account request params", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryContractInfo(a.J(0), a.J(1), a.J(2));
    }},
    {L"QueryOrders", "jjj", "account first second", [](QXTEngineI& e, const Arguments& a) { return e.QueryOrders(a.J(0), a.J(1), a.J(2)); }},
    {L"QueryPositions", "jjj", "account first second", [](QXTEngineI& e, const Arguments& a) {
        return e.QueryPositions(a.J(0), a.J(1), a.J(2));
    }},
    {L"PassToAccountObjects", "Jj", "account value", [](QXTEngineI& e, const Arguments& a) {
        e.PassToAccountObjects(a.J(0), a.J(1));
        return Json::Value();
    }},
    // Trade actions
    {L"DoTradeAction", "JIjjw", "account nFunID vParam vOption hWnd", [](QXTEngineI& e, const Arguments& a) {
        // Only the account and nFunID are required. With args [account, 5] the two JSON parameters
        // arrive as null and the window as nullptr, because the accessors of Arguments supply a
        // default for a position past the end.
        return e.DoTradeAction(a.J(0), a.I(1), a.J(2), a.J(3), a.W(4));
    }},
    // Close planning, option enquiry, order-type flags and strategy requests
    {L"PlanClosePosition", "JJj", "account order unused", [](QXTEngineI& e, const Arguments& a) {
        return e.PlanClosePosition(a.J(0), a.J(1), a.J(2));
    }},
    {L"SendOptionEnquiry", "JJi", "account contract unused", [](QXTEngineI& e, const Arguments& a) {
        // The trailing int may be left out and then arrives as 0, so the engine cannot tell an
        // omitted value from an explicit 0.
        return e.SendOptionEnquiry(a.J(0), a.J(1), a.I(2));
    }},
    {L"GetOrderTypeFlags", "TJi", "priceType contract marketId", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.GetOrderTypeFlags(a.T(0), a.J(1), a.I(2)));
    }},
    {L"BuildSmartOrderRequest", "JJi", "account order orderSource", [](QXTEngineI& e, const Arguments& a) {
        return e.BuildSmartOrderRequest(a.J(0), a.J(1), a.I(2));
    }},
    {L"BuildComboOrderRequest", "JJJ", "account smartOrderList comboItem", [](QXTEngineI& e, const Arguments& a) {
        return e.BuildComboOrderRequest(a.J(0), a.J(1), a.J(2));
    }},
    {L"OpenAccountConfig", "TIJ", "path fileType account", [](QXTEngineI& e, const Arguments& a) {
        e.OpenAccountConfig(a.T(0).c_str(), a.I(1), a.J(2));
        return Json::Value();
    }},
    {L"SetAccountConfigString", "TTTIIJ", "section key value fileType mode account",
     [](QXTEngineI& e, const Arguments& a) {
         e.SetAccountConfigString(a.T(0).c_str(), a.T(1).c_str(), a.T(2).c_str(), a.I(3), a.I(4), a.J(5));
         return Json::Value();
     }},
    {L"ExecuteStrategyCommand", "JJT", "account item command", [](QXTEngineI& e, const Arguments& a) {
        return e.ExecuteStrategyCommand(a.J(0), a.J(1), a.T(2));
    }},
    {L"HandleSuspendTimeReject", "JJJwi", "account order errorInfo hWnd orderSource",
     [](QXTEngineI& e, const Arguments& a) {
         // Both trailing arguments are optional, but they are matched by position. To give
         // orderSource without a window, a script fills the window's place with null, as in
         // [account, order, errorInfo, null, 3]; Fits accepts the null and W turns it into
         // nullptr.
         return Json::Value(e.HandleSuspendTimeReject(a.J(0), a.J(1), a.J(2), a.W(3), a.I(4)));
     }},
    {L"BuildStrategyParams", "JJi", "account order orderSource", [](QXTEngineI& e, const Arguments& a) {
        return e.BuildStrategyParams(a.J(0), a.J(1), a.I(2));
    }},
    // Engine logging and paths
    {L"CreateLogger", "ITT", "id path name", [](QXTEngineI& e, const Arguments& a) {
        e.CreateLogger(a.I(0), a.T(1), a.T(2));
        return Json::Value();
    }},
    {L"WriteEngineLog", "ITtt", "level text detail module", [](QXTEngineI& e, const Arguments& a) {
        // The detail and module texts arrive as empty strings when they are left out or null.
        e.WriteEngineLog(a.I(0), a.T(1), a.T(2), a.T(3));
        return Json::Value();
    }},
    {L"WriteAccountLog", "IJTtt", "level account text detail module", [](QXTEngineI& e, const Arguments& a) {
        e.WriteAccountLog(a.I(0), a.J(1), a.T(2), a.T(3), a.T(4));
        return Json::Value();
    }},
    {L"WriteLoggerRaw", "IIITTt", "loggerId kind level module text unused", [](QXTEngineI& e, const Arguments& a) {
        e.WriteLoggerRaw(a.I(0), a.I(1), a.I(2), a.T(3), a.T(4), a.T(5));
        return Json::Value();
    }},
    {L"GetUserDataPath", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetUserDataPath()); }},
    {L"GetTradeCfgPath", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.GetTradeCfgPath()); }},
    // String encryption: [cipher, key] in hexadecimal, or null when nothing was encrypted
    {L"EncryptString", "TT", "text password", [](QXTEngineI& e, const Arguments& a) {
        std::wstring cipherHex;
        std::wstring keyHex;
        if (!e.EncryptString(a.T(0), a.T(1), cipherHex, keyHex))
            return Json::Value();
        // The cipher comes first and the key second, which is the order of DecryptString's
        // parameters, so the answered pair can be used unchanged as that operation's args.
        Json::Value pair(Json::arrayValue);
        pair.append(Json::Value(cipherHex));
        pair.append(Json::Value(keyHex));
        return pair;
    }},
    {L"DecryptString", "TT", "cipherHex keyHex", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.DecryptString(a.T(0), a.T(1)));
    }},
    // Account configuration (the string read answers its text; the JSON read its value)
    {L"SaveAccountConfig", "IJ", "fileType account", [](QXTEngineI& e, const Arguments& a) {
        e.SaveAccountConfig(a.I(0), a.J(1));
        return Json::Value();
    }},
    {L"GetAccountConfigInt", "TTIIJ", "section key defaultValue fileType account", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.GetAccountConfigInt(a.T(0).c_str(), a.T(1).c_str(), a.I(2), a.I(3), a.J(4)));
    }},
    {L"SetAccountConfigInt", "TTIIIJ", "section key value fileType mode account", [](QXTEngineI& e, const Arguments& a) {
        e.SetAccountConfigInt(a.T(0).c_str(), a.T(1).c_str(), a.I(2), a.I(3), a.I(4), a.J(5));
        return Json::Value();
    }},
    {L"GetAccountConfigString", "TTTIJ", "section key defaultValue fileType account", [](QXTEngineI& e, const Arguments& a) {
        // The method writes into a caller's buffer and is told its size, 4096 wide characters
        // including the terminator. The buffer starts zeroed, so a call that writes nothing
        // answers an empty string.
        std::vector<wchar_t> buffer(4096, L'\0');
        e.GetAccountConfigString(a.T(0).c_str(), a.T(1).c_str(), a.T(2).c_str(), buffer.data(),
                                 static_cast<int>(buffer.size()), a.I(3), a.J(4));
        // Reads up to the first zero character, which drops the unused rest of the buffer.
        // Building the string from the whole vector would answer 4096 characters, most of them
        // zeros for a short text.
        return Json::Value(std::wstring(buffer.data()));
    }},
    {L"GetAccountConfigJson", "TTJIJ", "section key defaultValue fileType account", [](QXTEngineI& e, const Arguments& a) {
        // Starts as null and is answered whatever the method returns, so null is also what a
        // script sees when the method leaves it alone.
        Json::Value out;
        e.GetAccountConfigJson(a.T(0).c_str(), a.T(1).c_str(), a.J(2), out, a.I(3), a.J(4));
        return out;
    }},
    {L"RemoveAccountConfig", "TTIIJ", "section key fileType mode account", [](QXTEngineI& e, const Arguments& a) {
        e.RemoveAccountConfig(a.T(0).c_str(), a.T(1).c_str(), a.I(2), a.I(3), a.J(4));
        return Json::Value();
    }},
    {L"GetLoginTypeVAccount", "I", "loginType", [](QXTEngineI& e, const Arguments& a) { return e.GetLoginTypeVAccount(a.I(0)); }},
    {L"GetAccountKey", "J", "account", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.GetAccountKey(a.J(0))); }},
    {L"ForgetAccount", "J", "account", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.ForgetAccount(a.J(0))); }},
    // Bindings answer {"Result", "VAccount", "Error"}
    {L"BindVirtualAccount", "IJ", "loginType entityAccount", [](QXTEngineI& e, const Arguments& a) {
        // The method reports through these two locals as well as through its return value. All
        // three are answered even when the binding fails, so a script can check the error text
        // together with the result.
        Json::Value vAccount;
        std::wstring error;
        Json::Value answer(Json::objectValue);
        // The call has to be a statement of its own before the next two lines, since they copy
        // what it wrote into vAccount and error. Filling the members earlier would answer the
        // empty starting values.
        answer[L"Result"] = e.BindVirtualAccount(a.I(0), a.J(1), vAccount, error);
        answer[L"VAccount"] = vAccount;
        answer[L"Error"] = error;
        return answer;
    }},
    {L"BindVirtualAccountOfType", "IIJ", "loginType accountType entityAccount", [](QXTEngineI& e, const Arguments& a) {
        // Same answer as BindVirtualAccount, with the account type passed as an extra argument.
        // The call again has to come before its outputs are copied into the answer.
        Json::Value vAccount;
        std::wstring error;
        Json::Value answer(Json::objectValue);
        answer[L"Result"] = e.BindVirtualAccountOfType(a.I(0), a.I(1), a.J(2), vAccount, error);
        answer[L"VAccount"] = vAccount;
        answer[L"Error"] = error;
        return answer;
    }},
    // Look-through and terminal records answer {"Result", "Record"}
    {L"CollectLookThroughInfo", "Jw", "account parent", [](QXTEngineI& e, const Arguments& a) {
        // Output only: it starts as null and no argument feeds it, in contrast to GetTerminalInfo,
        // whose record the script may supply.
        Json::Value record;
        Json::Value answer(Json::objectValue);
        answer[L"Result"] = e.CollectLookThroughInfo(a.J(0), record, a.W(1));
        answer[L"Record"] = record;
        return answer;
    }},
    {L"GetTerminalInfo", "j", "record", [](QXTEngineI& e, const Arguments& a) {
        // The record goes in and comes out, so the const argument is copied first and the copy is
        // answered after the call.
        Json::Value record = a.J(0);
        Json::Value answer(Json::objectValue);
        answer[L"Result"] = e.GetTerminalInfo(record);
        answer[L"Record"] = record;
        return answer;
    }},
    {L"OptionEnquiryByKey", "JJi", "account key extra", [](QXTEngineI& e, const Arguments& a) {
        return e.OptionEnquiryByKey(a.J(0), Key(a.J(1)), a.I(2));
    }},
    // Suspension texts, cloud condition orders
    {L"IsSuspendText", "JT", "account text", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.IsSuspendText(a.J(0), a.T(1))); }},
    {L"AddToCustomBlockAfterBuy", "JJ", "account contract", [](QXTEngineI& e, const Arguments& a) {
        e.AddToCustomBlockAfterBuy(a.J(0), a.J(1));
        return Json::Value();
    }},
    {L"IsCloudEnabled", "", "", [](QXTEngineI& e, const Arguments&) { return Json::Value(e.IsCloudEnabled()); }},
    {L"CheckCloudEnabled", "w", "parent", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.CheckCloudEnabled(a.W(0))); }},
    {L"CheckCloudAccount", "Jw", "account parent", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.CheckCloudAccount(a.J(0), a.W(1))); }},
    {L"CanUseCloudConditionOrder", "Jw", "account parent", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.CanUseCloudConditionOrder(a.J(0), a.W(1)));
    }},
    {L"PopConditionOrderParamPanel", "JJJ", "context1 preOrderParam context2", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.PopConditionOrderParamPanel(a.J(0), a.J(1), a.J(2)));
    }},
    {L"ControlConditionOrder", "JIIw", "account command conditionOrderId parent", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.ControlConditionOrder(a.J(0), a.I(1), a.I(2), a.W(3)));
    }},
    {L"CallCloudConditionOrderOp", "JTJTJWT", "account label request idText extra parent operation",
     [](QXTEngineI& e, const Arguments& a) {
         // The window kind is a capital W here because the required operation text follows it.
         // CheckArguments counts only the leading capitals as required, so optional kinds must
         // stand at the end of a row. A script without a window still writes null or 0 in this
         // place.
         return Json::Value(e.CallCloudConditionOrderOp(a.J(0), a.T(1), a.J(2), a.T(3), a.J(4), a.W(5), a.T(6)));
     }},
    // Timed cancel-all, flow control and cancel work (TakeCancelWork answers [[option, follow-up], ...])
    {L"ApplyTimedCancelAll", "j", "option", [](QXTEngineI& e, const Arguments& a) { return e.ApplyTimedCancelAll(a.J(0)); }},
    {L"OnTimedCancelAll", "", "", [](QXTEngineI& e, const Arguments&) {
        e.OnTimedCancelAll();
        return Json::Value();
    }},
    {L"IsInOrderFlowControl", "J", "account", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.IsInOrderFlowControl(a.J(0))); }},
    {L"PromptOrderFlowControl", "Jw", "account parent", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.PromptOrderFlowControl(a.J(0), a.W(1)));
    }},
    {L"QueueCancelWork", "JJji", "account orders followUp option", [](QXTEngineI& e, const Arguments& a) {
        e.QueueCancelWork(a.J(0), a.J(1), a.J(2), a.I(3));
        return Json::Value();
    }},
    {L"TakeCancelWork", "WJJJI", "window account head record byRequestKey", [](QXTEngineI& e, const Arguments& a) {
        // Begins as an array so that having no work to take answers [] and not null.
        Json::Value answer(Json::arrayValue);
        // The flag is passed as an int, and any value but 0 counts as true. Taken entries are
        // answered in the order the engine gives them.
        for (const auto& [option, followUp] : e.TakeCancelWork(a.W(0), a.J(1), a.J(2), a.J(3), a.I(4) != 0)) {
            Json::Value pair(Json::arrayValue);
            pair.append(Json::Value(option));
            pair.append(followUp);
            answer.append(pair);
        }
        return answer;
    }},
    // Smart orders (UpdateSmartOrder answers {"Failed", "OrderFrom", "Order"})
    {L"RegisterSmartOrders", "JI", "submission orderFrom", [](QXTEngineI& e, const Arguments& a) {
        e.RegisterSmartOrders(a.J(0), a.I(1));
        return Json::Value();
    }},
    {L"UpdateSmartOrder", "jJ", "context message", [](QXTEngineI& e, const Arguments& a) {
        // The pair starts as 0 and null, so OrderFrom and Order have defined values in the answer
        // even when the method writes nothing to it.
        std::pair<int, Json::Value> out{0, Json::Value()};
        Json::Value answer(Json::objectValue);
        answer[L"Failed"] = e.UpdateSmartOrder(a.J(0), a.J(1), &out);
        answer[L"OrderFrom"] = out.first;
        answer[L"Order"] = out.second;
        return answer;
    }},
    {L"OnSmartOrderState", "WjJ", "window context message", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.OnSmartOrderState(a.W(0), a.J(1), a.J(2)));
    }},
    // Account and contract tests, held-back instructions (TakeQueuedInstructs answers [[name, {...}], ...])
    {L"IsPlainContract", "T", "code", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.IsPlainContract(a.T(0))); }},
    {L"CheckConnected", "Jw", "account parent", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.CheckConnected(a.J(0), a.W(1))); }},
    {L"IsCurrentAccount", "J", "eAccountId", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.IsCurrentAccount(a.J(0))); }},
    {L"IsAccountLoggedIn", "J", "eAccountId", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.IsAccountLoggedIn(a.J(0))); }},
    {L"QueueInstructWhileLocked", "JTjj", "key instruct param option", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.QueueInstructWhileLocked(a.J(0), a.T(1), a.J(2), a.J(3)));
    }},
    {L"TakeQueuedInstructs", "J", "key", [](QXTEngineI& e, const Arguments& a) {
        // Answers an array of pairs instead of an object keyed by name, so the order of the
        // instructions and any repeated name survive.
        Json::Value answer(Json::arrayValue);
        for (const auto& [name, value] : e.TakeQueuedInstructs(a.J(0))) {
            Json::Value pair(Json::arrayValue);
            pair.append(Json::Value(name));
            pair.append(value);
            answer.append(pair);
        }
        return answer;
    }},
    {L"DropQueuedInstructs", "J", "key", [](QXTEngineI& e, const Arguments& a) {
        e.DropQueuedInstructs(a.J(0));
        return Json::Value();
    }},
    {L"ViewTradeInfo", "", "", [](QXTEngineI& e, const Arguments&) {
        e.ViewTradeInfo();
        return Json::Value();
    }},
    {L"Reserved47", "jjj", "unused1 unused2 unused3", [](QXTEngineI& e, const Arguments& a) { return e.Reserved47(a.J(0), a.J(1), a.J(2)); }},
    {L"Reserved94", "jjj", "unused1 unused2 unused3", [](QXTEngineI& e, const Arguments& a) {
        return Json::Value(e.Reserved94(a.J(0), a.J(1), a.J(2)));
    }},
    // Trade window registry (PopWindow answers whether it gave a window back, and which by name)
    {L"SetMainWindow", "W", "hwnd", [](QXTEngineI& e, const Arguments& a) {
        // A window argument is given as "$win:NAME" or as 0 or null. Both of the latter pass
        // nullptr to the engine, and so does a name that is not among the scenario's windows.
        e.SetMainWindow(a.W(0));
        return Json::Value();
    }},
    {L"PushWindow", "W", "hwnd", [](QXTEngineI& e, const Arguments& a) {
        e.PushWindow(a.W(0));
        return Json::Value();
    }},
    {L"PopWindow", "W", "hwnd", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.PopWindow(a.W(0)) != nullptr); }},
    {L"ActivateWindow", "W", "hwnd", [](QXTEngineI& e, const Arguments& a) {
        e.ActivateWindow(a.W(0));
        return Json::Value();
    }},
    {L"IsActiveWindowOrChild", "W", "hwnd", [](QXTEngineI& e, const Arguments& a) { return Json::Value(e.IsActiveWindowOrChild(a.W(0))); }},
};

// Each row holds the name, one kind letter per argument, the argument names separated by single
// spaces, and the call. A capital letter marks a required argument, a small one an optional
// argument. Letters and names must agree in number and in order, and the positions used in the
// lambda must match them, since nothing checks the lambda. A name may also stand in the engine
// table, as QueryContractInfo does; the two tables are searched separately.
const ContractOperation kContractOperations[] = {
    {L"GetOptionSeriesTable", "J", "accountRecord", [](QXTContractI& c, const Arguments& a) {
        return ToJson(c.GetOptionSeriesTable(a.J(0)));
    }},
    {L"GetProductTable", "J", "accountRecord", [](QXTContractI& c, const Arguments& a) { return ToJson(c.GetProductTable(a.J(0))); }},
    {L"GetContracts", "Jj", "accountId filter", [](QXTContractI& c, const Arguments& a) { return c.GetContracts(a.J(0), a.J(1)); }},
    {L"LoadAccountContracts", "J", "accountId", [](QXTContractI& c, const Arguments& a) {
        c.LoadAccountContracts(a.J(0));
        return Json::Value();
    }},
    {L"GetProductTypeTable", "J", "accountRecord", [](QXTContractI& c, const Arguments& a) {
        return ToJson(c.GetProductTypeTable(a.J(0)));
    }},
    {L"GetCachedContract", "JT", "accountRecord code", [](QXTContractI& c, const Arguments& a) {
        return c.GetCachedContract(a.J(0), a.T(1));
    }},
    {L"QueryContractInfo", "JJ", "accountRecord contract", [](QXTContractI& c, const Arguments& a) {
        // The third argument is fixed to null, so this row takes two arguments, while the engine's
        // operation of the same name lets a script pass three.
        return c.QueryContractInfo(a.J(0), a.J(1), Json::Value());
    }},
    {L"NumericToNamedContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return c.NumericToNamedContract(a.J(0));
    }},
    {L"ExtractNumericContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return c.ExtractNumericContract(a.J(0));
    }},
    {L"IsSHFEOrINEContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsSHFEOrINEContract(a.J(0)));
    }},
    {L"IsDCEContract", "J", "contract", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsDCEContract(a.J(0))); }},
    {L"IsCFFEXContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsCFFEXContract(a.J(0)));
    }},
    {L"IsCZCEContract", "J", "contract", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsCZCEContract(a.J(0))); }},
    {L"IsGFEXContract", "J", "contract", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsGFEXContract(a.J(0))); }},
    {L"IsINEContract", "J", "contract", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsINEContract(a.J(0))); }},
    {L"IsSameContract", "JJ", "a b", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsSameContract(a.J(0), a.J(1)));
    }},
    {L"FindFuturesCodes", "T", "text", [](QXTContractI& c, const Arguments& a) { return ToJson(c.FindFuturesCodes(a.T(0))); }},
    {L"IsComboCode", "T", "code", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsComboCode(a.T(0))); }},
    {L"IsComboContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsComboContract(a.J(0)));
    }},
    {L"IsFuturesContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsFuturesContract(a.J(0)));
    }},
    {L"IsOptionContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsOptionContract(a.J(0)));
    }},
    {L"IsFourExchangeFuturesContract", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsFourExchangeFuturesContract(a.J(0)));
    }},
    {L"GetContractCategory", "J", "contract", [](QXTContractI& c, const Arguments& a) {
        // The category is a single wide character. Wrapping it in a string of length one makes the
        // script see a text and not a character code. The second parameter of the method is fixed
        // to null.
        return Json::Value(std::wstring(1, c.GetContractCategory(a.J(0), Json::Value())));
    }},
    {L"BuildProductKey", "TTI", "code name width", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.BuildProductKey(a.T(0), a.T(1), a.I(2)));
    }},
    {L"GetProductCode", "T", "code", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.GetProductCode(a.T(0))); }},
    {L"GetOptionSeries", "T", "code", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.GetOptionSeries(a.T(0)));
    }},
    {L"GetProductIdentifier", "T", "code", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.GetProductIdentifier(a.T(0)));
    }},
    {L"IsExchangeMapOptionMarket", "I", "marketId", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsExchangeMapOptionMarket(a.I(0)));
    }},
    {L"IsOptionCode", "T", "code", [](QXTContractI& c, const Arguments& a) { return Json::Value(c.IsOptionCode(a.T(0))); }},
    {L"IsCallOptionCode", "T", "code", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsCallOptionCode(a.T(0)));
    }},
    {L"IsPutOptionCode", "T", "code", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.IsPutOptionCode(a.T(0)));
    }},
    {L"LookupAccountText", "JIT", "accountId kind key", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.LookupAccountText(a.J(0), a.I(1), a.T(2)));
    }},
    {L"GetFirstContractOfProduct", "JT", "accountRecord code", [](QXTContractI& c, const Arguments& a) {
        return Json::Value(c.GetFirstContractOfProduct(a.J(0), a.T(1)));
    }},
    // Contract keys are passed and answered as {"MarketID", "QXCode", "Market", "Serial"}
    {L"GetQuoteInfo", "J", "key", [](QXTContractI& c, const Arguments& a) {
        // The shared pointer is held in a local so that the record stays alive while its fields
        // are copied below.
        const std::shared_ptr<StockInfo> info = c.GetQuoteInfo(Key(a.J(0)));
        // Without a record the answer is null, which a script can tell from a record whose name is
        // empty.
        if (!info)
            return Json::Value();
        Json::Value record(Json::objectValue);
        record[L"Name"] = info->Name;
        record[L"PriceScale"] = info->PriceScale;
        return record;
    }},
    {L"KeyToContract", "JJ", "accountRecord key", [](QXTContractI& c, const Arguments& a) {
        return c.KeyToContract(a.J(0), Key(a.J(1)));
    }},
    {L"ResolveMainContract", "J", "key", [](QXTContractI& c, const Arguments& a) {
        return c.ResolveMainContract(Key(a.J(0))).ToJson();
    }},
    {L"ContractToKey", "JJ", "accountRecordOrId contract", [](QXTContractI& c, const Arguments& a) {
        // ToJson answers the key in the same form that Key reads, so the result can be passed on
        // as the key of GetQuoteInfo or KeyToContract.
        return c.ContractToKey(a.J(0), a.J(1)).ToJson();
    }},
    {L"ParseContractKey", "T", "text", [](QXTContractI& c, const Arguments& a) {
        return c.ParseContractKey(a.T(0)).ToJson();
    }},
    // The snapshot's prices: {"LastPrice", "LimitUpPrice", "LimitDownPrice"}, or null without one
    {L"GetQuoteSnapshot", "J", "key", [](QXTContractI& c, const Arguments& a) {
        // The braces zero the snapshot, so a price that the method does not set is answered as 0
        // and not as a stray value.
        QuoteSnapshot snapshot{};
        // A false return answers null before any price is read, so zero prices always come from a
        // snapshot that was delivered.
        if (!c.GetQuoteSnapshot(Key(a.J(0)), &snapshot))
            return Json::Value();
        Json::Value prices(Json::objectValue);
        prices[L"LastPrice"] = snapshot.LastPrice;
        prices[L"LimitUpPrice"] = snapshot.LimitUpPrice;
        prices[L"LimitDownPrice"] = snapshot.LimitDownPrice;
        return prices;
    }},
    // The name, or null when there is none
    {L"GetProductName", "JJ", "accountRecordOrId contract", [](QXTContractI& c, const Arguments& a) {
        // The text is answered only when the method returns true. A false return gives null even
        // if something was written to name, which keeps a missing name apart from an empty one.
        std::wstring name;
        return c.GetProductName(a.J(0), a.J(1), name) ? Json::Value(name) : Json::Value();
    }},
    // [first, second, third] as one-character texts, or null for a code outside the table
    {L"SplitPriceTypeCode", "T", "code", [](QXTContractI& c, const Arguments& a) {
        // The method takes one character, while a script can only pass a text. Both an empty text
        // and a longer one such as "12" answer null here, and the check also ensures that text[0]
        // is a real character.
        const std::wstring text = a.T(0);
        if (text.size() != 1)
            return Json::Value();
        wchar_t first = 0;
        wchar_t second = 0;
        wchar_t third = 0;
        if (!c.SplitPriceTypeCode(text[0], first, second, third, Json::Value(), Json::Value()))
            return Json::Value();
        Json::Value parts(Json::arrayValue);
        // The order of this list is the order of the answer. Each part becomes a text of length
        // one, so that a script compares characters and not their codes.
        for (wchar_t part : {first, second, third})
            parts.append(Json::Value(std::wstring(1, part)));
        return parts;
    }},
};
// clang-format on

template <class Operation, std::size_t N>
const Operation* Find(const Operation (&table)[N], const std::wstring& name) {
    // A linear search that compares the whole name and respects case, so "isdcecontract" does not
    // find IsDCEContract. The first of two equal names would win. The result points into a table
    // with static storage, so callers may keep it and must not free it. The array reference lets
    // the compiler deduce the length for either table.
    for (const Operation& operation : table) {
        if (name == operation.name)
            return &operation;
    }
    return nullptr;
}

// Tells whether one argument suits its kind letter. The accessors of Arguments quietly turn many
// unsuitable values into defaults, so this test is what makes a wrong type visible to the script's
// author. A new kind letter needs a case here, a phrase in KindName and an accessor.
bool Fits(char kind, const Json::Value& value) {
    const bool optional = kind >= 'a' && kind <= 'z';
    // An explicit null stands for an optional argument that was left out, which lets a script skip
    // one in the middle and still give the next. For a required argument the null goes on to the
    // test of its kind.
    if (optional && value.isNull())
        return true;
    switch (kind) {
        case 'J':
        case 'j':
            // Required means only that the argument must be present. Its value may be anything,
            // even null, since the engine decides what to do with it.
            return true;
        case 'I':
        case 'i':
            return value.isInt();
        case 'D':
        case 'd':
            // Whole numbers are accepted beside real ones, so a script may write 3 as well as 3.5.
            return value.isIntegral() || value.type() == Json::realValue;
        case 'T':
        case 't':
            return value.isString();
        case 'W':
        case 'w':
            // Accepts null, the number 0, or the prefix followed by a name. Each type test stands
            // before the conversion it guards. Searching backwards from position 0 can match only
            // at the start, so it is a starts-with test, and the length test refuses a bare
            // prefix: "$win:main" fits, "$win:" does not. Whether a window of that name exists is
            // not checked here.
            return value.isNull() || (value.isIntegral() && value.asInt64() == 0) ||
                   (value.isString() && value.asString().rfind(kWindowPrefix, 0) == 0 &&
                    value.asString().size() > std::wcslen(kWindowPrefix));
        // An unknown letter refuses the argument, so a mistyped kind in a table shows up as soon
        // as the operation is used with a value.
        default:
            return false;
    }
}

// The phrase completes the sentence "argument N must be ..." in CheckArguments, so it has to
// describe what Fits accepts for the same letter. The default text covers J, whose values Fits
// does not refuse, and letters that it does not know.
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
            return L"a window handle (0 or \"$win:NAME\")";
        default:
            return L"a JSON value";
    }
}

}  // namespace

// The other accessors read through this one, so its null for a position past the end is what gives
// omitted arguments their defaults. It returns a reference and makes no copy; a caller that wants
// to change the value or keep it longer than the arguments must copy it.
const Json::Value& Arguments::J(unsigned i) const {
    return i < args_.size() ? args_[i] : Json::Value::null;
}

// Anything that is not an int reads as 0, including a missing argument, null and a number outside
// the range of int.
int Arguments::I(unsigned i) const {
    const Json::Value& value = J(i);
    return value.isInt() ? value.asInt() : 0;
}

// Only null and a missing argument read as 0.0. Other values go straight to asDouble, so the
// argument should have passed the number test of Fits first.
double Arguments::D(unsigned i) const {
    const Json::Value& value = J(i);
    return value.isNull() ? 0.0 : value.asDouble();
}

// Turns a window argument into the handle registered under its name. It relies on the prefix test
// in Fits: the prefix is cut off by length alone, and substr throws when the text is shorter than
// that.
HWND Arguments::W(unsigned i) const {
    const Json::Value& value = J(i);
    // Null and the number 0 both mean no window, and so does any argument when no window map was
    // supplied.
    if (!value.isString() || windows_ == nullptr)
        return nullptr;
    // With "$win:main" the key looked up is "main". An unknown name gives nullptr below, which the
    // called operation cannot tell from an intended null window.
    auto found = windows_->find(value.asString().substr(std::wcslen(kWindowPrefix)));
    return found == windows_->end() ? nullptr : found->second;
}

// Returns by value, so the text stays valid however the arguments change, but a pointer from
// c_str() on the result ends with the calling statement. A value that is not a string reads as an
// empty text.
std::wstring Arguments::T(unsigned i) const {
    const Json::Value& value = J(i);
    return value.isString() ? value.asString() : std::wstring();
}

// Null when the engine table has no such name. NearestOperations can then supply names to suggest.
const EngineOperation* FindEngineOperation(const std::wstring& name) {
    return Find(kEngineOperations, name);
}

// Searches the contract table alone, so an engine operation's name gives null here unless both
// tables have it.
const ContractOperation* FindContractOperation(const std::wstring& name) {
    return Find(kContractOperations, name);
}

namespace {

// One line of help: Name(first, second, [optional]).
template <class Operation>
std::wstring Signature(const Operation& operation) {
    // Walks the space-separated names and the kind letters side by side. GetGlobalString has the
    // kinds "Tt" and the names "key value", which gives GetGlobalString(key, [value]); a row
    // without names gives empty parentheses.
    std::wstring line = std::wstring(operation.name) + L"(";
    std::wstring names = Utility::Utf8ToWide(operation.params);
    std::size_t index = 0;
    std::size_t at = 0;
    while (at < names.size()) {
        std::size_t end = names.find(L' ', at);
        if (end == std::wstring::npos)
            end = names.size();
        // The length is tested first because a row may list more names than kinds, and the letter
        // must not be read past the end of the string. A surplus name is shown as required.
        const bool optional = index < std::strlen(operation.kinds) && operation.kinds[index] >= 'a' &&
                              operation.kinds[index] <= 'z';
        if (index > 0)
            line += L", ";
        line += optional ? L"[" + names.substr(at, end - at) + L"]" : names.substr(at, end - at);
        ++index;
        // Steps over the space. After the last name this lies beyond the end of the text, which
        // ends the loop.
        at = end + 1;
    }
    // A table line whose names and kinds differ in number is a mistake in the table; show it.
    if (index != std::strlen(operation.kinds))
        line += L" ?";
    return line + L")";
}

// Edit distance of two names, ignoring the case of ASCII letters; names are short (the longer one is cut
// at 64 characters), so the table of one row is cheap.
std::size_t Distance(const std::wstring& a, const std::wstring& b) {
    // The result counts the insertions, deletions and replacements that turn one name into the
    // other. Characters after the 64th are ignored, so names that differ only beyond that point
    // have distance 0.
    const std::size_t n = std::min<std::size_t>(a.size(), 64);
    const std::size_t m = std::min<std::size_t>(b.size(), 64);
    // After i rounds, row[j] is the distance between the first i characters of a and the first j
    // of b. Before the first round that is j, since j characters have to be inserted into an empty
    // text.
    std::vector<std::size_t> row(m + 1);
    for (std::size_t j = 0; j <= m; ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        // Holds the previous round's value one column to the left, which the row itself no longer
        // has once that column is overwritten. It must be saved before row[0] is set.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t above = row[j];
            const bool same = std::towlower(a[i - 1]) == std::towlower(b[j - 1]);
            // row[j] still has the previous round's value (delete from a), row[j - 1] already has
            // this round's (insert), and diagonal stands for a replacement or a match. For "ab"
            // and "b" the row starts as 0 1, becomes 1 1 after "a" and 2 1 after "b", so the
            // distance is 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[m];
}

template <class Operation, std::size_t N>
void AddCandidates(const Operation (&table)[N], const std::wstring& name,
                   std::vector<std::pair<std::size_t, std::wstring>>& candidates) {
    // Adds one candidate per row in table order, with no limit on the distance. The caller sorts
    // and cuts the list.
    for (const Operation& operation : table)
        candidates.emplace_back(Distance(name, operation.name), operation.name);
}

}  // namespace

// The text is built from the tables on each call, so a new row appears in the help without further
// work. Engine and contract operations are listed apart because a step names them with different
// members, "call" and "contract".
std::wstring OperationsHelp() {
    std::wstring help = L"Engine operations ({\"call\": name, \"args\": [...]}; [optional]):\n";
    for (const EngineOperation& operation : kEngineOperations)
        help += L"  " + Signature(operation) + L"\n";
    help += L"Contract operations ({\"contract\": name, \"args\": [...]}):\n";
    for (const ContractOperation& operation : kContractOperations)
        help += L"  " + Signature(operation) + L"\n";
    return help;
}

// Suggests up to count names from one table, the closest first. There is no cut-off, so even a
// name unlike any operation gets suggestions. Because the distance ignores case and the lookup
// does not, a name that is wrong only in its case finds the right spelling at distance 0.
std::vector<std::wstring> NearestOperations(const std::wstring& name, bool engine, std::size_t count) {
    std::vector<std::pair<std::size_t, std::wstring>> candidates;
    if (engine)
        AddCandidates(kEngineOperations, name, candidates);
    else
        AddCandidates(kContractOperations, name, candidates);
    // The stable sort leaves names of equal distance in table order, so the same mistake gives the
    // same suggestions each time.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::wstring> nearest;
    // Counts the names kept and not the candidates looked at, so a skipped duplicate does not use
    // up a place. A count of 0 gives an empty list.
    for (std::size_t i = 0; i < candidates.size() && nearest.size() < count; ++i) {
        if (std::find(nearest.begin(), nearest.end(), candidates[i].second) == nearest.end())
            nearest.push_back(candidates[i].second);
    }
    return nearest;
}

// Lists the windows a step refers to, without the prefix, so they can be known before the step
// runs. For CheckCloudAccount, with kinds "Jw", the args [account, "$win:main"] give "main". A
// window used twice is listed twice.
std::vector<std::wstring> WindowNames(const ScenarioStep& step) {
    // Stays null for a step of another kind and for an operation that is in neither table; the
    // result is then an empty list and not an error.
    const char* kinds = nullptr;
    if (step.kind == ScenarioStep::Kind::kCall) {
        if (const EngineOperation* operation = FindEngineOperation(step.operation))
            kinds = operation->kinds;
    } else if (step.kind == ScenarioStep::Kind::kContract) {
        if (const ContractOperation* operation = FindContractOperation(step.operation))
            kinds = operation->kinds;
    }
    std::vector<std::wstring> names;
    if (kinds == nullptr || !step.args.isArray())
        return names;
    // Takes the smaller of the two lengths, because optional arguments may be missing from the
    // array and a step may hold more arguments than the operation has kinds.
    const std::size_t count = std::min<std::size_t>(std::strlen(kinds), step.args.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Json::Value& value = step.args[static_cast<Json::ArrayIndex>(i)];
        // Null and 0 name no window and are passed over. As in Arguments::W the prefix is removed
        // by length, so the text is expected to have passed CheckArguments.
        if ((kinds[i] == 'W' || kinds[i] == 'w') && value.isString())
            names.push_back(value.asString().substr(std::wcslen(kWindowPrefix)));
    }
    return names;
}

// Compares a step's arguments with the kind letters of its operation. An empty text means that
// they fit; otherwise the text describes the first mismatch found, with the count checked before
// the types.
std::wstring CheckArguments(const char* kinds, const Json::Value& args) {
    // Missing args count as an empty array, so an operation without required arguments can be
    // called without them.
    if (!args.isNull() && !args.isArray())
        return L"\"args\" must be an array";
    const std::size_t total = std::strlen(kinds);
    // Counts the capitals up to the first small letter. The kinds "JIjjw" give 2 required of 5 in
    // total. A capital after a small letter would not be counted, which is why required arguments
    // come first in a row.
    std::size_t required = 0;
    while (required < total && kinds[required] >= 'A' && kinds[required] <= 'Z')
        ++required;
    const std::size_t given = args.size();
    if (given < required || given > total) {
        // Gives one number when nothing is optional and a range otherwise. One argument for
        // "JIjjw" reports "takes 2 to 5 arguments, got 1", and two for "T" report "takes 1
        // argument, got 2".
        std::wstring expected = required == total
                                    ? std::to_wstring(total)
                                    : std::to_wstring(required) + L" to " + std::to_wstring(total);
        // The singular is used only when exactly one argument is possible. The single optional
        // kind "w" still reads "takes 0 to 1 arguments".
        return L"takes " + expected + L" argument" + (total == 1 && required == 1 ? L"" : L"s") + L", got " +
               std::to_wstring(given);
    }
    // The count test above keeps i within the kind letters. Positions are reported from 1, so
    // args[0] is "argument 1", and optional arguments that were not given are not looked at.
    for (std::size_t i = 0; i < given; ++i) {
        if (!Fits(kinds[i], args[static_cast<Json::ArrayIndex>(i)]))
            return L"argument " + std::to_wstring(i + 1) + L" must be " + KindName(kinds[i]);
    }
    return std::wstring();
}

}  // namespace Olvex::Host::internal
