// The scenario runner's UI steps on the platform's UI thread.
#include "host/internal/UiSteps.h"

#include <algorithm>
#include <memory>
#include <string>

#include "host/internal/ScenarioOps.h"
#include "host/ui/WindowTree.h"
#include "port/Controls.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace Olvex::Host::internal {

namespace {

// Runs the scenario steps that create, drive, inspect and close windows, and gives each one a
// value or an error text. Carry passes a step to CarryOnUiThread through the UI thread's Invoke;
// only queued box answers are handled on the calling thread. The window a step names is found
// through Resolve when its handle is needed and through ContentWindow when its interface is. Both
// read the state that earlier steps left: plain windows by name, content windows in creation
// order, and the names already closed. ReleaseAll empties the two window lists at the end.
constexpr wchar_t kOrderControlParam[] = L"$orderControl";

// Anything but a JSON object, null included, gives an empty map, so a step may leave its params
// out.
Utility::OptionMap TextMap(const Json::Value& value) {
    Utility::OptionMap map;
    if (!value.isObject())
        return map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map[it.name()] = (*it).asString();
    return map;
}

// Input reaches a window only while it and every ancestor are enabled.
bool TakesInput(HWND hwnd) {
    // The walk starts at the window itself and stops at the first disabled one, so an enabled
    // button in a disabled dialog gives false. A null handle would give true; the caller rules
    // that out first.
    for (; hwnd; hwnd = Port::GetParent(hwnd)) {
        if (!Port::IsWindowEnabled(hwnd))
            return false;
    }
    return true;
}

}  // namespace

UiSession::UiSession(Platform& platform, ScriptedMsgBoxes& boxes) : platform_(platform), boxes_(boxes) {}

UiSession::~UiSession() {
    // Teardown still runs on the platform's UI thread, so the session must be destroyed before the
    // platform.
    ReleaseAll();
}

bool UiSession::IsUiStep(ScenarioStep::Kind kind) {
    // Keep this list in step with Carry and CarryOnUiThread: a kind accepted here but handled in
    // neither ends as "not a UI step".
    switch (kind) {
        case ScenarioStep::Kind::kCreateWindow:
        case ScenarioStep::Kind::kComboTradePanel:
        case ScenarioStep::Kind::kCreateContentWindow:
        case ScenarioStep::Kind::kDo:
        case ScenarioStep::Kind::kExecuteCommand:
        case ScenarioStep::Kind::kCloseContentWindow:
        case ScenarioStep::Kind::kPressButton:
        case ScenarioStep::Kind::kWindowTree:
        case ScenarioStep::Kind::kAnswerBox:
            return true;
        default:
            return false;
    }
}

UiStepResult UiSession::Carry(const ScenarioStep& step) {
    // Needs no window, so it works without the UI thread. CarryOnUiThread has no case for it.
    if (step.kind == ScenarioStep::Kind::kAnswerBox) {
        std::vector<int> answers;
        for (const Json::Value& name : step.value)
            answers.push_back(ScriptedMsgBoxes::ButtonId(name.asString()));
        boxes_.Queue(answers);
        UiStepResult result;
        // The value is the count read back from boxes_ after queueing, not the number of answers
        // in this step.
        result.value = Json::Value(static_cast<Json::UInt64>(boxes_.QueuedCount()));
        return result;
    }
    UiStepResult result;
    // The lambda holds references to this call's step and result, so this relies on Invoke
    // returning only after the lambda has finished.
    if (!platform_.Core().Ui().Invoke([&] { result = CarryOnUiThread(step); }))
        result.error = L"the platform's UI thread is not running";
    return result;
}

