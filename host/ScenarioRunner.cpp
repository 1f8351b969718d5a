// Running a scenario: the steps' actions on the platform and the component's services, the messages that
// waits look for, and the printed lines.
#include "host/ScenarioRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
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
#include "host/ui/ScriptedMsgBoxes.h"

namespace Olvex::Host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Collects the first parameter of every message of the waited ids, from its subscription on, so that a
// wait also finds a message that arrived before it.
class MessageLog final : public Interface::MsgHandlerI {
public:
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value&) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_[msgId].push_back(first);
        }
        arrived_.notify_all();
    }

    // Takes the oldest message of the id not taken before; false when there is none.
    bool Take(int msgId, Json::Value& param) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = messages_.find(msgId);
        if (found == messages_.end() || found->second.empty())
            return false;
        param = std::move(found->second.front());
        found->second.pop_front();
        return true;
    }

    // Returns when a message arrives or the time is up, whichever comes first.
    void WaitFor(SteadyClock::duration time) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, time);
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<int, std::deque<Json::Value>> messages_;
};

// What carrying out one step gave.
struct StepResult {
    Json::Value value;
    bool timedOut = false;
    bool threw = false;
    std::wstring exception;
    // Set when the step could not be carried out; the run ends.
    std::wstring error;
};

std::wstring Label(const ScenarioStep& step) {
    return L"step " + std::to_wstring(step.number) + L" (" + step.name + L")";
}

template <class Service>
Utility::Handle<Service> FindService(Platform& platform, const wchar_t* id) {
    Utility::Handle<Interface::ServiceInterfaceI> service;
    platform.Core().Registry().QueryService(service, id, 1);
    return Utility::Handle<Service>(service);
}

// The text of an exception that left a call of the component; the empty text when none did.
template <class Call>
std::wstring Guarded(Call&& call) {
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
        problem = Guarded([&] { answer = start ? component_->Start() : component_->Stop(); });
        return answer;
    }

private:
    Utility::Handle<Interface::ComponentI> component_;
    bool running_ = false;
};

// Runs an operation of a call step: on the UI thread when it was given a window, as a window's caller
// runs, else on the calling thread.
template <class Run>
Json::Value RunOperation(Platform& platform, const std::map<std::wstring, HWND>& windows, Run&& run) {
    if (windows.empty())
        return run();
    Json::Value value;
    if (!platform.Core().Ui().Invoke([&] { value = run(); }))
        throw std::runtime_error("the platform's UI thread is not running");
    return value;
}

