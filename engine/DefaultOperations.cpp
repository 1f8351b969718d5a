// Engine operations that are not built yet. Each answers the base default (false, 0, an empty text, null,
// nothing) and touches no state, so callers see "nothing there" rather than a half-done answer.
#include "engine/QXTEngineInterface.h"

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Value.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

int QXTEngineInterface::OnOperation(OperationResult*, const Json::Value&, const Json::Value&,
                                    const Json::Value&) {
    return 0;
}

// ---- Account configuration ---------------------------------------------------------------------------
void QXTEngineInterface::SaveAccountConfig(int, const Json::Value&) {}
void QXTEngineInterface::OpenAccountConfig(const wchar_t*, int, const Json::Value&) {}
int QXTEngineInterface::GetAccountConfigInt(const wchar_t*, const wchar_t*, int, int, const Json::Value&) {
    return 0;
}
void QXTEngineInterface::SetAccountConfigInt(const wchar_t*, const wchar_t*, int, int, int,
                                             const Json::Value&) {}
void QXTEngineInterface::SetAccountConfigString(const wchar_t*, const wchar_t*, const wchar_t*, int, int,
                                                const Json::Value&) {}
void QXTEngineInterface::GetAccountConfigString(const wchar_t*, const wchar_t*, const wchar_t*,
                                                wchar_t* buffer, int bufferLen, int, const Json::Value&) {
    // The caller reads the buffer whatever happens, so it gets the empty text rather than what it held.
    if (buffer != nullptr && bufferLen > 0)
        Olvex::Utility::CopyWString(buffer, bufferLen, L"");
}
void QXTEngineInterface::GetAccountConfigJson(const wchar_t*, const wchar_t*, const Json::Value&,
                                              Json::Value&, int, const Json::Value&) {}
void QXTEngineInterface::RemoveAccountConfig(const wchar_t*, const wchar_t*, int, int, const Json::Value&) {}
Json::Value QXTEngineInterface::GetLoginTypeVAccount(int) {
    return Json::Value();
}
std::wstring QXTEngineInterface::GetAccountKey(const Json::Value&) {
    return std::wstring();
}
bool QXTEngineInterface::ForgetAccount(const Json::Value&) {
    return false;
}
int QXTEngineInterface::BindVirtualAccount(int, const Json::Value&, Json::Value&, std::wstring&) {
    return 0;
}
int QXTEngineInterface::BindVirtualAccountOfType(int, int, const Json::Value&, Json::Value&, std::wstring&) {
    return 0;
}
bool QXTEngineInterface::CollectLookThroughInfo(const Json::Value&, Json::Value&, HWND) {
    return false;
}

// ---- Suspension texts and the custom block -----------------------------------------------------------
bool QXTEngineInterface::IsSuspendText(const Json::Value&, const std::wstring&) {
    return false;
}
void QXTEngineInterface::AddToCustomBlockAfterBuy(const Json::Value&, const Json::Value&) {}

// ---- Strategy operations -----------------------------------------------------------------------------
Json::Value QXTEngineInterface::ExecuteStrategyCommand(const Json::Value&, const Json::Value&,
                                                       const std::wstring&) {
    return Json::Value();
}
bool QXTEngineInterface::HandleSuspendTimeReject(const Json::Value&, const Json::Value&, const Json::Value&,
                                                 HWND, int) {
    return false;
}
Json::Value QXTEngineInterface::BuildComboOrderRequest(const Json::Value&, const Json::Value&,
                                                       const Json::Value&) {
    return Json::Value();
}
Json::Value QXTEngineInterface::BuildSmartOrderRequest(const Json::Value&, const Json::Value&, int) {
    return Json::Value();
}
Json::Value QXTEngineInterface::BuildStrategyParams(const Json::Value&, const Json::Value&, int) {
    return Json::Value();
}
Json::Value QXTEngineInterface::Reserved47(const Json::Value&, const Json::Value&, const Json::Value&) {
    return Json::Value();
}

