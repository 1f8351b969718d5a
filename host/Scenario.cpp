// Checking a scenario document step by step before anything runs, and comparing results.
#include "host/Scenario.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "framework/json/Json.h"
#include "host/JsonFile.h"
#include "host/internal/ScenarioOps.h"
#include "host/ui/ScriptedMsgBoxes.h"

namespace Olvex::Host {

namespace {

// One row of the table that ties a step's action member to its kind. The texts point to literals,
// so rows can be kept by pointer while a step is read.
struct Action {
    const wchar_t* key;
    ScenarioStep::Kind kind;
    // The member a step of this action may have besides the action, "name" and "expect"; null for none.
    const wchar_t* member;
};

// FromJson scans this whole table for each step. A new action needs a row here, a case in
// ReadAction and a place in the list of names that FromJson's "no action" message spells out by
// hand. Actions whose own value is an object usually check its members in ReadAction; the third
// column concerns the members next to the action.
const Action kActions[] = {
    {L"call", ScenarioStep::Kind::kCall, L"args"},
    {L"contract", ScenarioStep::Kind::kContract, L"args"},
    {L"post", ScenarioStep::Kind::kPost, L"param"},
    {L"wait", ScenarioStep::Kind::kWait, L"timeout"},
    {L"advance", ScenarioStep::Kind::kAdvance, nullptr},
    {L"createAccount", ScenarioStep::Kind::kCreateAccount, nullptr},
    {L"fillOrder", ScenarioStep::Kind::kFillOrder, nullptr},
    {L"flowControl", ScenarioStep::Kind::kFlowControl, nullptr},
    {L"component", ScenarioStep::Kind::kComponent, nullptr},
    {L"connectStatus", ScenarioStep::Kind::kConnectStatus, nullptr},
    {L"createVirtualAccount", ScenarioStep::Kind::kCreateVirtualAccount, nullptr},
    {L"bindAccount", ScenarioStep::Kind::kBindAccount, nullptr},
    {L"virtualAccount", ScenarioStep::Kind::kVirtualAccount, nullptr},
    {L"logLines", ScenarioStep::Kind::kLogLines, nullptr},
    {L"createWindow", ScenarioStep::Kind::kCreateWindow, nullptr},
    {L"comboTradePanel", ScenarioStep::Kind::kComboTradePanel, nullptr},
    {L"createContentWindow", ScenarioStep::Kind::kCreateContentWindow, nullptr},
    {L"do", ScenarioStep::Kind::kDo, nullptr},
    {L"executeCommand", ScenarioStep::Kind::kExecuteCommand, nullptr},
    {L"closeContentWindow", ScenarioStep::Kind::kCloseContentWindow, nullptr},
    {L"pressButton", ScenarioStep::Kind::kPressButton, nullptr},
    {L"windowTree", ScenarioStep::Kind::kWindowTree, nullptr},
    {L"answerBox", ScenarioStep::Kind::kAnswerBox, nullptr},
    {L"answerDialog", ScenarioStep::Kind::kAnswerDialog, nullptr},
    {L"cloud", ScenarioStep::Kind::kCloud, nullptr},
    {L"settings", ScenarioStep::Kind::kSettings, nullptr},
    {L"sounds", ScenarioStep::Kind::kSounds, nullptr},
    {L"selfTrade", ScenarioStep::Kind::kSelfTrade, nullptr},
    {L"instructions", ScenarioStep::Kind::kInstructions, nullptr},
    {L"instruct", ScenarioStep::Kind::kInstruct, L"param"},
    {L"frame", ScenarioStep::Kind::kFrame, nullptr},
};

// The names of windows that need no step to make them.
const wchar_t* const kReservedWindows[] = {L"main", L"panel"};

// The type is tested first, so asString is called on strings alone. A text of blanks counts as
// non-empty.
bool IsNonEmptyText(const Json::Value& value) {
    return value.isString() && !value.asString().empty();
}

// A map of text to text, or absent.
bool IsTextMap(const Json::Value& value) {
    // A missing member reads as null, so an absent map and an explicit null are treated alike, and
    // both are accepted.
    if (value.isNull())
        return true;
    if (!value.isObject())
        return false;
    // Names are not looked at, just the values. An empty object has no value that could fail and
    // passes.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!(*it).isString())
            return false;
    }
    return true;
}

// Every member of `object` is one of `allowed`; else the first that is not.
std::wstring UnknownMember(const Json::Value& object, std::initializer_list<const wchar_t*> allowed) {
    // The caller must pass an object; the callers below test isObject first. Names are compared
    // exactly, so "bind" is unknown where "Bind" is allowed. An empty result means that no
    // stranger was found.
    for (const std::wstring& name : object.getMemberNames()) {
        bool known = false;
        for (const wchar_t* candidate : allowed)
            known = known || name == candidate;
        if (!known)
            return name;
    }
    return std::wstring();
}

// Reads the step's action member into `step`; the empty text when it fits, else what is wrong.
std::wstring ReadAction(const Action& action, const Json::Value& value, ScenarioStep& step) {
    // Set before any check, because ReadMembers and CheckWindowNames choose their rules by the
    // step's kind. Each successful case below also gives the step a default name for messages;
    // ReadMembers replaces it when the step has a "name" of its own.
    step.kind = action.kind;
    switch (action.kind) {
        case ScenarioStep::Kind::kCall:
        case ScenarioStep::Kind::kContract: {
            if (!value.isString() || value.asString().empty())
                return std::wstring(L"\"") + action.key + L"\" must name an operation";
            // Just the form is settled here. Whether an operation of this name exists is asked in
            // ReadMembers, which also has the arguments to check against it.
            step.operation = value.asString();
            step.name = step.operation;
            return std::wstring();
        }
        case ScenarioStep::Kind::kPost:
        case ScenarioStep::Kind::kWait:
            if (!value.isInt())
                return std::wstring(L"\"") + action.key + L"\" must be a message id (an int)";
            step.messageId = value.asInt();
            // The id becomes part of the default name, so that several waits can be told apart: an
            // id of 7 gives "wait 7" or "post 7".
            step.name = std::wstring(action.key) + L" " + std::to_wstring(step.messageId);
            return std::wstring();
        case ScenarioStep::Kind::kAdvance:
            // 0 is accepted and leaves the clock where it is. A negative count is refused while
            // the scenario is read, since the platform would ignore it silently at run time.
            if (!value.isIntegral() || value.asInt64() < 0)
                return L"\"advance\" must be a number of seconds (an int of 0 or more)";
            step.seconds = value.asInt64();
            step.name = L"advance";
            return std::wstring();
        case ScenarioStep::Kind::kCreateAccount:
            // Only the outer form is checked. The members of the description are left to whoever
            // creates the account from it.
            if (!value.isObject())
                return L"\"createAccount\" must be an account description (an object)";
            step.value = value;
            step.name = L"createAccount";
            return std::wstring();
        case ScenarioStep::Kind::kFillOrder: {
            if (!value.isObject())
                return L"\"fillOrder\" must be an object";
            // Unknown members are reported before missing ones. With "acount" misspelt, the
            // message then names the misspelling instead of claiming that "account" is missing.
            const std::wstring unknown = UnknownMember(value, {L"account", L"order", L"volume", L"price"});
            if (!unknown.empty())
                return L"\"fillOrder\" has an unknown member \"" + unknown + L"\"";
            // An account id may be of any type but null, so nothing more is asked of it. The
            // volume's sign is not checked here. A null price counts as no price.
            if (value[L"account"].isNull() || !value[L"order"].isString() || !value[L"volume"].isInt64() ||
                (!value[L"price"].isNull() && !value[L"price"].isString()))
                return L"\"fillOrder\" needs \"account\" (an id), \"order\" (a string), \"volume\" (an int) "
                       L"and "
                       L"may have \"price\" (a string)";
            step.value = value;
            step.name = L"fillOrder";
            return std::wstring();
        }
        case ScenarioStep::Kind::kFlowControl: {
            if (!value.isObject())
                return L"\"flowControl\" must be an object";
            const std::wstring unknown = UnknownMember(value, {L"account", L"on", L"forMs"});
            if (!unknown.empty())
                return L"\"flowControl\" has an unknown member \"" + unknown + L"\"";
            if (value[L"account"].isNull() || !value[L"on"].isBool())
                return L"\"flowControl\" needs \"account\" (an id) and \"on\" (a boolean)";
            // Tested with isMember, so an explicit null is refused and not taken as absent. A
            // duration also needs "on" to be true: {"on": false, "forMs": 500} is an error. The
            // check before this one has made sure that "on" is a boolean.
            if (value.isMember(L"forMs") &&
                (!value[L"forMs"].isInt64() || value[L"forMs"].asInt64() < 1 || !value[L"on"].asBool()))
                return L"\"forMs\" of \"flowControl\" must be a number of milliseconds (an int of 1 or more) "
                       L"with \"on\" true";
            step.value = value;
            step.name = L"flowControl";
            return std::wstring();
        }
        case ScenarioStep::Kind::kConnectStatus: {
            // UnknownMember needs an object, so for other values the call is skipped and the text
            // stays empty; the isObject test in the condition below then refuses them. The cases
            // after this one follow the same pattern and answer all faults with one text that
            // states the whole form.
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"account", L"status"}) : L"";
            if (!value.isObject() || !unknown.empty() || value[L"account"].isNull() ||
                !value[L"status"].isString())
                return L"\"connectStatus\" needs \"account\" (an id) and \"status\" (a string) and nothing "
                       L"else";
            step.value = value;
            step.name = L"connectStatus";
            return std::wstring();
        }
        case ScenarioStep::Kind::kCreateVirtualAccount: {
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"Generator", L"Identity", L"Bind"}) : L"";
            // Generator and Identity must both have some text. Of "Bind" just the array form is
            // checked, not the ids in it.
            if (!value.isObject() || !unknown.empty() || !value[L"Generator"].isString() ||
                value[L"Generator"].asString().empty() || !value[L"Identity"].isString() ||
                value[L"Identity"].asString().empty() ||
                (!value[L"Bind"].isNull() && !value[L"Bind"].isArray()))
                return L"\"createVirtualAccount\" needs \"Generator\" and \"Identity\" (non-empty strings) "
                       L"and "
                       L"may have \"Bind\" (an array of entity account ids)";
            step.value = value;
            step.name = L"createVirtualAccount";
            return std::wstring();
        }
        case ScenarioStep::Kind::kBindAccount: {
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"virtual", L"account"}) : L"";
            // The two ids differ in type: the virtual account's is a string, while the entity
            // account's may be any value but null.
            if (!value.isObject() || !unknown.empty() || !value[L"virtual"].isString() ||
                value[L"account"].isNull())
                return L"\"bindAccount\" needs \"virtual\" (a VAccountID) and \"account\" (an entity account "
                       L"id)";
            step.value = value;
            step.name = L"bindAccount";
            return std::wstring();
        }
        case ScenarioStep::Kind::kVirtualAccount:
            if (!value.isString() || value.asString().empty())
                return L"\"virtualAccount\" must be a VAccountID (a string)";
            step.value = value;
            step.name = L"virtualAccount " + value.asString();
            return std::wstring();
        case ScenarioStep::Kind::kLogLines: {
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"logger", L"contains"}) : L"";
            const Json::Value& logger = value[L"logger"];
            // The logger is either a number or exactly the text "engine", which stands for the
            // engine's log files; any other text is refused.
            if (!value.isObject() || !unknown.empty() ||
                !(logger.isInt() || (logger.isString() && logger.asString() == L"engine")) ||
                (!value[L"contains"].isNull() && !value[L"contains"].isString()))
                return L"\"logLines\" needs \"logger\" (a logger id or \"engine\") and may have \"contains\" "
                       L"(a string)";
            step.value = value;
            step.name = L"logLines";
            return std::wstring();
        }
        case ScenarioStep::Kind::kCreateWindow: {
            const std::wstring unknown = value.isObject() ? UnknownMember(value, {L"name", L"text"}) : L"";
            if (!value.isObject() || !unknown.empty() || !IsNonEmptyText(value[L"name"]) ||
                (!value[L"text"].isNull() && !value[L"text"].isString()))
                return L"\"createWindow\" needs \"name\" (a non-empty string) and may have \"text\" (a "
                       L"string)";
            step.value = value;
            // The name is copied out of the value because CheckWindowNames works on this member,
            // where it registers the new window for the steps that follow.
            step.window = value[L"name"].asString();
            step.name = L"createWindow " + step.window;
            return std::wstring();
        }
        case ScenarioStep::Kind::kComboTradePanel:
            if (!value.isString() || (value.asString() != L"open" && value.asString() != L"close"))
                return L"\"comboTradePanel\" must be \"open\" or \"close\"";
            // The word is kept as the operation, so a step's "open" or "close" is read from there
            // and not from the value.
            step.operation = value.asString();
            step.name = L"comboTradePanel " + step.operation;
            return std::wstring();
        case ScenarioStep::Kind::kCreateContentWindow: {
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"type", L"name", L"params"}) : L"";
            if (!value.isObject() || !unknown.empty() || !IsNonEmptyText(value[L"type"]) ||
                !IsNonEmptyText(value[L"name"]) || !IsTextMap(value[L"params"]))
                return L"\"createContentWindow\" needs \"type\" and \"name\" (non-empty strings) and may "
                       L"have "
                       L"\"params\" (an object of strings)";
            step.value = value;
            step.window = value[L"name"].asString();
            // The default name shows the window's type, not its name, so two windows of one type
            // have the same label apart from the step number.
            step.name = L"createContentWindow " + value[L"type"].asString();
            return std::wstring();
        }
        case ScenarioStep::Kind::kDo: {
            const std::wstring unknown = value.isObject() ? UnknownMember(value, {L"window", L"param"}) : L"";
            if (!value.isObject() || !unknown.empty() || !IsNonEmptyText(value[L"window"]))
                return L"\"do\" needs \"window\" (a window's name) and may have \"param\"";
            // Keeps just the parameter, unlike the neighbouring cases that keep the whole object,
            // because the window has a member of its own. The parameter may have any form; when
            // absent it is null.
            step.value = value[L"param"];
            step.window = value[L"window"].asString();
            // The "Function" text, if there is one, serves the label only: {"window": "main",
            // "param": {"Function": "Refresh"}} is named "do Refresh", and a parameter without it
            // gives plain "do".
            const std::wstring function = GetJsonString(step.value, L"Function", L"");
            step.name = function.empty() ? std::wstring(L"do") : L"do " + function;
            return std::wstring();
        }
        case ScenarioStep::Kind::kExecuteCommand: {
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"window", L"command", L"params"}) : L"";
            // The command has to be a string but may be empty, while the window's name may not.
            if (!value.isObject() || !unknown.empty() || !IsNonEmptyText(value[L"window"]) ||
                !value[L"command"].isString() || !IsTextMap(value[L"params"]))
                return L"\"executeCommand\" needs \"window\" (a window's name) and \"command\" (a string) "
                       L"and "
                       L"may have \"params\" (an object of strings)";
            step.value = value;
            step.window = value[L"window"].asString();
            step.name = L"executeCommand " + value[L"command"].asString();
            return std::wstring();
        }
        case ScenarioStep::Kind::kCloseContentWindow:
            if (!IsNonEmptyText(value))
                return L"\"closeContentWindow\" must name a content window (a string)";
            step.window = value.asString();
            step.name = L"closeContentWindow " + step.window;
            return std::wstring();
        case ScenarioStep::Kind::kPressButton: {
            const std::wstring unknown = value.isObject() ? UnknownMember(value, {L"window", L"id"}) : L"";
            if (!value.isObject() || !unknown.empty() || !IsNonEmptyText(value[L"window"]) ||
                !value[L"id"].isInt())
                return L"\"pressButton\" needs \"window\" (a window's name) and \"id\" (a control id)";
            // Window and control id are all that this step carries, so the value member is left
            // unset.
            step.window = value[L"window"].asString();
            step.controlId = value[L"id"].asInt();
            step.name = L"pressButton " + std::to_wstring(step.controlId);
            return std::wstring();
        }
        case ScenarioStep::Kind::kWindowTree: {
            const std::wstring unknown = value.isObject() ? UnknownMember(value, {L"window", L"id"}) : L"";
            // Two forms are accepted. A plain text names a window and leaves the control id at its
            // initial value; an object must give both the window and the id, so {"window": "main"}
            // alone is refused.
            if (IsNonEmptyText(value)) {
                step.window = value.asString();
            } else if (value.isObject() && unknown.empty() && IsNonEmptyText(value[L"window"]) &&
                       value[L"id"].isInt()) {
                step.window = value[L"window"].asString();
                step.controlId = value[L"id"].asInt();
            } else {
                return L"\"windowTree\" must name a window, or be {\"window\": name, \"id\": control id}";
            }
            step.name = L"windowTree " + step.window;
            return std::wstring();
        }
        case ScenarioStep::Kind::kAnswerBox: {
            // The loop stops at the first entry that does not fit. ButtonId gives 0 for a name it
            // does not know, so the names accepted here are those that the scripted boxes can
            // answer with. An empty array is refused because it would answer nothing.
            bool fits = value.isArray() && value.size() > 0;
            for (Json::ArrayIndex i = 0; fits && i < value.size(); ++i)
                fits = value[i].isString() && ScriptedMsgBoxes::ButtonId(value[i].asString()) != 0;
            if (!fits)
                return L"\"answerBox\" must be a non-empty array of \"IDOK\", \"IDCANCEL\", \"IDYES\" or "
                       L"\"IDNO\"";
            step.value = value;
            step.name = L"answerBox";
            return std::wstring();
        }
        case ScenarioStep::Kind::kAnswerDialog: {
            const std::wstring unknown =
                value.isObject() ? UnknownMember(value, {L"template", L"title", L"press", L"wait"}) : L"";
            const wchar_t* const form =
                L"\"answerDialog\" needs \"press\" (a control id or a button's text) or \"wait\" "
                L"(milliseconds, "
                L"an int of 1 or more), and may have \"template\" (a template id) and \"title\" (a text)";
            // The two isMember results are equal when both members are there or neither is, so
            // this demands exactly one of "press" and "wait".
            if (!value.isObject() || !unknown.empty() || value.isMember(L"press") == value.isMember(L"wait"))
                return form;
            const Json::Value& templateId = value[L"template"];
            const Json::Value& title = value[L"title"];
            const Json::Value& press = value[L"press"];
            const Json::Value& wait = value[L"wait"];
            // Each test applies only when its member is present, so leaving one out is fine but an
            // explicit null is not. The limits matter for the next lines: a template id of 0, a
            // button id of 0 and an empty title are refused here, which frees these values to mean
            // "not given".
            if ((value.isMember(L"template") && (!templateId.isInt() || templateId.asInt() < 1)) ||
                (value.isMember(L"title") && !IsNonEmptyText(title)) ||
                (value.isMember(L"press") && !IsNonEmptyText(press) &&
                 !(press.isInt() && press.asInt() != 0)) ||
                (value.isMember(L"wait") && (!wait.isInt64() || wait.asInt64() < 1)))
                return form;
            DialogAction& action = step.dialogAction;
            // 0 for the template and the empty text for the title mean that the step did not name
            // one. The cast cannot wrap, since a template id below 1 was refused above.
            action.templateId = templateId.isInt() ? static_cast<UINT>(templateId.asInt()) : 0;
            action.title = title.isString() ? title.asString() : std::wstring();
            if (value.isMember(L"wait")) {
                action.kind = DialogAction::Kind::kWait;
                action.waitMs = wait.asInt64();
            } else {
                action.kind = DialogAction::Kind::kPress;
                // One of the two button members is filled and the other says "not given": "press":
                // 1 gives the id 1 and an empty text, "press": "OK" gives the id 0 and the text
                // "OK".
                action.buttonId = press.isInt() ? press.asInt() : 0;
                action.buttonText = press.isString() ? press.asString() : std::wstring();
            }
            step.value = value;
            step.name = L"answerDialog";
            return std::wstring();
        }
        case ScenarioStep::Kind::kCloud: {
            const std::wstring unknown = value.isObject()
                                             ? UnknownMember(value, {L"supported", L"user", L"bind",
                                                                     L"loginDialog", L"accountMgrDialog"})
                                             : L"";
            // A binding is absent or has both of its members. The object test comes before
            // UnknownMember, which cannot take another type.
            auto isBinding = [](const Json::Value& binding) {
                return binding.isNull() ||
                       (binding.isObject() && UnknownMember(binding, {L"account", L"cloudAccount"}).empty() &&
                        !binding[L"account"].isNull() && binding[L"cloudAccount"].isString());
            };
            auto isTextOrAbsent = [](const Json::Value& text) { return text.isNull() || text.isString(); };
            // All members are optional, so an empty object passes as well. "bind" and
            // "accountMgrDialog" share one form and therefore one check.
            if (!value.isObject() || !unknown.empty() ||
                !(value[L"supported"].isNull() || value[L"supported"].isBool()) ||
                !isTextOrAbsent(value[L"user"]) || !isTextOrAbsent(value[L"loginDialog"]) ||
                !isBinding(value[L"bind"]) || !isBinding(value[L"accountMgrDialog"]))
                return L"\"cloud\" may have \"supported\" (a boolean), \"user\" and \"loginDialog\" "
                       L"(strings), "
                       L"\"bind\" and \"accountMgrDialog\" ({\"account\": id, \"cloudAccount\": string}) "
                       L"and "
                       L"nothing else";
            step.value = value;
            step.name = L"cloud";
            return std::wstring();
        }
        case ScenarioStep::Kind::kSettings: {
            const std::wstring unknown = value.isObject() ? UnknownMember(value, {L"table", L"value"}) : L"";
            // The table's content must be an object, but its members are not checked, so a wrong
            // setting name is not found while the scenario is read.
            if (!value.isObject() || !unknown.empty() || !value[L"table"].isString() ||
                value[L"table"].asString().empty() || !value[L"value"].isObject())
                return L"\"settings\" needs \"table\" (a name) and \"value\" (the table, an object)";
            step.value = value;
            step.name = L"settings " + value[L"table"].asString();
            return std::wstring();
        }
        case ScenarioStep::Kind::kSounds:
            // The action has no data, yet a JSON member needs a value, so true is the one that is
            // accepted. False is refused because it would look like a step that is switched off.
            // "instructions" and "frame" have the same rule.
            if (!value.isBool() || !value.asBool())
                return L"\"sounds\" must be true";
            step.name = L"sounds";
            return std::wstring();
        case ScenarioStep::Kind::kSelfTrade: {
            const std::wstring unknown = value.isObject() ? UnknownMember(value, {L"category", L"on"}) : L"";
            if (!value.isObject() || !unknown.empty() || !IsNonEmptyText(value[L"category"]) ||
                !value[L"on"].isBool())
                return L"\"selfTrade\" needs \"category\" (a market name) and \"on\" (a boolean)";
            step.value = value;
            step.name = L"selfTrade " + value[L"category"].asString();
            return std::wstring();
        }
        case ScenarioStep::Kind::kInstructions:
            if (!value.isBool() || !value.asBool())
                return L"\"instructions\" must be true";
            step.name = L"instructions";
            return std::wstring();
        case ScenarioStep::Kind::kInstruct:
            if (!IsNonEmptyText(value))
                return L"\"instruct\" must be an instruction's name (a string)";
            // The name is not compared with any list of instructions, unlike the names of engine
            // and contract operations. The step's "param" is picked up in ReadMembers.
            step.operation = value.asString();
            step.name = L"instruct " + step.operation;
            return std::wstring();
        case ScenarioStep::Kind::kFrame:
            if (!value.isBool() || !value.asBool())
                return L"\"frame\" must be true";
            step.name = L"frame";
            return std::wstring();
        case ScenarioStep::Kind::kComponent:
            // The case of the letters counts: "start" is refused.
            if (!value.isString() || (value.asString() != L"Start" && value.asString() != L"Stop"))
                return L"\"component\" must be \"Start\" or \"Stop\"";
            step.operation = value.asString();
            step.name = L"component " + step.operation;
            return std::wstring();
    }
    // Reached when a kind has no case above. The switch has no default label, so a compiler that
    // warns about unhandled enumerators can point at a kind that was added and forgotten.
    return L"unknown action";
}

