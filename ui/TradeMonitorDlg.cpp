// The trade monitor: its template, the hand-over of centre messages to its thread, the dispatch table,
// the error-prompt queue, the timed cancel-all and its expiry, follow-up orders, option enquiries, and
// the single instance with its teardown from another thread.
#include "ui/TradeMonitorDlg.h"

#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "Olvex/Interface/ContractKey.h"
#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/QXTEngine.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/kernel/ContractKey.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderTables.h"
#include "orders/TimedCancelAll.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/Controls.h"
#include "port/Mutex.h"
#include "port/SystemClock.h"
#include "port/Thread.h"
#include "port/Window.h"
#include "ui/internal/DialogUnits.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;
namespace Port = Olvex::Port;

namespace {

constexpr wchar_t kPromptCaption[] = L"提示";
constexpr wchar_t kPromptFont[] = L"宋体";
constexpr int kPromptFontSize = 14;
constexpr int kPromptFontWeight = 400;
constexpr int kConversionTipColour = 3289855;  // red 255, green 50, blue 50
constexpr int kGuideLinkColour = 12673797;     // red 5, green 99, blue 193
constexpr int kOriginHotKey = 2;
constexpr int kConditionOrderLoggerKind = 40;
constexpr int kConditionOrderLogLevel = 14;

constexpr wchar_t kConversionOffer[] =
    L"现在是非交易时间，禁止报单。\r\n是否将该委托转为云开盘触发单（包含集合竞价），待开盘后自动发出？";
constexpr wchar_t kConversionTips[] =
    L"提示：\r\n1、云条件单暂不支持FOK/FAK/GIS指令，转云开盘触发单后系统会自动取消当前已设置的FOK/FAK/"
    L"GIS指令。"
    L"\r\n2、云条件单暂不支持平今指令，转云开盘触发单后系统会自动将当前已设置的平今指令转为平仓（平今优先）指"
    L"令。"
    L"\r\n3、转为云开盘触发单后，系统会自动带入交易参数设置中的自动止损止盈参数，但不会带入自动追单/"
    L"自动撤单参数。";
constexpr wchar_t kSettlementSteps[] =
    L"\n\t\t\t\t\t\t\t\t\t操作提示：\n\t\t\t\t\t\t\t\t\t1、在交易界面右侧功能模块栏点击【查询】\n\t\t\t\t\t\t"
    L"\t\t\t2、点击【结算单】"
    L"\n\t\t\t\t\t\t\t\t\t3、点击【去确认】\n\t\t\t\t\t\t\t\t\t4、出现结算单确认框后点击【确认】\n";
constexpr wchar_t kSettlementGuideSetting[] = L"结算单确认视频指南链接";
constexpr wchar_t kSettlementGuideText[] = L"视频教程：结算单查询与确认操作指南";
constexpr wchar_t kSettlementGuideUrl[] = L"https://help.olvex.example/video/settlement-confirmation";

// The template is written in dialog units of "MS Shell Dlg" 8 pt, whose base units are 6 by 13 pixels
// at 96 DPI. Registered at every construction, so that it follows the screen's DPI as it is now.
constexpr Olvex::Ui::internal::DialogUnits kUnits{6, 13};

UINT RegisteredTemplate() {
    Port::DialogTemplate dialog;
    dialog.title = L"Dialog";
    dialog.rect = kUnits.Rect(0, 0, 310, 176);
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    Port::RegisterDialogTemplate(CTradeMonitorDlg::kTemplateId, dialog);
    return CTradeMonitorDlg::kTemplateId;
}

// The single instance and its window. The window is published once it exists, so that a destroy from
// another thread can send to it.
struct MonitorSlot {
    Port::Mutex mutex;
    CTradeMonitorDlg* dialog GUARDED_BY(mutex) = nullptr;
    HWND window GUARDED_BY(mutex) = nullptr;
};

MonitorSlot& TheMonitor() {
    static auto* slot = new MonitorSlot;  // reached by a monitor that outlives the static objects
    return *slot;
}

CTradeMonitorDlg* CurrentMonitor() {
    MonitorSlot& slot = TheMonitor();
    Port::MutexLock lock(slot.mutex);
    return slot.dialog;
}

// The error prompts waiting and whether a prompt of them is up. UI thread only; they outlive instances.
std::deque<CTradeMonitorDlg::PromptEntry>& PromptQueue() {
    static auto* queue = new std::deque<CTradeMonitorDlg::PromptEntry>;
    return *queue;
}
bool g_promptShowing = false;
// The monitor whose call shows the queue while the flag is set. Once it has ended, a monitor made since
// shows the queue itself instead of leaving its entries to a loop that will not show them.
CTradeMonitorDlg* g_promptShower = nullptr;

Json::Value StyledLine(const std::wstring& text, int colour) {
    Json::Value line(Json::objectValue);
    line[L"Size"] = Olvex::Utility::ScaleY(kPromptFontSize);
    line[L"Weight"] = kPromptFontWeight;
    line[L"Fonts"] = kPromptFont;
    line[L"Color"] = colour;
    line[L"text"] = text;
    return line;
}

// Today's date in China Standard Time, the calendar of every market date of the client.
Olvex::Orders::CivilDate ChinaToday() {
    const std::time_t seconds =
        static_cast<std::time_t>(Port::SystemClockSeconds() + Port::kChinaStandardOffsetSeconds);
    std::tm civil{};
    gmtime_r(&seconds, &civil);
    return {.year = civil.tm_year + 1900, .month = civil.tm_mon + 1, .day = civil.tm_mday};
}

Handle<Olvex::Orders::TimedCancelAllTimerOwner> TimerOwner() {
    return Handle<Olvex::Orders::TimedCancelAllTimerOwner>(Olvex::Kernel::GetComponent());
}

int IntField(const Json::Value& head, const wchar_t* name, const wchar_t* defaultText) {
    return Olvex::Utility::WStringToInt(GetJsonString(head, name, defaultText));
}

bool SameAccount(const Json::Value& a, const Json::Value& b) {
    return GetJsonMember(a, L"EAccountID", Json::Value()) == GetJsonMember(b, L"EAccountID", Json::Value());
}

}  // namespace

