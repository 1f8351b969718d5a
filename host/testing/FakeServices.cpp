// The scenario runner's stand-ins: each operation notes its call and answers what the test set.
#include "host/testing/FakeServices.h"

#include <stdexcept>
#include <utility>

namespace Olvex::Host::testing {

void CallRecorder::SetAnswer(const std::wstring& name, Json::Value answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[name] = std::move(answer);
}

void CallRecorder::SetThrows(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    throwing_.insert(name);
}

std::vector<FakeCall> CallRecorder::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

Json::Value CallRecorder::Note(const wchar_t* name, std::initializer_list<Json::Value> args) {
    Json::Value array(Json::arrayValue);
    for (const Json::Value& arg : args)
        array.append(arg);
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({name, array});
    if (throwing_.count(name) != 0)
        throw std::runtime_error("fake failure");
    auto found = answers_.find(name);
    return found == answers_.end() ? Json::Value() : found->second;
}

Json::Value CallRecorder::Text(const wchar_t* text) {
    return Json::Value(std::wstring(text ? text : L""));
}

Json::Value CallRecorder::Window(HWND hwnd) {
    return Json::Value(static_cast<Json::Int64>(reinterpret_cast<std::intptr_t>(hwnd)));
}

int CallRecorder::AsInt(const Json::Value& a) {
    return a.isInt() ? a.asInt() : 0;
}

bool CallRecorder::AsBool(const Json::Value& a) {
    return a.isBool() && a.asBool();
}

double CallRecorder::AsDouble(const Json::Value& a) {
    return a.isIntegral() || a.type() == Json::realValue ? a.asDouble() : 0.0;
}

std::wstring CallRecorder::AsText(const Json::Value& a) {
    return a.isString() ? a.asString() : std::wstring();
}

wchar_t CallRecorder::AsChar(const Json::Value& a) {
    const std::wstring text = AsText(a);
    return text.empty() ? L'0' : text[0];
}

std::set<Json::Value> CallRecorder::AsSet(const Json::Value& a) {
    std::set<Json::Value> values;
    if (a.isArray()) {
        for (const Json::Value& value : a)
            values.insert(value);
    }
    return values;
}

std::vector<std::wstring> CallRecorder::AsTexts(const Json::Value& a) {
    std::vector<std::wstring> texts;
    if (a.isArray()) {
        for (const Json::Value& value : a)
            texts.push_back(AsText(value));
    }
    return texts;
}

Interface::QXTContractI::CodeTable CallRecorder::AsCodeTable(const Json::Value& a) {
    Interface::QXTContractI::CodeTable table;
    if (a.isObject()) {
        for (const std::wstring& name : a.getMemberNames())
            table[name] = AsTexts(a[name]);
    }
    return table;
}

Interface::QXTContractI::TextTable CallRecorder::AsTextTable(const Json::Value& a) {
    Interface::QXTContractI::TextTable table;
    if (a.isObject()) {
        for (const std::wstring& name : a.getMemberNames())
            table[name] = AsText(a[name]);
    }
    return table;
}

FakeEngine::FakeEngine() : HostService(Interface::kQXTEngineServiceId) {}

int FakeEngine::OnOperation(OperationResult*, const Json::Value& first, const Json::Value& operation,
                            const Json::Value& value) {
    Note(L"OnOperation", {first, operation, value});
    return 0;
}

std::intptr_t FakeEngine::ForwardToFrame(void*) {
    Note(L"ForwardToFrame", {});
    return 0;
}

void FakeEngine::GetComponentInfo(Json::Value& info) {
    const Json::Value a = Note(L"GetComponentInfo", {info});
    if (a.isObject()) {
        for (const std::wstring& name : a.getMemberNames())
            info[name] = a[name];
    }
}

void FakeEngine::SaveAccountConfig(int fileType, const Json::Value& account) {
    Note(L"SaveAccountConfig", {Json::Value(fileType), account});
}

void FakeEngine::OpenAccountConfig(const wchar_t* path, int fileType, const Json::Value& account) {
    Note(L"OpenAccountConfig", {Text(path), Json::Value(fileType), account});
}

int FakeEngine::GetAccountConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                                    int fileType, const Json::Value& account) {
    const Json::Value a = Note(L"GetAccountConfigInt", {Text(section), Text(key), Json::Value(defaultValue),
                                                        Json::Value(fileType), account});
    return AsInt(a);
}

