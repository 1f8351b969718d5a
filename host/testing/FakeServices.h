// In-process stand-ins for the component and its two services, for the scenario runner's tests: every
// operation records its call with its arguments as JSON and answers what the test set for it. Test-only;
// nothing of the host links it.
//
// Surface: FakeEngine and FakeContracts (SetAnswer, SetThrows, Calls of CallRecorder) and FakeComponent,
// which registers them at Start and withdraws them at Stop.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/kernel/ContractKey.h"
#include "host/ServiceRegistry.h"
#include "host/services/HostService.h"

namespace Olvex::Host::testing {

struct FakeCall {
    std::wstring name;
    Json::Value args;  // an array, one element per argument (null for arguments without a JSON form)
};

// The recording half that both fakes share. Every operation may run on any thread.
class CallRecorder {
public:
    // What the operation `name` answers from now on (converted to its result type; a kind that does not
    // fit gives the type's empty value).
    void SetAnswer(const std::wstring& name, Json::Value answer);
    // The operation `name` throws std::runtime_error from now on.
    void SetThrows(const std::wstring& name);
    std::vector<FakeCall> Calls() const;

protected:
    Json::Value Note(const wchar_t* name, std::initializer_list<Json::Value> args);

    static Json::Value Text(const wchar_t* text);
    static Json::Value Window(HWND hwnd);
    static int AsInt(const Json::Value& a);
    static bool AsBool(const Json::Value& a);
    static double AsDouble(const Json::Value& a);
    static std::wstring AsText(const Json::Value& a);
    static wchar_t AsChar(const Json::Value& a);
    static std::set<Json::Value> AsSet(const Json::Value& a);
    static std::vector<std::wstring> AsTexts(const Json::Value& a);
    static Interface::QXTContractI::CodeTable AsCodeTable(const Json::Value& a);
    static Interface::QXTContractI::TextTable AsTextTable(const Json::Value& a);

private:
    mutable std::mutex mutex_;
    std::vector<FakeCall> calls_;
    std::map<std::wstring, Json::Value> answers_;
    std::set<std::wstring> throwing_;
};

class FakeEngine final : public HostService, public Interface::QXTEngineI, public CallRecorder {
public:
    FakeEngine();

    // QXTI
    int OnOperation(OperationResult*, const Json::Value& first, const Json::Value& operation,
                    const Json::Value& value) override;
    std::intptr_t ForwardToFrame(void*) override;
    // Sets the members of the answer (an object) in `info`.
    void GetComponentInfo(Json::Value& info) override;

