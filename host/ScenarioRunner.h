// The scenario runner of the reference host: drives a component on the platform through a scenario's
// steps and prints each step's result as one line of compact JSON.
#pragma once

#include <ostream>

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Handle"
#include "host/Platform.h"
#include "host/Scenario.h"

namespace Olvex::Host {

// Output: one UTF-8 line per step on `out`, {"name": step name, "result": value, "step": number}, with
// "expected" added when the result differs from the step's "expect", "timedOut": true for a wait that
// saw no message, and "exception" (its text) for an operation that threw. Errors that end the run go to
// `err` as "olvex-host: step 4 (DoTradeAction): ...".
//
// Between steps (and while a wait waits) the runner lets the platform do its own work (Platform::Drive),
// so replies that a step caused are posted before the next step.
//
// For the run the runner is the control library's message-box presenter (ScriptedMsgBoxes): each box is
// printed as a line {"name": "message box", "result": {"caption", "text", "flags", "answer", ...}, "step":
// the step that brought it up} before that step's own line, and answered from the answers that
// "answerBox" steps queued. The content windows that UI steps made are closed and let go on the UI thread
// when the steps end, before the component stops.
//
// Run is called on the platform's controlling thread, with the platform started.
class ScenarioRunner {
public:
    // Exit codes of a run.
    enum Outcome {
        kPassed = 0,
        // A result differed from its expectation, a wait timed out or an operation threw (every step ran);
        // or a message box came up with no queued answer, or one that is not among its buttons (the run
        // ended at that step); or queued answers were left when the run ended.
        kFailed = 1,
        // A step could not be carried out (its service is not registered, its account is unknown, the
        // platform has no manual clock ...); the run ended at that step.
        kError = 2,
    };

    ScenarioRunner(Platform& platform, std::ostream& out, std::ostream& err);

    // Starts the component, runs the steps in order and stops the component again unless it is stopped
    // already (by a "component" step) when the steps end or a step ends the run.
    Outcome Run(const Scenario& scenario, Utility::Handle<Interface::ComponentI> component);

private:
    Platform& platform_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace Olvex::Host