void FakeEngine::SetAccountConfigInt(const wchar_t* section, const wchar_t* key, int value, int fileType,
                                     int mode, const Json::Value& account) {
    Note(L"SetAccountConfigInt",
         {Text(section), Text(key), Json::Value(value), Json::Value(fileType), Json::Value(mode), account});
}

void FakeEngine::SetAccountConfigString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                        int fileType, int mode, const Json::Value& account) {
    Note(L"SetAccountConfigString",
         {Text(section), Text(key), Text(value), Json::Value(fileType), Json::Value(mode), account});
}

void FakeEngine::GetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, wchar_t*, int bufferLen, int fileType,
                                        const Json::Value& account) {
    Note(L"GetAccountConfigString", {Text(section), Text(key), Text(defaultValue), Json::Value(),
                                     Json::Value(bufferLen), Json::Value(fileType), account});
}

void FakeEngine::GetAccountConfigJson(const wchar_t* section, const wchar_t* key,
                                      const Json::Value& defaultValue, Json::Value& out, int fileType,
                                      const Json::Value& account) {
    Note(L"GetAccountConfigJson",
         {Text(section), Text(key), defaultValue, out, Json::Value(fileType), account});
}

void FakeEngine::RemoveAccountConfig(const wchar_t* section, const wchar_t* key, int fileType, int mode,
                                     const Json::Value& account) {
    Note(L"RemoveAccountConfig",
         {Text(section), Text(key), Json::Value(fileType), Json::Value(mode), account});
}

Json::Value FakeEngine::GetLoginTypeVAccount(int loginType) {
    const Json::Value a = Note(L"GetLoginTypeVAccount", {Json::Value(loginType)});
    return a;
}

std::wstring FakeEngine::GetAccountKey(const Json::Value& account) {
    const Json::Value a = Note(L"GetAccountKey", {account});
    return AsText(a);
}

bool FakeEngine::ForgetAccount(const Json::Value& account) {
    const Json::Value a = Note(L"ForgetAccount", {account});
    return AsBool(a);
}

int FakeEngine::BindVirtualAccount(int loginType, const Json::Value& entityAccount, Json::Value& vAccountOut,
                                   std::wstring& error) {
    const Json::Value a =
        Note(L"BindVirtualAccount", {Json::Value(loginType), entityAccount, vAccountOut, Json::Value(error)});
    return AsInt(a);
}

int FakeEngine::BindVirtualAccountOfType(int loginType, int accountType, const Json::Value& entityAccount,
                                         Json::Value& vAccountOut, std::wstring& error) {
    const Json::Value a = Note(L"BindVirtualAccountOfType", {Json::Value(loginType), Json::Value(accountType),
                                                             entityAccount, vAccountOut, Json::Value(error)});
    return AsInt(a);
}

bool FakeEngine::CollectLookThroughInfo(const Json::Value& account, Json::Value& out, HWND parent) {
    const Json::Value a = Note(L"CollectLookThroughInfo", {account, out, Window(parent)});
    return AsBool(a);
}

void FakeEngine::SetGlobalString(const wchar_t* key, const std::wstring& value) {
    Note(L"SetGlobalString", {Text(key), Json::Value(value)});
}

void FakeEngine::SetGlobalDouble(const wchar_t* key, double value) {
    Note(L"SetGlobalDouble", {Text(key), Json::Value(value)});
}

void FakeEngine::SetGlobalInt(const wchar_t* key, int value) {
    Note(L"SetGlobalInt", {Text(key), Json::Value(value)});
}

std::wstring FakeEngine::GetGlobalString(const wchar_t* key, std::wstring& value) {
    const Json::Value a = Note(L"GetGlobalString", {Text(key), Json::Value(value)});
    if (a.isString())
        value = a.asString();
    return value;
}

double FakeEngine::GetGlobalDouble(const wchar_t* key, double* out) {
    const Json::Value a = Note(L"GetGlobalDouble", {Text(key)});
    *out = AsDouble(a);
    return *out;
}

int FakeEngine::GetGlobalInt(const wchar_t* key, int* out) {
    const Json::Value a = Note(L"GetGlobalInt", {Text(key)});
    *out = AsInt(a);
    return *out;
}

