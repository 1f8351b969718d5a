// Scenarios of the reference host: a JSON list of steps (engine and contract calls, messages, account
// actions on the simulated platform, clock moves, waits for messages), checked as a whole before any runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/json/Value.h"
#include "host/ui/ScriptedDialogs.h"

namespace Olvex::Host {

// A scenario file is a UTF-8 JSON array of step objects. Every step has exactly one action member, may
// have "name" (the text printed for it; the action's own name otherwise) and "expect" (the result it must
// give), and has no other members than those listed with its action:
//   {"call": "<engine operation>", "args": [...]}       an operation of the engine service
//   {"contract": "<contract operation>", "args": [...]} an operation of the contract service
//   {"post": <message id>, "param": value}              posted on the normal centre; result null
//   {"wait": <message id>, "timeout": <ms, default 2000>}
//        result: the first parameter of the next message of that id not yet taken by an earlier wait
//        (messages are collected from the start of the run, so a wait finds one that came before it)
//   {"advance": <seconds>}                              the platform clock moves on; result: timers fired
//   {"createAccount": <account description>}            see Platform::CreateAccount; result: its id
//   {"fillOrder": {"account": id, "order": "<number>", "volume": int, "price": "<text, optional>"}}
//        result: whether the fill was made
//   {"flowControl": {"account": id, "on": bool, "forMs": int (optional, with "on" true)}}
//        the account's rate-limited state: on until lifted, off, or on for that many milliseconds of the
//        platform clock (it then ends by itself); result null
//   {"component": "Start" | "Stop"}                     the component's own operation; result its answer
//   {"connectStatus": {"account": id, "status": text}}  the account's "ConnectStatus"; result null
//   {"createVirtualAccount": {"Generator": text, "Identity": text, "Bind": [entity account id, ...]}}
//        a virtual account ("Bind" optional) with those entity accounts bound; result its "VAccountID"
//   {"bindAccount": {"virtual": VAccountID, "account": entity account id}}   result: whether it was bound
//   {"virtualAccount": VAccountID}                      result: what the virtual account holds (see
//        VirtualAccount::State)
//   {"logLines": {"logger": int | "engine", "contains": text (optional)}}
//        the lines of the platform log service for that logger id, as {"text", "detail"}, or the lines of
//        the engine's log files written in this run, as texts; only those holding "contains" when given
// The UI side (everything runs on the platform's UI thread). A window is named by a step that makes it,
// or is "main" (the frame's main window) or "panel" (the open combo trade panel):
//   {"createWindow": {"name": text, "text": text (optional)}}   a headless top-level window; result: name
//   {"comboTradePanel": "open" | "close"}               the frame opens or closes the panel; result: whether
//        it did (false: it was open, or not open, already)
//   {"createContentWindow": {"type": text, "name": text, "params": {text: text} (optional)}}
//        the content-window service makes one (a parameter "$orderControl" becomes the decimal address of
//        the open panel's order control); result: its type, null when none was made (the name then stands
//        for no window)
//   {"do": {"window": name, "param": value}}            the content window's Do2I::Do; result: its result
//   {"executeCommand": {"window": name, "command": text, "params": {text: text} (optional)}}
//        the content window's ExecuteCommand; result: the text, null for a null answer
//   {"closeContentWindow": name}                       its Close, then the host lets it go; result null
//   {"pressButton": {"window": name, "id": int}}        a click on the button of that control id in the
//        window's tree; result: whether it was enabled (a disabled button ignores the click)
//   {"windowTree": name | {"window": name, "id": int}}  the window's tree (see DescribeWindowTree), or that
//        of the control of that id in it
//   {"answerBox": ["IDOK" | "IDCANCEL" | "IDYES" | "IDNO", ...]}   queues the answers of the next message
//        boxes, oldest first; result: how many are queued now
//   {"answerDialog": {"template": int (optional), "title": text (optional), "press": control id | button
//                     text} or {..., "wait": ms}}
//        queues what the user does with the next modal dialog (see ScriptedDialogs): press that button of
//        it, or wait while the platform clock runs on (at most that long) until it closes by itself, which
//        needs a call given a window; the template and title say which dialog it must be; result: how many
//        actions are queued now
//   {"cloud": {"supported": bool, "user": text, "bind": {"account": id, "cloudAccount": text},
//              "loginDialog": text, "accountMgrDialog": {"account": id, "cloudAccount": text}}}
//        the cloud service's state, each member optional (see CloudService): whether the cloud is
//        offered, who is logged in ("" logs out), a binding ("" unbinds), whom the login dialog logs
//        in ("" cancels) and what the account manager binds; result: CloudService::State
//   {"settings": {"table": text, "value": object}}      the settings table replaced whole; result null
//   {"sounds": true}                                    result: the paths the sound service played since
//        the last "sounds" step (or the run's start), oldest first
//   {"instructions": true}                              result: the instructions that no provider lists
//        (the platform's own), as {"Instruct", "Param", "Option"}, oldest first
//   {"instruct": "<instruction>", "param": value}       runs the instruction through the platform's
//        instruction service on the UI thread; result: its answer
//   {"frame": true}                                     result: {"Instructions": the frame's layout
//        instructions since the last "frame" step (or the run's start), as {"Instruct", "Param"},
//        "State": the frame's layout (see FrameInstructions::State)}
// Operation arguments are JSON values in the operation's order: accounts as objects, texts as strings,
// window handles as 0 (or null) or "$win:NAME" (a window named as above; a call given one runs on the UI
// thread, as a window's caller does); trailing optional arguments may be left out. An operation's result
// is its return value, or the out value for operations that answer through one.
struct ScenarioStep {
    enum class Kind {
        kCall,
        kContract,
        kPost,
        kWait,
        kAdvance,
        kCreateAccount,
        kFillOrder,
        kFlowControl,
        kComponent,
        kConnectStatus,
        kCreateVirtualAccount,
        kBindAccount,
        kVirtualAccount,
        kLogLines,
        kCreateWindow,
        kComboTradePanel,
        kCreateContentWindow,
        kDo,
        kExecuteCommand,
        kCloseContentWindow,
        kPressButton,
        kWindowTree,
        kAnswerBox,
        kAnswerDialog,
        kCloud,
        kSettings,
        kSounds,
        kSelfTrade,
        kInstructions,
        kInstruct,
        kFrame
    };

