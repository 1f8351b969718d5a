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
bool QXTEngineInterface::CollectLookThroughInfo(const Json::Value&, Json::Value&, HWND) {
    return false;
}

// ---- Suspension texts and the custom block -----------------------------------------------------------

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
Json::Value QXTEngineInterface::SendOptionEnquiry(const Json::Value&, const Json::Value&, int) {
    return Json::Value();
}
Json::Value QXTEngineInterface::OptionEnquiryByKey(const Json::Value&, const ContractKey&, int) {
    return Json::Value();
}
Json::Value QXTEngineInterface::ApplyTimedCancelAll(const Json::Value&) {
    return Json::Value();
}
void QXTEngineInterface::OnTimedCancelAll() {}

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
bool QXTEngineInterface::IsInOrderFlowControl(const Json::Value&) {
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
void QXTEngineInterface::QueueCancelWork(const Json::Value&, const Json::Value&, const Json::Value&, int) {}
std::vector<std::pair<int, Json::Value>> QXTEngineInterface::TakeCancelWork(HWND, const Json::Value&,
                                                                            const Json::Value&,
                                                                            const Json::Value&, bool) {
    return {};
}
int QXTEngineInterface::GetOrderTypeFlags(std::wstring, const Json::Value&, int) {
    return 0;
}