// "; nearest: A, B, C" for a name that is not an operation.
std::wstring Nearest(const std::wstring& name, bool engine) {
    // Stays empty when there is no candidate, so the callers can append it to their message
    // without a test. `engine` chooses between the engine's operations and the contract's.
    std::wstring text;
    for (const std::wstring& candidate : internal::NearestOperations(name, engine))
        text += (text.empty() ? L"; nearest: " : L", ") + candidate;
    return text;
}

// The step's other members, checked against its action.
std::wstring ReadMembers(const Action& action, const Json::Value& object, ScenarioStep& step) {
    if (object.isMember(L"name")) {
        if (!object[L"name"].isString() || object[L"name"].asString().empty())
            return L"\"name\" must be a non-empty string";
        // Replaces the default that ReadAction has set. It is done first, so the errors found
        // further down are already labelled with the step's own name.
        step.name = object[L"name"].asString();
    }
    // Presence decides, not the value: "expect": null is a real expectation that the result is
    // null, while a step without the member expects nothing.
    if (object.isMember(L"expect")) {
        step.hasExpect = true;
        step.expect = object[L"expect"];
    }
    // The action's key and the two common members are passed over; what is left must be the
    // action's one extra member. So "timeout" is accepted beside "wait" and refused beside "post",
    // and a misspelt "expct" is an error instead of a check that never happens.
    for (const std::wstring& name : object.getMemberNames()) {
        if (name == action.key || name == L"name" || name == L"expect")
            continue;
        if (action.member == nullptr || name != action.member)
            return L"unknown member \"" + name + L"\" for \"" + action.key + L"\"";
    }
    switch (step.kind) {
        case ScenarioStep::Kind::kCall: {
            const internal::EngineOperation* operation = internal::FindEngineOperation(step.operation);
            if (operation == nullptr)
                return L"unknown engine operation \"" + step.operation + L"\"" +
                       Nearest(step.operation, true);
            // The step gets an array even when "args" is absent or null, so later code can index
            // it without asking. The checker is given the member as written. If it objects,
            // FromJson drops the step, so the value stored here does no harm.
            step.args = object[L"args"].isNull() ? Json::Value(Json::arrayValue) : object[L"args"];
            return internal::CheckArguments(operation->kinds, object[L"args"]);
        }
        case ScenarioStep::Kind::kContract: {
            const internal::ContractOperation* operation = internal::FindContractOperation(step.operation);
            if (operation == nullptr)
                return L"unknown contract operation \"" + step.operation + L"\"" +
                       Nearest(step.operation, false);
            // Same handling as for an engine operation, against the contract's own table of
            // operations and argument kinds.
            step.args = object[L"args"].isNull() ? Json::Value(Json::arrayValue) : object[L"args"];
            return internal::CheckArguments(operation->kinds, object[L"args"]);
        }
        case ScenarioStep::Kind::kPost:
        case ScenarioStep::Kind::kInstruct:
            // Any value is accepted, and an absent parameter is kept as null.
            step.value = object[L"param"];
            return std::wstring();
        case ScenarioStep::Kind::kWait:
            // Without the member the step keeps the timeout that it was created with. 0 is a valid
            // timeout.
            if (object.isMember(L"timeout")) {
                const Json::Value& timeout = object[L"timeout"];
                if (!timeout.isInt() || timeout.asInt() < 0)
                    return L"\"timeout\" must be a number of milliseconds (an int of 0 or more)";
                step.timeoutMs = timeout.asInt();
            }
            return std::wstring();
        default:
            return std::wstring();
    }
}

