// The scenario runner's stand-ins: each operation notes its call and answers what the test set.
#include "host/testing/FakeServices.h"

#include <stdexcept>
#include <utility>

namespace Olvex::Host::testing {
namespace {

// Conversions between the operations' arguments and answers and their JSON form.
Json::Value Text(const wchar_t* text) {
    // A null pointer is recorded as an empty string, because building a std::wstring from null is
    // undefined behaviour. In the recorded calls a null argument therefore looks the same as an
    // empty text.
    return Json::Value(std::wstring(text ? text : L""));
}
// Records the handle's value as a number, so a test can compare it without needing a real window.
// A handle made from the value 16 appears as 16, and a null handle as 0.
Json::Value Window(HWND hwnd) {
    return Json::Value(static_cast<Json::Int64>(reinterpret_cast<std::intptr_t>(hwnd)));
}
// Null, which Note returns when no answer was set, reads as 0 here. So does an answer of the wrong
// kind, such as the text "5", without an error to point at the mistake.
int AsInt(const Json::Value& a) {
    return a.isInt() ? a.asInt() : 0;
}
// Only a JSON true counts. An answer of 1 or "true" reads as false, just like an operation without
// an answer.
bool AsBool(const Json::Value& a) {
    return a.isBool() && a.asBool();
}
// Whole numbers are accepted beside reals, so a test may set 5 and get 5.0. The type is checked
// first, and null or text gives 0.0.
double AsDouble(const Json::Value& a) {
    return a.isIntegral() || a.type() == Json::realValue ? a.asDouble() : 0.0;
}
std::wstring AsText(const Json::Value& a) {
    return a.isString() ? a.asString() : std::wstring();
}
// Takes the first character of a text answer, so "12" gives '1'. With no text to take it from, the
// result is the character '0', not a zero character.
wchar_t AsChar(const Json::Value& a) {
    const std::wstring text = AsText(a);
    return text.empty() ? L'0' : text[0];
}
// Duplicates collapse and the array's order is lost: [2, 1, 2] becomes the set of 1 and 2.
// Anything but an array gives an empty set.
std::set<Json::Value> AsSet(const Json::Value& a) {
    std::set<Json::Value> values;
    if (a.isArray()) {
        for (const Json::Value& value : a)
            values.insert(value);
    }
    return values;
}
// Each array element keeps its place. An element that is not text becomes an empty string instead
// of being dropped, so ["a", 1] gives two entries, "a" and an empty one.
std::vector<std::wstring> AsTexts(const Json::Value& a) {
    std::vector<std::wstring> texts;
    if (a.isArray()) {
        for (const Json::Value& value : a)
            texts.push_back(AsText(value));
    }
    return texts;
}
// Each member becomes a table entry, even when its value has the wrong form: {"A": ["x", "y"],
// "B": 3} gives "A" two codes and "B" an empty list. An answer that is no object gives an empty
// table.
Interface::QXTContractI::CodeTable AsCodeTable(const Json::Value& a) {
    Interface::QXTContractI::CodeTable table;
    if (a.isObject()) {
        for (const std::wstring& name : a.getMemberNames())
            table[name] = AsTexts(a[name]);
    }
    return table;
}
// Works like AsCodeTable with a single text per name, so a member whose value is not text stays in
// the table with an empty string.
Interface::QXTContractI::TextTable AsTextTable(const Json::Value& a) {
    Interface::QXTContractI::TextTable table;
    if (a.isObject()) {
        for (const std::wstring& name : a.getMemberNames())
            table[name] = AsText(a[name]);
    }
    return table;
}

// The operations share one pattern: the arguments are turned into JSON in declared order, Note
// records them and looks up the answer by the operation's name, and a converter above turns that
// answer into the return type. No operation changes what another one answers, so setters leave
// getters as they were. The answer does not depend on the arguments either. A test that needs a
// different result for a second call must set a new answer between the two.
class Engine final : public FakeEngine {
public:
    // QXTI
    int OnOperation(OperationResult*, const Json::Value& first, const Json::Value& operation,
                    const Json::Value& value) override {
        // The result is 0 whatever answer was set. The OperationResult pointer is neither recorded
        // nor written.
        Note(L"OnOperation", {first, operation, value});
        return 0;
    }
    std::intptr_t ForwardToFrame(void*) override {
        Note(L"ForwardToFrame", {});
        return 0;
    }
    // Sets the members of the answer (an object) in `info`.
    void GetComponentInfo(Json::Value& info) override {
        // The arguments are copied when Note is called, so the recorded `info` is the one the
        // caller passed, without the members merged in below.
        const Json::Value a = Note(L"GetComponentInfo", {info});
        if (a.isObject()) {
            // Members are set one by one, so those the answer does not name survive: `info` {"a":
            // 1} with the answer {"b": 2} ends up holding both. Without an object as answer,
            // `info` stays untouched.
            for (const std::wstring& name : a.getMemberNames())
                info[name] = a[name];
        }
    }

