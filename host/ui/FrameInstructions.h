// The frame's own instructions, which the client's components run through the instruction service to lay
// out the frame: show, hide, pop up, maximise and size its content windows by type, go full screen, and
// open the login dialog.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "framework/json/Value.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// The instructions and their parameters (every value a text):
//   "ShowFrameCW", "HideFrameCW"   {"FrameCW": type}                 shows or hides that window
//   "ShowHideFrameCWs"             {"ShowCWs": types, "HideCWs": types}, each optional, types separated
//                                  by commas: shows the first, then hides the second
//   "SetFixHeight"                 {"ShowCWs": types, "FixHeight": decimal}   fixes the windows' height;
//                                  "0" gives them their own height back
//   "MaximizeFrameCW"              {"ShowCWs": types} or {"FrameCW": type}  the windows fill the frame
//   "PopupFrameCW"                 {"FrameCW": type, "Left", "Top", "Width", "Height": decimals}
//                                  shows the window as a window of its own at that place
//   "FullScreen"                   (no parameter)                    the frame goes full screen
//   "QXTIShowLogin"                {"MainLogin", "InvokeType", ...}  opens the login dialog, which the
//                                  scenario's user closes without logging in
// Each instruction is recorded with its parameter and answered {"Done": true}; a parameter of another
// form (a missing or empty type, a number that is not a decimal) changes nothing and is answered
// {"Done": false}. The frame's layout is state only: no window is made or moved, so the frame's own
// windows (the main window, the combo trade panel) are untouched. Every operation may run on any thread.
class FrameInstructions final : public Interface::InstructProviderI {
public:
    struct Record {
        std::wstring instruct;
        Json::Value param;
    };

    FrameInstructions();
    ~FrameInstructions() override;

    std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() override;
    void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                         const Json::Value& option) override;

    // Every instruction carried out or refused, oldest first.
    std::vector<Record> Records() const;
    // The records since the last TakeRecords (or construction), oldest first.
    std::vector<Record> TakeRecords();
    // {"FullScreen": bool, "LoginDialogs": count, "Windows": {type: {"Shown": bool, "Maximized": bool,
    //  "FixHeight": decimal text or null, "Popup": {"Left", "Top", "Width", "Height"} or null}}}, with
    // a window only once an instruction named it.
    Json::Value State() const;
    // Whether the window of the type is shown now (false for a type no instruction named).
    bool IsShown(const std::wstring& type) const;

private:
    struct Window {
        bool shown = false;
        bool maximized = false;
        std::wstring fixHeight;  // empty: none
        bool popup = false;
        int left = 0, top = 0, width = 0, height = 0;
    };

    bool Apply(const std::wstring& instruct, const Json::Value& param) REQUIRES(mutex_);

    mutable Port::Mutex mutex_;
    std::map<std::wstring, Window> windows_ GUARDED_BY(mutex_);
    bool fullScreen_ GUARDED_BY(mutex_) = false;
    int loginDialogs_ GUARDED_BY(mutex_) = 0;
    std::vector<Record> records_ GUARDED_BY(mutex_);
    std::size_t taken_ GUARDED_BY(mutex_) = 0;
};

}  // namespace Olvex::Host