// Windows are named by the step that makes them, before any step uses the name; a name is made once.
std::wstring CheckWindowNames(const ScenarioStep& step, std::set<std::wstring>& windows) {
    switch (step.kind) {
        case ScenarioStep::Kind::kCreateWindow:
        case ScenarioStep::Kind::kCreateContentWindow:
            // insert reports false when the name is in the set already. As the set starts with
            // "main" and "panel", this also keeps a step from taking a reserved name.
            if (!windows.insert(step.window).second)
                return L"the window name \"" + step.window + L"\" is taken";
            return std::wstring();
        case ScenarioStep::Kind::kDo:
        case ScenarioStep::Kind::kExecuteCommand:
        case ScenarioStep::Kind::kCloseContentWindow:
        case ScenarioStep::Kind::kPressButton:
        case ScenarioStep::Kind::kWindowTree:
            // Closing a content window checks its name but does not take it out of the set. A
            // later step may therefore still refer to it, and the name cannot be given to a second
            // window.
            if (windows.count(step.window) == 0)
                return L"no window is named \"" + step.window + L"\" by an earlier step";
            return std::wstring();
        case ScenarioStep::Kind::kCall:
        case ScenarioStep::Kind::kContract:
            // Calls can name windows inside their arguments. They are collected from the step
            // itself, so ReadMembers must have filled in the operation and the arguments before.
            // The first unknown name is the one reported.
            for (const std::wstring& name : internal::WindowNames(step)) {
                if (windows.count(name) == 0)
                    return L"no window is named \"" + name + L"\" by an earlier step";
            }
            return std::wstring();
        default:
            return std::wstring();
    }
}