    /* 0 */ void SaveAccountConfig(int fileType, const Json::Value& account) override {
        // An operation that returns nothing ignores a set answer. A test can still check its
        // recorded arguments or make it throw with SetThrows.
        Note(L"SaveAccountConfig", {Json::Value(fileType), account});
    }
    /* 1 */ void OpenAccountConfig(const wchar_t* path, int fileType, const Json::Value& account) override {
        Note(L"OpenAccountConfig", {Text(path), Json::Value(fileType), account});
    }
    /* 2 */ int GetAccountConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                                    int fileType, const Json::Value& account) override {
        // The default is recorded but not applied: with a default of 5 and no answer set, the
        // caller gets 0. A test that relies on the default has to set it as the answer.
        const Json::Value a =
            Note(L"GetAccountConfigInt",
                 {Text(section), Text(key), Json::Value(defaultValue), Json::Value(fileType), account});
        return AsInt(a);
    }
    /* 3 */ void SetAccountConfigInt(const wchar_t* section, const wchar_t* key, int value, int fileType,
                                     int mode, const Json::Value& account) override {
        Note(L"SetAccountConfigInt", {Text(section), Text(key), Json::Value(value), Json::Value(fileType),
                                      Json::Value(mode), account});
    }
    /* 4 */ void SetAccountConfigString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                        int fileType, int mode, const Json::Value& account) override {
        Note(L"SetAccountConfigString",
             {Text(section), Text(key), Text(value), Json::Value(fileType), Json::Value(mode), account});
    }
    /* 5 */ void GetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, wchar_t*, int bufferLen, int fileType,
                                        const Json::Value& account) override {
        // The buffer is left unwritten, so the caller finds in it what it put there before the
        // call. A null stands in its place in the record, which keeps the later arguments at their
        // declared positions: `bufferLen` at index 4, `fileType` at 5.
        Note(L"GetAccountConfigString", {Text(section), Text(key), Text(defaultValue), Json::Value(),
                                         Json::Value(bufferLen), Json::Value(fileType), account});
    }
    /* 6 */ void GetAccountConfigJson(const wchar_t* section, const wchar_t* key,
                                      const Json::Value& defaultValue, Json::Value& out, int fileType,
                                      const Json::Value& account) override {
        // `out` is recorded as it came in and is not changed; neither the answer nor the default
        // is copied to it.
        Note(L"GetAccountConfigJson",
             {Text(section), Text(key), defaultValue, out, Json::Value(fileType), account});
    }
    /* 7 */ void RemoveAccountConfig(const wchar_t* section, const wchar_t* key, int fileType, int mode,
                                     const Json::Value& account) override {
        Note(L"RemoveAccountConfig",
             {Text(section), Text(key), Json::Value(fileType), Json::Value(mode), account});
    }
    /* 8 */ Json::Value GetLoginTypeVAccount(int loginType) override {
        // The answer goes back as it is, without conversion. With none set the caller receives
        // null, and the same holds for the other operations that return a Json::Value.
        const Json::Value a = Note(L"GetLoginTypeVAccount", {Json::Value(loginType)});
        return a;
    }
    /* 9 */ std::wstring GetAccountKey(const Json::Value& account) override {
        const Json::Value a = Note(L"GetAccountKey", {account});
        return AsText(a);
    }
    /* 10 */ bool ForgetAccount(const Json::Value& account) override {
        const Json::Value a = Note(L"ForgetAccount", {account});
        return AsBool(a);
    }
    /* 11 */ int BindVirtualAccount(int loginType, const Json::Value& entityAccount, Json::Value& vAccountOut,
                                    std::wstring& error) override {
        // Only the int result can be steered. `vAccountOut` and `error` are recorded with their
        // incoming contents and stay as they are, so a caller that reads them after the call sees
        // its own values.
        const Json::Value a = Note(L"BindVirtualAccount",
                                   {Json::Value(loginType), entityAccount, vAccountOut, Json::Value(error)});
        return AsInt(a);
    }
    /* 12 */ int BindVirtualAccountOfType(int loginType, int accountType, const Json::Value& entityAccount,
                                          Json::Value& vAccountOut, std::wstring& error) override {
        const Json::Value a =
            Note(L"BindVirtualAccountOfType", {Json::Value(loginType), Json::Value(accountType),
                                               entityAccount, vAccountOut, Json::Value(error)});
        return AsInt(a);
    }
    /* 13 */ bool CollectLookThroughInfo(const Json::Value& account, Json::Value& out, HWND parent) override {
        // Even when the answer is true, `out` is not filled.
        const Json::Value a = Note(L"CollectLookThroughInfo", {account, out, Window(parent)});
        return AsBool(a);
    }
    /* 14 */ void SetGlobalString(const wchar_t* key, const std::wstring& value) override {
        Note(L"SetGlobalString", {Text(key), Json::Value(value)});
    }
    /* 15 */ void SetGlobalDouble(const wchar_t* key, double value) override {
        Note(L"SetGlobalDouble", {Text(key), Json::Value(value)});
    }
    /* 16 */ void SetGlobalInt(const wchar_t* key, int value) override {
        Note(L"SetGlobalInt", {Text(key), Json::Value(value)});
    }
    /* 17 */ std::wstring GetGlobalString(const wchar_t* key, std::wstring& value) override {
        // Unlike the number getters that follow, this one keeps the caller's value when no text
        // answer is set: a `value` of "d" comes back as "d". A text answer replaces it and is
        // returned as well. The record holds the incoming value.
        const Json::Value a = Note(L"GetGlobalString", {Text(key), Json::Value(value)});
        if (a.isString())
            value = a.asString();
        return value;
    }
    /* 18 */ double GetGlobalDouble(const wchar_t* key, double* out) override {
        // `out` is written without a null check, so callers must pass a valid pointer. It is
        // written even without an answer, which turns a default the caller stored there into 0.0.
        // If the operation is set to throw, the write is not reached.
        const Json::Value a = Note(L"GetGlobalDouble", {Text(key)});
        *out = AsDouble(a);
        return *out;
    }
    /* 19 */ int GetGlobalInt(const wchar_t* key, int* out) override {
        // Follows the same rules as GetGlobalDouble, with 0 as the value when there is no int
        // answer.
        const Json::Value a = Note(L"GetGlobalInt", {Text(key)});
        *out = AsInt(a);
        return *out;
    }
    /* 20 */ bool IsTradeLocked() override {
        const Json::Value a = Note(L"IsTradeLocked", {});
        return AsBool(a);
    }
    /* 21 */ int GetTimeStamp1() override {
        // No clock stands behind the time stamps. Each of the four operations answers under its
        // own name, so touching a stamp does not move what the getter returns.
        const Json::Value a = Note(L"GetTimeStamp1", {});
        return AsInt(a);
    }
    /* 22 */ int TouchTimeStamp1() override {
        const Json::Value a = Note(L"TouchTimeStamp1", {});
        return AsInt(a);
    }
    /* 23 */ int GetTimeStamp2() override {
        const Json::Value a = Note(L"GetTimeStamp2", {});
        return AsInt(a);
    }
    /* 24 */ int TouchTimeStamp2() override {
        const Json::Value a = Note(L"TouchTimeStamp2", {});
        return AsInt(a);
    }
    /* 25 */ std::wstring GetCurrentDate() override {
        // The text is whatever the test set, and empty otherwise, which keeps tests independent of
        // the day they run on.
        const Json::Value a = Note(L"GetCurrentDate", {});
        return AsText(a);
    }
    /* 26 */ std::wstring GetCurrentDateTime() override {
        const Json::Value a = Note(L"GetCurrentDateTime", {});
        return AsText(a);
    }
    /* 27 */ std::wstring GetTradingDay(const Json::Value& account) override {
        const Json::Value a = Note(L"GetTradingDay", {account});
        return AsText(a);
    }
    /* 28 */ bool IsSuspendText(const Json::Value& account, const std::wstring& text) override {
        const Json::Value a = Note(L"IsSuspendText", {account, Json::Value(text)});
        return AsBool(a);
    }
    /* 29 */ void AddToCustomBlockAfterBuy(const Json::Value& account, const Json::Value& contract) override {
        Note(L"AddToCustomBlockAfterBuy", {account, contract});
    }
    /* 30 */ int GetTradeCategory(const Json::Value& account) override {
        const Json::Value a = Note(L"GetTradeCategory", {account});
        return AsInt(a);
    }
    /* 31 */ Json::Value FindAccountOfCategory(int category) override {
        const Json::Value a = Note(L"FindAccountOfCategory", {Json::Value(category)});
        return a;
    }
    /* 32 */ void ClearLoginRecords() override { Note(L"ClearLoginRecords", {}); }
    /* 33 */ std::set<Json::Value> GetLoggedAccountIds() override {
        // With no answer the set is empty, as if nobody were logged in. AddLoginRecord does not
        // add to it.
        const Json::Value a = Note(L"GetLoggedAccountIds", {});
        return AsSet(a);
    }
    /* 34 */ Json::Value GetCurrentAccount() override {
        const Json::Value a = Note(L"GetCurrentAccount", {});
        return a;
    }
    /* 35 */ Json::Value GetLoggedAccount(int loginType) override {
        const Json::Value a = Note(L"GetLoggedAccount", {Json::Value(loginType)});
        return a;
    }
    /* 36 */ void SetCurrentAccount(const Json::Value& account) override {
        // The account is recorded but not remembered: GetCurrentAccount goes on returning its own
        // set answer.
        Note(L"SetCurrentAccount", {account});
    }
    /* 37 */ Json::Value RemoveLoginRecord(int loginType, const Json::Value& accountId) override {
        const Json::Value a = Note(L"RemoveLoginRecord", {Json::Value(loginType), accountId});
        return a;
    }
    /* 38 */ void AddLoginRecord(int loginType, const Json::Value& accountId) override {
        Note(L"AddLoginRecord", {Json::Value(loginType), accountId});
    }
    /* 39 */ bool ClearAccountCache(const Json::Value& account) override {
        const Json::Value a = Note(L"ClearAccountCache", {account});
        return AsBool(a);
    }
    /* 40 */ Json::Value GetAccountCache(const Json::Value& account, int key) override {
        // One answer serves every account and key, because answers are looked up by operation name
        // alone. A value passed to SetAccountCache is not found here either.
        const Json::Value a = Note(L"GetAccountCache", {account, Json::Value(key)});
        return a;
    }
    /* 41 */ void SetAccountCache(const Json::Value& account, int key, const Json::Value& value) override {
        Note(L"SetAccountCache", {account, Json::Value(key), value});
    }
    /* 42 */ Json::Value ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                                const std::wstring& command) override {
        const Json::Value a = Note(L"ExecuteStrategyCommand", {account, item, Json::Value(command)});
        return a;
    }
    /* 43 */ bool HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                          const Json::Value& errorInfo, HWND window,
                                          int orderSource) override {
        // The window goes into the record as its numeric value, as in the other operations that
        // take one, so a test compares it with a number.
        const Json::Value a = Note(L"HandleSuspendTimeReject",
                                   {account, order, errorInfo, Window(window), Json::Value(orderSource)});
        return AsBool(a);
    }
    /* 44 */ Json::Value BuildComboOrderRequest(const Json::Value& account, const Json::Value& smartOrderList,
                                                const Json::Value& comboItem) override {
        const Json::Value a = Note(L"BuildComboOrderRequest", {account, smartOrderList, comboItem});
        return a;
    }
    /* 45 */ Json::Value BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                                int orderSource) override {
        const Json::Value a = Note(L"BuildSmartOrderRequest", {account, order, Json::Value(orderSource)});
        return a;
    }
    /* 46 */ Json::Value BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                             int orderSource) override {
        const Json::Value a = Note(L"BuildStrategyParams", {account, order, Json::Value(orderSource)});
        return a;
    }
    /* 47 */ Json::Value Reserved47(const Json::Value& unused1, const Json::Value& unused2,
                                    const Json::Value& unused3) override {
        const Json::Value a = Note(L"Reserved47", {unused1, unused2, unused3});
        return a;
    }
    /* 48 */ Json::Value QueryAccountRows(const Json::Value& account, const Json::Value& request) override {
        // This operation, QueryAccountRecords and QueryAccountData are answered separately. Code
        // that falls back from one to another needs an answer under each name it may reach.
        const Json::Value a = Note(L"QueryAccountRows", {account, request});
        return a;
    }
    /* 49 */ Json::Value QueryAccountRecords(const Json::Value& account,
                                             const Json::Value& request) override {
        const Json::Value a = Note(L"QueryAccountRecords", {account, request});
        return a;
    }
    /* 50 */ Json::Value QueryAccountData(const Json::Value& account, const Json::Value& first,
                                          const Json::Value& second) override {
        const Json::Value a = Note(L"QueryAccountData", {account, first, second});
        return a;
    }
    /* 51 */ Json::Value QueryContractInfo(const Json::Value& account, const Json::Value& request,
                                           const Json::Value& params) override {
        const Json::Value a = Note(L"QueryContractInfo", {account, request, params});
        return a;
    }
    /* 52 */ Json::Value QueryOrders(const Json::Value& account, const Json::Value& first,
                                     const Json::Value& second) override {
        const Json::Value a = Note(L"QueryOrders", {account, first, second});
        return a;
    }
    /* 53 */ Json::Value QueryPositions(const Json::Value& account, const Json::Value& first,
                                        const Json::Value& second) override {
        const Json::Value a = Note(L"QueryPositions", {account, first, second});
        return a;
    }
    /* 54 */ void PassToAccountObjects(const Json::Value& account, const Json::Value& value) override {
        Note(L"PassToAccountObjects", {account, value});
    }
    /* 55 */ Json::Value PlanClosePosition(const Json::Value& account, const Json::Value& order,
                                           const Json::Value& unused) override {
        const Json::Value a = Note(L"PlanClosePosition", {account, order, unused});
        return a;
    }
    /* 56 */ Json::Value DoTradeAction(const Json::Value& account, int nFunID, const Json::Value& vParam,
                                       const Json::Value& vOption, HWND hWnd) override {
        // The record holds the function id at index 1 and the window at index 4. Nothing is
        // traded, and a caller that expects an object must be given one as the answer, since the
        // default is null.
        const Json::Value a =
            Note(L"DoTradeAction", {account, Json::Value(nFunID), vParam, vOption, Window(hWnd)});
        return a;
    }
    /* 57 */ int NextSequenceNo() override {
        // There is no counter: each call returns the same number until the test sets another, and
        // 0 if it set none. Code that relies on distinct numbers will see repeats.
        const Json::Value a = Note(L"NextSequenceNo", {});
        return AsInt(a);
    }
    /* 58 */ void CreateLogger(int id, const std::wstring& path, const std::wstring& name) override {
        // No logger is made and no file is opened. The log operations below merely record their
        // texts, so a test can read the log lines from the recorded calls.
        Note(L"CreateLogger", {Json::Value(id), Json::Value(path), Json::Value(name)});
    }
    /* 59 */ void WriteEngineLog(int level, const std::wstring& text, const std::wstring& detail,
                                 const std::wstring& module) override {
        Note(L"WriteEngineLog",
             {Json::Value(level), Json::Value(text), Json::Value(detail), Json::Value(module)});
    }
    /* 60 */ void WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                                  const std::wstring& detail, const std::wstring& module) override {
        Note(L"WriteAccountLog",
             {Json::Value(level), account, Json::Value(text), Json::Value(detail), Json::Value(module)});
    }
    /* 61 */ void WriteLoggerRaw(int loggerId, int kind, int level, const std::wstring& module,
                                 const std::wstring& text, const std::wstring& unused) override {
        Note(L"WriteLoggerRaw", {Json::Value(loggerId), Json::Value(kind), Json::Value(level),
                                 Json::Value(module), Json::Value(text), Json::Value(unused)});
    }
    /* 62 */ std::wstring GetUserDataPath() override {
        // An empty path is the default. Code that appends a file name to it would then build a
        // path without the folder, so tests that touch files should set this answer.
        const Json::Value a = Note(L"GetUserDataPath", {});
        return AsText(a);
    }
    /* 63 */ std::wstring GetTradeCfgPath() override {
        const Json::Value a = Note(L"GetTradeCfgPath", {});
        return AsText(a);
    }
    /* 64 */ bool IsCloudEnabled() override {
        // The cloud checks default to false, and each has its own answer. Setting this one to true
        // does not make CheckCloudEnabled or CheckCloudAccount succeed.
        const Json::Value a = Note(L"IsCloudEnabled", {});
        return AsBool(a);
    }
    /* 65 */ bool CheckCloudEnabled(HWND parent) override {
        const Json::Value a = Note(L"CheckCloudEnabled", {Window(parent)});
        return AsBool(a);
    }
    /* 66 */ bool CheckCloudAccount(const Json::Value& account, HWND parent) override {
        const Json::Value a = Note(L"CheckCloudAccount", {account, Window(parent)});
        return AsBool(a);
    }
    /* 67 */ bool PopConditionOrderParamPanel(const Json::Value& context1, const Json::Value& preOrderParam,
                                              const Json::Value& context2) override {
        const Json::Value a = Note(L"PopConditionOrderParamPanel", {context1, preOrderParam, context2});
        return AsBool(a);
    }
    /* 68 */ bool ControlConditionOrder(const Json::Value& account, int command, int conditionOrderId,
                                        HWND parent) override {
        const Json::Value a = Note(L"ControlConditionOrder", {account, Json::Value(command),
                                                              Json::Value(conditionOrderId), Window(parent)});
        return AsBool(a);
    }
    /* 69 */ bool CallCloudConditionOrderOp(const Json::Value& account, const std::wstring& label,
                                            const Json::Value& request, const std::wstring& idText,
                                            const Json::Value& extra, HWND parent,
                                            const std::wstring& operation) override {
        // The arguments are recorded in their declared order, which puts the operation name last,
        // at index 6, behind the window.
        const Json::Value a =
            Note(L"CallCloudConditionOrderOp", {account, Json::Value(label), request, Json::Value(idText),
                                                extra, Window(parent), Json::Value(operation)});
        return AsBool(a);
    }
    /* 70 */ Json::Value SendOptionEnquiry(const Json::Value& account, const Json::Value& contract,
                                           int unused) override {
        const Json::Value a = Note(L"SendOptionEnquiry", {account, contract, Json::Value(unused)});
        return a;
    }
    /* 71 */ Json::Value OptionEnquiryByKey(const Json::Value& account, const ContractKey&,
                                            int extra) override {
        // The contract key is not turned into JSON. A null marks its place, so `extra` is still
        // found at index 2, but a test cannot tell from the record which contract was asked for.
        const Json::Value a = Note(L"OptionEnquiryByKey", {account, Json::Value(), Json::Value(extra)});
        return a;
    }
    /* 72 */ Json::Value ApplyTimedCancelAll(const Json::Value& option) override {
        const Json::Value a = Note(L"ApplyTimedCancelAll", {option});
        return a;
    }
    /* 73 */ void OnTimedCancelAll() override { Note(L"OnTimedCancelAll", {}); }
    /* 74 */ bool IsPlainContract(const std::wstring& code) override {
        const Json::Value a = Note(L"IsPlainContract", {Json::Value(code)});
        return AsBool(a);
    }
    /* 75 */ bool CheckConnected(const Json::Value& account, HWND parent) override {
        const Json::Value a = Note(L"CheckConnected", {account, Window(parent)});
        return AsBool(a);
    }
    /* 76 */ bool PromptOrderFlowControl(const Json::Value& account, HWND parent) override {
        const Json::Value a = Note(L"PromptOrderFlowControl", {account, Window(parent)});
        return AsBool(a);
    }
    /* 77 */ bool IsInOrderFlowControl(const Json::Value& account) override {
        const Json::Value a = Note(L"IsInOrderFlowControl", {account});
        return AsBool(a);
    }
    /* 78 */ bool IsCurrentAccount(const Json::Value& eAccountId) override {
        const Json::Value a = Note(L"IsCurrentAccount", {eAccountId});
        return AsBool(a);
    }
    /* 79 */ bool AddQuitObserver(Utility::Handle<Interface::QuitObserverI>) override {
        // The observer's handle is dropped on return, even if the answer is true, and the record
        // shows only a null for it. A test can see that an observer was added, not which one.
        const Json::Value a = Note(L"AddQuitObserver", {Json::Value()});
        return AsBool(a);
    }
    /* 80 */ bool RemoveQuitObserver(Utility::Handle<Interface::QuitObserverI>) override {
        const Json::Value a = Note(L"RemoveQuitObserver", {Json::Value()});
        return AsBool(a);
    }
    /* 81 */ void SetMainWindow(HWND hwnd) override { Note(L"SetMainWindow", {Window(hwnd)}); }
    /* 82 */ void PushWindow(HWND hwnd) override { Note(L"PushWindow", {Window(hwnd)}); }
    /* 83 */ HWND PopWindow(HWND hwnd) override {
        // The result is null whatever answer was set, and windows given to PushWindow are not
        // kept.
        Note(L"PopWindow", {Window(hwnd)});
        return nullptr;
    }
    /* 84 */ void ActivateWindow(HWND hwnd) override { Note(L"ActivateWindow", {Window(hwnd)}); }
    /* 85 */ bool IsActiveWindowOrChild(HWND hwnd) override {
        const Json::Value a = Note(L"IsActiveWindowOrChild", {Window(hwnd)});
        return AsBool(a);
    }
    /* 86 */ bool GetTerminalInfo(Json::Value& record) override {
        // `record` is recorded as it came in and is not filled, not even with an answer of true.
        const Json::Value a = Note(L"GetTerminalInfo", {record});
        return AsBool(a);
    }
    /* 87 */ bool CanUseCloudConditionOrder(const Json::Value& account, HWND parent) override {
        const Json::Value a = Note(L"CanUseCloudConditionOrder", {account, Window(parent)});
        return AsBool(a);
    }
    /* 88 */ bool QueueInstructWhileLocked(const Json::Value& key, const std::wstring& instruct,
                                           const Json::Value& param, const Json::Value& option) override {
        // An answer of true tells the caller that the instruction was queued, but nothing is
        // stored for TakeQueuedInstructs to hand out.
        const Json::Value a = Note(L"QueueInstructWhileLocked", {key, Json::Value(instruct), param, option});
        return AsBool(a);
    }
    /* 89 */ std::vector<std::pair<std::wstring, Json::Value>> TakeQueuedInstructs(
        const Json::Value& key) override {
        // The list is empty whatever answer was set, so the replay of queued instructions cannot
        // be driven through this fake.
        Note(L"TakeQueuedInstructs", {key});
        return {};
    }
    /* 90 */ void DropQueuedInstructs(const Json::Value& key) override {
        Note(L"DropQueuedInstructs", {key});
    }
    /* 91 */ void ViewTradeInfo() override { Note(L"ViewTradeInfo", {}); }
    /* 92 */ bool IsAccountLoggedIn(const Json::Value& eAccountId) override {
        // Not connected to GetLoggedAccountIds. A test whose code consults both must give them
        // matching answers.
        const Json::Value a = Note(L"IsAccountLoggedIn", {eAccountId});
        return AsBool(a);
    }
    /* 93 */ bool EncryptString(const std::wstring& text, const std::wstring& password,
                                std::wstring& cipherHex, std::wstring& keyHex) override {
        // Nothing is encrypted. `cipherHex` and `keyHex` are recorded with their incoming contents
        // and are left unchanged, also when the answer is true.
        const Json::Value a = Note(L"EncryptString", {Json::Value(text), Json::Value(password),
                                                      Json::Value(cipherHex), Json::Value(keyHex)});
        return AsBool(a);
    }
    /* 94 */ bool Reserved94(const Json::Value& unused1, const Json::Value& unused2,
                             const Json::Value& unused3) override {
        const Json::Value a = Note(L"Reserved94", {unused1, unused2, unused3});
        return AsBool(a);
    }
    /* 95 */ std::wstring DecryptString(const std::wstring& cipherHex, const std::wstring& keyHex) override {
        // The returned text is the set answer and does not depend on the inputs, so encrypting a
        // text and decrypting it again does not bring it back by itself.
        const Json::Value a = Note(L"DecryptString", {Json::Value(cipherHex), Json::Value(keyHex)});
        return AsText(a);
    }
    /* 96 */ void RegisterSmartOrders(const Json::Value& submission, int orderFrom) override {
        Note(L"RegisterSmartOrders", {submission, Json::Value(orderFrom)});
    }
    /* 97 */ bool UpdateSmartOrder(const Json::Value& context, const Json::Value& message,
                                   std::pair<int, Json::Value>* out) override {
        // `out` appears in the record as null, whether or not the caller passed a pointer.
        const Json::Value a = Note(L"UpdateSmartOrder", {context, message, Json::Value()});
        // An answer {"OrderFrom": origin, "Order": record} reports a failed item and fills `out`.
        if (a.isObject()) {
            // The caller may pass no `out`; the result is true all the same. An answer
            // {"OrderFrom": 2, "Order": {"Id": "O1"}} fills it with 2 and that record. A missing
            // or non-int "OrderFrom" becomes 0 and a missing "Order" becomes null, so even {}
            // counts as a report, with 0 and null.
            if (out)
                *out = {a.isMember(L"OrderFrom") && a[L"OrderFrom"].isInt() ? a[L"OrderFrom"].asInt() : 0,
                        a.isMember(L"Order") ? a[L"Order"] : Json::Value()};
            return true;
        }
        // Any other answer leaves `out` untouched, and only a plain true gives true.
        return AsBool(a);
    }
    /* 98 */ int OnSmartOrderState(HWND window, const Json::Value& context,
                                   const Json::Value& message) override {
        const Json::Value a = Note(L"OnSmartOrderState", {Window(window), context, message});
        return AsInt(a);
    }
    /* 99 */ void QueueCancelWork(const Json::Value& account, const Json::Value& orders,
                                  const Json::Value& followUp, int option) override {
        // The work is recorded but not queued. What TakeCancelWork returns comes from its own
        // answer.
        Note(L"QueueCancelWork", {account, orders, followUp, Json::Value(option)});
    }
    /* 100 */ std::vector<std::pair<int, Json::Value>> TakeCancelWork(HWND window, const Json::Value& account,
                                                                      const Json::Value& head,
                                                                      const Json::Value& record,
                                                                      bool byRequestKey) override {
        const Json::Value a =
            Note(L"TakeCancelWork", {Window(window), account, head, record, Json::Value(byRequestKey)});
        // An answer [[option, follow-up order], ...] is handed back as the pairs.
        std::vector<std::pair<int, Json::Value>> released;
        if (a.isArray()) {
            // Entries that are not a pair starting with an int are skipped without an error: [[1,
            // {"Id": "O1"}], [2], ["x", {}]] releases only the first. The others keep their order.
            for (const Json::Value& pair : a) {
                if (pair.isArray() && pair.size() == 2 && pair[0u].isInt())
                    released.emplace_back(pair[0u].asInt(), pair[1u]);
            }
        }
        // Nothing is used up by taking it. A second call returns the same pairs until the test
        // sets another answer.
        return released;
    }
    /* 101 */ int GetOrderTypeFlags(std::wstring priceType, const Json::Value& contract,
                                    int marketId) override {
        const Json::Value a =
            Note(L"GetOrderTypeFlags", {Json::Value(priceType), contract, Json::Value(marketId)});
        return AsInt(a);
    }
};