// One call of the monitor from the message loop. A monitor whose window went meanwhile (a prompt was up)
// is deleted when its outermost call returns; the caller touches nothing of it afterwards.
class CTradeMonitorDlg::Entry {
public:
    explicit Entry(CTradeMonitorDlg& monitor) : monitor_(monitor) { ++monitor_.depth_; }
    ~Entry() {
        if (--monitor_.depth_ == 0 && monitor_.orphaned_)
            delete &monitor_;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    CTradeMonitorDlg& monitor_;
};

// ---- The instance ----------------------------------------------------------------------------------------

void CreateTradeMonitorDlg() {
    MonitorSlot& slot = TheMonitor();
    CTradeMonitorDlg* dialog = nullptr;
    {
        Port::MutexLock lock(slot.mutex);
        if (slot.dialog)
            return;
        dialog = new CTradeMonitorDlg;
        slot.dialog = dialog;
    }
    if (!dialog->Create(CTradeMonitorDlg::kTemplateId, nullptr)) {
        {
            Port::MutexLock lock(slot.mutex);
            if (slot.dialog == dialog) {
                slot.dialog = nullptr;
                slot.window = nullptr;
            }
        }
        delete dialog;
    }
}

void DestroyTradeMonitorDlg() {
    MonitorSlot& slot = TheMonitor();
    CTradeMonitorDlg* dialog = nullptr;
    HWND window = nullptr;
    {
        Port::MutexLock lock(slot.mutex);
        dialog = slot.dialog;
        window = slot.window;
    }
    if (!dialog)
        return;
    if (window && Port::IsWindow(window)) {
        // A sent message runs on the window's thread, and the sender waits for it; on that thread itself
        // it is a direct call. The window's end releases the slot (PostNcDestroy).
        Port::SendMessageW(window, CTradeMonitorDlg::kDestroyRequest, 0, 0);
    }
    CTradeMonitorDlg* stranded = nullptr;
    {
        Port::MutexLock lock(slot.mutex);
        // Still here with its window gone: the window's thread ended without its messages, so no code of
        // the monitor can run any more and the object goes here. The slot must still name that window: a
        // monitor made meanwhile may sit at the freed address, and it is not this call's to delete.
        if (slot.dialog == dialog && slot.window == window && window && !Port::IsWindow(window)) {
            stranded = dialog;
            slot.dialog = nullptr;
            slot.window = nullptr;
        }
    }
    delete stranded;
}

void PassInstructToTradeMonitorDlg(const Json::Value& instruct, const Json::Value& param) {
    if (CTradeMonitorDlg* dialog = CurrentMonitor())
        dialog->HandleInstruct(instruct, param);
}

bool HasTradeMonitorDlg() {
    return CurrentMonitor() != nullptr;
}

// ---- The window -------------------------------------------------------------------------------------------

CTradeMonitorDlg::CTradeMonitorDlg()
    : Olvex::Port::CDialogEx(RegisteredTemplate(), nullptr), COrderUniformControl(Json::Value()) {}

CTradeMonitorDlg::~CTradeMonitorDlg() {
    target_ = nullptr;
    // Before the members go: a callback running on the centre's thread finishes first, and none follows.
    MsgReceiver::Detach();
}

const wchar_t* CTradeMonitorDlg::SettlementGuideUrl() {
    return kSettlementGuideUrl;
}

OLVEX_BEGIN_MESSAGE_MAP(CTradeMonitorDlg, Olvex::Port::CDialogEx)
Port::OnDestroy<&CTradeMonitorDlg::OnDestroy>(), Port::OnTimer<&CTradeMonitorDlg::OnTimer>(),
    Port::OnMessage<&CTradeMonitorDlg::OnPostedNotify>(Olvex::Kernel::kPostPoolMessage),
    Port::OnMessage<&CTradeMonitorDlg::OnDestroyRequest>(kDestroyRequest),
    OLVEX_END_MESSAGE_MAP()