bool FakeEngine::IsTradeLocked() {
    const Json::Value a = Note(L"IsTradeLocked", {});
    return AsBool(a);
}

int FakeEngine::GetTimeStamp1() {
    const Json::Value a = Note(L"GetTimeStamp1", {});
    return AsInt(a);
}

int FakeEngine::TouchTimeStamp1() {
    const Json::Value a = Note(L"TouchTimeStamp1", {});
    return AsInt(a);
}

int FakeEngine::GetTimeStamp2() {
    const Json::Value a = Note(L"GetTimeStamp2", {});
    return AsInt(a);
}

int FakeEngine::TouchTimeStamp2() {
    const Json::Value a = Note(L"TouchTimeStamp2", {});
    return AsInt(a);
}

std::wstring FakeEngine::GetCurrentDate() {
    const Json::Value a = Note(L"GetCurrentDate", {});
    return AsText(a);
}

std::wstring FakeEngine::GetCurrentDateTime() {
    const Json::Value a = Note(L"GetCurrentDateTime", {});
    return AsText(a);
}

std::wstring FakeEngine::GetTradingDay(const Json::Value& account) {
    const Json::Value a = Note(L"GetTradingDay", {account});
    return AsText(a);
}

bool FakeEngine::IsSuspendText(const Json::Value& account, const std::wstring& text) {
    const Json::Value a = Note(L"IsSuspendText", {account, Json::Value(text)});
    return AsBool(a);
}

void FakeEngine::AddToCustomBlockAfterBuy(const Json::Value& account, const Json::Value& contract) {
    Note(L"AddToCustomBlockAfterBuy", {account, contract});
}

int FakeEngine::GetTradeCategory(const Json::Value& account) {
    const Json::Value a = Note(L"GetTradeCategory", {account});
    return AsInt(a);
}

Json::Value FakeEngine::FindAccountOfCategory(int category) {
    const Json::Value a = Note(L"FindAccountOfCategory", {Json::Value(category)});
    return a;
}

void FakeEngine::ClearLoginRecords() {
    Note(L"ClearLoginRecords", {});
}

std::set<Json::Value> FakeEngine::GetLoggedAccountIds() {
    const Json::Value a = Note(L"GetLoggedAccountIds", {});
    return AsSet(a);
}

Json::Value FakeEngine::GetCurrentAccount() {
    const Json::Value a = Note(L"GetCurrentAccount", {});
    return a;
}

Json::Value FakeEngine::GetLoggedAccount(int loginType) {
    const Json::Value a = Note(L"GetLoggedAccount", {Json::Value(loginType)});
    return a;
}

void FakeEngine::SetCurrentAccount(const Json::Value& account) {
    Note(L"SetCurrentAccount", {account});
}

Json::Value FakeEngine::RemoveLoginRecord(int loginType, const Json::Value& accountId) {
    const Json::Value a = Note(L"RemoveLoginRecord", {Json::Value(loginType), accountId});
    return a;
}

void FakeEngine::AddLoginRecord(int loginType, const Json::Value& accountId) {
    Note(L"AddLoginRecord", {Json::Value(loginType), accountId});
}

bool FakeEngine::ClearAccountCache(const Json::Value& account) {
    const Json::Value a = Note(L"ClearAccountCache", {account});
    return AsBool(a);
}

Json::Value FakeEngine::GetAccountCache(const Json::Value& account, int key) {
    const Json::Value a = Note(L"GetAccountCache", {account, Json::Value(key)});
    return a;
}

void FakeEngine::SetAccountCache(const Json::Value& account, int key, const Json::Value& value) {
    Note(L"SetAccountCache", {account, Json::Value(key), value});
}

Json::Value FakeEngine::ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                               const std::wstring& command) {
    const Json::Value a = Note(L"ExecuteStrategyCommand", {account, item, Json::Value(command)});
    return a;
}

bool FakeEngine::HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                         const Json::Value& errorInfo, HWND window, int orderSource) {
    const Json::Value a = Note(L"HandleSuspendTimeReject",
                               {account, order, errorInfo, Window(window), Json::Value(orderSource)});
    return AsBool(a);
}