StepResult CarryOut(const ScenarioStep& step, Platform& platform, MessageLog& messages,
                    ComponentControl& component, internal::UiSession& session) {
    StepResult result;
    auto guarded = [&result](auto&& call) {
        result.exception = Guarded([&] { result.value = call(); });
        result.threw = !result.exception.empty();
    };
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
            Utility::Handle<Interface::QXTEngineI> engine =
                FindService<Interface::QXTEngineI>(platform, Interface::kQXTEngineServiceId);
            const internal::EngineOperation* operation = internal::FindEngineOperation(step.operation);
            std::map<std::wstring, HWND> windows;
            if (!engine)
                result.error = L"the engine service is not registered";
            else if (session.ResolveCallWindows(step, windows, result.error))
                guarded([&] {
                    return RunOperation(platform, windows, [&] {
                        return operation->run(*engine, internal::Arguments(step.args, &windows));
                    });
                });
            break;
        }
        case ScenarioStep::Kind::kContract: {
            Utility::Handle<Interface::QXTContractI> contracts =
                FindService<Interface::QXTContractI>(platform, Interface::kQXTContractServiceId);
            const internal::ContractOperation* operation = internal::FindContractOperation(step.operation);
            std::map<std::wstring, HWND> windows;
            if (!contracts)
                result.error = L"the contract service is not registered";
            else if (session.ResolveCallWindows(step, windows, result.error))
                guarded([&] {
                    return RunOperation(platform, windows, [&] {
                        return operation->run(*contracts, internal::Arguments(step.args, &windows));
                    });
                });
            break;
        }
        case ScenarioStep::Kind::kPost:
            platform.Core().NormalCentre().PostMsg(step.messageId, step.value, nullptr);
            break;
        case ScenarioStep::Kind::kWait: {
            // The platform's own work may be what brings the message, and a message posted before the
            // check must have been delivered by then, so a wait of 0 ms still sees it.
            const SteadyClock::time_point deadline =
                SteadyClock::now() + std::chrono::milliseconds(step.timeoutMs);
            for (;;) {
                platform.Drive();
                platform.Core().NormalCentre().Flush();
                if (messages.Take(step.messageId, result.value))
                    break;
                const SteadyClock::time_point now = SteadyClock::now();
                if (now >= deadline) {
                    result.timedOut = true;
                    break;
                }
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
            for (const Json::Value& entity : step.value[L"Bind"]) {
                if (!platform.FindAccount(entity)) {
                    result.error = L"no account " + JsonToFastString(entity) + L" on the platform to bind";
                    break;
                }
                account->BindEntityAccount(entity);
            }
            if (!result.error.empty())
                break;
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
                return contains.empty() || text.find(contains) != std::wstring::npos;
            };
            result.value = Json::Value(Json::arrayValue);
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
            } else {
                account->SetFlowControlled(step.value[L"on"].asBool());
            }
            break;
        }
        case ScenarioStep::Kind::kComponent: {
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

ScenarioRunner::Outcome ScenarioRunner::Run(const Scenario& scenario,
                                            Utility::Handle<Interface::ComponentI> component) {
    if (!component) {
        err_ << "olvex-host: there is no component to run\n";
        return kError;
    }
    NormalMsgCenter& centre = platform_.Core().NormalCentre();
    Utility::Handle<MessageLog> messages(new MessageLog());
    const std::set<int> waited = scenario.WaitedIds();
    for (int id : waited)
        centre.Subscribe(Utility::Handle<Interface::MsgHandlerI>(messages.get()), id);

    // Message boxes come up on whatever thread shows them, the UI thread mostly, while a step runs: each is
    // printed as a line of the step that brought it up (0: the component's start).
    std::mutex printMutex;
    std::atomic<std::size_t> currentStep{0};
    ScriptedMsgBoxes boxes([&](const Json::Value& box) {
        Json::Value line(Json::objectValue);
        line[L"step"] = Json::Value(static_cast<Json::UInt64>(currentStep.load()));
        line[L"name"] = Json::Value(L"message box");
        line[L"result"] = box;
        std::lock_guard<std::mutex> lock(printMutex);
        out_ << Utility::WideToUtf8(JsonToFastString(line)) << "\n";
        out_.flush();
    });
    boxes.Install();
    internal::UiSession session(platform_, boxes);
    // A box nobody answered ends the run: what came after it was not what the scenario meant.
    auto boxProblems = [&](const std::wstring& where) {
        const std::vector<std::wstring> problems = boxes.TakeProblems();
        for (const std::wstring& problem : problems)
            err_ << "olvex-host: " << Utility::WideToUtf8(where + L": " + problem) << "\n";
        return !problems.empty();
    };

    ComponentControl control(std::move(component));
    Outcome outcome = kPassed;
    std::wstring problem;
    control.Call(true, problem);
    if (!problem.empty()) {
        err_ << "olvex-host: the component's Start threw: " << Utility::WideToUtf8(problem) << "\n";
        outcome = kError;
    }
    platform_.Drive();
    if (outcome == kPassed && boxProblems(L"the component's start"))
        outcome = kFailed;
    bool ended = outcome != kPassed;

    for (const ScenarioStep& step : scenario.Steps()) {
        if (ended)
            break;
        currentStep = step.number;
        const StepResult result = CarryOut(step, platform_, *messages, control, session);
        if (!result.error.empty()) {
            err_ << "olvex-host: " << Utility::WideToUtf8(Label(step) + L": " + result.error) << "\n";
            outcome = kError;
            break;
        }
        platform_.Drive();

        Json::Value line(Json::objectValue);
        line[L"step"] = Json::Value(static_cast<Json::UInt64>(step.number));
        line[L"name"] = Json::Value(step.name);
        line[L"result"] = result.value;
        const char* failure = nullptr;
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
    if (boxProblems(L"closing the content windows") && outcome == kPassed)
        outcome = kFailed;
    if (control.Running()) {
        control.Call(false, problem);
        if (!problem.empty()) {
            err_ << "olvex-host: the component's Stop threw: " << Utility::WideToUtf8(problem) << "\n";
            outcome = kError;
        }
        platform_.Drive();
    }
    if (boxProblems(L"the component's stop") && outcome == kPassed)
        outcome = kFailed;
    if (const std::size_t unused = boxes.QueuedCount(); unused > 0 && outcome != kError) {
        err_ << "olvex-host: " << unused << " queued message-box answer" << (unused == 1 ? " was" : "s were")
             << " not used: a box the scenario expected did not come\n";
        outcome = kFailed;
    }
    boxes.Uninstall();
    for (int id : waited)
        centre.Unsubscribe(Utility::Handle<Interface::MsgHandlerI>(messages.get()), id);
    return outcome;
}

}  // namespace Olvex::Host