        BOOL CTradeMonitorDlg::OnInitDialog() {
    target_ = m_hWnd;
    {
        MonitorSlot& slot = TheMonitor();
        Port::MutexLock lock(slot.mutex);
        if (slot.dialog == this)
            slot.window = m_hWnd;
    }
    SubscribeMessages();
    SetTimer(kExpiryTimerId, kExpiryPeriodMs);
    return Olvex::Port::CDialogEx::OnInitDialog();
}

void CTradeMonitorDlg::SubscribeMessages() {
    Handle<MyMsgHandler> handler = GetHandler();
    if (!handler)
        return;
    for (int id :
         {Interface::MSG_STOP_SOUND_2, Interface::MSG_TRADE_ACCOUNT_CHANGED,
          Interface::MSG_TRADE_CONNECT_FAILED, Interface::MSG_TRADE_RAW_DATA, Interface::MSG_REORDER_STATE,
          Interface::MSG_SMART_ORDER_STATE, Interface::MSG_TIMER_FIRED})
        handler->SubscribeMsg(id);
}

void CTradeMonitorDlg::OnDestroy() {
    target_ = nullptr;
    if (Handle<MyMsgHandler> handler = GetHandler())
        handler->UnsubscribeAll();
}

void CTradeMonitorDlg::PostNcDestroy() {
    {
        MonitorSlot& slot = TheMonitor();
        Port::MutexLock lock(slot.mutex);
        if (slot.dialog == this) {
            slot.dialog = nullptr;
            slot.window = nullptr;
        }
    }
    orphaned_ = true;
    if (depth_ == 0)
        delete this;
}

LRESULT CTradeMonitorDlg::OnDestroyRequest(WPARAM, LPARAM) {
    DestroyWindow();
    return 1;
}

// ---- Hand-over to the window's thread ----------------------------------------------------------------

bool CTradeMonitorDlg::IsConcernedMsg(DWORD msgId, const Json::Value& param) {
    return Olvex::Orders::IsFunctionIdInSet(
        static_cast<int>(msgId), param,
        {Interface::FUN_PUSH_ORDER, Interface::FUN_PUSH_TRADE, Interface::FUN_INSERT_ORDER,
         Interface::FUN_CANCEL_ORDER, Interface::FUN_ID_6014, Interface::FUN_OPTION_ENQUIRY,
         Interface::FUN_ID_6044, Interface::FUN_ID_6079, Interface::FUN_ID_6078, Interface::FUN_ID_6011,
         Interface::FUN_ID_6120, Interface::FUN_ID_6101});
}

void CTradeMonitorDlg::OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) {
    if (msgId == Interface::MSG_TRADE_RAW_DATA && !IsConcernedMsg(static_cast<DWORD>(msgId), p1))
        return;
    HWND window = target_.load();
    if (!window || !Port::IsWindow(window))
        return;
    msg_item_s item;
    item.msgId = msgId;
    item.data = Json::Value(Json::arrayValue);
    item.data.append(p1);
    item.data.append(p2);
    Olvex::Kernel::PostPoolItemToWindow(ItemPool(), window, item);
}

