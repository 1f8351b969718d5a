// A file system for tests that stops a file replacement at any step: like a crashed process, a power loss
// (unsynced data and unsynced renames lost) or a full disk. It works on the real files underneath.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/utility/AtomicFile.h"

namespace Olvex::Utility::testing {

// Every call is one step, counted from 0 since the last Arm. Not for use by several threads at once.
class FaultyFileSystem : public FileSystem {
public:
    enum class Fault {
        kNone,
        // The call of the armed step fails, and every later call too: nothing after it happens.
        kCrash,
        // As kCrash, but a write at the armed step first writes half of its bytes.
        kTornWrite,
        // As kCrash; then file data not yet synced is lost and renames whose folder was not yet synced
        // are undone.
        kPowerLoss,
        // As kPowerLoss, but the renames were already on the disk: only unsynced file data is lost.
        kPowerLossKeepingRenames,
        // From the armed step on, every write fails with ENOSPC; everything else keeps working.
        kDiskFull,
    };

    // Arms `fault` at `step` and clears the log and the records of earlier runs.
    void Arm(Fault fault, int step);
    // Each write writes at most this many bytes (0: no limit), so that one document takes several writes.
    void SetMaxWrite(std::size_t bytes) { maxWrite_ = bytes; }

    int Steps() const { return steps_; }
    // The calls made, in order: "create", "write", "sync", "close", "rename", "syncfolder", "remove".
    const std::vector<std::string>& Log() const { return log_; }
    bool Crashed() const { return dead_; }

    int CreateNew(const std::string& path, unsigned mode) override;
    long Write(int fd, const char* data, std::size_t count) override;
    bool Sync(int fd) override;
    bool Close(int fd) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool SyncFolder(const std::string& folder) override;
    bool Remove(const std::string& path) override;

private:
    struct Tracked {
        std::string path;
        std::size_t written = 0;
        std::size_t synced = 0;
    };
    struct PendingRename {
        std::string target;
        std::optional<std::string> oldContent;  // empty: there was no file before
    };

    // Counts the step; false when the call must fail (errno set).
    bool Enter(const char* name, bool isWrite);
    void LosePower();

    FileSystem& real_ = PosixFileSystem();
    Fault fault_ = Fault::kNone;
    int armedStep_ = -1;
    int steps_ = 0;
    bool dead_ = false;
    bool tearThisWrite_ = false;
    std::size_t maxWrite_ = 0;
    std::vector<std::string> log_;
    std::map<int, Tracked> open_;
    std::vector<Tracked> closed_;
    std::vector<PendingRename> renames_;
};

}  // namespace Olvex::Utility::testing