Json::Value FakeEngine::BuildComboOrderRequest(const Json::Value& account, const Json::Value& smartOrderList,
                                               const Json::Value& comboItem) {
    const Json::Value a = Note(L"BuildComboOrderRequest", {account, smartOrderList, comboItem});
    return a;
}

Json::Value FakeEngine::BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                               int orderSource) {
    const Json::Value a = Note(L"BuildSmartOrderRequest", {account, order, Json::Value(orderSource)});
    return a;
}

Json::Value FakeEngine::BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                            int orderSource) {
    const Json::Value a = Note(L"BuildStrategyParams", {account, order, Json::Value(orderSource)});
    return a;
}

Json::Value FakeEngine::Reserved47(const Json::Value& unused1, const Json::Value& unused2,
                                   const Json::Value& unused3) {
    const Json::Value a = Note(L"Reserved47", {unused1, unused2, unused3});
    return a;
}

Json::Value FakeEngine::QueryAccountRows(const Json::Value& account, const Json::Value& request) {
    const Json::Value a = Note(L"QueryAccountRows", {account, request});
    return a;
}

Json::Value FakeEngine::QueryAccountRecords(const Json::Value& account, const Json::Value& request) {
    const Json::Value a = Note(L"QueryAccountRecords", {account, request});
    return a;
}

Json::Value FakeEngine::QueryAccountData(const Json::Value& account, const Json::Value& first,
                                         const Json::Value& second) {
    const Json::Value a = Note(L"QueryAccountData", {account, first, second});
    return a;
}

Json::Value FakeEngine::QueryContractInfo(const Json::Value& account, const Json::Value& request,
                                          const Json::Value& params) {
    const Json::Value a = Note(L"QueryContractInfo", {account, request, params});
    return a;
}

Json::Value FakeEngine::QueryOrders(const Json::Value& account, const Json::Value& first,
                                    const Json::Value& second) {
    const Json::Value a = Note(L"QueryOrders", {account, first, second});
    return a;
}

Json::Value FakeEngine::QueryPositions(const Json::Value& account, const Json::Value& first,
                                       const Json::Value& second) {
    const Json::Value a = Note(L"QueryPositions", {account, first, second});
    return a;
}

void FakeEngine::PassToAccountObjects(const Json::Value& account, const Json::Value& value) {
    Note(L"PassToAccountObjects", {account, value});
}

Json::Value FakeEngine::PlanClosePosition(const Json::Value& account, const Json::Value& order,
                                          const Json::Value& unused) {
    const Json::Value a = Note(L"PlanClosePosition", {account, order, unused});
    return a;
}

Json::Value FakeEngine::DoTradeAction(const Json::Value& account, int nFunID, const Json::Value& vParam,
                                      const Json::Value& vOption, HWND hWnd) {
    const Json::Value a =
        Note(L"DoTradeAction", {account, Json::Value(nFunID), vParam, vOption, Window(hWnd)});
    return a;
}

int FakeEngine::NextSequenceNo() {
    const Json::Value a = Note(L"NextSequenceNo", {});
    return AsInt(a);
}

void FakeEngine::CreateLogger(int id, const std::wstring& path, const std::wstring& name) {
    Note(L"CreateLogger", {Json::Value(id), Json::Value(path), Json::Value(name)});
}

void FakeEngine::WriteEngineLog(int level, const std::wstring& text, const std::wstring& detail,
                                const std::wstring& module) {
    Note(L"WriteEngineLog",
         {Json::Value(level), Json::Value(text), Json::Value(detail), Json::Value(module)});
}

void FakeEngine::WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                                 const std::wstring& detail, const std::wstring& module) {
    Note(L"WriteAccountLog",
         {Json::Value(level), account, Json::Value(text), Json::Value(detail), Json::Value(module)});
}

void FakeEngine::WriteLoggerRaw(int loggerId, int kind, int level, const std::wstring& module,
                                const std::wstring& text, const std::wstring& unused) {
    Note(L"WriteLoggerRaw", {Json::Value(loggerId), Json::Value(kind), Json::Value(level),
                             Json::Value(module), Json::Value(text), Json::Value(unused)});
}

std::wstring FakeEngine::GetUserDataPath() {
    const Json::Value a = Note(L"GetUserDataPath", {});
    return AsText(a);
}