LRESULT CTradeMonitorDlg::OnPostedNotify(WPARAM pool, LPARAM key) {
    msg_item_s item;
    if (Olvex::Kernel::TakePoolItem(ItemPool(), pool, key, item)) {
        Entry entry(*this);
        const Json::Value p1 = item.data[0u];
        const Json::Value p2 = item.data[1u];
        DispatchNotify(static_cast<DWORD>(item.msgId), p1, p2);
    }
    return 1;
}

void CTradeMonitorDlg::DispatchNotify(DWORD msgId, const Json::Value& p1, const Json::Value& p2) {
    (void)p2;
    HWND self = m_hWnd;
    switch (static_cast<int>(msgId)) {
        case Interface::MSG_REORDER_STATE:
            QueueErrorPrompt(self, m_tradeAccount, p1);
            break;
        case Interface::MSG_TIMER_FIRED:
            OnTimedCancelAll(p1);
            break;
        case Interface::MSG_TRADE_ACCOUNT_CHANGED:
            UpdateTradeAccount(p1);
            break;
        case Interface::MSG_TRADE_CONNECT_FAILED:
            OnConnectFail();
            break;
        case Interface::MSG_SMART_ORDER_STATE:
            ForwardSmartOrderMsg(self, m_tradeAccount, p1);
            break;
        case Interface::MSG_TRADE_RAW_DATA: {
            const Json::Value content = GetJsonMember(p1, L"RawContent", Json::Value());
            if (!content.isArray() || content.size() < 1)
                break;
            const Json::Value head = content[0u];
            const Json::Value body = content.size() > 1 ? content[1u] : Json::Value();
            const Json::Value outer = messageAccountId_;
            messageAccountId_ = GetJsonMember(p1, L"EAccountID", Json::Value());
            OnStepDataReturn(self, head, body);
            messageAccountId_ = outer;
            break;
        }
        default:
            break;
    }
}

// ---- Replies and pushes ------------------------------------------------------------------------------

Json::Value CTradeMonitorDlg::CancelWorkAccount() const {
    if (messageAccountId_.isNull() || messageAccountId_ == GetJsonMember(m_tradeAccount, L"EAccountID", {}))
        return m_tradeAccount;
    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = messageAccountId_;
    return account;
}

bool CTradeMonitorDlg::OnStepDataReturn(HWND hwnd, const Json::Value& head, const Json::Value& body) {
    const int funId = IntField(head, L"3", L"-1");
    const int code = IntField(head, L"1", L"0");
    const std::wstring text = GetJsonString(head, L"2", L"");
    // Taken before any box: a box's loop may dispatch other messages and change both.
    const Json::Value workAccount = CancelWorkAccount();
    switch (funId) {
        case Interface::FUN_OPTION_ENQUIRY:
            if (code < 0)
                QXUI_MsgBox(this, text, kPromptCaption, 0, MB_ICONINFORMATION);
            break;
        case Interface::FUN_ID_6101:
        case Interface::FUN_CANCEL_ORDER:
        case Interface::FUN_ID_6120:
            if (code < 0 && openCancelTexts_.insert(text).second) {
                QXUI_MsgBox(hwnd, text, kPromptCaption, 0, MB_ICONINFORMATION);
                openCancelTexts_.erase(text);
                // Gone while the box was up: the engine is stopping, and the work stays where it is.
                if (orphaned_)
                    break;
            }
            PlaceFollowUps(hwnd, workAccount, head, body, true);
            break;
        case Interface::FUN_PUSH_ORDER:
            UpdateTradeItems(hwnd, Json::Value(m_tradeAccount), head, body, false);
            PlaceFollowUps(hwnd, workAccount, head, body, false);
            break;
        default:
            COrderUniformControl::OnStepDataReturn(hwnd, head, body);
            break;
    }
    return true;
}