    /* 0 */ void SaveAccountConfig(int fileType, const Json::Value& account) override;
    /* 1 */ void OpenAccountConfig(const wchar_t* path, int fileType, const Json::Value& account) override;
    /* 2 */ int GetAccountConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                                    int fileType, const Json::Value& account) override;
    /* 3 */ void SetAccountConfigInt(const wchar_t* section, const wchar_t* key, int value, int fileType,
                                     int mode, const Json::Value& account) override;
    /* 4 */ void SetAccountConfigString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                        int fileType, int mode, const Json::Value& account) override;
    /* 5 */ void GetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, wchar_t*, int bufferLen, int fileType,
                                        const Json::Value& account) override;
    /* 6 */ void GetAccountConfigJson(const wchar_t* section, const wchar_t* key,
                                      const Json::Value& defaultValue, Json::Value& out, int fileType,
                                      const Json::Value& account) override;
    /* 7 */ void RemoveAccountConfig(const wchar_t* section, const wchar_t* key, int fileType, int mode,
                                     const Json::Value& account) override;
    /* 8 */ Json::Value GetLoginTypeVAccount(int loginType) override;
    /* 9 */ std::wstring GetAccountKey(const Json::Value& account) override;
    /* 10 */ bool ForgetAccount(const Json::Value& account) override;
    /* 11 */ int BindVirtualAccount(int loginType, const Json::Value& entityAccount, Json::Value& vAccountOut,
                                    std::wstring& error) override;
    /* 12 */ int BindVirtualAccountOfType(int loginType, int accountType, const Json::Value& entityAccount,
                                          Json::Value& vAccountOut, std::wstring& error) override;
    /* 13 */ bool CollectLookThroughInfo(const Json::Value& account, Json::Value& out, HWND parent) override;
    /* 14 */ void SetGlobalString(const wchar_t* key, const std::wstring& value) override;
    /* 15 */ void SetGlobalDouble(const wchar_t* key, double value) override;
    /* 16 */ void SetGlobalInt(const wchar_t* key, int value) override;
    /* 17 */ std::wstring GetGlobalString(const wchar_t* key, std::wstring& value) override;
    /* 18 */ double GetGlobalDouble(const wchar_t* key, double* out) override;
    /* 19 */ int GetGlobalInt(const wchar_t* key, int* out) override;
    /* 20 */ bool IsTradeLocked() override;
    /* 21 */ int GetTimeStamp1() override;
    /* 22 */ int TouchTimeStamp1() override;
    /* 23 */ int GetTimeStamp2() override;
    /* 24 */ int TouchTimeStamp2() override;
    /* 25 */ std::wstring GetCurrentDate() override;
    /* 26 */ std::wstring GetCurrentDateTime() override;
    /* 27 */ std::wstring GetTradingDay(const Json::Value& account) override;
    /* 28 */ bool IsSuspendText(const Json::Value& account, const std::wstring& text) override;
    /* 29 */ void AddToCustomBlockAfterBuy(const Json::Value& account, const Json::Value& contract) override;
    /* 30 */ int GetTradeCategory(const Json::Value& account) override;
    /* 31 */ Json::Value FindAccountOfCategory(int category) override;
    /* 32 */ void ClearLoginRecords() override;
    /* 33 */ std::set<Json::Value> GetLoggedAccountIds() override;
    /* 34 */ Json::Value GetCurrentAccount() override;
    /* 35 */ Json::Value GetLoggedAccount(int loginType) override;
    /* 36 */ void SetCurrentAccount(const Json::Value& account) override;
    /* 37 */ Json::Value RemoveLoginRecord(int loginType, const Json::Value& accountId) override;
    /* 38 */ void AddLoginRecord(int loginType, const Json::Value& accountId) override;
    /* 39 */ bool ClearAccountCache(const Json::Value& account) override;
    /* 40 */ Json::Value GetAccountCache(const Json::Value& account, int key) override;
    /* 41 */ void SetAccountCache(const Json::Value& account, int key, const Json::Value& value) override;
    /* 42 */ Json::Value ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                                const std::wstring& command) override;
    /* 43 */ bool HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                          const Json::Value& errorInfo, HWND window,
                                          int orderSource) override;
    /* 44 */ Json::Value BuildComboOrderRequest(const Json::Value& account, const Json::Value& smartOrderList,
                                                const Json::Value& comboItem) override;
    /* 45 */ Json::Value BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                                int orderSource) override;
    /* 46 */ Json::Value BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                             int orderSource) override;
    /* 47 */ Json::Value Reserved47(const Json::Value& unused1, const Json::Value& unused2,
                                    const Json::Value& unused3) override;
    /* 48 */ Json::Value QueryAccountRows(const Json::Value& account, const Json::Value& request) override;
    /* 49 */ Json::Value QueryAccountRecords(const Json::Value& account, const Json::Value& request) override;
    /* 50 */ Json::Value QueryAccountData(const Json::Value& account, const Json::Value& first,
                                          const Json::Value& second) override;
    /* 51 */ Json::Value QueryContractInfo(const Json::Value& account, const Json::Value& request,
                                           const Json::Value& params) override;
    /* 52 */ Json::Value QueryOrders(const Json::Value& account, const Json::Value& first,
                                     const Json::Value& second) override;
    /* 53 */ Json::Value QueryPositions(const Json::Value& account, const Json::Value& first,
                                        const Json::Value& second) override;
    /* 54 */ void PassToAccountObjects(const Json::Value& account, const Json::Value& value) override;
    /* 55 */ Json::Value PlanClosePosition(const Json::Value& account, const Json::Value& order,
                                           const Json::Value& unused) override;
    /* 56 */ Json::Value DoTradeAction(const Json::Value& account, int nFunID, const Json::Value& vParam,
                                       const Json::Value& vOption, HWND hWnd) override;
    /* 57 */ int NextSequenceNo() override;
    /* 58 */ void CreateLogger(int id, const std::wstring& path, const std::wstring& name) override;
    /* 59 */ void WriteEngineLog(int level, const std::wstring& text, const std::wstring& detail,
                                 const std::wstring& module) override;
    /* 60 */ void WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                                  const std::wstring& detail, const std::wstring& module) override;
    /* 61 */ void WriteLoggerRaw(int loggerId, int kind, int level, const std::wstring& module,
                                 const std::wstring& text, const std::wstring& unused) override;
    /* 62 */ std::wstring GetUserDataPath() override;
    /* 63 */ std::wstring GetTradeCfgPath() override;
    /* 64 */ bool IsCloudEnabled() override;
    /* 65 */ bool CheckCloudEnabled(HWND parent) override;
    /* 66 */ bool CheckCloudAccount(const Json::Value& account, HWND parent) override;
    /* 67 */ bool PopConditionOrderParamPanel(const Json::Value& context1, const Json::Value& preOrderParam,
                                              const Json::Value& context2) override;
    /* 68 */ bool ControlConditionOrder(const Json::Value& account, int command, int conditionOrderId,
                                        HWND parent) override;
    /* 69 */ bool CallCloudConditionOrderOp(const Json::Value& account, const std::wstring& label,
                                            const Json::Value& request, const std::wstring& idText,
                                            const Json::Value& extra, HWND parent,
                                            const std::wstring& operation) override;
    /* 70 */ Json::Value SendOptionEnquiry(const Json::Value& account, const Json::Value& contract,
                                           int unused) override;
    /* 71 */ Json::Value OptionEnquiryByKey(const Json::Value& account, const ContractKey&,
                                            int extra) override;
    /* 72 */ Json::Value ApplyTimedCancelAll(const Json::Value& option) override;
    /* 73 */ void OnTimedCancelAll() override;
    /* 74 */ bool IsPlainContract(const std::wstring& code) override;
    /* 75 */ bool CheckConnected(const Json::Value& account, HWND parent) override;
    /* 76 */ bool PromptOrderFlowControl(const Json::Value& account, HWND parent) override;
    /* 77 */ bool IsInOrderFlowControl(const Json::Value& account) override;
    /* 78 */ bool IsCurrentAccount(const Json::Value& eAccountId) override;
    /* 79 */ bool AddQuitObserver(Utility::Handle<Interface::QuitObserverI>) override;
    /* 80 */ bool RemoveQuitObserver(Utility::Handle<Interface::QuitObserverI>) override;
    /* 81 */ void SetMainWindow(HWND hwnd) override;
    /* 82 */ void PushWindow(HWND hwnd) override;
    /* 83 */ HWND PopWindow(HWND hwnd) override;
    /* 84 */ void ActivateWindow(HWND hwnd) override;
    /* 85 */ bool IsActiveWindowOrChild(HWND hwnd) override;
    /* 86 */ bool GetTerminalInfo(Json::Value& record) override;
    /* 87 */ bool CanUseCloudConditionOrder(const Json::Value& account, HWND parent) override;
    /* 88 */ bool QueueInstructWhileLocked(const Json::Value& key, const std::wstring& instruct,
                                           const Json::Value& param, const Json::Value& option) override;
    /* 89 */ std::vector<std::pair<std::wstring, Json::Value>> TakeQueuedInstructs(
        const Json::Value& key) override;
    /* 90 */ void DropQueuedInstructs(const Json::Value& key) override;
    /* 91 */ void ViewTradeInfo() override;
    /* 92 */ bool IsAccountLoggedIn(const Json::Value& eAccountId) override;
    /* 93 */ bool EncryptString(const std::wstring& text, const std::wstring& password,
                                std::wstring& cipherHex, std::wstring& keyHex) override;
    /* 94 */ bool Reserved94(const Json::Value& unused1, const Json::Value& unused2,
                             const Json::Value& unused3) override;
    /* 95 */ std::wstring DecryptString(const std::wstring& cipherHex, const std::wstring& keyHex) override;
    /* 96 */ void RegisterSmartOrders(const Json::Value& submission, int orderFrom) override;
    /* 97 */ bool UpdateSmartOrder(const Json::Value& context, const Json::Value& message,
                                   std::pair<int, Json::Value>*) override;
    /* 98 */ int OnSmartOrderState(HWND window, const Json::Value& context,
                                   const Json::Value& message) override;
    /* 99 */ void QueueCancelWork(const Json::Value& account, const Json::Value& orders,
                                  const Json::Value& followUp, int option) override;
    /* 100 */ std::vector<std::pair<int, Json::Value>> TakeCancelWork(HWND window, const Json::Value& account,
                                                                      const Json::Value& head,
                                                                      const Json::Value& record,
                                                                      bool byRequestKey) override;
    /* 101 */ int GetOrderTypeFlags(std::wstring priceType, const Json::Value& contract,
                                    int marketId) override;
};