// An empty error means success. Cases that fail set the error and leave the value unset.
UiStepResult UiSession::CarryOnUiThread(const ScenarioStep& step) {
    UiStepResult result;
    UIFrame& frame = platform_.Frame();
    switch (step.kind) {
        case ScenarioStep::Kind::kCreateWindow: {
            Port::WindowSpec spec;
            spec.className = L"ScenarioWindow";
            spec.text = step.value[L"text"].isString() ? step.value[L"text"].asString() : std::wstring();
            spec.style = WS_POPUP | WS_VISIBLE;
            // Left, top, right, bottom: 500 - 100 = 400 wide and 400 - 100 = 300 high.
            spec.rect = RECT{100, 100, 500, 400};
            windows_[step.window] = Port::CreateHeadlessWindow(nullptr, nullptr, spec);
            result.value = step.window;
            break;
        }
        case ScenarioStep::Kind::kComboTradePanel:
            // Any operation other than exactly "open" closes the panel.
            result.value = Json::Value(step.operation == L"open" ? frame.OpenComboTradePanel()
                                                                 : frame.CloseComboTradePanel());
            break;
        case ScenarioStep::Kind::kCreateContentWindow: {
            Utility::OptionMap params = TextMap(step.value[L"params"]);
            for (auto& [key, value] : params) {
                // Only a value that is the placeholder as a whole is replaced; text that merely
                // contains it passes unchanged.
                if (value != kOrderControlParam)
                    continue;
                // The panel is looked up only when a placeholder occurs, so other content windows
                // need no open panel. Returning here leaves before anything is created or
                // recorded.
                Utility::Handle<ComboTradePanel> panel = frame.ComboPanel();
                if (!panel) {
                    result.error =
                        L"\"" + key + L"\": no combo trade panel is open, so it has no order control";
                    return result;
                }
                // The map carries text, so the address travels as decimal digits: 4096 becomes
                // "4096".
                value = std::to_wstring(panel->OrderControlAddress());
            }
            Utility::Handle<Interface::ContentWindowI> window;
            platform_.ContentWindows().CreateContentWindow(window, step.value[L"type"].asString(), params);
            // Recorded even when the handle is null. The step then succeeds with a null value, and
            // a later step on this name is told that the service made no window, not that the name
            // is unknown.
            contentWindows_.emplace_back(step.window, window);
            result.value = window ? Json::Value(window->GetType()) : Json::Value();
            break;
        }
        case ScenarioStep::Kind::kDo: {
            Utility::Handle<Interface::ContentWindowI> window = ContentWindow(step.window, result.error);
            if (!window)
                break;
            Utility::Handle<Interface::Do2I> commands(window);
            // Converting the handle asks the window for the second interface; null means it does
            // not offer it.
            if (!commands) {
                result.error = L"the content window \"" + step.window + L"\" has no Do";
                break;
            }
            commands->Do(result.value, step.value);
            break;
        }
        case ScenarioStep::Kind::kExecuteCommand: {
            Utility::Handle<Interface::ContentWindowI> window = ContentWindow(step.window, result.error);
            if (!window)
                break;
            std::shared_ptr<std::wstring> answer =
                window->ExecuteCommand(step.value[L"command"].asString(), TextMap(step.value[L"params"]));
            // A null answer becomes JSON null, which keeps it distinct from an empty text.
            result.value = answer ? Json::Value(*answer) : Json::Value();
            break;
        }
        case ScenarioStep::Kind::kCloseContentWindow: {
            Utility::Handle<Interface::ContentWindowI> window = ContentWindow(step.window, result.error);
            if (!window)
                break;
            window->Close(0);
            // Looked up only after Close, which runs the window's code and whatever messages it pumps.
            auto kept = std::find_if(contentWindows_.begin(), contentWindows_.end(),
                                     [&](const auto& entry) { return entry.first == step.window; });
            // Code run by Close may already have changed the list, so the entry can be missing.
            if (kept != contentWindows_.end())
                contentWindows_.erase(kept);
            closed_.insert(step.window);
            window = Utility::Handle<Interface::ContentWindowI>();
            break;
        }
        case ScenarioStep::Kind::kPressButton: {
            HWND root = Resolve(step.window, result.error);
            if (!root)
                break;
            HWND button = FindControlInTree(root, step.controlId);
            // The class test keeps the click from going to another kind of control that has the
            // same id.
            if (!button || Port::GetWindowClassW(button) != Port::kButtonClass) {
                result.error = L"the window \"" + step.window + L"\" has no button of id " +
                               std::to_wstring(step.controlId);
                break;
            }
            // Sending BM_CLICK directly skips the check that real mouse input goes through, so it
            // is made here. It is read before the click because the handler may disable or destroy
            // the button. A button that takes no input is not an error: the value is false.
            const bool takes = TakesInput(button);
            if (takes)
                Port::SendMessageW(button, BM_CLICK, 0, 0);
            result.value = Json::Value(takes);
            break;
        }
        case ScenarioStep::Kind::kWindowTree: {
            HWND root = Resolve(step.window, result.error);
            if (!root)
                break;
            HWND shown = root;
            // Id 0 stands for the whole window.
            if (step.controlId != 0) {
                shown = FindControlInTree(root, step.controlId);
                if (!shown) {
                    result.error = L"the window \"" + step.window + L"\" has no control of id " +
                                   std::to_wstring(step.controlId);
                    break;
                }
            }
            result.value = DescribeWindowTree(shown);
            break;
        }
        default:
            result.error = L"not a UI step";
            break;
    }
    return result;
}