void CTradeMonitorDlg::PlaceFollowUps(HWND hwnd, const Json::Value& account, const Json::Value& head,
                                      const Json::Value& body, bool byRequestKey) {
    std::vector<std::pair<int, Json::Value>> followUps;
    {
        Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
        if (!engine)
            return;
        followUps = engine->TakeCancelWork(hwnd, account, head, body, byRequestKey);
    }
    // Once taken they exist nowhere else, so every one is placed, even when the window goes meanwhile.
    for (const auto& [option, order] : followUps) {
        if (SameAccount(account, m_tradeAccount))
            InsertOrderWithConfirmProcess(order, hwnd, option, 0, false);
        else
            InsertOrderOfAccount(account, order, hwnd);
    }
}

// ---- Error prompts -------------------------------------------------------------------------------------

int CTradeMonitorDlg::QueueErrorPrompt(HWND, const Json::Value& account, const Json::Value& message) {
    std::pair<int, Json::Value> entry;
    {
        Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
        if (!engine || !engine->UpdateSmartOrder(account, message, &entry))
            return -1;
    }
    std::deque<PromptEntry>& queue = PromptQueue();
    queue.emplace_back(GetJsonString(message, L"ErrorMsg", L""), std::move(entry));
    if (g_promptShowing && g_promptShower != nullptr && !g_promptShower->orphaned_)
        return 1;
    CTradeMonitorDlg* const outer = g_promptShowing ? g_promptShower : nullptr;
    g_promptShowing = true;
    g_promptShower = this;
    while (!queue.empty() && !orphaned_) {
        const PromptEntry front = std::move(queue.front());
        queue.pop_front();
        ShowErrorPrompt(front.first, front.second);
    }
    // A monitor destroyed under a prompt leaves nobody to answer the rest.
    if (orphaned_)
        queue.clear();
    // An ended monitor's call that this one took over from is still showing its prompt further out.
    g_promptShowing = outer != nullptr;
    g_promptShower = outer;
    return -1;
}

void CTradeMonitorDlg::ShowErrorPrompt(const std::wstring& text, const std::pair<int, Json::Value>& entry) {
    const Json::Value account = m_tradeAccount;
    const int origin = entry.first;
    const Json::Value order = entry.second;
    Handle<Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();

    bool suspended = false;
    if (Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService())
        suspended = engine->IsSuspendText(account, text);
    const wchar_t mode = suspended && config ? config->GetSuspendOrderMode() : L'\0';
    if (suspended && (mode == L'0' || mode == L'2') && origin != kOriginHotKey) {
        if (mode == L'0') {
            Json::Value lines(Json::arrayValue);
            lines.append(StyledLine(kConversionOffer, 0));
            lines.append(StyledLine(kConversionTips, kConversionTipColour));
            std::vector<std::wstring> texts;
            const int answer =
                QXUI_MsgBoxEx(m_hWnd, lines, kPromptCaption, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, &texts);
            if (answer != IDYES || orphaned_)
                return;
        }
        Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
        if (!engine || !engine->CanUseCloudConditionOrder(account, nullptr))
            return;
        engine = {};
        Json::Value param(Json::objectValue);
        param[L"WorkMode"] = 0;
        param[L"AddMarketOpenConditionOrder"] = true;
        param[L"PreOrderParam"] = order;
        if (Handle<Interface::InstructSvcI> instructions = Olvex::Kernel::GetInstructSvc()) {
            Json::Value ignored;
            instructions->ExecuteInstruct(ignored, L"PopConditionOrderParamPanel", param, Json::Value());
        }
        if (Handle<Interface::LogServiceI> log = Olvex::Kernel::GetLogService()) {
            log->Write(m_loggerId, kConditionOrderLoggerKind, kConditionOrderLogLevel,
                       L"非交易时段下单|转开盘条件单|", JsonToFastString(param), L"交易引擎组件");
        }
        return;
    }

    if (m_guideTexts.count(text)) {
        Json::Value lines(Json::arrayValue);
        lines.append(StyledLine(text + kSettlementSteps, 0));
        std::wstring guide;
        if (config)
            config->ReadGlobalString(kSettlementGuideSetting, guide, 1);
        if (!guide.empty()) {
            Json::Value link = StyledLine(kSettlementGuideText, kGuideLinkColour);
            link[L"URL"] = kSettlementGuideUrl;
            lines.append(std::move(link));
        }
        std::vector<std::wstring> texts;
        QXUI_MsgBoxEx(m_hWnd, lines, kPromptCaption, MB_ICONINFORMATION, &texts);
        return;
    }
    QXUI_MsgBox(m_hWnd, text, kPromptCaption, 0, MB_ICONINFORMATION);
}

