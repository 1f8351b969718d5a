// The fault-injecting file system of the document-write tests.
#include "framework/utility/testing/FaultyFileSystem.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "framework/utility/DocumentCodec.h"

namespace Olvex::Utility::testing {
namespace {

std::string FolderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// The write limit is not reset, so a SetMaxWrite made earlier still holds for the new run.
void FaultyFileSystem::Arm(Fault fault, int step) {
    fault_ = fault;
    armedStep_ = step;
    steps_ = 0;
    dead_ = false;
    log_.clear();
    open_.clear();
    closed_.clear();
    renames_.clear();
}

// Failed calls are counted and logged too. With a fault armed at step 2, calls 0 and 1 go through
// and the third one is hit.
bool FaultyFileSystem::Enter(const char* name, bool isWrite) {
    const int step = steps_++;
    log_.push_back(name);
    tearThisWrite_ = false;
    if (dead_) {
        errno = EIO;
        return false;
    }
    const bool armedNow = fault_ != Fault::kNone && step == armedStep_;
    if (fault_ == Fault::kDiskFull) {
        // A full disk never sets `dead_`, so syncs, closes and removals still work and Crashed
        // stays false.
        if (isWrite && step >= armedStep_) {
            errno = ENOSPC;
            return false;
        }
        return true;
    }
    if (!armedNow)
        return true;
    dead_ = true;
    // If the armed step is not a write there is nothing to tear, and the fault acts as a plain
    // crash.
    if (fault_ == Fault::kTornWrite && isWrite) {
        tearThisWrite_ = true;
        return true;  // the write goes half through, then fails
    }
    if (fault_ == Fault::kPowerLoss || fault_ == Fault::kPowerLossKeepingRenames)
        LosePower();
    // Set after LosePower, whose own file calls may change errno.
    errno = EIO;
    return false;
}

void FaultyFileSystem::LosePower() {
    // Closing does not sync, so closed files can lose data as well as open ones.
    std::vector<Tracked> files = closed_;
    for (auto& [fd, tracked] : open_)
        files.push_back(tracked);
    // Truncation comes before the renames are undone, because a tracked path may already be the
    // new name, and cutting it later would damage the restored content.
    for (const Tracked& file : files) {
        // With 10 bytes written and 4 synced the file is cut to 4; a file never synced becomes
        // empty.
        if (file.synced < file.written)
            (void)truncate(file.path.c_str(), static_cast<off_t>(file.synced));
    }
    if (fault_ == Fault::kPowerLossKeepingRenames)
        renames_.clear();
    // Undone latest first, so that the oldest content ends up in place.
    for (auto it = renames_.rbegin(); it != renames_.rend(); ++it) {
        if (it->oldContent) {
            FILE* file = fopen(it->target.c_str(), "wb");
            if (file != nullptr) {
                fwrite(it->oldContent->data(), 1, it->oldContent->size(), file);
                fclose(file);
            }
        } else {
            unlink(it->target.c_str());
        }
    }
    renames_.clear();
}

int FaultyFileSystem::CreateNew(const std::string& path, unsigned mode) {
    if (!Enter("create", false))
        return -1;
    int fd = real_.CreateNew(path, mode);
    if (fd >= 0)
        open_[fd] = Tracked{path, 0, 0};
    return fd;
}

long FaultyFileSystem::Write(int fd, const char* data, std::size_t count) {
    if (!Enter("write", true))
        return -1;
    // With a limit of 4, a write of 10 bytes writes 4 and returns 4, so the caller has to loop. If
    // that write is torn, 2 bytes reach the file and the caller gets -1.
    std::size_t allowed = maxWrite_ > 0 ? std::min(count, maxWrite_) : count;
    const bool tear = tearThisWrite_;
    if (tear)
        allowed = allowed / 2;
    long n = allowed > 0 ? real_.Write(fd, data, allowed) : 0;
    if (n > 0)
        open_[fd].written += static_cast<std::size_t>(n);
    if (tear) {
        errno = EIO;
        return -1;
    }
    return n;
}

bool FaultyFileSystem::Sync(int fd) {
    if (!Enter("sync", false))
        return false;
    if (!real_.Sync(fd))
        return false;
    // Covers what was written up to now; later writes count as unsynced until the next sync.
    open_[fd].synced = open_[fd].written;
    return true;
}

bool FaultyFileSystem::Close(int fd) {
    if (!Enter("close", false))
        return false;
    auto it = open_.find(fd);
    if (it != open_.end()) {
        // The record is kept after the close, so that a power loss can still cut the unsynced
        // part.
        closed_.push_back(it->second);
        open_.erase(it);
    }
    return real_.Close(fd);
}

bool FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    if (!Enter("rename", false))
        return false;
    PendingRename pending{to, std::nullopt};
    // The old content must be read before the real rename replaces it.
    std::string old;
    if (ReadWholeFile(to, old))
        pending.oldContent = old;
    if (!real_.Rename(from, to))
        return false;
    renames_.push_back(pending);
    // The record follows the file to its new name, so that LosePower truncates the right path.
    for (Tracked& file : closed_) {
        if (file.path == from)
            file.path = to;
    }
    return true;
}

bool FaultyFileSystem::SyncFolder(const std::string& folder) {
    if (!Enter("syncfolder", false))
        return false;
    if (!real_.SyncFolder(folder))
        return false;
    // Renames into this folder are now permanent and a power loss no longer undoes them. Folders
    // are compared as text: the target "data/a" matches "data" but not "data/".
    renames_.erase(std::remove_if(renames_.begin(), renames_.end(),
                                  [&](const PendingRename& r) { return FolderOf(r.target) == folder; }),
                   renames_.end());
    return true;
}

bool FaultyFileSystem::Remove(const std::string& path) {
    if (!Enter("remove", false))
        return false;
    return real_.Remove(path);
}

}  // namespace Olvex::Utility::testing