class FakeContracts final : public HostService, public Interface::QXTContractI, public CallRecorder {
public:
    FakeContracts();

    /* 0 */ std::shared_ptr<StockInfo> GetQuoteInfo(const ContractKey&) override;
    /* 1 */ CodeTable GetOptionSeriesTable(const Json::Value& accountRecord) override;
    /* 2 */ CodeTable GetProductTable(const Json::Value& accountRecord) override;
    /* 3 */ Json::Value GetContracts(const Json::Value& accountId, const Json::Value& filter) override;
    /* 4 */ void LoadAccountContracts(const Json::Value& accountId) override;
    /* 5 */ TextTable GetProductTypeTable(const Json::Value& accountRecord) override;
    /* 6 */ Json::Value GetCachedContract(const Json::Value& accountRecord,
                                          const std::wstring& code) override;
    /* 7 */ Json::Value QueryContractInfo(const Json::Value& accountRecord, const Json::Value& contract,
                                          const Json::Value& unused) override;
    /* 8 */ Json::Value NumericToNamedContract(const Json::Value& contract) override;
    /* 9 */ Json::Value ExtractNumericContract(Json::Value contract) override;
    /* 10 */ Json::Value KeyToContract(const Json::Value& accountRecord, const ContractKey&) override;
    /* 11 */ ContractKey ResolveMainContract(const ContractKey&) override;
    /* 12 */ ContractKey ContractToKey(const Json::Value& accountRecordOrId,
                                       const Json::Value& contract) override;
    /* 13 */ ContractKey ParseContractKey(std::wstring text) override;
    /* 14 */ bool GetQuoteSnapshot(const ContractKey&, QuoteSnapshot*) override;
    /* 15 */ bool IsSHFEOrINEContract(const Json::Value& contract) override;
    /* 16 */ bool IsDCEContract(const Json::Value& contract) override;
    /* 17 */ bool IsCFFEXContract(const Json::Value& contract) override;
    /* 18 */ bool IsCZCEContract(const Json::Value& contract) override;
    /* 19 */ bool IsGFEXContract(const Json::Value& contract) override;
    /* 20 */ bool IsINEContract(const Json::Value& contract) override;
    /* 21 */ bool IsSameContract(const Json::Value& first, const Json::Value& second) override;
    /* 22 */ std::vector<std::wstring> FindFuturesCodes(const std::wstring& text) override;
    /* 23 */ bool IsComboCode(const std::wstring& code) override;
    /* 24 */ bool IsComboContract(const Json::Value& contract) override;
    /* 25 */ bool IsFuturesContract(const Json::Value& contract) override;
    /* 26 */ bool IsOptionContract(const Json::Value& contract) override;
    /* 27 */ bool IsFourExchangeFuturesContract(const Json::Value& contract) override;
    /* 28 */ wchar_t GetContractCategory(const Json::Value& contract, const Json::Value& unused) override;
    /* 29 */ std::wstring BuildProductKey(const std::wstring& code, std::wstring name, int width) override;
    /* 30 */ std::wstring GetProductCode(const std::wstring& code) override;
    /* 31 */ std::wstring GetOptionSeries(const std::wstring& code) override;
    /* 32 */ std::wstring GetProductIdentifier(const std::wstring& code) override;
    /* 33 */ bool GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                                 std::wstring& name) override;
    /* 34 */ bool SplitPriceTypeCode(const wchar_t& code, wchar_t&, wchar_t&, wchar_t&,
                                     const Json::Value& unused1, const Json::Value& unused2) override;
    /* 35 */ bool IsExchangeMapOptionMarket(int marketId) override;
    /* 36 */ bool IsOptionCode(const std::wstring& code) override;
    /* 37 */ bool IsCallOptionCode(const std::wstring& code) override;
    /* 38 */ bool IsPutOptionCode(const std::wstring& code) override;
    /* 39 */ std::wstring LookupAccountText(const Json::Value& accountId, int kind,
                                            const std::wstring& key) override;
    /* 40 */ std::wstring GetFirstContractOfProduct(const Json::Value& accountRecord,
                                                    const std::wstring& code) override;
};

// A component whose Start registers the fake services (when it holds them) and whose Stop unregisters
// them, counting both. Used on one thread.
class FakeComponent final : public Interface::ComponentI {
public:
    FakeComponent(Utility::Handle<ServiceRegistry> registry, Utility::Handle<FakeEngine> engine,
                  Utility::Handle<FakeContracts> contracts);

    bool Operation0() override;
    bool Operation1() override;
    bool Start() override;
    bool Stop() override;

    // Runs inside each Start, before the services are registered.
    std::function<void()> onStart;
    int starts = 0;
    int stops = 0;

private:
    Utility::Handle<ServiceRegistry> registry_;
    Utility::Handle<FakeEngine> engine_;
    Utility::Handle<FakeContracts> contracts_;
};

}  // namespace Olvex::Host::testing
