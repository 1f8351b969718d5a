// QXTEngineI, the engine service "Olvex.Platform.Service.QXTEngine": 102 operations in slot order, and the
// quit observer that the engine tells when the trade account quits.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "Olvex/Interface/Common.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/Service.h"

namespace Olvex::Interface {

// Told when the trade account quits: the engine calls it with the operation {"Operation":
// "QuitTradeFinalProcess"} and its value.
class OLVEX_API QuitObserverI : public virtual Utility::Shared {
public:
    ~QuitObserverI() override = default;

    virtual void OnQuitTrade(const Json::Value& operation, const Json::Value& value) = 0;
};

// Account arguments are trade account records unless named otherwise. In the account configuration
// operations (SaveAccountConfig to RemoveAccountConfig) `fileType` is 2 to 7 and `mode` 2 writes at once,
// 3 on the next save, anything else only caches. Arguments named `unused` are not read.
class OLVEX_API QXTEngineI : public virtual ServiceInterfaceI, public virtual QXTI {
public:
    ~QXTEngineI() override = default;

    // ---- Account configuration -----------------------------------------------------------------------
    /* 0 */ virtual void SaveAccountConfig(int fileType, const Json::Value& account) = 0;
    /* 1 */ virtual void OpenAccountConfig(const wchar_t* path, int fileType, const Json::Value& account) = 0;
    /* 2 */ virtual int GetAccountConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                                            int fileType, const Json::Value& account) = 0;
    /* 3 */ virtual void SetAccountConfigInt(const wchar_t* section, const wchar_t* key, int value,
                                             int fileType, int mode, const Json::Value& account) = 0;
    /* 4 */ virtual void SetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                                const wchar_t* value, int fileType, int mode,
                                                const Json::Value& account) = 0;
    /* 5 */ virtual void GetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                                const wchar_t* defaultValue, wchar_t* buffer, int bufferLen,
                                                int fileType, const Json::Value& account) = 0;
    /* 6 */ virtual void GetAccountConfigJson(const wchar_t* section, const wchar_t* key,
                                              const Json::Value& defaultValue, Json::Value& out, int fileType,
                                              const Json::Value& account) = 0;
    /* 7 */ virtual void RemoveAccountConfig(const wchar_t* section, const wchar_t* key, int fileType,
                                             int mode, const Json::Value& account) = 0;
    // Null when the login type has no virtual account.
    /* 8 */ virtual Json::Value GetLoginTypeVAccount(int loginType) = 0;
    // Empty for a null account.
    /* 9 */ virtual std::wstring GetAccountKey(const Json::Value& account) = 0;
    /* 10 */ virtual bool ForgetAccount(const Json::Value& account) = 0;
    // 1 bound, 0 failed, -1 refused; `error` tells why.
    /* 11 */ virtual int BindVirtualAccount(int loginType, const Json::Value& entityAccount,
                                            Json::Value& vAccountOut, std::wstring& error) = 0;
    /* 12 */ virtual int BindVirtualAccountOfType(int loginType, int accountType,
                                                  const Json::Value& entityAccount, Json::Value& vAccountOut,
                                                  std::wstring& error) = 0;
    /* 13 */ virtual bool CollectLookThroughInfo(const Json::Value& account, Json::Value& out,
                                                 HWND parent) = 0;

    // ---- Global settings and trade lock --------------------------------------------------------------
    /* 14 */ virtual void SetGlobalString(const wchar_t* key, const std::wstring& value) = 0;
    /* 15 */ virtual void SetGlobalDouble(const wchar_t* key, double value) = 0;
    /* 16 */ virtual void SetGlobalInt(const wchar_t* key, int value) = 0;
    // `value` brings the default in and the result out; the answer is a copy of it.
    /* 17 */ virtual std::wstring GetGlobalString(const wchar_t* key, std::wstring& value) = 0;
    // The answer is the final *out: 0.0 when missing.
    /* 18 */ virtual double GetGlobalDouble(const wchar_t* key, double* out) = 0;
    // The answer is the final *out: -1 when missing.
    /* 19 */ virtual int GetGlobalInt(const wchar_t* key, int* out) = 0;
    /* 20 */ virtual bool IsTradeLocked() = 0;

    // ---- Time stamps, dates, categories --------------------------------------------------------------
    /* 21 */ virtual int GetTimeStamp1() = 0;
    /* 22 */ virtual int TouchTimeStamp1() = 0;
    /* 23 */ virtual int GetTimeStamp2() = 0;
    /* 24 */ virtual int TouchTimeStamp2() = 0;
    /* 25 */ virtual std::wstring GetCurrentDate() = 0;
    /* 26 */ virtual std::wstring GetCurrentDateTime() = 0;
    /* 27 */ virtual std::wstring GetTradingDay(const Json::Value& account) = 0;
    /* 28 */ virtual bool IsSuspendText(const Json::Value& account, const std::wstring& text) = 0;
    /* 29 */ virtual void AddToCustomBlockAfterBuy(const Json::Value& account,
                                                   const Json::Value& contract) = 0;
    /* 30 */ virtual int GetTradeCategory(const Json::Value& account) = 0;
    // {"EAccountID", "VAccountID"} or null.
    /* 31 */ virtual Json::Value FindAccountOfCategory(int category) = 0;

    // ---- Logged accounts and account cache -----------------------------------------------------------
    /* 32 */ virtual void ClearLoginRecords() = 0;
    /* 33 */ virtual std::set<Json::Value> GetLoggedAccountIds() = 0;
    // A copy; null when none.
    /* 34 */ virtual Json::Value GetCurrentAccount() = 0;
    // loginType -1: the first record.
    /* 35 */ virtual Json::Value GetLoggedAccount(int loginType) = 0;
    /* 36 */ virtual void SetCurrentAccount(const Json::Value& account) = 0;
    // The new current account id, or null.
    /* 37 */ virtual Json::Value RemoveLoginRecord(int loginType, const Json::Value& accountId) = 0;
    /* 38 */ virtual void AddLoginRecord(int loginType, const Json::Value& accountId) = 0;
    /* 39 */ virtual bool ClearAccountCache(const Json::Value& account) = 0;
    /* 40 */ virtual Json::Value GetAccountCache(const Json::Value& account, int key) = 0;
    /* 41 */ virtual void SetAccountCache(const Json::Value& account, int key, const Json::Value& value) = 0;

    // ---- Strategy operations -------------------------------------------------------------------------
    // `command`: "InsertSmartOrder", "InsertComboOrder", "CreateStopPosition".
    /* 42 */ virtual Json::Value ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                                        const std::wstring& command) = 0;
    /* 43 */ virtual bool HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                                  const Json::Value& errorInfo, HWND window,
                                                  int orderSource) = 0;
    /* 44 */ virtual Json::Value BuildComboOrderRequest(const Json::Value& account,
                                                        const Json::Value& smartOrderList,
                                                        const Json::Value& comboItem) = 0;
    /* 45 */ virtual Json::Value BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                                        int orderSource) = 0;
    /* 46 */ virtual Json::Value BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                                     int orderSource) = 0;
    // Always null.
    /* 47 */ virtual Json::Value Reserved47(const Json::Value& unused1, const Json::Value& unused2,
                                            const Json::Value& unused3) = 0;

    // ---- Account queries and trade actions -----------------------------------------------------------
    /* 48 */ virtual Json::Value QueryAccountRows(const Json::Value& account, const Json::Value& request) = 0;
    /* 49 */ virtual Json::Value QueryAccountRecords(const Json::Value& account,
                                                     const Json::Value& request) = 0;
    /* 50 */ virtual Json::Value QueryAccountData(const Json::Value& account, const Json::Value& first,
                                                  const Json::Value& second) = 0;
    /* 51 */ virtual Json::Value QueryContractInfo(const Json::Value& account, const Json::Value& request,
                                                   const Json::Value& params) = 0;
    // A null account: the current trade account.
    /* 52 */ virtual Json::Value QueryOrders(const Json::Value& account, const Json::Value& first,
                                             const Json::Value& second) = 0;
    /* 53 */ virtual Json::Value QueryPositions(const Json::Value& account, const Json::Value& first,
                                                const Json::Value& second) = 0;
    /* 54 */ virtual void PassToAccountObjects(const Json::Value& account, const Json::Value& value) = 0;
    // The plan array, or {"ErrorCode": ...}.
    /* 55 */ virtual Json::Value PlanClosePosition(const Json::Value& account, const Json::Value& order,
                                                   const Json::Value& unused) = 0;
    // The account object's answer; null when there is no account object or the request was given up.
    // `hWnd` is the calling window and may be null.
    /* 56 */ virtual Json::Value DoTradeAction(const Json::Value& account, int nFunID,
                                               const Json::Value& vParam, const Json::Value& vOption,
                                               HWND hWnd) = 0;
    // 2000 first.
    /* 57 */ virtual int NextSequenceNo() = 0;

    // ---- Logging and paths ---------------------------------------------------------------------------
    /* 58 */ virtual void CreateLogger(int id, const std::wstring& path, const std::wstring& name) = 0;
    /* 59 */ virtual void WriteEngineLog(int level, const std::wstring& text, const std::wstring& detail,
                                         const std::wstring& module) = 0;
    /* 60 */ virtual void WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                                          const std::wstring& detail, const std::wstring& module) = 0;
    /* 61 */ virtual void WriteLoggerRaw(int loggerId, int kind, int level, const std::wstring& module,
                                         const std::wstring& text, const std::wstring& unused) = 0;
    /* 62 */ virtual std::wstring GetUserDataPath() = 0;
    // With a trailing separator.
    /* 63 */ virtual std::wstring GetTradeCfgPath() = 0;

    // ---- Cloud condition orders ----------------------------------------------------------------------
    /* 64 */ virtual bool IsCloudEnabled() = 0;
    /* 65 */ virtual bool CheckCloudEnabled(HWND parent) = 0;
    /* 66 */ virtual bool CheckCloudAccount(const Json::Value& account, HWND parent) = 0;
    /* 67 */ virtual bool PopConditionOrderParamPanel(const Json::Value& context1,
                                                      const Json::Value& preOrderParam,
                                                      const Json::Value& context2) = 0;
    /* 68 */ virtual bool ControlConditionOrder(const Json::Value& account, int command, int conditionOrderId,
                                                HWND parent) = 0;
    /* 69 */ virtual bool CallCloudConditionOrderOp(const Json::Value& account, const std::wstring& label,
                                                    const Json::Value& request, const std::wstring& idText,
                                                    const Json::Value& extra, HWND parent,
                                                    const std::wstring& operation) = 0;

    // ---- Option enquiry, timed cancel-all, small tests ----------------------------------------------
    // Callers pass 0 as the last argument.
    /* 70 */ virtual Json::Value SendOptionEnquiry(const Json::Value& account, const Json::Value& contract,
                                                   int unused) = 0;
    // A null account: the current trade account. `extra` is passed on to SendOptionEnquiry.
    /* 71 */ virtual Json::Value OptionEnquiryByKey(const Json::Value& account, const ContractKey& key,
                                                    int extra) = 0;
    // `option` may carry "NoCreateIfExist"; the new timer id, or null.
    /* 72 */ virtual Json::Value ApplyTimedCancelAll(const Json::Value& option) = 0;
    /* 73 */ virtual void OnTimedCancelAll() = 0;
    // Neither a "TAS" nor a combination code.
    /* 74 */ virtual bool IsPlainContract(const std::wstring& code) = 0;
    /* 75 */ virtual bool CheckConnected(const Json::Value& account, HWND parent) = 0;
    // True: the caller drops its request. `parent` may be null.
    /* 76 */ virtual bool PromptOrderFlowControl(const Json::Value& account, HWND parent) = 0;
    /* 77 */ virtual bool IsInOrderFlowControl(const Json::Value& account) = 0;
    /* 78 */ virtual bool IsCurrentAccount(const Json::Value& eAccountId) = 0;
    /* 79 */ virtual bool AddQuitObserver(Utility::Handle<QuitObserverI> observer) = 0;
    /* 80 */ virtual bool RemoveQuitObserver(Utility::Handle<QuitObserverI> observer) = 0;

    // ---- Trade window registry -----------------------------------------------------------------------
    /* 81 */ virtual void SetMainWindow(HWND hwnd) = 0;
    /* 82 */ virtual void PushWindow(HWND hwnd) = 0;
    // The next live window, else the main window.
    /* 83 */ virtual HWND PopWindow(HWND hwnd) = 0;
    /* 84 */ virtual void ActivateWindow(HWND hwnd) = 0;
    /* 85 */ virtual bool IsActiveWindowOrChild(HWND hwnd) = 0;

    // ---- Terminal record, held-back instructions, encryption ----------------------------------------
    /* 86 */ virtual bool GetTerminalInfo(Json::Value& record) = 0;
    /* 87 */ virtual bool CanUseCloudConditionOrder(const Json::Value& account, HWND parent) = 0;
    /* 88 */ virtual bool QueueInstructWhileLocked(const Json::Value& key, const std::wstring& instruct,
                                                   const Json::Value& param, const Json::Value& option) = 0;
    /* 89 */ virtual std::vector<std::pair<std::wstring, Json::Value>> TakeQueuedInstructs(
        const Json::Value& key) = 0;
    /* 90 */ virtual void DropQueuedInstructs(const Json::Value& key) = 0;
    /* 91 */ virtual void ViewTradeInfo() = 0;
    /* 92 */ virtual bool IsAccountLoggedIn(const Json::Value& eAccountId) = 0;
    /* 93 */ virtual bool EncryptString(const std::wstring& text, const std::wstring& password,
                                        std::wstring& cipherHex, std::wstring& keyHex) = 0;
    // Always false.
    /* 94 */ virtual bool Reserved94(const Json::Value& unused1, const Json::Value& unused2,
                                     const Json::Value& unused3) = 0;
    /* 95 */ virtual std::wstring DecryptString(const std::wstring& cipherHex,
                                                const std::wstring& keyHex) = 0;

    // ---- Smart orders and cancel work ----------------------------------------------------------------
    /* 96 */ virtual void RegisterSmartOrders(const Json::Value& submission, int orderFrom) = 0;
    // True: a re-order item of a registered smart order failed; `out` (may be null) then holds the
    // record's "OrderFrom" and that item's "Order".
    /* 97 */ virtual bool UpdateSmartOrder(const Json::Value& context, const Json::Value& message,
                                           std::pair<int, Json::Value>* out) = 0;
    // Always -1.
    /* 98 */ virtual int OnSmartOrderState(HWND window, const Json::Value& context,
                                           const Json::Value& message) = 0;
    /* 99 */ virtual void QueueCancelWork(const Json::Value& account, const Json::Value& orders,
                                          const Json::Value& followUp, int option) = 0;
    // (option, follow-up order) pairs of the work taken for a reply.
    /* 100 */ virtual std::vector<std::pair<int, Json::Value>> TakeCancelWork(HWND window,
                                                                              const Json::Value& account,
                                                                              const Json::Value& head,
                                                                              const Json::Value& record,
                                                                              bool byRequestKey) = 0;
    // Bits 1, 2, 4 and 8.
    /* 101 */ virtual int GetOrderTypeFlags(std::wstring priceType, const Json::Value& contract,
                                            int marketId) = 0;
};

}  // namespace Olvex::Interface