// Follows the pattern of Engine for the contract operations. No contract data is held and no code
// or exchange is examined: a question about a contract is answered by operation name, with the
// same result for each contract. Contract keys passed in are recorded as null, and the ways to
// give a key or quote back are limited, as noted at the operations concerned.
class Contracts final : public FakeContracts {
public:
    /* 0 */ std::shared_ptr<StockInfo> GetQuoteInfo(const ContractKey&) override {
        // The pointer is empty whatever answer was set, so code under test only gets to see the
        // case without a quote.
        Note(L"GetQuoteInfo", {Json::Value()});
        return {};
    }
    /* 1 */ CodeTable GetOptionSeriesTable(const Json::Value& accountRecord) override {
        const Json::Value a = Note(L"GetOptionSeriesTable", {accountRecord});
        return AsCodeTable(a);
    }
    /* 2 */ CodeTable GetProductTable(const Json::Value& accountRecord) override {
        const Json::Value a = Note(L"GetProductTable", {accountRecord});
        return AsCodeTable(a);
    }
    /* 3 */ Json::Value GetContracts(const Json::Value& accountId, const Json::Value& filter) override {
        const Json::Value a = Note(L"GetContracts", {accountId, filter});
        return a;
    }
    /* 4 */ void LoadAccountContracts(const Json::Value& accountId) override {
        // Loading has no effect on GetContracts, which returns its set answer before and after
        // this call.
        Note(L"LoadAccountContracts", {accountId});
    }
    /* 5 */ TextTable GetProductTypeTable(const Json::Value& accountRecord) override {
        const Json::Value a = Note(L"GetProductTypeTable", {accountRecord});
        return AsTextTable(a);
    }
    /* 6 */ Json::Value GetCachedContract(const Json::Value& accountRecord,
                                          const std::wstring& code) override {
        const Json::Value a = Note(L"GetCachedContract", {accountRecord, Json::Value(code)});
        return a;
    }
    /* 7 */ Json::Value QueryContractInfo(const Json::Value& accountRecord, const Json::Value& contract,
                                          const Json::Value& unused) override {
        const Json::Value a = Note(L"QueryContractInfo", {accountRecord, contract, unused});
        return a;
    }
    /* 8 */ Json::Value NumericToNamedContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"NumericToNamedContract", {contract});
        return a;
    }
    /* 9 */ Json::Value ExtractNumericContract(Json::Value contract) override {
        // `contract` is the operation's own copy, and it is recorded as received. The answer is
        // not derived from it.
        const Json::Value a = Note(L"ExtractNumericContract", {contract});
        return a;
    }
    /* 10 */ Json::Value KeyToContract(const Json::Value& accountRecord, const ContractKey&) override {
        const Json::Value a = Note(L"KeyToContract", {accountRecord, Json::Value()});
        return a;
    }
    /* 11 */ ContractKey ResolveMainContract(const ContractKey&) override {
        // Returns a default-constructed key and disregards a set answer. The incoming key is not
        // passed through either.
        Note(L"ResolveMainContract", {Json::Value()});
        return {};
    }
    /* 12 */ ContractKey ContractToKey(const Json::Value& accountRecordOrId,
                                       const Json::Value& contract) override {
        ContractKey key;
        // Here an answer does become a key: FromJson reads it into the default-constructed one.
        // Without a set answer FromJson is given null.
        key.FromJson(Note(L"ContractToKey", {accountRecordOrId, contract}));
        return key;
    }
    /* 13 */ ContractKey ParseContractKey(std::wstring text) override {
        // The text is recorded but not parsed, and the result is a default-constructed key even if
        // an answer was set.
        Note(L"ParseContractKey", {Json::Value(text)});
        return {};
    }
    /* 14 */ bool GetQuoteSnapshot(const ContractKey&, QuoteSnapshot*) override {
        // The answer decides only the result. The snapshot is not written, so after true the
        // caller still reads what it held before the call.
        const Json::Value a = Note(L"GetQuoteSnapshot", {Json::Value(), Json::Value()});
        return AsBool(a);
    }
    /* 15 */ bool IsSHFEOrINEContract(const Json::Value& contract) override {
        // The exchange checks know nothing of each other. Setting IsINEContract to true leaves
        // this one false, although an INE contract would satisfy both, so a test must set each
        // check its code may ask.
        const Json::Value a = Note(L"IsSHFEOrINEContract", {contract});
        return AsBool(a);
    }
    /* 16 */ bool IsDCEContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsDCEContract", {contract});
        return AsBool(a);
    }
    /* 17 */ bool IsCFFEXContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsCFFEXContract", {contract});
        return AsBool(a);
    }
    /* 18 */ bool IsCZCEContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsCZCEContract", {contract});
        return AsBool(a);
    }
    /* 19 */ bool IsGFEXContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsGFEXContract", {contract});
        return AsBool(a);
    }
    /* 20 */ bool IsINEContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsINEContract", {contract});
        return AsBool(a);
    }
    /* 21 */ bool IsSameContract(const Json::Value& first, const Json::Value& second) override {
        // The two contracts are not compared. Even identical ones give false unless the answer is
        // true.
        return AsBool(Note(L"IsSameContract", {first, second}));
    }
    /* 22 */ std::vector<std::wstring> FindFuturesCodes(const std::wstring& text) override {
        const Json::Value a = Note(L"FindFuturesCodes", {Json::Value(text)});
        return AsTexts(a);
    }
    /* 23 */ bool IsComboCode(const std::wstring& code) override {
        const Json::Value a = Note(L"IsComboCode", {Json::Value(code)});
        return AsBool(a);
    }
    /* 24 */ bool IsComboContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsComboContract", {contract});
        return AsBool(a);
    }
    /* 25 */ bool IsFuturesContract(const Json::Value& contract) override {
        // Separate from IsOptionContract and IsComboContract: with no answers set a contract is
        // none of these, and a careless test can make it several at once.
        const Json::Value a = Note(L"IsFuturesContract", {contract});
        return AsBool(a);
    }
    /* 26 */ bool IsOptionContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsOptionContract", {contract});
        return AsBool(a);
    }
    /* 27 */ bool IsFourExchangeFuturesContract(const Json::Value& contract) override {
        const Json::Value a = Note(L"IsFourExchangeFuturesContract", {contract});
        return AsBool(a);
    }
    /* 28 */ wchar_t GetContractCategory(const Json::Value& contract, const Json::Value& unused) override {
        // Without a text answer the category is the character '0', supplied by AsChar. A number as
        // answer also ends there, so the category has to be set as text.
        const Json::Value a = Note(L"GetContractCategory", {contract, unused});
        return AsChar(a);
    }
    /* 29 */ std::wstring BuildProductKey(const std::wstring& code, std::wstring name, int width) override {
        const Json::Value a =
            Note(L"BuildProductKey", {Json::Value(code), Json::Value(name), Json::Value(width)});
        return AsText(a);
    }
    /* 30 */ std::wstring GetProductCode(const std::wstring& code) override {
        const Json::Value a = Note(L"GetProductCode", {Json::Value(code)});
        return AsText(a);
    }
    /* 31 */ std::wstring GetOptionSeries(const std::wstring& code) override {
        const Json::Value a = Note(L"GetOptionSeries", {Json::Value(code)});
        return AsText(a);
    }
    /* 32 */ std::wstring GetProductIdentifier(const std::wstring& code) override {
        const Json::Value a = Note(L"GetProductIdentifier", {Json::Value(code)});
        return AsText(a);
    }
    /* 33 */ bool GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                                 std::wstring& name) override {
        // `name` keeps its incoming contents, which are also what the record shows. An answer of
        // true alone does not supply a name.
        const Json::Value a = Note(L"GetProductName", {accountRecordOrId, contract, Json::Value(name)});
        return AsBool(a);
    }
    /* 34 */ bool SplitPriceTypeCode(const wchar_t& code, wchar_t&, wchar_t&, wchar_t&,
                                     const Json::Value& unused1, const Json::Value& unused2) override {
        // The code is wrapped in a text of one character, so that a test can compare it as text.
        // The three output characters are neither read nor written, and nulls hold their places,
        // which puts the last two arguments at indexes 4 and 5.
        const Json::Value a = Note(L"SplitPriceTypeCode", {Json::Value(std::wstring(1, code)), Json::Value(),
                                                           Json::Value(), Json::Value(), unused1, unused2});
        return AsBool(a);
    }
    /* 35 */ bool IsExchangeMapOptionMarket(int marketId) override {
        const Json::Value a = Note(L"IsExchangeMapOptionMarket", {Json::Value(marketId)});
        return AsBool(a);
    }
    /* 36 */ bool IsOptionCode(const std::wstring& code) override {
        // The code is not looked at, and the answers for call and put options are separate from
        // this one. A code made a call option through IsCallOptionCode is still no option here
        // until this answer is set as well.
        const Json::Value a = Note(L"IsOptionCode", {Json::Value(code)});
        return AsBool(a);
    }
    /* 37 */ bool IsCallOptionCode(const std::wstring& code) override {
        const Json::Value a = Note(L"IsCallOptionCode", {Json::Value(code)});
        return AsBool(a);
    }
    /* 38 */ bool IsPutOptionCode(const std::wstring& code) override {
        const Json::Value a = Note(L"IsPutOptionCode", {Json::Value(code)});
        return AsBool(a);
    }
    /* 39 */ std::wstring LookupAccountText(const Json::Value& accountId, int kind,
                                            const std::wstring& key) override {
        // One answer covers each kind and key. To see which was asked for, read indexes 1 and 2 of
        // the recorded call.
        const Json::Value a = Note(L"LookupAccountText", {accountId, Json::Value(kind), Json::Value(key)});
        return AsText(a);
    }
    /* 40 */ std::wstring GetFirstContractOfProduct(const Json::Value& accountRecord,
                                                    const std::wstring& code) override {
        const Json::Value a = Note(L"GetFirstContractOfProduct", {accountRecord, Json::Value(code)});
        return AsText(a);
    }
};

}  // namespace