// Gives "step 3 (wait 7)" for a named step and "step 3" when no name is known yet, as for a step
// that is not an object.
std::wstring StepLabel(const ScenarioStep& step) {
    std::wstring label = L"step " + std::to_wstring(step.number);
    if (!step.name.empty())
        label += L" (" + step.name + L")";
    return label;
}

// Goes by the stored type, so booleans and texts that look like numbers do not count.
bool IsNumber(const Json::Value& value) {
    return value.type() == Json::intValue || value.type() == Json::uintValue ||
           value.type() == Json::realValue;
}

}  // namespace

bool Scenario::FromJson(const Json::Value& document, Scenario& scenario, std::wstring& error) {
    // Cleared before anything is checked, so after a failure the scenario is empty and does not
    // hold the steps of an earlier load.
    scenario.steps_.clear();
    if (!document.isArray()) {
        error = L"a scenario is a JSON array of steps";
        return false;
    }
    // Steps gather in a local list and go to the scenario after the last one has passed. A
    // document with an error in step 9 therefore leaves no partial scenario of 8 steps.
    std::vector<ScenarioStep> steps;
    // Lives across the whole loop: each step sees the reserved windows and those made by the steps
    // before it, which is what makes the order of steps count.
    std::set<std::wstring> windows(std::begin(kReservedWindows), std::end(kReservedWindows));
    for (Json::ArrayIndex i = 0; i < document.size(); ++i) {
        const Json::Value& object = document[i];
        ScenarioStep step;
        // Array positions start at 0, the numbers in messages at 1.
        step.number = i + 1;
        // Taken early, before it is checked properly, so that errors raised ahead of ReadMembers
        // can already show it.
        if (object.isObject() && object[L"name"].isString())
            step.name = object[L"name"].asString();
        if (!object.isObject()) {
            error = StepLabel(step) + L": a step is a JSON object";
            return false;
        }
        const Action* found = nullptr;
        // The scan goes on after a hit to find a second action. Two actions are named in the order
        // of the table, not in the order in which the document has them.
        for (const Action& action : kActions) {
            if (!object.isMember(action.key))
                continue;
            if (found != nullptr) {
                error = StepLabel(step) + L": more than one action (\"" + found->key + L"\" and \"" +
                        action.key + L"\")";
                return false;
            }
            found = &action;
        }
        if (found == nullptr) {
            error = StepLabel(step) +
                    L": no action (one of call, contract, post, wait, advance, createAccount, fillOrder, "
                    L"flowControl, component, connectStatus, createVirtualAccount, bindAccount, "
                    L"virtualAccount, logLines, createWindow, comboTradePanel, createContentWindow, do, "
                    L"executeCommand, closeContentWindow, pressButton, windowTree, answerBox, answerDialog, "
                    L"cloud, "
                    L"settings, sounds, selfTrade, instructions, instruct, frame)";
            return false;
        }
        // The three stages run in this order and stop at the first problem, because each builds on
        // the one before: ReadAction sets kind and operation, ReadMembers looks the operation up
        // and fills in the arguments, and CheckWindowNames reads the windows from the finished
        // step.
        std::wstring problem = ReadAction(*found, object[found->key], step);
        if (problem.empty())
            problem = ReadMembers(*found, object, step);
        if (problem.empty())
            problem = CheckWindowNames(step, windows);
        if (!problem.empty()) {
            error = StepLabel(step) + L": " + problem;
            return false;
        }
        steps.push_back(std::move(step));
    }
    scenario.steps_ = std::move(steps);
    return true;
}