// ---- Close-position planning -------------------------------------------------------------------------
Json::Value QXTEngineInterface::PlanClosePosition(const Json::Value&, const Json::Value&,
                                                  const Json::Value&) {
    return Json::Value();
}

// ---- Cloud condition orders, option enquiry, timed cancel-all ----------------------------------------
bool QXTEngineInterface::IsCloudEnabled() {
    return false;
}
bool QXTEngineInterface::CheckCloudEnabled(HWND) {
    return false;
}
bool QXTEngineInterface::CheckCloudAccount(const Json::Value&, HWND) {
    return false;
}
bool QXTEngineInterface::PopConditionOrderParamPanel(const Json::Value&, const Json::Value&,
                                                     const Json::Value&) {
    return false;
}
bool QXTEngineInterface::ControlConditionOrder(const Json::Value&, int, int, HWND) {
    return false;
}
bool QXTEngineInterface::CallCloudConditionOrderOp(const Json::Value&, const std::wstring&,
                                                   const Json::Value&, const std::wstring&,
                                                   const Json::Value&, HWND, const std::wstring&) {
    return false;
}
Json::Value QXTEngineInterface::SendOptionEnquiry(const Json::Value&, const Json::Value&, int) {
    return Json::Value();
}
Json::Value QXTEngineInterface::OptionEnquiryByKey(const Json::Value&, const ContractKey&, int) {
    return Json::Value();
}
bool QXTEngineInterface::CanUseCloudConditionOrder(const Json::Value&, HWND) {
    return false;
}

// ---- Account tests, quit observers, held-back instructions -------------------------------------------
bool QXTEngineInterface::IsPlainContract(const std::wstring&) {
    return false;
}
bool QXTEngineInterface::CheckConnected(const Json::Value&, HWND) {
    return false;
}
bool QXTEngineInterface::IsCurrentAccount(const Json::Value&) {
    return false;
}
bool QXTEngineInterface::AddQuitObserver(Handle<Interface::QuitObserverI>) {
    return false;
}
bool QXTEngineInterface::RemoveQuitObserver(Handle<Interface::QuitObserverI>) {
    return false;
}
bool QXTEngineInterface::QueueInstructWhileLocked(const Json::Value&, const std::wstring&, const Json::Value&,
                                                  const Json::Value&) {
    return false;
}
std::vector<std::pair<std::wstring, Json::Value>> QXTEngineInterface::TakeQueuedInstructs(
    const Json::Value&) {
    return {};
}
void QXTEngineInterface::DropQueuedInstructs(const Json::Value&) {}
void QXTEngineInterface::ViewTradeInfo() {}
bool QXTEngineInterface::IsAccountLoggedIn(const Json::Value&) {
    return false;
}

// ---- Order flow control ------------------------------------------------------------------------------
bool QXTEngineInterface::PromptOrderFlowControl(const Json::Value&, HWND) {
    return false;
}

// ---- Trade window registry ---------------------------------------------------------------------------
void QXTEngineInterface::SetMainWindow(HWND) {}
void QXTEngineInterface::PushWindow(HWND) {}
HWND QXTEngineInterface::PopWindow(HWND) {
    return nullptr;
}
void QXTEngineInterface::ActivateWindow(HWND) {}
bool QXTEngineInterface::IsActiveWindowOrChild(HWND) {
    return false;
}

// ---- Terminal record ---------------------------------------------------------------------------------
bool QXTEngineInterface::GetTerminalInfo(Json::Value&) {
    return false;
}

// ---- Smart orders, cancel work, order-type flags -----------------------------------------------------
void QXTEngineInterface::RegisterSmartOrders(const Json::Value&, int) {}
bool QXTEngineInterface::UpdateSmartOrder(const Json::Value&, const Json::Value&,
                                          std::pair<int, Json::Value>*) {
    return false;
}
int QXTEngineInterface::OnSmartOrderState(HWND, const Json::Value&, const Json::Value&) {
    return 0;
}
int QXTEngineInterface::GetOrderTypeFlags(std::wstring, const Json::Value&, int) {
    return 0;
}