// Engine sits in an unnamed namespace, so code outside this source file cannot name it and gets an
// instance through this function. Callers work with the FakeEngine type.
Utility::Handle<FakeEngine> FakeEngine::Make() {
    return Utility::Handle<FakeEngine>(new Engine);
}

// The fake carries the engine's service id, the one for the interface it stands in for.
FakeEngine::FakeEngine() : HostService(Interface::kQXTEngineServiceId) {}

// Gives out Contracts as FakeContracts, in the same way as FakeEngine::Make does for Engine.
Utility::Handle<FakeContracts> FakeContracts::Make() {
    return Utility::Handle<FakeContracts>(new Contracts);
}

FakeContracts::FakeContracts() : HostService(Interface::kQXTContractServiceId) {}

// The name must match the text an operation passes to Note, such as L"NextSequenceNo". A misspelt
// name is accepted and simply has no effect. An answer stays in force for repeated calls, and
// setting it again replaces it. The lock allows this while other threads are calling the
// operations.
void CallRecorder::SetAnswer(const std::wstring& name, Json::Value answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[name] = std::move(answer);
}

// Throwing takes precedence over an answer: an operation with both set still throws. Adding the
// same name twice changes nothing.
void CallRecorder::SetThrows(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    throwing_.insert(name);
}