bool Scenario::Load(const std::wstring& path, Scenario& scenario, std::wstring& error) {
    Json::Value document;
    std::wstring text;
    // Asks for the raw text as well, since a repeated member can no longer be seen in the parsed
    // document. The reader's error is passed on as it is, while FromJson knows no file, so its
    // errors get the path put in front below.
    if (!ReadJsonFile(path, document, error, &text))
        return false;
    if (!FromJson(document, scenario, error)) {
        error = path + L": " + error;
        return false;
    }
    // The reader keeps the last of two equal names; in a scenario that is a mistake to show, not to
    // settle silently.
    std::wstring repeated;
    std::ptrdiff_t offset = 0;
    // Runs after FromJson has succeeded, which means that the document is an array and has one
    // step for each element. That is why the loop below may use the same index for both.
    if (FindRepeatedMember(text, repeated, offset)) {
        // The position in the text is the fallback; the loop puts the step's label in front when
        // an element contains the place.
        std::wstring where = TextPosition(text, offset);
        for (Json::ArrayIndex i = 0; i < document.size(); ++i) {
            // Start belongs to the element and limit does not. With an element at 40 to 90, an
            // offset of 40 or 89 lies in it and 90 does not.
            if (document[i].getOffsetStart() <= offset && offset < document[i].getOffsetLimit()) {
                where = StepLabel(scenario.steps_[i]) + L", " + where;
                break;
            }
        }
        error = path + L": " + where + L": member \"" + repeated + L"\" given twice";
        // FromJson has filled the scenario by now, so it is emptied again to keep the rule that a
        // failed load leaves no steps.
        scenario.steps_.clear();
        return false;
    }
    return true;
}