bool UiSession::ResolveCallWindows(const ScenarioStep& step, std::map<std::wstring, HWND>& windows,
                                   std::wstring& error) {
    const std::vector<std::wstring> names = WindowNames(step);
    // A call without window arguments succeeds without touching the UI thread.
    if (names.empty())
        return true;
    bool resolved = true;
    const bool ran = platform_.Core().Ui().Invoke([&] {
        for (const std::wstring& name : names) {
            HWND hwnd = Resolve(name, error);
            if (!hwnd) {
                // The return leaves only the lambda, so the flag carries the failure out. The
                // first bad name stops the loop: if the second of three fails, the map holds just
                // the first.
                resolved = false;
                return;
            }
            windows[name] = hwnd;
        }
    });
    if (!ran) {
        error = L"the platform's UI thread is not running";
        return false;
    }
    return resolved;
}

void UiSession::ReleaseAll() {
    platform_.Core().Ui().Invoke([this] {
        // Newest first: A, B, C close as C, B, A. Each entry leaves the list before its Close
        // runs, so code running inside Close finds the name closed, and the loop rereads the list
        // every time round.
        while (!contentWindows_.empty()) {
            Utility::Handle<Interface::ContentWindowI> window = std::move(contentWindows_.back().second);
            closed_.insert(contentWindows_.back().first);
            contentWindows_.pop_back();
            if (window)
                window->Close(0);
        }
        for (auto& [name, hwnd] : windows_) {
            // A window may have been destroyed since its step created it.
            if (Port::IsWindow(hwnd))
                Port::DestroyWindow(hwnd);
        }
        windows_.clear();
    });
}

// Runs on the UI thread. The order decides between equal names: "main" and "panel" are reserved,
// then plain windows come before content windows. Every null result comes with an error text, so
// callers test only the handle.
HWND UiSession::Resolve(const std::wstring& name, std::wstring& error) {
    if (name == L"main") {
        HWND main = platform_.Frame().GetMainWnd();
        if (!main)
            error = L"the frame has no main window";
        return main;
    }
    if (name == L"panel") {
        Utility::Handle<ComboTradePanel> panel = platform_.Frame().ComboPanel();
        HWND hwnd = panel ? panel->GetHwnd() : nullptr;
        if (!hwnd)
            error = L"the combo trade panel is not open";
        return hwnd;
    }
    auto named = windows_.find(name);
    if (named != windows_.end()) {
        // A destroyed window keeps its entry, so the error can say it is gone; the search does not
        // go on to content windows.
        if (!Port::IsWindow(named->second)) {
            error = L"the window \"" + name + L"\" is gone";
            return nullptr;
        }
        return named->second;
    }
    Utility::Handle<Interface::ContentWindowI> window = ContentWindow(name, error);
    if (!window)
        return nullptr;
    HWND hwnd = window->GetHwnd();
    if (!hwnd)
        error = L"the content window \"" + name + L"\" has no window";
    return hwnd;
}

Utility::Handle<Interface::ContentWindowI> UiSession::ContentWindow(const std::wstring& name,
                                                                    std::wstring& error) {
    // Tested before the list, so a name once closed keeps giving this answer.
    if (closed_.count(name) != 0) {
        error = L"the content window \"" + name + L"\" was closed";
        return {};
    }
    auto kept = std::find_if(contentWindows_.begin(), contentWindows_.end(),
                             [&](const auto& entry) { return entry.first == name; });
    if (kept == contentWindows_.end()) {
        error = L"\"" + name + L"\" is not a content window";
        return {};
    }
    // The null handle is still returned, with the reason in the error, so callers need a single
    // test for all three failures.
    if (!kept->second)
        error = L"the content-window service made no window for \"" + name + L"\"";
    return kept->second;
}

}  // namespace Olvex::Host::internal
