// olvex-host, the reference host: loads the trading engine component from its Components folder, starts
// it on the simulated platform of a client folder, runs a scenario and stops and unloads it again.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "host/Platform.h"
#include "host/Scenario.h"
#include "host/ScenarioRunner.h"
#include "host/internal/ScenarioOps.h"
#include "port/Module.h"

namespace {

using namespace Olvex;

// The component library's one export.
using CreateComponentFn = Interface::ComponentI* (*)(Utility::Handle<Interface::KernelI>);

// Exit codes beside the runner's: the command line or the scenario is wrong (as a malformed step), or
// the platform or the component could not be set up.
constexpr int kUsage = Host::ScenarioRunner::kError;
// Kept apart from the runner's codes, so that a caller can tell a broken installation from a
// scenario that ran and failed.
constexpr int kSetupFailed = 3;

// Returns the code it was given, so that a caller can report and leave in one statement. Messages
// are wide text inside the program and become UTF-8 here.
int Fail(int code, const std::wstring& message) {
    std::cerr << "olvex-host: " << Utility::WideToUtf8(message) << "\n";
    return code;
}

// Goes to standard output for --help and to standard error for a wrong argument count. The exit
// codes are spelled out by hand, so a change to kUsage, kSetupFailed or the runner's codes has to
// be repeated here.
constexpr char kUsageText[] =
    "usage: olvex-host <client folder> <scenario file>\n"
    "       olvex-host --help\n"
    "  The host belongs in <client folder>/Bin with libQXTEngine.so and libKZSvc.so in its\n"
    "  Components folder. Exit codes: 0 passed, 1 a step failed, 2 bad scenario or a step\n"
    "  that could not be carried out, 3 the platform or the component could not be set up.\n";

// Covers the step forms alone; Run appends the operations from OperationsHelp(). Adjacent literals
// join into one string, so a source line split for width prints unbroken: "(forMs: for that " and
// "long)\n" come out as one line. A new output line needs its own \n.
constexpr char kStepsText[] =
    "A scenario is a JSON array of steps; each has one action, and may have \"name\" and \"expect\":\n"
    "  {\"call\": operation, \"args\": [...]}            an engine operation (below)\n"
    "  {\"contract\": operation, \"args\": [...]}        a contract operation (below)\n"
    "  {\"post\": message id, \"param\": value}          a message on the normal centre\n"
    "  {\"wait\": message id, \"timeout\": ms}            the next message of that id\n"
    "  {\"advance\": seconds}                            the platform clock moves on\n"
    "  {\"createAccount\": description}                 a new entity account\n"
    "  {\"fillOrder\": {account, order, volume, price}} the exchange fills an order\n"
    "  {\"flowControl\": {account, on, forMs}}          the account's rate-limited state (forMs: for that "
    "long)\n"
    "  {\"connectStatus\": {account, status}}           the account's \"ConnectStatus\"\n"
    "  {\"createVirtualAccount\": {Generator, Identity, Bind}}   a virtual account\n"
    "  {\"bindAccount\": {virtual, account}}            binds an entity account to it\n"
    "  {\"virtualAccount\": VAccountID}                 what it was sent\n"
    "  {\"logLines\": {logger, contains}}               log lines (a logger id or \"engine\")\n"
    "  {\"component\": \"Start\" | \"Stop\"}                the component's own operation\n"
    "  {\"selfTrade\": {category, on}}                   the self-trade prevention switch of a market\n"
    "  {\"instructions\": true}                          the instructions no provider lists, received so "
    "far\n"
    "  {\"instruct\": name, \"param\": value}              an instruction through the instruction service\n"
    "  {\"frame\": true}                                 the frame's layout instructions since the last\n"
    "                                                  \"frame\" step, and its layout\n"
    "The UI side, on the platform's UI thread; windows are named by the step that makes them, or are\n"
    "\"main\" (the frame's main window) and \"panel\" (the open combo trade panel):\n"
    "  {\"createWindow\": {name, text}}                 a headless window (\"$win:NAME\" as a window "
    "argument)\n"
    "  {\"comboTradePanel\": \"open\" | \"close\"}          the frame's combo trade panel\n"
    "  {\"createContentWindow\": {type, name, params}}  through the content-window service; a parameter\n"
    "                                                  \"$orderControl\" is the open panel's order control\n"
    "  {\"do\": {window, param}}                        the content window's Do (a JSON command)\n"
    "  {\"executeCommand\": {window, command, params}}  the content window's ExecuteCommand\n"
    "  {\"closeContentWindow\": name}                   its Close; the host lets it go\n"
    "  {\"pressButton\": {window, id}}                  clicks the button of that control id\n"
    "  {\"windowTree\": name | {window, id}}            class, id, text, visible, enabled, rich-edit text, "
    "children\n"
    "  {\"answerBox\": [\"IDOK\" | \"IDCANCEL\" | \"IDYES\" | \"IDNO\", ...]}   answers for the next message "
    "boxes;\n"
    "                                                  a box with none ends the run with exit code 1\n"
    "  {\"answerDialog\": {template, title, \"press\": id | text}}   what the user does with the next modal\n"
    "  {\"answerDialog\": {template, title, \"wait\": ms}}          dialog: press a button, or wait while "
    "the\n"
    "                                                  platform clock runs until it closes by itself (at "
    "most\n"
    "                                                  ms; a call given a window); a dialog with no fitting\n"
    "                                                  action is closed and ends the run with exit code 1\n";

// Works through the checks in order: arguments, scenario, folders, library, platform. Each one
// returns before the next begins, so a malformed scenario exits with 2 before any library is
// loaded. Once the component exists, the runner's outcome becomes the exit code.
int Run(int argc, char** argv) {
    // argc counts the program name too: a lone --help gives 2, and the folder and scenario of a
    // normal run give 3.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsageText << "\n"
                  << kStepsText << "\n"
                  << Utility::WideToUtf8(Host::internal::OperationsHelp());
        return Host::ScenarioRunner::kPassed;
    }
    if (argc != 3) {
        std::cerr << kUsageText;
        return kUsage;
    }
    const std::wstring clientFolder = Utility::Utf8ToWide(argv[1]);
    const std::wstring scenarioFile = Utility::Utf8ToWide(argv[2]);

