// The reference platform: the host core and the simulated services, wired over a client folder.
#include "host/Platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

#include "Olvex/Interface/Service.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "host/JsonFile.h"
#include "host/services/ContractSet.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/SystemClock.h"
#include "port/Window.h"

namespace Olvex::Host {

namespace {

// The window system's message clock over the manual clock, so that window timers wait for the scenario's
// time and not for the wall clock. The manual clock's milliseconds can be negative only far before 1970.
class ManualMessageClock final : public Port::MessageClock {
public:
    // Shares ownership of the manual clock, so the clock stays valid for as long as the window
    // system keeps this object.
    explicit ManualMessageClock(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    std::uint64_t NowMs() const override {
        // The result is unsigned: without the lower bound of 0, a reading of -1 would turn into
        // the largest 64-bit value and every timer would look overdue.
        return static_cast<std::uint64_t>(std::max<std::int64_t>(0, clock_->NowMs()));
    }

private:
    std::shared_ptr<ManualClock> clock_;
};

// Callers may pass null when they do not want the text.
void SetError(std::wstring* error, std::wstring text) {
    if (error != nullptr)
        *error = std::move(text);
}

// The outermost folder of `folder` that does not exist yet (empty when it exists), so that what a failed
// set-up made can be taken away again.
std::wstring FirstMissingFolder(const std::wstring& folder) {
    std::error_code ec;
    std::filesystem::path path(Utility::WideToUtf8(folder));
    std::filesystem::path missing;
    // Climbs from the folder towards the root until something exists. For /srv/a/b/c with only
    // /srv present, `missing` becomes c, then b, then a, and /srv/a is returned.
    while (!path.empty() && !std::filesystem::exists(path, ec)) {
        missing = path;
        // Ends the climb at a relative name such as "data", which has no parent, and at a root,
        // whose parent is itself; the loop would otherwise not end there.
        if (!path.has_parent_path() || path.parent_path() == path)
            break;
        path = path.parent_path();
    }
    return missing.empty() ? std::wstring() : Utility::Utf8ToWide(missing.string());
}

template <class Service>
void RegisterWith(ServiceRegistry& registry, const Utility::Handle<Service>& service) {
    // The handle is rebuilt from the plain pointer as the interface type the registry takes, and
    // both handles count on the same object.
    registry.RegisterService(Utility::Handle<Interface::ServiceInterfaceI>(service.get()));
}

}  // namespace

// Fills in the paths and leaves the other options at their defaults. An empty path switches its
// part off: no accounts or kernel values are read, no engine log is followed, and the database is
// kept in memory.
PlatformOptions ClientFolderOptions(const std::wstring& clientFolder) {
    PlatformOptions options;
    options.clientFolder = clientFolder;
    options.kernelConfigFile = clientFolder + L"/Cfg/Host/Kernel.json";
    options.settingsFolder = clientFolder + L"/Cfg/Host";
    options.databaseFile = clientFolder + L"/Data/QXTrade.sqlite";
    options.logFile = clientFolder + L"/Log/Platform.log";
    options.accountsFile = clientFolder + L"/Cfg/Host/Accounts.json";
    options.userDataPath = clientFolder + L"/User";
    options.engineLogFolder = clientFolder + L"/Bin/Log";
    return options;
}

// Builds and registers the services, while Start launches the host. A database that could not be
// opened is therefore reported by Start and not here. The manual clock is chosen from options_,
// since the parameter has been moved from by then, so options_ must stay declared before
// manualClock_.
Platform::Platform(PlatformOptions options)
    : options_(std::move(options)),
      manualClock_(options_.manualClock ? std::make_shared<ManualClock>() : nullptr) {
    Utility::Handle<Interface::MsgCenterI> normal(&host_.NormalCentre());
    // One clock serves the accounts and the time service, so advancing the manual clock moves both
    // together.
    std::shared_ptr<Clock> clock =
        manualClock_ ? std::shared_ptr<Clock>(manualClock_) : std::make_shared<SystemClock>();

    accounts_ = Utility::Handle<EntityAccountMgr>(new EntityAccountMgr(normal, clock));
    virtualAccounts_ = Utility::Handle<VirtualAccountMgr>(new VirtualAccountMgr());
    settings_ = Utility::Handle<QXTConfigService>(new QXTConfigService(options_.settingsFolder));
    // Has to come before the log and database services are made, because their files need the
    // folders.
    for (const std::wstring* file : {&options_.logFile, &options_.databaseFile}) {
        if (file->empty())
            continue;
        // Looked up before the folders are created, since afterwards nothing would be missing. If
        // the client folder /c is new, the log's pass records /c and makes /c/Log, and the
        // database's pass then records /c/Data.
        const std::wstring missing = FirstMissingFolder(Utility::GetParentDir(*file));
        if (!missing.empty())
            createdFolders_.push_back(missing);
        // The log service appends to its file but makes no folders.
        Utility::CreateDirectories(Utility::GetParentDir(*file));
    }
    log_ = Utility::Handle<LogService>(new LogService(options_.logFile));
    time_ = Utility::Handle<TimeService>(new TimeService(normal, std::move(clock)));
    // ":memory:" is SQLite's name for a database without a file, which is gone when its connection
    // closes.
    database_ = Utility::Handle<DatabaseService>(
        new DatabaseService(options_.databaseFile.empty() ? std::wstring(L":memory:") : options_.databaseFile,
                            options_.databaseBusyTimeoutMs));
    // A write that is lost must not go unnoticed: the platform's log and standard error both say so.
    database_->SetErrorSink([log = log_](const std::wstring& text) {
        log->WriteModuleLog(kErrorLevel, L"database write failed", text, L"Database");
        std::cerr << "olvex-host: database: " << Utility::WideToUtf8(text) << std::endl;
    });
    users_ = Utility::Handle<UserMgrService>(new UserMgrService(options_.clientFolder, options_.userName));
    system_ = Utility::Handle<SysMgrService>(new SysMgrService(options_.userDataPath, options_.version));
    instructions_ = Utility::Handle<InstructService>(new InstructService());
    cloud_ = Utility::Handle<CloudService>(new CloudService());
    // Without a configured device id each Platform gets a new GUID, so set one where the identity
    // has to stay the same between runs.
    cloud_->SetUserUuid(options_.deviceId.empty() ? Utility::NewGuidText() : options_.deviceId);
    instructions_->RegisterProvider(Utility::Handle<Interface::InstructProviderI>(cloud_.get()), {});
    quotes_ = Utility::Handle<BaseQuoteDataService>(new BaseQuoteDataService());
    optionsData_ = Utility::Handle<OptionsDataService>(new OptionsDataService());
    universal_ = Utility::Handle<UniversalService>(new UniversalService());
    frame_ = Utility::Handle<UIFrame>(new UIFrame(host_.Ui()));
    frameInstructions_ = Utility::Handle<FrameInstructions>(new FrameInstructions());
    // A provider for the instruction service alone: unlike cloud_, it is not entered in the
    // registry below.
    instructions_->RegisterProvider(Utility::Handle<Interface::InstructProviderI>(frameInstructions_.get()),
                                    {});
    contentWindows_ = Utility::Handle<ContentWindowService>(new ContentWindowService(host_.Ui()));
    theme_ = Utility::Handle<ThemeService>(new ThemeService());
    sound_ = Utility::Handle<SoundService>(new SoundService());
    globalOptions_ = Utility::Handle<GlobalOptionService>(new GlobalOptionService());

    ServiceRegistry& registry = host_.Registry();
    RegisterWith(registry, accounts_);
    RegisterWith(registry, virtualAccounts_);
    RegisterWith(registry, settings_);
    RegisterWith(registry, log_);
    RegisterWith(registry, time_);
    RegisterWith(registry, database_);
    RegisterWith(registry, users_);
    RegisterWith(registry, system_);
    RegisterWith(registry, instructions_);
    RegisterWith(registry, cloud_);
    RegisterWith(registry, quotes_);
    RegisterWith(registry, optionsData_);
    RegisterWith(registry, universal_);
    RegisterWith(registry, frame_);
    RegisterWith(registry, contentWindows_);
    RegisterWith(registry, theme_);
    RegisterWith(registry, sound_);
    RegisterWith(registry, globalOptions_);
}

// Stop has to run before the members go, because the system clock source holds a plain pointer to
// the manual clock. It also gives back the message clock when Start failed after installing it.
// After an explicit Stop this is a second call, so Stop must bear repeating.
Platform::~Platform() {
    Stop();
}

// Works once per object: started_ is also set by Stop, so a platform that has been stopped refuses
// to start, even if it had not run before.
bool Platform::Start(std::wstring* error) {
    if (started_) {
        SetError(error, L"the platform was started before");
        return false;
    }
    if (!StartServices(error)) {
        RemoveCreatedFolders();
        return false;
    }
    started_ = true;
    if (!options_.engineLogFolder.empty()) {
        std::error_code ec;
        // Notes how long each engine log is now, so that EngineLogLines can skip what was there
        // before. With 1200 bytes here and 1500 later, the last 300 are read. The error_code form
        // turns a missing folder into an empty loop instead of an exception.
        for (const auto& entry :
             std::filesystem::directory_iterator(Utility::WideToUtf8(options_.engineLogFolder), ec)) {
            if (entry.is_regular_file(ec))
                engineLogStart_[entry.path().string()] = entry.file_size(ec);
        }
    }
    if (manualClock_) {
        // The manual clock reads the market's civil time, China Standard Time; the process's system clock
        // is UTC.
        Port::SetSystemClockSource(
            [](void* context) {
                // China is eight hours ahead of UTC, so 10:00 on the manual clock is reported as
                // 02:00.
                return static_cast<ManualClock*>(context)->NowMs() - Port::kChinaStandardOffsetSeconds * 1000;
            },
            manualClock_.get());
        drivesSystemClock_ = true;
    }
    return true;
}

// Removes what the constructor had to create and leaves folders that existed before. An entry
// inside a folder already removed is simply not found, which is no error for remove_all.
void Platform::RemoveCreatedFolders() {
    std::error_code ec;
    for (const std::wstring& folder : createdFolders_)
        std::filesystem::remove_all(Utility::WideToUtf8(folder), ec);
    createdFolders_.clear();
}

// Reads and checks the configuration before any thread is started, so a bad file is reported while
// there is nothing to shut down. Each failure fills `error` and ends the start.
bool Platform::StartServices(std::wstring* error) {
    if (!database_->IsOpen()) {
        SetError(error, L"the database " + database_->OpenError());
        return false;
    }
    // Starts as an empty array, so that without an accounts file the loop below has nothing to do.
    Json::Value accounts(Json::arrayValue);
    if (!options_.accountsFile.empty()) {
        std::wstring readError;
        if (!ReadJsonFile(options_.accountsFile, accounts, readError)) {
            SetError(error, readError);
            return false;
        }
        if (!accounts.isArray()) {
            SetError(error, options_.accountsFile + L": not a JSON array of accounts");
            return false;
        }
    }
    if (!options_.kernelConfigFile.empty() && !host_.GetKernel().LoadConfigFile(options_.kernelConfigFile)) {
        SetError(error, L"cannot read the kernel values " + options_.kernelConfigFile);
        return false;
    }
    for (Json::ArrayIndex i = 0; i < accounts.size(); ++i) {
        std::wstring accountError;
        if (!CreateAccount(accounts[i], &accountError)) {
            // Counts from 1 for the reader: the first entry in the file is "account 1".
            SetError(error,
                     options_.accountsFile + L": account " + std::to_wstring(i + 1) + L": " + accountError);
            return false;
        }
    }
    // Window timers run on the platform's clock too, from before the UI thread makes its first window.
    if (manualClock_) {
        Port::SetMessageClock(std::make_shared<ManualMessageClock>(manualClock_));
        // Set before host_.Start, so that Stop also restores the clock when the host fails to
        // start.
        drivesMessageClock_ = true;
    }
    if (!host_.Start()) {
        SetError(error, L"the host core did not start");
        return false;
    }
    // Must follow host_.Start, because the frame's windows have to be made on the UI thread, which
    // runs from then on.
    host_.Ui().Invoke([this] { frame_->Start(); });
    // The control library is the platform's own: its order control finds the engine through this kernel.
    COrderUniformControl::SetPlatformKernel(host_.KernelHandle());
    return true;
}

// May be called without a successful Start, so each step that depends on one is guarded by a flag
// or by IsRunning.
void Platform::Stop() {
    started_ = true;
    // Long loads of the component look at this to give up while the platform goes down.
    universal_->SetExiting(true);
    // The frame's windows belong to the UI thread and go before it ends.
    if (host_.IsRunning())
        host_.Ui().Invoke([this] { frame_->CloseAll(); });
    host_.Stop();
    // Clears the process-wide kernel handle, so that the control library does not keep the kernel
    // alive after the platform.
    COrderUniformControl::SetPlatformKernel({});
    // The clock hooks belong to the whole process, so they are reset just when this object set
    // them. This comes after host_.Stop, so that the host's threads keep one time until they end.
    if (drivesSystemClock_) {
        Port::SetSystemClockSource(nullptr, nullptr);
        drivesSystemClock_ = false;
    }
    if (drivesMessageClock_) {
        Port::SetMessageClock(nullptr);
        drivesMessageClock_ = false;
    }
}

// One round of pending work: account replies, deferred instructions, then the time service. The
// result is the sum, so 2, 1 and 3 give 6, and 0 means that nothing was waiting.
std::size_t Platform::Drive() {
    std::size_t handed = accounts_->PostPendingReplies();
    if (instructions_->DeferredCount() > 0) {
        std::size_t ran = 0;
        // `ran` is a local captured by reference and read on the next line, so this depends on
        // Invoke returning after the work is done.
        host_.Ui().Invoke([this, &ran] { ran = instructions_->RunDeferred(); });
        handed += ran;
    }
    handed += time_->Tick();
    return handed;
}

// Does nothing and returns 0 on the wall clock or for a negative step, so the manual clock is not
// turned back here. A step of 0 still ticks.
std::size_t Platform::AdvanceClock(std::int64_t seconds) {
    if (!manualClock_ || seconds < 0)
        return 0;
    manualClock_->Advance(seconds);
    // Threads waiting for a window timer cannot see the manual clock move, so they are told, and
    // after the change, or they would read the old time again.
    Port::NotifyMessageClockChanged();
    return time_->Tick();
}

// The same in milliseconds, for steps that whole seconds cannot express, such as 1500.
std::size_t Platform::AdvanceClockMs(std::int64_t ms) {
    if (!manualClock_ || ms < 0)
        return 0;
    manualClock_->AdvanceMs(ms);
    Port::NotifyMessageClockChanged();
    return time_->Tick();
}

// Checks the whole description before it creates anything, so a refused one leaves no half-filled
// account behind. Failure returns an empty handle with the reason in `error`.
Utility::Handle<EntityAccount> Platform::CreateAccount(const Json::Value& description, std::wstring* error) {
    if (!description.isObject()) {
        SetError(error, L"an account is described by an object");
        return {};
    }
    // Unknown names are refused because a misspelt "Position" would otherwise read as absent, and
    // the account would silently start without its positions.
    for (const std::wstring& name : description.getMemberNames()) {
        if (name != L"Info" && name != L"LoggerId" && name != L"Contracts" && name != L"Positions" &&
            name != L"Records" && name != L"FlowControlled" && name != L"ContractSet") {
            SetError(error, L"unknown member \"" + name + L"\"");
            return {};
        }
    }
    const Json::Value& info = description[L"Info"];
    // A member that is absent reads as null, so this one test covers both a missing and a null id.
    if (!info.isObject() || info[L"EAccountID"].isNull()) {
        SetError(error, L"\"Info\" must be an object with a non-null \"EAccountID\"");
        return {};
    }
    const Json::Value& loggerId = description[L"LoggerId"];
    if (!loggerId.isNull() && !loggerId.isInt()) {
        SetError(error, L"\"LoggerId\" must be an int");
        return {};
    }
    const Json::Value& contracts = description[L"Contracts"];
    const Json::Value& positions = description[L"Positions"];
    const Json::Value& records = description[L"Records"];
    const Json::Value& flowControlled = description[L"FlowControlled"];
    // Null, and so absence, is allowed for all three; the loops over them then have no elements.
    if ((!contracts.isNull() && !contracts.isArray()) || (!positions.isNull() && !positions.isArray()) ||
        (!records.isNull() && !records.isArray())) {
        SetError(error, L"\"Contracts\", \"Positions\" and \"Records\" must be arrays");
        return {};
    }
    for (const Json::Value& contract : contracts) {
        if (!contract.isObject() || !contract[L"Record"].isObject() || !contract[L"Key"].isObject()) {
            SetError(error, L"a contract is {\"Record\": object, \"Key\": object}");
            return {};
        }
    }
    for (const Json::Value& position : positions) {
        if (!position.isObject()) {
            SetError(error, L"a position is an object");
            return {};
        }
    }
    for (const Json::Value& record : records) {
        if (!record.isObject()) {
            SetError(error, L"a record is an object");
            return {};
        }
    }
    if (!flowControlled.isNull() && !flowControlled.isBool()) {
        SetError(error, L"\"FlowControlled\" must be a boolean");
        return {};
    }

    const Json::Value& contractSetPath = description[L"ContractSet"];
    Json::Value contractSet;
    if (!contractSetPath.isNull()) {
        std::wstring readError;
        // The type is tested first, so asString sees nothing but strings. For another type
        // readError stays empty and the message ends without a detail.
        if (!contractSetPath.isString() ||
            !ReadJsonFile(options_.clientFolder + L"/" + contractSetPath.asString(), contractSet,
                          readError)) {
            SetError(error, L"\"ContractSet\" must name a readable contract set file" +
                                (readError.empty() ? std::wstring() : L": " + readError));
            return {};
        }
        std::wstring setError;
        // A trial run with no account or service to fill: it finds a bad set while the account
        // does not exist yet. The same set is applied for real at the end.
        if (!ApplyContractSet(contractSet, nullptr, nullptr, nullptr, &setError)) {
            SetError(error, L"\"ContractSet\": " + setError);
            return {};
        }
    }

    // An absent or null "LoggerId" becomes 1.
    Utility::Handle<EntityAccount> account =
        accounts_->CreateAccount(info, loggerId.isNull() ? 1 : loggerId.asInt());
    // An empty handle is taken to mean that the id is in use, the one refusal left after the
    // checks above.
    if (!account) {
        SetError(error, L"an account " + JsonToFastString(info[L"EAccountID"]) + L" exists already");
        return {};
    }
    for (const Json::Value& contract : contracts)
        account->AddContract(contract[L"Record"], contract[L"Key"]);
    for (const Json::Value& position : positions)
        account->AddPosition(position);
    for (const Json::Value& record : records)
        account->AddRecord(record);
    // Without the member the account keeps the setting it was created with.
    if (flowControlled.isBool())
        account->SetFlowControlled(flowControlled.asBool());
    if (!contractSetPath.isNull())
        ApplyContractSet(contractSet, account.get(), quotes_.get(), optionsData_.get());
    return account;
}

// Reads the files anew on each call and returns everything since Start, not just what is new since
// the last call.
std::vector<std::wstring> Platform::EngineLogLines() const {
    std::vector<std::wstring> lines;
    if (options_.engineLogFolder.empty())
        return lines;
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(Utility::WideToUtf8(options_.engineLogFolder), ec)) {
        if (entry.is_regular_file(ec))
            files.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting by path gives the same line order on each call.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // Binary mode makes the stored byte count valid as a seek position and leaves line ends
        // untouched.
        std::ifstream in(file, std::ios::binary);
        auto start = engineLogStart_.find(file);
        // A file that was not there at Start has no entry and is read from its beginning.
        if (start != engineLogStart_.end())
            in.seekg(static_cast<std::streamoff>(start->second));
        std::string line;
        while (std::getline(in, line)) {
            // Turns "abc\r" from a CRLF file into "abc". The test for empty comes first because
            // back() on an empty string is undefined.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(Utility::Utf8ToWide(line));
        }
    }
    return lines;
}

// The manager hands out the interface type, while callers here need the concrete account with its
// filling methods, so the handle is converted. It starts empty, and the outcome of the lookup is
// taken from it alone.
Utility::Handle<EntityAccount> Platform::FindAccount(const Json::Value& accountId) {
    Utility::Handle<Interface::EntityAccountI> account;
    accounts_->GetAccount(account, accountId);
    return Utility::Handle<EntityAccount>(account);
}

}  // namespace Olvex::Host