std::wstring FakeEngine::GetTradeCfgPath() {
    const Json::Value a = Note(L"GetTradeCfgPath", {});
    return AsText(a);
}

bool FakeEngine::IsCloudEnabled() {
    const Json::Value a = Note(L"IsCloudEnabled", {});
    return AsBool(a);
}

bool FakeEngine::CheckCloudEnabled(HWND parent) {
    const Json::Value a = Note(L"CheckCloudEnabled", {Window(parent)});
    return AsBool(a);
}

bool FakeEngine::CheckCloudAccount(const Json::Value& account, HWND parent) {
    const Json::Value a = Note(L"CheckCloudAccount", {account, Window(parent)});
    return AsBool(a);
}

bool FakeEngine::PopConditionOrderParamPanel(const Json::Value& context1, const Json::Value& preOrderParam,
                                             const Json::Value& context2) {
    const Json::Value a = Note(L"PopConditionOrderParamPanel", {context1, preOrderParam, context2});
    return AsBool(a);
}

bool FakeEngine::ControlConditionOrder(const Json::Value& account, int command, int conditionOrderId,
                                       HWND parent) {
    const Json::Value a = Note(L"ControlConditionOrder", {account, Json::Value(command),
                                                          Json::Value(conditionOrderId), Window(parent)});
    return AsBool(a);
}

bool FakeEngine::CallCloudConditionOrderOp(const Json::Value& account, const std::wstring& label,
                                           const Json::Value& request, const std::wstring& idText,
                                           const Json::Value& extra, HWND parent,
                                           const std::wstring& operation) {
    const Json::Value a =
        Note(L"CallCloudConditionOrderOp", {account, Json::Value(label), request, Json::Value(idText), extra,
                                            Window(parent), Json::Value(operation)});
    return AsBool(a);
}

Json::Value FakeEngine::SendOptionEnquiry(const Json::Value& account, const Json::Value& contract,
                                          int unused) {
    const Json::Value a = Note(L"SendOptionEnquiry", {account, contract, Json::Value(unused)});
    return a;
}

Json::Value FakeEngine::OptionEnquiryByKey(const Json::Value& account, const ContractKey&, int extra) {
    const Json::Value a = Note(L"OptionEnquiryByKey", {account, Json::Value(), Json::Value(extra)});
    return a;
}

Json::Value FakeEngine::ApplyTimedCancelAll(const Json::Value& option) {
    const Json::Value a = Note(L"ApplyTimedCancelAll", {option});
    return a;
}

void FakeEngine::OnTimedCancelAll() {
    Note(L"OnTimedCancelAll", {});
}

bool FakeEngine::IsPlainContract(const std::wstring& code) {
    const Json::Value a = Note(L"IsPlainContract", {Json::Value(code)});
    return AsBool(a);
}

bool FakeEngine::CheckConnected(const Json::Value& account, HWND parent) {
    const Json::Value a = Note(L"CheckConnected", {account, Window(parent)});
    return AsBool(a);
}

bool FakeEngine::PromptOrderFlowControl(const Json::Value& account, HWND parent) {
    const Json::Value a = Note(L"PromptOrderFlowControl", {account, Window(parent)});
    return AsBool(a);
}

bool FakeEngine::IsInOrderFlowControl(const Json::Value& account) {
    const Json::Value a = Note(L"IsInOrderFlowControl", {account});
    return AsBool(a);
}

bool FakeEngine::IsCurrentAccount(const Json::Value& eAccountId) {
    const Json::Value a = Note(L"IsCurrentAccount", {eAccountId});
    return AsBool(a);
}

bool FakeEngine::AddQuitObserver(Utility::Handle<Interface::QuitObserverI>) {
    const Json::Value a = Note(L"AddQuitObserver", {Json::Value()});
    return AsBool(a);
}

bool FakeEngine::RemoveQuitObserver(Utility::Handle<Interface::QuitObserverI>) {
    const Json::Value a = Note(L"RemoveQuitObserver", {Json::Value()});
    return AsBool(a);
}

void FakeEngine::SetMainWindow(HWND hwnd) {
    Note(L"SetMainWindow", {Window(hwnd)});
}

void FakeEngine::PushWindow(HWND hwnd) {
    Note(L"PushWindow", {Window(hwnd)});
}

