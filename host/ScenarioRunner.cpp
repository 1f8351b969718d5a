// Running a scenario: the steps' actions on the platform and the component's services, the messages that
// waits look for, and the printed lines.
#include "host/ScenarioRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

#include "Olvex/Interface/MsgCenter.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "host/internal/ScenarioOps.h"
#include "host/internal/UiSteps.h"
#include "host/ui/ScriptedDialogs.h"
#include "host/ui/ScriptedMsgBoxes.h"
#include "port/Window.h"
#include "port/Wnd.h"

namespace Olvex::Host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Collects the first parameter of every message of the waited ids, from its subscription on, so that a
// wait also finds a message that arrived before it.
class MessageLog final : public Interface::MsgHandlerI {
public:
    // Only the Olvex notifications below are logged; a message of this other kind is dropped, so a
    // wait can't see it.
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value&) override {
        {
            // The lock ends with this inner block, before the notify, so a woken waiter doesn't at
            // once block on a mutex still held here.
            std::lock_guard<std::mutex> lock(mutex_);
            messages_[msgId].push_back(first);
        }
        arrived_.notify_all();
    }

    // Takes the oldest message of the id not taken before; false when there is none.
    bool Take(int msgId, Json::Value& param) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = messages_.find(msgId);
        // Both tests are needed: an id whose messages were all taken keeps its map entry with an
        // empty queue.
        if (found == messages_.end() || found->second.empty())
            return false;
        param = std::move(found->second.front());
        found->second.pop_front();
        return true;
    }

    // Returns when a message arrives or the time is up, whichever comes first.
    void WaitFor(SteadyClock::duration time) {
        // There is no predicate, so this may also return early with nothing new, and a message
        // that arrived just before the call doesn't cut the wait short. The caller must therefore
        // keep the time small and try Take again after each return.
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, time);
    }

private:
    // Guards messages_, which is filled by whatever thread delivers the notifications and emptied
    // by the thread that runs the steps.
    std::mutex mutex_;
    std::condition_variable arrived_;
    // Queues by message id, oldest message at the front.
    std::map<int, std::deque<Json::Value>> messages_;
};

// What carrying out one step gave.
struct StepResult {
    // Printed as the step's "result" and compared with its expected value; it stays null for a
    // step that gives nothing back.
    Json::Value value;
    bool timedOut = false;
    bool threw = false;
    std::wstring exception;
    // Set when the step could not be carried out; the run ends.
    std::wstring error;
};

// For a step numbered 3 and named "login" this gives "step 3 (login)", which opens the step's
// lines on the error stream.
std::wstring Label(const ScenarioStep& step) {
    return L"step " + std::to_wstring(step.number) + L" (" + step.name + L")";
}

// The registry hands out the general service interface, which is then converted to the wanted one.
// The handle can come back empty, so the callers test it and report the service as not registered.
template <class Service>
Utility::Handle<Service> FindService(Platform& platform, const wchar_t* id) {
    Utility::Handle<Interface::ServiceInterfaceI> service;
    platform.Core().Registry().QueryService(service, id, 1);
    return Utility::Handle<Service>(service);
}

// The text of an exception that left a call of the component; the empty text when none did.
template <class Call>
std::wstring Guarded(Call&& call) {
    // Json::Exception has its own handler ahead of std::exception so that its wide message() is
    // used as it is, while what() has to be converted from UTF-8.
    try {
        call();
    } catch (const Json::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return Utility::Utf8ToWide(e.what());
    } catch (...) {
        return L"an exception of unknown type";
    }
    return std::wstring();
}

// The component as the run starts and stops it.
class ComponentControl {
public:
    explicit ComponentControl(Utility::Handle<Interface::ComponentI> component)
        : component_(std::move(component)) {}

    bool Running() const { return running_; }

    // The component's answer; `problem` gets the text of an exception that left it. A Start that threw
    // may have started part of the component, so it counts as running and is stopped at the end; a Stop
    // that threw is not tried again.
    bool Call(bool start, std::wstring& problem) {
        bool answer = false;
        running_ = start;
        // The answer stays false when the call throws, so a caller has to look at the problem text
        // before it trusts a false.
        problem = Guarded([&] { answer = start ? component_->Start() : component_->Stop(); });
        return answer;
    }

private:
    Utility::Handle<Interface::ComponentI> component_;
    bool running_ = false;
};