// Returns a copy taken under the lock, so the caller can walk through it while other threads go on
// recording. Calls made later do not appear in it; ask again to see them.
std::vector<FakeCall> CallRecorder::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Every operation of both fakes passes through here. The call is recorded first, then the throw
// list is checked, then the answer is looked up. The lock is held across the three steps, so calls
// from several threads are recorded one after another and each sees a consistent set of answers.
Json::Value CallRecorder::Note(const wchar_t* name, std::initializer_list<Json::Value> args) {
    // Starting from an array value makes an operation without arguments record [] rather than
    // null. The array is built before the lock is taken, as it uses only the call's own data.
    Json::Value array(Json::arrayValue);
    for (const Json::Value& arg : args)
        array.append(arg);
    std::lock_guard<std::mutex> lock(mutex_);
    // This has to come before the throw below; otherwise a failing call would leave no trace in
    // Calls().
    calls_.push_back({name, array});
    // The exception passes through the operation to its caller, skipping the operation's remaining
    // statements. The lock is released on the way out, so later calls are not blocked.
    if (throwing_.count(name) != 0)
        throw std::runtime_error("fake failure");
    // Searching with find, not with the index operator, avoids adding an entry for a name that has
    // no answer. The result is copied before the lock is released, so a SetAnswer from another
    // thread cannot change it while it is being copied.
    auto found = answers_.find(name);
    return found == answers_.end() ? Json::Value() : found->second;
}