HWND FakeEngine::PopWindow(HWND hwnd) {
    Note(L"PopWindow", {Window(hwnd)});
    return nullptr;
}

void FakeEngine::ActivateWindow(HWND hwnd) {
    Note(L"ActivateWindow", {Window(hwnd)});
}

bool FakeEngine::IsActiveWindowOrChild(HWND hwnd) {
    const Json::Value a = Note(L"IsActiveWindowOrChild", {Window(hwnd)});
    return AsBool(a);
}

bool FakeEngine::GetTerminalInfo(Json::Value& record) {
    const Json::Value a = Note(L"GetTerminalInfo", {record});
    return AsBool(a);
}

bool FakeEngine::CanUseCloudConditionOrder(const Json::Value& account, HWND parent) {
    const Json::Value a = Note(L"CanUseCloudConditionOrder", {account, Window(parent)});
    return AsBool(a);
}

bool FakeEngine::QueueInstructWhileLocked(const Json::Value& key, const std::wstring& instruct,
                                          const Json::Value& param, const Json::Value& option) {
    const Json::Value a = Note(L"QueueInstructWhileLocked", {key, Json::Value(instruct), param, option});
    return AsBool(a);
}

std::vector<std::pair<std::wstring, Json::Value>> FakeEngine::TakeQueuedInstructs(const Json::Value& key) {
    Note(L"TakeQueuedInstructs", {key});
    return {};
}

void FakeEngine::DropQueuedInstructs(const Json::Value& key) {
    Note(L"DropQueuedInstructs", {key});
}

void FakeEngine::ViewTradeInfo() {
    Note(L"ViewTradeInfo", {});
}

bool FakeEngine::IsAccountLoggedIn(const Json::Value& eAccountId) {
    const Json::Value a = Note(L"IsAccountLoggedIn", {eAccountId});
    return AsBool(a);
}

bool FakeEngine::EncryptString(const std::wstring& text, const std::wstring& password,
                               std::wstring& cipherHex, std::wstring& keyHex) {
    const Json::Value a = Note(L"EncryptString", {Json::Value(text), Json::Value(password),
                                                  Json::Value(cipherHex), Json::Value(keyHex)});
    return AsBool(a);
}

bool FakeEngine::Reserved94(const Json::Value& unused1, const Json::Value& unused2,
                            const Json::Value& unused3) {
    const Json::Value a = Note(L"Reserved94", {unused1, unused2, unused3});
    return AsBool(a);
}

std::wstring FakeEngine::DecryptString(const std::wstring& cipherHex, const std::wstring& keyHex) {
    const Json::Value a = Note(L"DecryptString", {Json::Value(cipherHex), Json::Value(keyHex)});
    return AsText(a);
}

void FakeEngine::RegisterSmartOrders(const Json::Value& submission, int orderFrom) {
    Note(L"RegisterSmartOrders", {submission, Json::Value(orderFrom)});
}

bool FakeEngine::UpdateSmartOrder(const Json::Value& context, const Json::Value& message,
                                  std::pair<int, Json::Value>*) {
    const Json::Value a = Note(L"UpdateSmartOrder", {context, message, Json::Value()});
    return AsBool(a);
}

int FakeEngine::OnSmartOrderState(HWND window, const Json::Value& context, const Json::Value& message) {
    const Json::Value a = Note(L"OnSmartOrderState", {Window(window), context, message});
    return AsInt(a);
}

void FakeEngine::QueueCancelWork(const Json::Value& account, const Json::Value& orders,
                                 const Json::Value& followUp, int option) {
    Note(L"QueueCancelWork", {account, orders, followUp, Json::Value(option)});
}

std::vector<std::pair<int, Json::Value>> FakeEngine::TakeCancelWork(HWND window, const Json::Value& account,
                                                                    const Json::Value& head,
                                                                    const Json::Value& record,
                                                                    bool byRequestKey) {
    Note(L"TakeCancelWork", {Window(window), account, head, record, Json::Value(byRequestKey)});
    return {};
}

int FakeEngine::GetOrderTypeFlags(std::wstring priceType, const Json::Value& contract, int marketId) {
    const Json::Value a =
        Note(L"GetOrderTypeFlags", {Json::Value(priceType), contract, Json::Value(marketId)});
    return AsInt(a);
}