// How far the clock moves in one go while a dialog waits for it; the dialog's thread handles what became
// due before the next move, so a timer fires at the first step at or after its due time.
constexpr std::int64_t kDialogClockStepMs = 100;
// How long (real time) a dialog may stay up after its action while nothing else can happen.
constexpr std::chrono::milliseconds kStuckDialogPatience(2000);

// Runs an operation of a call step: on the UI thread when it was given a window, as a window's caller
// runs, else on the calling thread. While the UI thread runs it, a modal dialog that waits for the clock
// gets the clock moved on here, step by step, until it closes or its time is used up.
template <class Run>
Json::Value RunOperation(Platform& platform, ScriptedDialogs& dialogs,
                         const std::map<std::wstring, HWND>& windows, Run&& run) {
    // Without windows the operation runs right here, and nothing in this function moves the clock
    // while it does.
    if (windows.empty())
        return run();
    // What the UI thread and the waiting thread share for one call; the mutex guards finished,
    // value and failure.
    struct Call {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Json::Value value;
        std::exception_ptr failure;
    };
    // Shared ownership, because the waiting thread can see finished and return while the posted
    // function is still letting go of the mutex. The run argument is only captured by reference,
    // which holds because the loop below returns only after the operation has finished.
    auto call = std::make_shared<Call>();
    const bool posted = platform.Core().Ui().Post([call, &run] {
        Json::Value value;
        std::exception_ptr failure;
        // An exception must not leave the posted function on the UI thread. It is kept and thrown
        // again on the calling thread, where the guard around the step turns it into text.
        try {
            value = run();
        } catch (...) {
            failure = std::current_exception();
        }
        // Locked only after run() is over. Taking the mutex earlier would keep the waiting thread
        // out for the whole operation, and it could not move the clock for a dialog.
        std::lock_guard<std::mutex> lock(call->mutex);
        call->value = std::move(value);
        call->failure = failure;
        call->finished = true;
        call->done.notify_all();
    });
    // Nothing would ever set finished in this case, so the loop must not be entered. The exception
    // ends up as the step's exception text.
    if (!posted)
        throw std::runtime_error("the platform's UI thread is not running");
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(call->mutex);
            // The 2 ms limit turns the wait into a poll: each time it runs out, the loop looks at
            // whether a dialog needs the clock or is stuck. The predicate catches an operation
            // that finished before the wait began.
            if (call->done.wait_for(lock, std::chrono::milliseconds(2), [&] { return call->finished; })) {
                if (call->failure)
                    std::rethrow_exception(call->failure);
                return std::move(call->value);
            }
        }
        // Above zero means that a dialog still waits for the clock, and the lower part of the loop
        // serves it. Otherwise the clock stays where it is and only a stuck dialog is looked for.
        const std::int64_t left = dialogs.WaitLeftMs();
        if (left <= 0) {
            // A dialog whose action did not close it would hold the call, and the run, for ever.
            HWND stuck = nullptr;
            // There are two ways to remove a dialog: a posted WM_CLOSE, which the dialog may
            // handle in its own way, and ending its modal loop directly with IDCANCEL. In both
            // cases the loop goes on, since the operation still has to return by itself.
            switch (dialogs.CheckStuck(kStuckDialogPatience, stuck)) {
                case ScriptedDialogs::Stuck::kClose:
                    Port::PostMessageW(stuck, WM_CLOSE, 0, 0);
                    break;
                case ScriptedDialogs::Stuck::kEnd:
                    // The dialog belongs to the UI thread, so it is looked up and ended there. If
                    // the handle has no CDialog object by then, the cast gives null and nothing
                    // happens.
                    platform.Core().Ui().Invoke([stuck] {
                        if (auto* dialog =
                                dynamic_cast<Port::CDialog*>(Port::CWnd::FromHandlePermanent(stuck)))
                            dialog->EndDialog(IDCANCEL);
                    });
                    break;
                case ScriptedDialogs::Stuck::kNone:
                    break;
            }
            continue;
        }
        // With 250 ms left the clock moves by 100, 100 and then 50 ms, so it never runs past the
        // time the dialog asked for.
        const std::int64_t step = std::min(left, kDialogClockStepMs);
        // The order matters: the clock moves first, then the UI thread handles the messages that
        // have become due, and only then is the step counted as time passed for the dialogs.
        platform.AdvanceClockMs(step);
        platform.Core().Ui().Invoke(PumpWaitingMessages);
        dialogs.TimePassed(step);
    }
}

