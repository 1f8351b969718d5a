// Engine operations that are not built yet. Each answers the base default (false, 0, an empty text, null,
// nothing) and touches no state, so callers see "nothing there" rather than a half-done answer.
#include "engine/QXTEngineInterface.h"

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Value.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

// ---- Order flow control ------------------------------------------------------------------------------
bool QXTEngineInterface::PromptOrderFlowControl(const Json::Value&, HWND) {
    return false;
}
