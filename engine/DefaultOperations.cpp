// Engine operations that are not built yet. Each answers the base default (false, 0, an empty text, null,
// nothing) and touches no state, so callers see "nothing there" rather than a half-done answer.
#include "engine/QXTEngineInterface.h"

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Value.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

// ---- Cloud condition orders and timed cancel-all -----------------------------------------------------
Json::Value QXTEngineInterface::ApplyTimedCancelAll(const Json::Value&) {
    return Json::Value();
}
void QXTEngineInterface::OnTimedCancelAll() {}

// ---- Order flow control ------------------------------------------------------------------------------
bool QXTEngineInterface::IsInOrderFlowControl(const Json::Value&) {
    return false;
}

// ---- Cancel work ------------------------------------------------------------------------------------
void QXTEngineInterface::QueueCancelWork(const Json::Value&, const Json::Value&, const Json::Value&, int) {}
std::vector<std::pair<int, Json::Value>> QXTEngineInterface::TakeCancelWork(HWND, const Json::Value&,
                                                                            const Json::Value&,
                                                                            const Json::Value&, bool) {
    return {};
}
