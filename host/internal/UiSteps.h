// The scenario runner's UI steps: the windows a scenario names, the content windows it keeps, and the
// steps that make, drive, show and close them on the platform's UI thread. Internal to the scenario code.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "framework/json/Json.h"
#include "host/Platform.h"
#include "host/Scenario.h"
#include "host/ui/ScriptedMsgBoxes.h"

namespace Olvex::Host::internal {

struct UiStepResult {
    Json::Value value;
    // Set when the step could not be carried out.
    std::wstring error;
};

// Used on the runner's controlling thread; every window operation is handed to the UI thread. The
// session keeps the content windows until they are closed or ReleaseAll; their objects are let go on the
// UI thread.
class UiSession {
public:
    UiSession(Platform& platform, ScriptedMsgBoxes& boxes);
    ~UiSession();
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    static bool IsUiStep(ScenarioStep::Kind kind);

    // Carries out a UI step. An exception of a window's operation leaves it.
    UiStepResult Carry(const ScenarioStep& step);

    // The windows of a call's "$win:NAME" arguments; false with `error` when a name stands for no window
    // now.
    bool ResolveCallWindows(const ScenarioStep& step, std::map<std::wstring, HWND>& windows,
                            std::wstring& error);

    // Closes the kept content windows (newest first) and lets them go, then destroys the named windows.
    void ReleaseAll();

private:
    // On the UI thread. Null with `error` set when the name stands for no window now.
    HWND Resolve(const std::wstring& name, std::wstring& error);
    // On the UI thread: the kept content window of the name, or empty with `error` set.
    Utility::Handle<Interface::ContentWindowI> ContentWindow(const std::wstring& name, std::wstring& error);
    UiStepResult CarryOnUiThread(const ScenarioStep& step);

    Platform& platform_;
    ScriptedMsgBoxes& boxes_;
    // Touched on the UI thread only.
    std::map<std::wstring, HWND> windows_;
    std::vector<std::pair<std::wstring, Utility::Handle<Interface::ContentWindowI>>> contentWindows_;
    std::set<std::wstring> closed_;
};

}  // namespace Olvex::Host::internal
