// The reference platform in one object: the host core with every simulated service registered under its
// id, set up over a client folder, and the work that the services leave to the host (posting queued
// account replies, running deferred instructions on the UI thread, ticking the time service).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OlvexUtility/Handle"
#include "framework/json/Value.h"
#include "host/Host.h"
#include "host/services/Clock.h"
#include "host/services/CloudService.h"
#include "host/services/DatabaseService.h"
#include "host/services/EntityAccounts.h"
#include "host/services/InstructService.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/services/QuoteServices.h"
#include "host/services/SoundService.h"
#include "host/services/TimeService.h"
#include "host/services/UserServices.h"
#include "host/services/VirtualAccounts.h"
#include "host/ui/ContentWindowService.h"
#include "host/ui/FrameInstructions.h"
#include "host/ui/ThemeService.h"
#include "host/ui/UIFrame.h"

namespace Olvex::Host {

// Where the platform keeps its state. Paths are wide texts of UTF-8 file names; an empty path means "none"
// as said per member.
struct PlatformOptions {
    // The client folder: users' folders lie in its "User" folder.
    std::wstring clientFolder;
    // The kernel's "jpath://" values (see Kernel); empty: no values.
    std::wstring kernelConfigFile;
    // The folder of the trade configuration service's "QXTConfig.json"; empty: settings in memory only.
    std::wstring settingsFolder;
    // The SQLite file of the database service; empty: an in-memory database.
    std::wstring databaseFile;
    // The log service's file; empty: lines in memory only.
    std::wstring logFile;
    // The folder of the engine's own log files (the host's Bin/Log); empty: none.
    std::wstring engineLogFolder;
    // The accounts the platform starts with (see Platform::CreateAccount for one element's form), a
    // UTF-8 JSON array; empty: none.
    std::wstring accountsFile;
    std::wstring userName = L"demo";
    // The system manager's answers.
    std::wstring userDataPath;
    std::wstring version = L"1.0.0";
    // This terminal's device UUID as the cloud service knows it; empty: a new GUID text.
    std::wstring deviceId;
    // How long the database waits for a file that another process holds locked.
    int databaseBusyTimeoutMs = 5000;
    // True: the time service runs on a ManualClock that AdvanceClock moves, and from Start to Stop the
    // manual clock drives the process's system clock (port/SystemClock.h; the manual clock reads China
    // Standard Time), so every date the component gives follows it, and the window timers (the message
    // clock of port/Window.h); false: on the system clock.
    bool manualClock = true;
};

// The options of a client folder laid out as the sample client/ folder is:
//   Cfg/Host/Kernel.json      kernel values          Cfg/Host/Accounts.json   starting accounts
//   Cfg/Host/QXTConfig.json   settings tables        Data/QXTrade.sqlite      database
//   Log/Platform.log          log service            User/<name>/             users' folders
PlatformOptions ClientFolderOptions(const std::wstring& clientFolder);

// Construction builds the host core and the services and registers every service, so that components
// and tests can find them before Start. Start, Stop, Drive and AdvanceClock are called from one
// controlling thread (not from the UI thread or a delivery thread); the services themselves may be used
// on any thread. A platform runs once.
class Platform {
public:
    explicit Platform(PlatformOptions options);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Loads the kernel values, creates the starting accounts, starts the host core and makes the frame's
    // main window on the UI thread. False, with
    // `error` saying why (naming the file), nothing started and the folders that construction made
    // taken away again, when the database cannot be used, a file cannot be read or an account not made.
    bool Start(std::wstring* error = nullptr);

    // Closes the frame's content windows and its main window on the UI thread, then stops the host core:
    // the centres deliver what was posted, the UI thread runs what it was handed, then every service
    // leaves the registry.
    void Stop();

    // One round of the host's own work: posts the accounts' queued replies and pushes, runs the deferred
    // instructions on the UI thread, and ticks the time service. Returns how many messages and
    // instructions it handed on (0: nothing was waiting).
    std::size_t Drive();

