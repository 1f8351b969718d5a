// What a user sees of a window and its children, as JSON, and finding a control in a window's tree.
#pragma once

#include "framework/json/Json.h"
#include "port/WinTypes.h"

namespace Olvex::Host {

// {"class", "id" (the control id), "text", "visible" (the window and its ancestors shown), "enabled",
//  "richEdit": its text (rich edits only), "children": [the same, top child first] (only when there are
// any)}; null for a handle that is not a window. Any thread.
Json::Value DescribeWindowTree(HWND hwnd);

// The first window with the control id in the tree under `root` (root excluded), depth first, top child
// first; null when none.
HWND FindControlInTree(HWND root, int id);

}  // namespace Olvex::Host