// Either service may be an empty handle, and the component then leaves it out. The registry must
// be present as soon as one of them is, because Start and Stop use it without a check.
FakeComponent::FakeComponent(Utility::Handle<ServiceRegistry> registry, Utility::Handle<FakeEngine> engine,
                             Utility::Handle<FakeContracts> contracts)
    : registry_(std::move(registry)), engine_(std::move(engine)), contracts_(std::move(contracts)) {}

bool FakeComponent::Operation0() {
    return true;
}

bool FakeComponent::Operation1() {
    return true;
}

// Counts the start, runs the test's hook, then registers the services that were given, and reports
// success. It does not check for an earlier start, so a second call registers the services again.
bool FakeComponent::Start() {
    ++starts;
    // The hook runs after the count has gone up but before registration, so it sees `starts` at 1
    // on the first start and a registry to which this start has added nothing yet. If the hook
    // throws, neither service is registered.
    if (onStart)
        onStart();
    if (engine_)
        registry_->RegisterService(Utility::Handle<Interface::ServiceInterfaceI>(engine_.get()));
    if (contracts_)
        registry_->RegisterService(Utility::Handle<Interface::ServiceInterfaceI>(contracts_.get()));
    return true;
}

// Takes the services out in the order Start put them in, the engine first. There is no check that
// Start ran, so stopping an unstarted component still counts and still asks the registry to remove
// them.
bool FakeComponent::Stop() {
    // Counted before the registry is touched, so the stop is on record even if removing a service
    // throws.
    ++stops;
    if (engine_)
        registry_->UnregisterService(Utility::Handle<Interface::ServiceInterfaceI>(engine_.get()));
    if (contracts_)
        registry_->UnregisterService(Utility::Handle<Interface::ServiceInterfaceI>(contracts_.get()));
    return true;
}

}  // namespace Olvex::Host::testing
