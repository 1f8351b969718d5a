// QXTEngineInterface, the engine service "Olvex.Platform.Service.QXTEngine": every operation of QXTEngineI
// and QXTI, the members the operations share and the locks that guard them.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/QXTEngine.h"
#include "OlvexUtility/Handle"
#include "engine/QXTCfg.h"
#include "framework/json/Value.h"
#include "framework/kernel/ServiceInterface.h"
#include "orders/CancelOrderThread.h"
#include "orders/CancelQueue.h"
#include "orders/SmartOrderRegistry.h"
#include "port/CriticalSection.h"
#include "port/Mutex.h"
#include "port/SharedMutex.h"

namespace KZSvc {
class LoggerMgr;
}
class OrderByStrategy;
class CSoundNotify;

// One engine per component. Every operation runs on its caller's thread (the UI thread, the message
// centre's threads, later the engine's own worker); shared members are guarded as noted at each. Where
// two engine locks are held together the account-key lock comes first, then the login lock.
//
// The engine reaches its own operations through its QXTEngineI interface (they are virtual), so an
// operation that another one uses may be replaced as a whole.
class QXTEngineInterface : public virtual Olvex::Interface::QXTEngineI,
                           public virtual Olvex::Kernel::ServiceInterface {
public:
    QXTEngineInterface();
    ~QXTEngineInterface() override;
    QXTEngineInterface(const QXTEngineInterface&) = delete;
    QXTEngineInterface& operator=(const QXTEngineInterface&) = delete;

    // ---- ServiceInterfaceI: called once each by the component, before registration and unregistration.
    void StartService() override;
    void StopService() override;

    // ---- QXTI ----
    int OnOperation(OperationResult* result, const Json::Value& a, const Json::Value& operation,
                    const Json::Value& value) override;
    // The trade frame service's answer to the same request; 0 without the kernel or the frame service.
    std::intptr_t ForwardToFrame(void* request) override;
    // Sets the seven members of the component record in a null or object value; other kinds are left alone.
    void GetComponentInfo(Json::Value& info) override;

    // ---- QXTEngineI, in slot order ----
    /* 0 */ void SaveAccountConfig(int fileType, const Json::Value& account) override;
    /* 1 */ void OpenAccountConfig(const wchar_t* path, int fileType, const Json::Value& account) override;
    /* 2 */ int GetAccountConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                                    int fileType, const Json::Value& account) override;
    /* 3 */ void SetAccountConfigInt(const wchar_t* section, const wchar_t* key, int value, int fileType,
                                     int mode, const Json::Value& account) override;
    /* 4 */ void SetAccountConfigString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                        int fileType, int mode, const Json::Value& account) override;
    /* 5 */ void GetAccountConfigString(const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, wchar_t* buffer, int bufferLen,
                                        int fileType, const Json::Value& account) override;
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
    // The account object's look-through record, completed with the terminal record while the engine
    // service is registered; false without the manager, the account or its record.
    /* 13 */ bool CollectLookThroughInfo(const Json::Value& account, Json::Value& out, HWND parent) override;

    // Global settings: database "QXTrade", table "Global", opened afresh on every call. A missing service,
    // database or table drops writes and gives reads their initial value. A null key is treated the same.
    /* 14 */ void SetGlobalString(const wchar_t* key, const std::wstring& value) override;
    /* 15 */ void SetGlobalDouble(const wchar_t* key, double value) override;
    /* 16 */ void SetGlobalInt(const wchar_t* key, int value) override;
    /* 17 */ std::wstring GetGlobalString(const wchar_t* key, std::wstring& value) override;
    // A null `out` is allowed: the answer alone then carries the value.
    /* 18 */ double GetGlobalDouble(const wchar_t* key, double* out) override;
    /* 19 */ int GetGlobalInt(const wchar_t* key, int* out) override;
    // Unlocked only while an account is current and "Lock" holds the integer 0; a "Lock" of any other kind
    // (a text, a boolean, a fraction) locks, so that a damaged setting never opens trading.
    /* 20 */ bool IsTradeLocked() override;

    // Time stamps hold the low 32 bits of the seconds since 1970 (UTC); any thread.
    /* 21 */ int GetTimeStamp1() override;
    /* 22 */ int TouchTimeStamp1() override;
    /* 23 */ int GetTimeStamp2() override;
    /* 24 */ int TouchTimeStamp2() override;
    // "YYYY-MM-DD" of the UTC date.
    /* 25 */ std::wstring GetCurrentDate() override;
    // "YYYY-MM-DD hh:mm:ss" of China Standard Time (UTC + 8 hours).
    /* 26 */ std::wstring GetCurrentDateTime() override;
    /* 27 */ std::wstring GetTradingDay(const Json::Value& account) override;
    /* 28 */ bool IsSuspendText(const Json::Value& account, const std::wstring& text) override;
    /* 29 */ void AddToCustomBlockAfterBuy(const Json::Value& account, const Json::Value& contract) override;
    /* 30 */ int GetTradeCategory(const Json::Value& account) override;
    /* 31 */ Json::Value FindAccountOfCategory(int category) override;

    // Logged accounts. The change of the current account is decided under the login lock; the quit
    // notification, the MSG_TRADE_ACCOUNT_CHANGED post and the account object's call run after the lock is
    // released, all under the account-change lock, so that the last announcement always names the current
    // account.
    /* 32 */ void ClearLoginRecords() override;
    /* 33 */ std::set<Json::Value> GetLoggedAccountIds() override;
    /* 34 */ Json::Value GetCurrentAccount() override;
    /* 35 */ Json::Value GetLoggedAccount(int loginType) override;
    /* 36 */ void SetCurrentAccount(const Json::Value& account) override;
    /* 37 */ Json::Value RemoveLoginRecord(int loginType, const Json::Value& accountId) override;
    /* 38 */ void AddLoginRecord(int loginType, const Json::Value& accountId) override;
    /* 39 */ bool ClearAccountCache(const Json::Value& account) override;
    /* 40 */ Json::Value GetAccountCache(const Json::Value& account, int key) override;
    // A "Cache" that is neither missing, null nor an object is left alone and nothing is written.
    /* 41 */ void SetAccountCache(const Json::Value& account, int key, const Json::Value& value) override;

    // The three builders (44 to 46) answer what the strategy object's builders of the same name answer.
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

    // Account queries: the account object of the account's "EAccountID". Without the entity-account
    // manager the six queries throw Olvex::Utility::NullHandleException.
    /* 48 */ Json::Value QueryAccountRows(const Json::Value& account, const Json::Value& request) override;
    /* 49 */ Json::Value QueryAccountRecords(const Json::Value& account, const Json::Value& request) override;
    /* 50 */ Json::Value QueryAccountData(const Json::Value& account, const Json::Value& first,
                                          const Json::Value& second) override;
    // Serialised as a whole under the account-key lock.
    /* 51 */ Json::Value QueryContractInfo(const Json::Value& account, const Json::Value& request,
                                           const Json::Value& params) override;
    /* 52 */ Json::Value QueryOrders(const Json::Value& account, const Json::Value& first,
                                     const Json::Value& second) override;
    /* 53 */ Json::Value QueryPositions(const Json::Value& account, const Json::Value& first,
                                        const Json::Value& second) override;
    /* 54 */ void PassToAccountObjects(const Json::Value& account, const Json::Value& value) override;
    // The orders that `order` becomes: closes of the opposite positions in the close priority, then an
    // opening order for the rest. {"ErrorCode": "账号不存在！"} for an unknown account, null for an order
    // that is no object. Without the manager, or without the settings while positions exist:
    // NullHandleException.
    /* 55 */ Json::Value PlanClosePosition(const Json::Value& account, const Json::Value& order,
                                           const Json::Value& unused) override;
    // Logged at level 14 (not 6044, 6078, 6079) with password members written as "***"; the account object
    // receives the parameters unchanged. Without the entity-account manager: NullHandleException.
    /* 56 */ Json::Value DoTradeAction(const Json::Value& account, int nFunID, const Json::Value& vParam,
                                       const Json::Value& vOption, HWND hWnd) override;
    /* 57 */ int NextSequenceNo() override;

    // The engine's own log goes to logger 1000 of the service library's logger manager, account lines to
    // the platform's log service under the account's logger id.
    /* 58 */ void CreateLogger(int id, const std::wstring& path, const std::wstring& name) override;
    // Holds the account-key lock for the whole call.
    /* 59 */ void WriteEngineLog(int level, const std::wstring& text, const std::wstring& detail,
                                 const std::wstring& module) override;
    // Takes the account-key lock only for an account whose logger id is not known yet.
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
    // Function 6075 for an option contract with the account's first record of its exchange; null when
    // nothing was sent.
    /* 70 */ Json::Value SendOptionEnquiry(const Json::Value& account, const Json::Value& contract,
                                           int unused) override;
    /* 71 */ Json::Value OptionEnquiryByKey(const Json::Value& account, const ContractKey& key,
                                            int extra) override;
    /* 72 */ Json::Value ApplyTimedCancelAll(const Json::Value& option) override;
    /* 73 */ void OnTimedCancelAll() override;
    /* 74 */ bool IsPlainContract(const std::wstring& code) override;
    /* 75 */ bool CheckConnected(const Json::Value& account, HWND parent) override;
    /* 76 */ bool PromptOrderFlowControl(const Json::Value& account, HWND parent) override;
    /* 77 */ bool IsInOrderFlowControl(const Json::Value& account) override;
    /* 78 */ bool IsCurrentAccount(const Json::Value& eAccountId) override;
    /* 79 */ bool AddQuitObserver(Olvex::Utility::Handle<Olvex::Interface::QuitObserverI> observer) override;
    /* 80 */ bool RemoveQuitObserver(
        Olvex::Utility::Handle<Olvex::Interface::QuitObserverI> observer) override;
    /* 81 */ void SetMainWindow(HWND hwnd) override;
    /* 82 */ void PushWindow(HWND hwnd) override;
    /* 83 */ HWND PopWindow(HWND hwnd) override;
    /* 84 */ void ActivateWindow(HWND hwnd) override;
    /* 85 */ bool IsActiveWindowOrChild(HWND hwnd) override;
    // Sets this terminal's members in a null or object record (others stay); false, with the record
    // untouched, for a record of another kind.
    /* 86 */ bool GetTerminalInfo(Json::Value& record) override;
    /* 87 */ bool CanUseCloudConditionOrder(const Json::Value& account, HWND parent) override;
    /* 88 */ bool QueueInstructWhileLocked(const Json::Value& key, const std::wstring& instruct,
                                           const Json::Value& param, const Json::Value& option) override;
    /* 89 */ std::vector<std::pair<std::wstring, Json::Value>> TakeQueuedInstructs(
        const Json::Value& key) override;
    /* 90 */ void DropQueuedInstructs(const Json::Value& key) override;
    /* 91 */ void ViewTradeInfo() override;
    /* 92 */ bool IsAccountLoggedIn(const Json::Value& eAccountId) override;
    // Always true unless no random IV could be had (then false and both outputs empty). The cipher's
    // refusals (an empty text; a key of another length than 16, 24 or 32 bytes, nothing after the IV, a
    // wrong key) throw AESEncryptException / AESDecryptException. DecryptString gives the empty text for
    // texts that are not even-length hexadecimal and for data shorter than the IV.
    /* 93 */ bool EncryptString(const std::wstring& text, const std::wstring& password,
                                std::wstring& cipherHex, std::wstring& keyHex) override;
    /* 94 */ bool Reserved94(const Json::Value& unused1, const Json::Value& unused2,
                             const Json::Value& unused3) override;
    /* 95 */ std::wstring DecryptString(const std::wstring& cipherHex, const std::wstring& keyHex) override;
    /* 96 */ void RegisterSmartOrders(const Json::Value& submission, int orderFrom) override;
    /* 97 */ bool UpdateSmartOrder(const Json::Value& context, const Json::Value& message,
                                   std::pair<int, Json::Value>* out) override;
    /* 98 */ int OnSmartOrderState(HWND window, const Json::Value& context,
                                   const Json::Value& message) override;
    /* 99 */ void QueueCancelWork(const Json::Value& account, const Json::Value& orders,
                                  const Json::Value& followUp, int option) override;
    /* 100 */ std::vector<std::pair<int, Json::Value>> TakeCancelWork(HWND window, const Json::Value& account,
                                                                      const Json::Value& head,
                                                                      const Json::Value& record,
                                                                      bool byRequestKey) override;
    // A missing contract, options-data or settings service answers false to each of its questions.
    /* 101 */ int GetOrderTypeFlags(std::wstring priceType, const Json::Value& contract,
                                    int marketId) override;

    // ---- Helpers of the operations above ----
    // Loads the service library's logger manager from the "Components" folder beside the executable, once
    // per process; the library then stays loaded. Called by StartService.
    void LoadLoggerMgr();
    // The account object's logger id; -1 without the manager or the account object.
    int GetAccountLoggerId(const Json::Value& account);
    // The remembered logger id of `account` (null: the engine's own log) into `id`; false when none is.
    bool FindLoggerId(const Json::Value& account, int& id) EXCLUDES(loggerIdsLock_);
    // Remembers a logger id. Every entry is made under the account-key lock, so that a caller who found
    // none there and enters one cannot race another doing the same.
    void EnterLoggerId(const Json::Value& account, int id) REQUIRES(accountKeyLock_) EXCLUDES(loggerIdsLock_);

    // ---- Start-up configuration, steps of StartService in this order, each with the "QXTrade.json"
    // document (null when the file is missing). A member of the wrong kind counts as absent; none throws.
    // The plain document "TradeCfg/QXTrade.json" of the configuration folder, through the file cache;
    // null when it is missing or unreadable.
    static Json::Value ReadStartupDocument();
    // "SoftwareType" (an int, else 0), also stored as the global int "SoftwareType".
    int LoadSoftwareType(const Json::Value& document);
    // The single-account flag from the int "SingleAccount" (a boolean counts as 0), then LoadVirtualAccounts.
    void LoadSingleAccount(const Json::Value& document);
    // One virtual account per "VAccountList" element, with its login type's account types.
    void LoadVirtualAccounts(const Json::Value& document);
    // One virtual account per member of each "LoginType" element; replaces the record of its login type.
    void LoadLoginTypeVAccounts(const Json::Value& document);
    // True when some element of the "NetConfig" "Group" array is an object with a non-null "CloudCfg".
    bool ReadCloudEnabled(const Json::Value& document);

    // What the start-up configuration left; written only by StartService before the engine is
    // registered, read-only afterwards.
    bool SingleAccountFlag() const { return singleAccount_; }
    bool CloudFlag() const { return cloudEnabled_; }
    // Login type -> the account types that may be bound under it ("VAccountList" only).
    const std::map<int, std::set<int>>& LoginTypeAccountTypes() const { return loginTypeAccountTypes_; }
    // Login type -> its virtual account's record, from both lists.
    const std::map<int, Json::Value>& LoginTypeVAccounts() const { return loginTypeVAccounts_; }

    // The configuration store, for the account configuration operations; it has its own lock.
    CQXTCfg& ConfigStore() { return configStore_; }
    // The strategy object, made with the engine and deleted with it; never null in between.
    OrderByStrategy* StrategyObject() const { return strategy_.get(); }
    // The trade sound notifier, made (and subscribed) with the engine; null only while the engine is
    // destroyed.
    CSoundNotify* SoundNotifier() const { return soundNotify_.get(); }

    // ---- Account keys, binding, cloud flag ----
    // The cloud flag from the start-up document (ReadCloudEnabled); a step of the start-up like the
    // loaders above, for a caller that starts the engine from a document of its own.
    void LoadCloudFlag(const Json::Value& document) { cloudEnabled_ = ReadCloudEnabled(document); }
    // Empties the smart-order registry when every account is forgotten (the account-key lock comes before
    // the registry's own).
    void ClearSmartOrderRegistry() REQUIRES(accountKeyLock_) { smartOrders_.Clear(); }
    // The shared part of both binding operations: the virtual account of the record, then the binding of
    // the entity account (not made again when it is bound already). 1, or 0 with the error text.
    int BindToVirtualAccount(const Json::Value& vAccountRecord, const Json::Value& entityAccount,
                             bool singleAccountRule, Json::Value& vAccountOut, std::wstring& error);

    // ---- Order control: the cancel queue and the cancel-order thread ----
    using CancelOrderThread = Olvex::Orders::CancelOrderThread;
    // The cancel queue, the kept cancel work and the pending flag; they have their own locks.
    Olvex::Orders::CancelQueue& CancelWork() { return cancelWork_; }
    // The cancel-order thread while the engine holds it (from StartService to StopService); else empty.
    Olvex::Utility::Handle<CancelOrderThread> GetCancelOrderThread() const EXCLUDES(cancelThreadMutex_);