// The platform clock as "YYYY-MM-DD hh:mm:ss.mmm" (its civil time).
std::wstring ClockText(Platform& platform) {
    // A platform without a manual clock gives the empty text, and the caller then leaves the clock
    // out of its line.
    ManualClock* clock = platform.GetManualClock();
    if (clock == nullptr)
        return std::wstring();
    const std::int64_t ms = clock->NowMs();
    // Rounds down for negative times too, where plain division would round towards zero. For -1 ms
    // it gives -1 second, and the millisecond part printed below becomes -1 + 1000 = 999.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // The same rounding down for days: second -1 gives day -1 and second 86399 of that day, which
    // is 23:59:59.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    // An era is 400 years, or 146097 days, and its years begin on 1 March so that a leap day comes
    // last in its year. Subtracting 146096 first makes the division round down for a negative z.
    // Day 0 (1970-01-01) has z = 719468, which gives era 4 and day 135080 within it.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The year within the era, 0 to 399; the added and subtracted terms take out the leap days
    // before dividing by 365. For day 135080 this is (135080 - 92 + 3 - 0) / 365 = 369.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // The day within the year that starts on 1 March: 135080 - (134685 + 92 - 3) = 306 in the
    // example.
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month counted from March as 0; the 153 stands for the days of five months in a row from
    // March. Day 306 gives 1532 / 153 = 10, which is January.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they need one more: 369 +
    // 1600 + 1 = 1970.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    wchar_t text[40];
    // A date with a four-digit year takes 23 characters and the terminator, which leaves room in
    // the 40 for longer years.
    std::swprintf(text, 40, L"%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60), static_cast<long long>(ms - seconds * 1000));
    return text;
}

// Carries out one step by its kind. What makes the step impossible goes into error, an exception
// from a guarded call goes into threw and exception, and the result is not judged here: comparing
// it with the expected value is left to Run.
StepResult CarryOut(const ScenarioStep& step, Platform& platform, MessageLog& messages,
                    ComponentControl& component, internal::UiSession& session, ScriptedDialogs& dialogs) {
    StepResult result;
    // For operations whose return value is the step's result. When the call throws, the assignment
    // doesn't happen and the value stays null.
    auto guarded = [&result](auto&& call) {
        result.exception = Guarded([&] { result.value = call(); });
        result.threw = !result.exception.empty();
    };
    // Steps on windows are handled entirely by the session, which keeps its windows from step to
    // step; the switch below has no case for them.
    if (internal::UiSession::IsUiStep(step.kind)) {
        internal::UiStepResult carried;
        result.exception = Guarded([&] { carried = session.Carry(step); });
        result.threw = !result.exception.empty();
        result.value = carried.value;
        result.error = carried.error;
        return result;
    }
    switch (step.kind) {
        case ScenarioStep::Kind::kCall: {
            // Looked up for each step and not kept, so the step meets the registry as it is at
            // that moment, for example after an earlier step stopped the component.
            Utility::Handle<Interface::QXTEngineI> engine =
                FindService<Interface::QXTEngineI>(platform, Interface::kQXTEngineServiceId);
            // Relies on the step naming an operation that the table knows; names have to be
            // checked before a step gets here.
            const internal::EngineOperation* operation = internal::FindEngineOperation(step.operation);
            std::map<std::wstring, HWND> windows;
            if (!engine) {
                result.error = L"the engine service is not registered";
            } else if (session.ResolveCallWindows(step, windows, result.error)) {
                // A user acts on what the client has shown: the messages posted so far have reached their
                // windows, and the UI thread has handled them, before the call is made.
                platform.Core().NormalCentre().Flush();
                platform.Core().Ui().Invoke([] {});
                // Two layers: RunOperation chooses the thread and brings an exception back to this
                // one, and the guard turns it into text. The windows map lives in this block, so
                // it outlasts the operation that refers to it.
                guarded([&] {
                    return RunOperation(platform, dialogs, windows, [&] {
                        return operation->run(*engine, internal::Arguments(step.args, &windows));
                    });
                });
            }
            break;
        }
        case ScenarioStep::Kind::kContract: {
            // Works like the engine call above, except that the centre and the UI thread are not
            // flushed beforehand.
            Utility::Handle<Interface::QXTContractI> contracts =
                FindService<Interface::QXTContractI>(platform, Interface::kQXTContractServiceId);
            const internal::ContractOperation* operation = internal::FindContractOperation(step.operation);
            std::map<std::wstring, HWND> windows;
            // ResolveCallWindows fills in the error itself when it returns false, so there is no
            // further branch for that case.
            if (!contracts)
                result.error = L"the contract service is not registered";
            else if (session.ResolveCallWindows(step, windows, result.error))
                guarded([&] {
                    return RunOperation(platform, dialogs, windows, [&] {
                        return operation->run(*contracts, internal::Arguments(step.args, &windows));
                    });
                });
            break;
        }
        case ScenarioStep::Kind::kPost:
            // Delivery is not awaited here; steps that depend on it, such as a wait, flush the
            // centre themselves.
            platform.Core().NormalCentre().PostMsg(step.messageId, step.value, nullptr);
            break;
        case ScenarioStep::Kind::kWait: {
            // The platform's own work may be what brings the message, and a message posted before the
            // check must have been delivered by then, so a wait of 0 ms still sees it.
            const SteadyClock::time_point deadline =
                SteadyClock::now() + std::chrono::milliseconds(step.timeoutMs);
            // Looking for the message comes before looking at the time, so each wait makes at
            // least one full attempt, whatever its timeout.
            for (;;) {
                platform.Drive();
                platform.Core().NormalCentre().Flush();
                // The message is used up: two waits for the same id get two successive messages,
                // not the same one twice.
                if (messages.Take(step.messageId, result.value))
                    break;
                const SteadyClock::time_point now = SteadyClock::now();
                if (now >= deadline) {
                    result.timedOut = true;
                    break;
                }
                // Sleeps at most 5 ms at a time, because the platform's work advances through the
                // Drive call above and a longer sleep would hold it up. With 12 ms left, and no
                // message, it sleeps about 5, 5 and 2 ms.
                messages.WaitFor(
                    std::min<SteadyClock::duration>(deadline - now, std::chrono::milliseconds(5)));
            }
            break;
        }
        case ScenarioStep::Kind::kAdvance:
            if (!platform.HasManualClock())
                result.error = L"the platform runs on the system clock, which cannot be advanced";
            else
                result.value = Json::Value(static_cast<Json::UInt64>(platform.AdvanceClock(step.seconds)));
            break;
        case ScenarioStep::Kind::kCreateAccount: {
            std::wstring why;
            // The platform gives its reason in `why`, which is passed on only when no account came
            // back.
            Utility::Handle<EntityAccount> account = platform.CreateAccount(step.value, &why);
            if (!account)
                result.error = L"the account was not created: " + why;
            else
                result.value = account->Id();
            break;
        }
        case ScenarioStep::Kind::kConnectStatus: {
            Utility::Handle<EntityAccount> account = platform.FindAccount(step.value[L"account"]);
            if (!account)
                result.error =
                    L"no account " + JsonToFastString(step.value[L"account"]) + L" on the platform";
            else
                account->SetConnectStatus(step.value[L"status"].asString());
            break;
        }
        case ScenarioStep::Kind::kCreateVirtualAccount: {
            Json::Value request(Json::objectValue);
            request[L"Type"] = L"VAccountID";
            request[L"Generator"] = step.value[L"Generator"];
            request[L"Identity"] = step.value[L"Identity"];
            Utility::Handle<Interface::VirtualAccountI> account;
            platform.VirtualAccounts().CreateVirtualAccount(account, request);
            if (!account) {
                result.error = L"the virtual account was not created";
                break;
            }
            // Each account must exist before it is bound. The first unknown one stops the loop,
            // while those bound before it stay bound; with no "Bind" list nothing is bound.
            for (const Json::Value& entity : step.value[L"Bind"]) {
                if (!platform.FindAccount(entity)) {
                    result.error = L"no account " + JsonToFastString(entity) + L" on the platform to bind";
                    break;
                }
                account->BindEntityAccount(entity);
            }
            // The break inside the loop left only the loop, so the error has to be tested again
            // here to leave the step.
            if (!result.error.empty())
                break;
            // The new account's id is read back from its own info and becomes the result, so that
            // the scenario can tell which id was given.
            Json::Value info;
            account->GetInfo(info);
            result.value = info[L"VAccountID"];
            break;
        }
        case ScenarioStep::Kind::kBindAccount: {
            Utility::Handle<VirtualAccount> account =
                platform.VirtualAccounts().Find(step.value[L"virtual"].asString());
            if (!account)
                result.error = L"no virtual account " + step.value[L"virtual"].asString();
            else if (!platform.FindAccount(step.value[L"account"]))
                result.error =
                    L"no account " + JsonToFastString(step.value[L"account"]) + L" on the platform";
            else
                result.value = Json::Value(account->BindEntityAccount(step.value[L"account"]));
            break;
        }
        case ScenarioStep::Kind::kVirtualAccount: {
            Utility::Handle<VirtualAccount> account = platform.VirtualAccounts().Find(step.value.asString());
            if (!account)
                result.error = L"no virtual account " + step.value.asString();
            else
                result.value = account->State();
            break;
        }
        case ScenarioStep::Kind::kCloud: {
            CloudService& cloud = platform.Cloud();
            const Json::Value& value = step.value;
            // Each key is optional: one that is missing or of another type leaves its setting as
            // it was. A step with none of them therefore only reads the state, which is the result
            // in every case.
            if (value[L"supported"].isBool())
                cloud.SetSupported(value[L"supported"].asBool());
            if (value[L"user"].isString())
                cloud.SetLoggedInUser(value[L"user"].asString());
            if (value[L"bind"].isObject())
                cloud.SetBinding(value[L"bind"][L"account"], value[L"bind"][L"cloudAccount"].asString());
            if (value[L"loginDialog"].isString())
                cloud.SetLoginDialogUser(value[L"loginDialog"].asString());
            if (value[L"accountMgrDialog"].isObject())
                cloud.SetAccountMgrDialogBinding(value[L"accountMgrDialog"][L"account"],
                                                 value[L"accountMgrDialog"][L"cloudAccount"].asString());
            result.value = cloud.State();
            break;
        }
        case ScenarioStep::Kind::kLogLines: {
            const std::wstring contains = GetJsonString(step.value, L"contains", L"");
            auto holds = [&contains](const std::wstring& text) {
                // An empty search text lets every line through.
                return contains.empty() || text.find(contains) != std::wstring::npos;
            };
            result.value = Json::Value(Json::arrayValue);
            // With a logger number the result holds objects with text and detail from the written
            // lines of that logger, and a match in either part is enough. Without one it holds
            // plain strings from the engine's log.
            if (step.value[L"logger"].isInt()) {
                const int logger = step.value[L"logger"].asInt();
                for (const LogLine& line : platform.Log().Lines()) {
                    if (line.kind != LogLine::Kind::kWrite || line.loggerId != logger ||
                        !(holds(line.text) || holds(line.detail)))
                        continue;
                    Json::Value entry(Json::objectValue);
                    entry[L"text"] = line.text;
                    entry[L"detail"] = line.detail;
                    result.value.append(std::move(entry));
                }
            } else {
                for (const std::wstring& line : platform.EngineLogLines()) {
                    if (holds(line))
                        result.value.append(Json::Value(line));
                }
            }
            break;
        }
        case ScenarioStep::Kind::kSettings:
            platform.Settings().WriteSection(step.value[L"table"].asString(), step.value[L"value"]);
            break;
        case ScenarioStep::Kind::kSelfTrade:
            platform.Settings().SetSelfTradePrevention(step.value[L"category"].asString(),
                                                       step.value[L"on"].asBool());
            break;
        case ScenarioStep::Kind::kInstructions:
            result.value = Json::Value(Json::arrayValue);
            for (const InstructService::Instruct& instruct : platform.Instructions().Unrouted()) {
                Json::Value row(Json::objectValue);
                row[L"Instruct"] = Json::Value(instruct.name);
                row[L"Param"] = instruct.param;
                row[L"Option"] = instruct.option;
                result.value.append(std::move(row));
            }
            break;
        case ScenarioStep::Kind::kInstruct: {
            // The platform runs instructions of windows on its UI thread.
            Json::Value answer;
            // The guard has to be inside the function given to Invoke, so that the exception is
            // caught on the UI thread. A false from Invoke means that the instruction did not run
            // at all, which is an error of the run and not a result.
            if (!platform.Core().Ui().Invoke([&] {
                    result.exception = Guarded([&] {
                        platform.Instructions().ExecuteInstruct(answer, step.operation, step.value,
                                                                Json::Value());
                    });
                }))
                result.error = L"the platform's UI thread is not running";
            result.threw = !result.exception.empty();
            result.value = answer;
            break;
        }
        case ScenarioStep::Kind::kFrame: {
            Json::Value instructions(Json::arrayValue);
            for (const FrameInstructions::Record& record : platform.FrameInstructs().TakeRecords()) {
                Json::Value row(Json::objectValue);
                row[L"Instruct"] = Json::Value(record.instruct);
                row[L"Param"] = record.param;
                instructions.append(std::move(row));
            }
            result.value = Json::Value(Json::objectValue);
            result.value[L"Instructions"] = std::move(instructions);
            result.value[L"State"] = platform.FrameInstructs().State();
            break;
        }
        case ScenarioStep::Kind::kSounds:
            // What the posted messages cause is played on the centre's thread: let it finish first.
            platform.Drive();
            // Flushing after Drive also covers the messages that Drive itself posted.
            platform.Core().NormalCentre().Flush();
            result.value = Json::Value(Json::arrayValue);
            for (const std::wstring& path : platform.Sound().TakePlayed())
                result.value.append(Json::Value(path));
            break;
        case ScenarioStep::Kind::kFillOrder:
        case ScenarioStep::Kind::kFlowControl: {
            const Json::Value& id = step.value[L"account"];
            Utility::Handle<EntityAccount> account = platform.FindAccount(id);
            if (!account) {
                result.error = L"no account " + JsonToFastString(id) + L" on the platform";
            } else if (step.kind == ScenarioStep::Kind::kFillOrder) {
                result.value = Json::Value(account->FillOrder(step.value[L"order"].asString(),
                                                              step.value[L"volume"].asInt64(),
                                                              GetJsonString(step.value, L"price", L"")));
            } else if (step.value[L"forMs"].isNull()) {
                account->SetFlowControlled(step.value[L"on"].asBool());
            } else if (!account->LimitFlowFor(step.value[L"forMs"].asInt64())) {
                result.error = L"the account " + JsonToFastString(id) + L" cannot be limited for a time";
            }
            break;
        }
        case ScenarioStep::Kind::kAnswerDialog:
            // Only queues the action, so this step has to come before the one that brings the
            // dialog up. The result is the number now queued, and actions still left at the end
            // fail the run.
            dialogs.Queue(step.dialogAction);
            result.value = Json::Value(static_cast<Json::UInt64>(dialogs.QueuedCount()));
            break;
        case ScenarioStep::Kind::kComponent: {
            // Any operation other than "Start" counts as a stop. Going through the control keeps
            // its running state right, so the end of the run knows whether a Stop is still due.
            const bool answer = component.Call(step.operation == L"Start", result.exception);
            result.threw = !result.exception.empty();
            if (!result.threw)
                result.value = Json::Value(answer);
            break;
        }
        default:
            result.error = L"the step has no runner";
            break;
    }
    return result;
}

}  // namespace

