// Describing window trees and finding controls in them.
#include "host/ui/WindowTree.h"

#include "port/Controls.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace Olvex::Host {

// Both functions walk a window tree depth first, taking the first child and then its following
// siblings. The description is a snapshot built by recursion, one JSON node per window; the search
// returns as soon as an id matches.
Json::Value DescribeWindowTree(HWND hwnd) {
    if (!Port::IsWindow(hwnd))
        return Json::Value();
    Json::Value node(Json::objectValue);
    const std::wstring className = Port::GetWindowClassW(hwnd);
    node[L"class"] = className;
    node[L"id"] = Port::GetDlgCtrlID(hwnd);
    node[L"text"] = Port::GetWindowTextW(hwnd);
    node[L"visible"] = Port::IsWindowVisible(hwnd);
    node[L"enabled"] = Port::IsWindowEnabled(hwnd);
    Port::RichEditInfo edit;
    // The class is compared first, so the edit's text is asked for only on rich edits, and the
    // member is left out if that fails.
    if (className == Port::kRichEditClass && Port::GetRichEditInfo(hwnd, &edit))
        node[L"richEdit"] = edit.text;
    Json::Value children(Json::arrayValue);
    for (HWND child = Port::GetWindow(hwnd, GW_CHILD); child; child = Port::GetWindow(child, GW_HWNDNEXT))
        children.append(DescribeWindowTree(child));
    if (children.size() > 0)
        node[L"children"] = children;
    return node;
}

HWND FindControlInTree(HWND root, int id) {
    for (HWND child = Port::GetWindow(root, GW_CHILD); child; child = Port::GetWindow(child, GW_HWNDNEXT)) {
        if (Port::GetDlgCtrlID(child) == id)
            return child;
        // A child's whole subtree is searched before its next sibling, so a deeper match under an
        // earlier child wins.
        if (HWND found = FindControlInTree(child, id))
            return found;
    }
    return nullptr;
}

}  // namespace Olvex::Host