    Host::Scenario scenario;
    std::wstring error;
    if (!Host::Scenario::Load(scenarioFile, scenario, error))
        return Fail(kUsage, error);

    // The component reads its configuration beside the executable, the platform from the client folder:
    // both must be the same client, or a run would mix two of them.
    std::error_code ec;
    // Both paths are brought to canonical form, with symbolic links and dot parts resolved, so
    // that two spellings of one folder compare equal. The weak form also accepts a path whose last
    // parts do not exist, which leaves a missing Bin to the comparison below.
    const std::filesystem::path ownFolder =
        std::filesystem::weakly_canonical(Utility::WideToUtf8(Utility::GetModuleDir()), ec);
    const std::filesystem::path clientBin = std::filesystem::weakly_canonical(
        std::filesystem::path(Utility::WideToUtf8(clientFolder)) / "Bin", ec);
    // Tested ahead of the comparison, so that a mistyped folder gets its own short message and not
    // the one about two different clients. This overload throws on errors other than absence, and
    // main turns that into the same exit code.
    if (!std::filesystem::is_directory(Utility::WideToUtf8(clientFolder)))
        return Fail(kSetupFailed, clientFolder + L" is not a folder");
    if (ec || clientBin != ownFolder) {
        return Fail(kSetupFailed, L"the client folder " + clientFolder + L" is not this host's: its Bin/ (" +
                                      Utility::Utf8ToWide(clientBin.string()) +
                                      L") is not the folder of olvex-host (" +
                                      Utility::Utf8ToWide(ownFolder.string()) +
                                      L"), whose configuration the component reads");
    }

    // Loaded before the platform is set up, so that a missing library leaves the client folder as it was.
    const std::string library = ownFolder.string() + "/Components/libQXTEngine.so";
    // From here on, each early return has to free the module first.
    Port::ModuleHandle module = Port::LoadModule(library);
    if (module == nullptr)
        return Fail(kSetupFailed, L"cannot load " + Utility::Utf8ToWide(library));
    // The lookup goes by the plain name and yields an untyped pointer. Nothing checks the cast, so
    // CreateComponentFn must agree exactly with the signature the library exports.
    auto create = reinterpret_cast<CreateComponentFn>(Port::FindExport(module, "CreateComponent"));
    if (create == nullptr) {
        Port::FreeModule(module);
        return Fail(kSetupFailed, Utility::Utf8ToWide(library) + L" has no CreateComponent");
    }

    // Declared at function level, so its destructor runs after the FreeModule below. That is why
    // Stop is called explicitly before the library is unloaded and not left to the destructor.
    Host::Platform platform(Host::ClientFolderOptions(clientFolder));
    if (!platform.Start(&error)) {
        Port::FreeModule(module);
        return Fail(kSetupFailed, error);
    }

    // Starts as the setup failure, so the branch without a component needs no assignment and the
    // run ends with 3.
    int outcome = kSetupFailed;
    {
        // The inner block ends the runner and drops this handle before the platform stops and the
        // module is freed. Releasing a component can run code of the library, so the handle must
        // not outlive it.
        Utility::Handle<Interface::ComponentI> component(create(platform.KernelHandle()));
        if (!component) {
            std::cerr << "olvex-host: CreateComponent gave no component\n";
        } else {
            // Progress goes to standard error, which keeps it apart from what the runner writes to
            // standard output.
            std::cerr << "olvex-host: " << library << " loaded; running " << scenario.Steps().size()
                      << " steps of " << argv[2] << "\n";
            Host::ScenarioRunner runner(platform, std::cout, std::cerr);
            outcome = runner.Run(scenario, component);
        }
    }
    // Nothing of the library may run once it is unloaded: the centres deliver what is left and the UI
    // thread ends first.
    platform.Stop();
    Port::FreeModule(module);
    // Anything but kPassed reads as failed here: an outcome of 1 prints "failed (exit code 1)",
    // and a missing component prints "failed (exit code 3)".
    std::cerr << "olvex-host: component stopped and unloaded; "
              << (outcome == Host::ScenarioRunner::kPassed ? "passed" : "failed") << " (exit code " << outcome
              << ")\n";
    return outcome;
}

}  // namespace

// The last barrier for exceptions: one that left main would terminate the process with no message
// and none of the documented exit codes.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "olvex-host: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "olvex-host: an exception of unknown type\n";
    }
    // Reached only from the two handlers, since the try block returns. An exception thus counts as
    // a setup failure, even when it was thrown while the scenario ran.
    return kSetupFailed;
}