ScenarioRunner::ScenarioRunner(Platform& platform, std::ostream& out, std::ostream& err)
    : platform_(platform), out_(out), err_(err) {}

// Starts the component, carries out the steps in order, and then closes the windows and stops the
// component, however the steps ended. Results go to the output stream as one JSON line each,
// explanations to the error stream. A differing result, a timeout or an exception in a step makes
// the run kFailed but lets it go on; a step that can't be carried out makes it kError and ends the
// steps.
ScenarioRunner::Outcome ScenarioRunner::Run(const Scenario& scenario,
                                            Utility::Handle<Interface::ComponentI> component) {
    if (!component) {
        err_ << "olvex-host: there is no component to run\n";
        return kError;
    }
    NormalMsgCenter& centre = platform_.Core().NormalCentre();
    Utility::Handle<MessageLog> messages(new MessageLog());
    // Subscribed before the component starts, so a message sent during its start can still be
    // found by a later wait.
    const std::set<int> waited = scenario.WaitedIds();
    for (int id : waited)
        centre.Subscribe(Utility::Handle<Interface::MsgHandlerI>(messages.get()), id);

    // Message boxes come up on whatever thread shows them, the UI thread mostly, while a step runs: each is
    // printed as a line of the step that brought it up (0: the component's start).
    std::mutex printMutex;
    // Atomic, because the callbacks below read it on the threads that show boxes and dialogs while
    // this thread moves it on.
    std::atomic<std::size_t> currentStep{0};
    ScriptedMsgBoxes boxes([&](const Json::Value& box) {
        Json::Value line(Json::objectValue);
        line[L"step"] = Json::Value(static_cast<Json::UInt64>(currentStep.load()));
        line[L"name"] = Json::Value(L"message box");
        line[L"result"] = box;
        // The line is built first and only the writing is locked, so lines from different threads
        // come out whole and not mixed.
        std::lock_guard<std::mutex> lock(printMutex);
        out_ << Utility::WideToUtf8(JsonToFastString(line)) << "\n";
        out_.flush();
    });
    // Must be in place before the component starts, as the start may already show a box. The
    // callback refers to locals of this function, so it is removed again before the return.
    boxes.Install();
    // Modal dialogs likewise: their coming up and their end, with the platform clock.
    auto dialogs = std::make_shared<ScriptedDialogs>([&](const Json::Value& dialog) {
        Json::Value line(Json::objectValue);
        line[L"step"] = Json::Value(static_cast<Json::UInt64>(currentStep.load()));
        line[L"name"] = Json::Value(L"dialog");
        line[L"result"] = dialog;
        const std::wstring clock = ClockText(platform_);
        if (!clock.empty())
            line[L"result"][L"clock"] = clock;
        std::lock_guard<std::mutex> lock(printMutex);
        out_ << Utility::WideToUtf8(JsonToFastString(line)) << "\n";
        out_.flush();
    });
    // The UI thread is the one whose messages RunOperation handles after each move of the clock.
    dialogs->SetClockThread(platform_.Core().Ui().ThreadId());
    Port::SetModalDialogObserver(dialogs);
    internal::UiSession session(platform_, boxes);
    // A box nobody answered ends the run: what came after it was not what the scenario meant. So does a
    // dialog that the scripted user could not deal with.
    auto boxProblems = [&](const std::wstring& where) {
        // Takes the problems of boxes and dialogs together and prints each under the given place.
        // They are taken out, so the next check reports only new ones.
        std::vector<std::wstring> problems = boxes.TakeProblems();
        for (std::wstring& problem : dialogs->TakeProblems())
            problems.push_back(std::move(problem));
        for (const std::wstring& problem : problems)
            err_ << "olvex-host: " << Utility::WideToUtf8(where + L": " + problem) << "\n";
        return !problems.empty();
    };

    ComponentControl control(std::move(component));
    Outcome outcome = kPassed;
    std::wstring problem;
    control.Call(true, problem);
    // Only an exception counts against the start; the answer that Start returned is not looked at
    // here.
    if (!problem.empty()) {
        err_ << "olvex-host: the component's Start threw: " << Utility::WideToUtf8(problem) << "\n";
        outcome = kError;
    }
    platform_.Drive();
    if (outcome == kPassed && boxProblems(L"the component's start"))
        outcome = kFailed;
    // A bad start skips the steps but not the cleaning up below, since part of the component may
    // be running.
    bool ended = outcome != kPassed;

    for (const ScenarioStep& step : scenario.Steps()) {
        if (ended)
            break;
        // Set before the step is carried out, so that boxes and dialogs it brings up are printed
        // with its number.
        currentStep = step.number;
        const StepResult result = CarryOut(step, platform_, *messages, control, session, *dialogs);
        // No result line is printed for such a step. The break leads on to the cleaning up, not
        // out of the function.
        if (!result.error.empty()) {
            err_ << "olvex-host: " << Utility::WideToUtf8(Label(step) + L": " + result.error) << "\n";
            outcome = kError;
            break;
        }
        // Lets the step's consequences happen before its line is printed and its boxes are
        // checked, so they count towards this step and not the next one.
        platform_.Drive();

        Json::Value line(Json::objectValue);
        line[L"step"] = Json::Value(static_cast<Json::UInt64>(step.number));
        line[L"name"] = Json::Value(step.name);
        line[L"result"] = result.value;
        const char* failure = nullptr;
        // The order of the tests matters: a step that timed out or threw has no proper result, so
        // it is not compared with "expect". Only one failure is reported for a step.
        if (result.timedOut) {
            line[L"timedOut"] = Json::Value(true);
            failure = ": no message came in time";
        } else if (result.threw) {
            line[L"exception"] = Json::Value(result.exception);
            failure = ": the operation threw";
        } else if (step.hasExpect && !SameResult(result.value, step.expect)) {
            line[L"expected"] = step.expect;
            failure = ": the result differs from \"expect\"";
        }
        {
            std::lock_guard<std::mutex> lock(printMutex);
            out_ << Utility::WideToUtf8(JsonToFastString(line)) << "\n";
            out_.flush();
        }
        if (failure != nullptr) {
            err_ << "olvex-host: " << Utility::WideToUtf8(Label(step)) << failure << "\n";
            // The run goes on after this, so one run can show several failing steps. An unanswered
            // box, checked next, does end it.
            outcome = kFailed;
        }
        if (boxProblems(Label(step))) {
            outcome = kFailed;
            ended = true;
        }
    }

    // The content windows are the component's objects in part: they go before it stops.
    session.ReleaseAll();
    platform_.Drive();
    // The check stands to the left of && so that its problems are printed whatever the outcome is;
    // the second test keeps a kError from being turned into kFailed.
    if (boxProblems(L"closing the content windows") && outcome == kPassed)
        outcome = kFailed;
    // False when the scenario's own last component step was a stop, even one that threw, so the
    // component is not stopped twice.
    if (control.Running()) {
        control.Call(false, problem);
        if (!problem.empty()) {
            err_ << "olvex-host: the component's Stop threw: " << Utility::WideToUtf8(problem) << "\n";
            // An exception here outweighs an earlier pass or failure.
            outcome = kError;
        }
        platform_.Drive();
    }
    if (boxProblems(L"the component's stop") && outcome == kPassed)
        outcome = kFailed;
    // Skipped after an error, because a run that broke off early naturally leaves answers unused.
    // Otherwise a leftover turns even a passed run into a failed one. The text follows the number:
    // "1 queued message-box answer was", "2 queued message-box answers were".
    if (const std::size_t unused = boxes.QueuedCount(); unused > 0 && outcome != kError) {
        err_ << "olvex-host: " << unused << " queued message-box answer" << (unused == 1 ? " was" : "s were")
             << " not used: a box the scenario expected did not come\n";
        outcome = kFailed;
    }
    if (const std::size_t unused = dialogs->QueuedCount(); unused > 0 && outcome != kError) {
        err_ << "olvex-host: " << unused << " queued dialog action" << (unused == 1 ? " was" : "s were")
             << " not used: a dialog the scenario expected did not come\n";
        outcome = kFailed;
    }
    // The observer's callback refers to this function's locals, such as the print mutex, so it
    // must be gone before they are.
    Port::SetModalDialogObserver(nullptr);
    boxes.Uninstall();
    // Undoes the subscriptions made at the top, id by id, so the centre doesn't go on feeding this
    // run's log after it has ended.
    for (int id : waited)
        centre.Unsubscribe(Utility::Handle<Interface::MsgHandlerI>(messages.get()), id);
    return outcome;
}

}  // namespace Olvex::Host