FakeContracts::FakeContracts() : HostService(Interface::kQXTContractServiceId) {}

std::shared_ptr<StockInfo> FakeContracts::GetQuoteInfo(const ContractKey&) {
    Note(L"GetQuoteInfo", {Json::Value()});
    return {};
}

Interface::QXTContractI::CodeTable FakeContracts::GetOptionSeriesTable(const Json::Value& accountRecord) {
    const Json::Value a = Note(L"GetOptionSeriesTable", {accountRecord});
    return AsCodeTable(a);
}

Interface::QXTContractI::CodeTable FakeContracts::GetProductTable(const Json::Value& accountRecord) {
    const Json::Value a = Note(L"GetProductTable", {accountRecord});
    return AsCodeTable(a);
}

Json::Value FakeContracts::GetContracts(const Json::Value& accountId, const Json::Value& filter) {
    const Json::Value a = Note(L"GetContracts", {accountId, filter});
    return a;
}

void FakeContracts::LoadAccountContracts(const Json::Value& accountId) {
    Note(L"LoadAccountContracts", {accountId});
}

Interface::QXTContractI::TextTable FakeContracts::GetProductTypeTable(const Json::Value& accountRecord) {
    const Json::Value a = Note(L"GetProductTypeTable", {accountRecord});
    return AsTextTable(a);
}

Json::Value FakeContracts::GetCachedContract(const Json::Value& accountRecord, const std::wstring& code) {
    const Json::Value a = Note(L"GetCachedContract", {accountRecord, Json::Value(code)});
    return a;
}

Json::Value FakeContracts::QueryContractInfo(const Json::Value& accountRecord, const Json::Value& contract,
                                             const Json::Value& unused) {
    const Json::Value a = Note(L"QueryContractInfo", {accountRecord, contract, unused});
    return a;
}

Json::Value FakeContracts::NumericToNamedContract(const Json::Value& contract) {
    const Json::Value a = Note(L"NumericToNamedContract", {contract});
    return a;
}

Json::Value FakeContracts::ExtractNumericContract(Json::Value contract) {
    const Json::Value a = Note(L"ExtractNumericContract", {contract});
    return a;
}

Json::Value FakeContracts::KeyToContract(const Json::Value& accountRecord, const ContractKey&) {
    const Json::Value a = Note(L"KeyToContract", {accountRecord, Json::Value()});
    return a;
}

ContractKey FakeContracts::ResolveMainContract(const ContractKey&) {
    Note(L"ResolveMainContract", {Json::Value()});
    return {};
}

ContractKey FakeContracts::ContractToKey(const Json::Value& accountRecordOrId, const Json::Value& contract) {
    Note(L"ContractToKey", {accountRecordOrId, contract});
    return {};
}

ContractKey FakeContracts::ParseContractKey(std::wstring text) {
    Note(L"ParseContractKey", {Json::Value(text)});
    return {};
}

bool FakeContracts::GetQuoteSnapshot(const ContractKey&, QuoteSnapshot*) {
    const Json::Value a = Note(L"GetQuoteSnapshot", {Json::Value(), Json::Value()});
    return AsBool(a);
}

bool FakeContracts::IsSHFEOrINEContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsSHFEOrINEContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsDCEContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsDCEContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsCFFEXContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsCFFEXContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsCZCEContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsCZCEContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsGFEXContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsGFEXContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsINEContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsINEContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsSameContract(const Json::Value& first, const Json::Value& second) {
    return AsBool(Note(L"IsSameContract", {first, second}));
}

std::vector<std::wstring> FakeContracts::FindFuturesCodes(const std::wstring& text) {
    const Json::Value a = Note(L"FindFuturesCodes", {Json::Value(text)});
    return AsTexts(a);
}

bool FakeContracts::IsComboCode(const std::wstring& code) {
    const Json::Value a = Note(L"IsComboCode", {Json::Value(code)});
    return AsBool(a);
}

bool FakeContracts::IsComboContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsComboContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsFuturesContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsFuturesContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsOptionContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsOptionContract", {contract});
    return AsBool(a);
}

bool FakeContracts::IsFourExchangeFuturesContract(const Json::Value& contract) {
    const Json::Value a = Note(L"IsFourExchangeFuturesContract", {contract});
    return AsBool(a);
}