    // Moves the manual clock on, wakes the threads that wait for window timers, and ticks the time
    // service; returns how many timer messages went out. Nothing moves, and 0 is returned, on the system
    // clock or for a negative count.
    std::size_t AdvanceClock(std::int64_t seconds);
    std::size_t AdvanceClockMs(std::int64_t ms);
    bool HasManualClock() const { return manualClock_ != nullptr; }

    // An account from its description:
    //   {"Info": record with a non-null "EAccountID" (required),
    //    "LoggerId": int (default 1),
    //    "Contracts": [{"Record": numeric-form contract, "Key": contract key}, ...],
    //    "Positions": [position record, ...],
    //    "Records": [record of QueryRecords, ...],
    //    "FlowControlled": bool,
    //    "ContractSet": path of a contract set file, relative to the client folder (see ContractSet.h)}
    // Empty, with `error` saying why, for a description of another form or an id that exists already.
    Utility::Handle<EntityAccount> CreateAccount(const Json::Value& description,
                                                 std::wstring* error = nullptr);
    // The account of an "EAccountID" value, or empty.
    Utility::Handle<EntityAccount> FindAccount(const Json::Value& accountId);

    // The lines of the engine's log files written since Start, file by file (files in name order).
    std::vector<std::wstring> EngineLogLines() const;

    Host& Core() { return host_; }
    const PlatformOptions& Options() const { return options_; }
    // The kernel as a component receives it.
    Utility::Handle<Interface::KernelI> KernelHandle() const { return host_.KernelHandle(); }

    EntityAccountMgr& Accounts() { return *accounts_; }
    VirtualAccountMgr& VirtualAccounts() { return *virtualAccounts_; }
    QXTConfigService& Settings() { return *settings_; }
    LogService& Log() { return *log_; }
    TimeService& Time() { return *time_; }
    DatabaseService& Database() { return *database_; }
    UserMgrService& Users() { return *users_; }
    SysMgrService& System() { return *system_; }
    InstructService& Instructions() { return *instructions_; }
    CloudService& Cloud() { return *cloud_; }
    UIFrame& Frame() { return *frame_; }
    // The frame's layout instructions, registered with the instruction service.
    FrameInstructions& FrameInstructs() { return *frameInstructions_; }
    ContentWindowService& ContentWindows() { return *contentWindows_; }
    ThemeService& Theme() { return *theme_; }
    SoundService& Sound() { return *sound_; }
    // Null on the system clock.
    ManualClock* GetManualClock() { return manualClock_.get(); }

private:
    static constexpr int kErrorLevel = 4;

    bool StartServices(std::wstring* error);
    void RemoveCreatedFolders();

    const PlatformOptions options_;
    std::vector<std::wstring> createdFolders_;  // made by construction for the log and the database
    std::map<std::string, std::uintmax_t> engineLogStart_;  // file -> its size at Start
    Host host_;
    std::shared_ptr<ManualClock> manualClock_;
    Utility::Handle<EntityAccountMgr> accounts_;
    Utility::Handle<VirtualAccountMgr> virtualAccounts_;
    Utility::Handle<QXTConfigService> settings_;
    Utility::Handle<LogService> log_;
    Utility::Handle<TimeService> time_;
    Utility::Handle<DatabaseService> database_;
    Utility::Handle<UserMgrService> users_;
    Utility::Handle<SysMgrService> system_;
    Utility::Handle<InstructService> instructions_;
    Utility::Handle<CloudService> cloud_;
    Utility::Handle<BaseQuoteDataService> quotes_;
    Utility::Handle<OptionsDataService> optionsData_;
    Utility::Handle<UniversalService> universal_;
    Utility::Handle<UIFrame> frame_;
    Utility::Handle<FrameInstructions> frameInstructions_;
    Utility::Handle<ContentWindowService> contentWindows_;
    Utility::Handle<ThemeService> theme_;
    Utility::Handle<SoundService> sound_;
    Utility::Handle<GlobalOptionService> globalOptions_;
    bool started_ = false;
    bool drivesSystemClock_ = false;
    bool drivesMessageClock_ = false;
};

}  // namespace Olvex::Host