private:
    // Creates and starts the thread (StartService); stops, joins and releases it (StopService, and the
    // destructor for an engine that was never stopped, since the thread works on this engine's queue).
    void StartCancelOrderThread() EXCLUDES(cancelThreadMutex_);
    void StopCancelOrderThread() EXCLUDES(cancelThreadMutex_);

    Olvex::Orders::CancelQueue cancelWork_;
    // Guards the handle only: QueueCancelWork wakes the thread from any thread while the stop empties it.
    mutable Olvex::Port::Mutex cancelThreadMutex_;
    Olvex::Utility::Handle<CancelOrderThread> cancelOrderThread_ GUARDED_BY(cancelThreadMutex_);

    // What the login lock decided about a change of the current account.
    struct AccountChange {
        bool changed = false;
        Json::Value previous;
        Json::Value current;
        std::uint64_t decision = 0;  // the value of accountDecisions_ that this change made
    };
    AccountChange ReplaceCurrentAccountLocked(const Json::Value& account) REQUIRES(loginLock_);
    // Runs what a change of the current account tells the others; ends early once a later change (made
    // by a quit observer on this thread) has told them already. Runs under accountChangeLock_ (re-entrant,
    // so it stays prose).
    void AnnounceAccountChange(const AccountChange& change) EXCLUDES(loginLock_);

    // Declared first so that it is destroyed last.
    CQXTCfg configStore_;
    // Account-key lock: the account keys, every new logger id, and QueryContractInfo and WriteEngineLog as
    // wholes.
    Olvex::Port::CriticalSection accountKeyLock_;
    // The sound notifier. Its timer callbacks ask this engine for the current account, so the
    // destructor lets it go first, while the engine is still whole.
    std::unique_ptr<CSoundNotify> soundNotify_;
    Json::Value currentAccount_ GUARDED_BY(loginLock_);  // null: none
    std::atomic<int> timeStamp1_{0};
    std::atomic<int> sequenceNo_{0};
    std::atomic<int> timeStamp2_{0};
    bool singleAccount_ = false;  // written by StartService only
    // Taken before loginLock_ and held from the decision on a new current account to the end of its
    // announcement, so that the announcements of two threads cannot cross. Re-entrant: a quit observer
    // or the account object may change the current account again on the same thread.
    Olvex::Port::CriticalSection accountChangeLock_;
    Olvex::Port::CriticalSection loginLock_;
    // Counts the changes of currentAccount_.
    std::uint64_t accountDecisions_ GUARDED_BY(loginLock_) = 0;
    bool cloudEnabled_ = false;                                   // written by StartService only
    std::list<Json::Value> loginRecords_ GUARDED_BY(loginLock_);  // {"AccountID", "LoginType"}
    // The logger ids' own lock, taken after the account-key lock and never held across a call out. Every
    // log line of a known account reads the map under it shared, so the lines of many threads do not
    // queue; entries are only ever added, under the account-key lock.
    Olvex::Port::SharedMutex loggerIdsLock_;
    // Looks a key up with one three-way comparison a level of the tree: the comparison that finds the
    // key equal remembers its node, so that no second comparison has to confirm the find.
    struct LoggerIdProbe {
        const Json::Value& key;
        mutable const Json::Value* equal = nullptr;
    };
    struct LoggerIdOrder {
        using is_transparent = void;
        bool operator()(const Json::Value& a, const Json::Value& b) const { return a.compare(b) < 0; }
        bool operator()(const Json::Value& node, const LoggerIdProbe& probe) const {
            const int order = node.compare(probe.key);
            if (order == 0)
                probe.equal = &node;
            return order < 0;
        }
        bool operator()(const LoggerIdProbe& probe, const Json::Value& node) const {
            return probe.key.compare(node) < 0;
        }
    };
    // The null key is the engine's own log.
    std::map<Json::Value, int, LoggerIdOrder> loggerIds_ GUARDED_BY(loggerIdsLock_);
    // Tells this engine object apart from an earlier one at the same address, for what a thread keeps
    // of the logger ids it found.
    const std::uint64_t serial_;
    static std::uint64_t NextEngineSerial();
    std::map<int, std::set<int>> loginTypeAccountTypes_;  // written by StartService only
    std::map<int, Json::Value> loginTypeVAccounts_;       // written by StartService only
    // The strategy builders are static; the object stands for the order-control part the engine owns.
    std::unique_ptr<OrderByStrategy> strategy_;
    // The smart orders other components placed, by id (its own lock, taken after the account-key lock).
    Olvex::Orders::SmartOrderRegistry smartOrders_;

    // ---- Trade window registry, held-back instructions and quit observers ----
    // Window lock: the three window members; held across the window-system queries of an operation, which
    // only read the window tree and never call back.
    Olvex::Port::CriticalSection windowLock_;
    HWND mainWindow_ GUARDED_BY(windowLock_) = nullptr;
    // Oldest first; a window may stand in it more than once, and dead ones stay until popped.
    std::vector<HWND> windowStack_ GUARDED_BY(windowLock_);
    HWND activeWindow_ GUARDED_BY(windowLock_) = nullptr;
    // Held-back lock: only the held-back map; never held while an instruction runs.
    Olvex::Port::CriticalSection heldBackLock_;
    std::map<Json::Value, std::vector<std::pair<std::wstring, Json::Value>>> heldBack_
        GUARDED_BY(heldBackLock_);
    // Observer lock, taken after accountChangeLock_: the set, and every run of the observers (on a copy
    // of the set), so that a removal from another thread returns only once no callback is running.
    Olvex::Port::CriticalSection observerLock_;
    std::set<Olvex::Utility::Handle<Olvex::Interface::QuitObserverI>> quitObservers_
        GUARDED_BY(observerLock_);

    // ---- Account keys ----
    // Account record -> its configuration key (a GUID text made on the first request, for this run only).
    // The null record is never entered: it is the store's default account, the empty key. Guarded by the
    // account-key lock, which ForgetAccount holds while it calls the store (the store's lock comes after).
    std::map<Json::Value, std::wstring> accountKeys_ GUARDED_BY(accountKeyLock_);
};

// The salt of EncryptString: 16 characters drawn uniformly from the ASCII digits and letters.
std::string RandomAlnumString();

// The logger manager that LoadLoggerMgr found, held for the process; null until then or when missing.
KZSvc::LoggerMgr* GetEngineLoggerMgr();