// Collects the ids of the wait steps. An id that is waited for several times appears once, and ids
// that are merely posted are left out.
std::set<int> Scenario::WaitedIds() const {
    std::set<int> ids;
    for (const ScenarioStep& step : steps_) {
        if (step.kind == ScenarioStep::Kind::kWait)
            ids.insert(step.messageId);
    }
    return ids;
}

bool SameResult(const Json::Value& result, const Json::Value& expected) {
    // Numbers are compared by value before the types are, because one number may be stored as
    // signed, unsigned or real depending on where it came from.
    if (IsNumber(result) && IsNumber(expected)) {
        // One real side is enough to compare both as doubles, so 1 equals 1.0. There is no
        // tolerance, and an integer beyond 2^53 may be rounded on the way.
        if (result.type() == Json::realValue || expected.type() == Json::realValue)
            return result.asDouble() == expected.asDouble();
        // Covers signed and unsigned values that both fit the signed range, so a signed 5 equals
        // an unsigned 5.
        if (result.isInt64() && expected.isInt64())
            return result.asInt64() == expected.asInt64();
        // Here at least one side is beyond the signed range. Asking both for isUInt64 keeps a
        // negative number from being read as a huge one: -1 against 18446744073709551615 is false.
        return result.isUInt64() && expected.isUInt64() && result.asUInt64() == expected.asUInt64();
    }
    // Past the numbers, types must agree: "1" is not 1, true is not 1, and null is not 0 or an
    // empty text.
    if (result.type() != expected.type())
        return false;
    if (result.isArray()) {
        // Arrays must match in length and order. Elements go through this same function, so the
        // rule for numbers holds at any depth.
        if (result.size() != expected.size())
            return false;
        for (Json::ArrayIndex i = 0; i < result.size(); ++i) {
            if (!SameResult(result[i], expected[i]))
                return false;
        }
        return true;
    }
    if (result.isObject()) {
        // With equal sizes, finding each name of the result in the expected object shows that the
        // sets of names are the same, so no second loop is needed. An extra member in the result
        // is a difference, not something to overlook.
        if (result.size() != expected.size())
            return false;
        for (auto it = result.begin(); it != result.end(); ++it) {
            const std::wstring name = it.name();
            // A missing member reads as null, so without the isMember test a null in the result
            // would match a name that the expected object lacks.
            if (!expected.isMember(name) || !SameResult(*it, expected[name]))
                return false;
        }
        return true;
    }
    // What is left, such as texts, booleans and nulls, is compared exactly by the library.
    return result == expected;
}

}  // namespace Olvex::Host