    Kind kind = Kind::kCall;
    std::size_t number = 0;  // from 1, in file order
    std::wstring name;
    std::wstring operation;     // kCall and kContract: the operation; kComponent: "Start" or "Stop"
    Json::Value args;           // kCall and kContract: an array
    Json::Value value;          // kPost: the parameter; the platform actions: the member
    int messageId = 0;          // kPost and kWait
    int timeoutMs = 2000;       // kWait
    std::int64_t seconds = 0;   // kAdvance
    std::wstring window;        // the UI steps: the window's name (kCreateWindow, kCreateContentWindow: made)
    int controlId = 0;          // kPressButton, kWindowTree (0: the whole window)
    DialogAction dialogAction;  // kAnswerDialog
    bool hasExpect = false;
    Json::Value expect;
};

class Scenario {
public:
    // Checks the whole document: each step's form, its action, the operation's name and the number and
    // kinds of its arguments. False, with `error` naming the first bad step ("step 3 (DoTradeAction): ..."),
    // when any is wrong.
    static bool FromJson(const Json::Value& document, Scenario& scenario, std::wstring& error);
    // Reads the file (see ReadJsonFile) and checks it.
    static bool Load(const std::wstring& path, Scenario& scenario, std::wstring& error);

    const std::vector<ScenarioStep>& Steps() const { return steps_; }
    // The ids that the scenario's waits ask for.
    std::set<int> WaitedIds() const;

private:
    std::vector<ScenarioStep> steps_;
};

// Whether a result matches an expected value: numbers by value (3 matches 3.0), arrays element by
// element, objects member by member, everything else by kind and value.
bool SameResult(const Json::Value& result, const Json::Value& expected);

}  // namespace Olvex::Host