wchar_t FakeContracts::GetContractCategory(const Json::Value& contract, const Json::Value& unused) {
    const Json::Value a = Note(L"GetContractCategory", {contract, unused});
    return AsChar(a);
}

std::wstring FakeContracts::BuildProductKey(const std::wstring& code, std::wstring name, int width) {
    const Json::Value a =
        Note(L"BuildProductKey", {Json::Value(code), Json::Value(name), Json::Value(width)});
    return AsText(a);
}

std::wstring FakeContracts::GetProductCode(const std::wstring& code) {
    const Json::Value a = Note(L"GetProductCode", {Json::Value(code)});
    return AsText(a);
}

std::wstring FakeContracts::GetOptionSeries(const std::wstring& code) {
    const Json::Value a = Note(L"GetOptionSeries", {Json::Value(code)});
    return AsText(a);
}

std::wstring FakeContracts::GetProductIdentifier(const std::wstring& code) {
    const Json::Value a = Note(L"GetProductIdentifier", {Json::Value(code)});
    return AsText(a);
}

bool FakeContracts::GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                                   std::wstring& name) {
    const Json::Value a = Note(L"GetProductName", {accountRecordOrId, contract, Json::Value(name)});
    return AsBool(a);
}

bool FakeContracts::SplitPriceTypeCode(const wchar_t& code, wchar_t&, wchar_t&, wchar_t&,
                                       const Json::Value& unused1, const Json::Value& unused2) {
    const Json::Value a = Note(L"SplitPriceTypeCode", {Json::Value(std::wstring(1, code)), Json::Value(),
                                                       Json::Value(), Json::Value(), unused1, unused2});
    return AsBool(a);
}

bool FakeContracts::IsExchangeMapOptionMarket(int marketId) {
    const Json::Value a = Note(L"IsExchangeMapOptionMarket", {Json::Value(marketId)});
    return AsBool(a);
}

bool FakeContracts::IsOptionCode(const std::wstring& code) {
    const Json::Value a = Note(L"IsOptionCode", {Json::Value(code)});
    return AsBool(a);
}

bool FakeContracts::IsCallOptionCode(const std::wstring& code) {
    const Json::Value a = Note(L"IsCallOptionCode", {Json::Value(code)});
    return AsBool(a);
}

bool FakeContracts::IsPutOptionCode(const std::wstring& code) {
    const Json::Value a = Note(L"IsPutOptionCode", {Json::Value(code)});
    return AsBool(a);
}

std::wstring FakeContracts::LookupAccountText(const Json::Value& accountId, int kind,
                                              const std::wstring& key) {
    const Json::Value a = Note(L"LookupAccountText", {accountId, Json::Value(kind), Json::Value(key)});
    return AsText(a);
}

std::wstring FakeContracts::GetFirstContractOfProduct(const Json::Value& accountRecord,
                                                      const std::wstring& code) {
    const Json::Value a = Note(L"GetFirstContractOfProduct", {accountRecord, Json::Value(code)});
    return AsText(a);
}

FakeComponent::FakeComponent(Utility::Handle<ServiceRegistry> registry, Utility::Handle<FakeEngine> engine,
                             Utility::Handle<FakeContracts> contracts)
    : registry_(std::move(registry)), engine_(std::move(engine)), contracts_(std::move(contracts)) {}

bool FakeComponent::Operation0() {
    return true;
}

bool FakeComponent::Operation1() {
    return true;
}

bool FakeComponent::Start() {
    ++starts;
    if (onStart)
        onStart();
    if (engine_)
        registry_->RegisterService(Utility::Handle<Interface::ServiceInterfaceI>(engine_.get()));
    if (contracts_)
        registry_->RegisterService(Utility::Handle<Interface::ServiceInterfaceI>(contracts_.get()));
    return true;
}

bool FakeComponent::Stop() {
    ++stops;
    if (engine_)
        registry_->UnregisterService(Utility::Handle<Interface::ServiceInterfaceI>(engine_.get()));
    if (contracts_)
        registry_->UnregisterService(Utility::Handle<Interface::ServiceInterfaceI>(contracts_.get()));
    return true;
}

}  // namespace Olvex::Host::testing