int CTradeMonitorDlg::ForwardSmartOrderMsg(HWND hwnd, const Json::Value& account,
                                           const Json::Value& message) {
    if (Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService())
        engine->OnSmartOrderState(hwnd, account, message);
    return -1;
}

// ---- Timed cancel-all ------------------------------------------------------------------------------------

void CTradeMonitorDlg::OnTimedCancelAll(const Json::Value& timerId) {
    Handle<Olvex::Orders::TimedCancelAllTimerOwner> owner = TimerOwner();
    if (!owner)
        return;
    // Compared as ids: a null id (no timer) matches nothing, not even a message whose id is "".
    const Json::Value ours = owner->TimedCancelAllTimer().Get();
    owner = {};
    if (ours.isNull() || !(timerId == ours))
        return;
    if (Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService())
        engine->OnTimedCancelAll();

    const Json::Value account = m_tradeAccount;
    Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr();
    if (!manager)
        return;
    Handle<Interface::EntityAccountI> object;
    manager->GetAccount(object, GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!object)
        return;
    Json::Value filter(Json::objectValue);
    filter[L"CanBeCancelled"] = true;
    Json::Value orders;
    object->QueryOrders(orders, Json::Value(), filter);
    object = {};
    manager = {};
    if (orders.isArray() && orders.size() >= 1)
        CancelOrderByFilterWithConformProcess(orders, m_hWnd, kTimedCancelOptions);
}

void CTradeMonitorDlg::OnTimer(UINT_PTR id) {
    if (id != kExpiryTimerId)
        return;
    Entry entry(*this);
    CheckTimedCancelAllExpiry();
}

void CTradeMonitorDlg::CheckTimedCancelAllExpiry() {
    Handle<Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();
    if (!config)
        return;
    using namespace Olvex::Orders;
    bool on = false;
    config->ReadBool(kTimedCancelAllTable, kTimedCancelAllSwitch, on, 1);
    if (!on)
        return;
    int validity = 0;
    config->ReadInt(kTimedCancelAllTable, kTimedCancelAllValidity, validity, 1);
    std::wstring when;
    config->ReadString(kTimedCancelAllTable, kTimedCancelAllTime, when, 1);
    std::vector<std::wstring> words;
    Olvex::Utility::SplitQuoted(when, L" ", words);
    if (words.size() < 2 || validity != 0)
        return;
    if (ParseCivilDate(words[0]) == ChinaToday())
        return;

    config->WriteBool(kTimedCancelAllTable, kTimedCancelAllSwitch, false);
    if (Handle<TimedCancelAllTimerOwner> owner = TimerOwner()) {
        const Json::Value old = owner->TimedCancelAllTimer().Exchange(Json::Value());
        Handle<Interface::TimeServiceI> time = Olvex::Kernel::GetTimeSvc();
        if (time && !old.isNull())
            time->RemoveTimer(old);
    }
    Olvex::Kernel::PostNormalMsg(Interface::MSG_TIMED_CANCEL_ALL_CHANGED, Json::Value());
}

// ---- Option enquiry ------------------------------------------------------------------------------------

void CTradeMonitorDlg::HandleInstruct(const Json::Value& instruct, const Json::Value& param) {
    if (JsonToString(instruct) != L"OptionEnquiry")
        return;
    Entry entry(*this);
    Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
    if (!engine)
        return;
    ContractKey key;
    key.ParseContractKeyText(GetJsonString(param, L"Stock", L""));
    const Json::Value result = engine->OptionEnquiryByKey(Json::Value(m_tradeAccount), key, 0);
    m_requestMap[GetJsonString(result, L"5", L"")] = L"6075";
}
