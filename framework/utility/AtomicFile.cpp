// Whole-file replacement through a temporary file and a rename, over POSIX calls or a test's seam.
#include "framework/utility/AtomicFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "port/Process.h"

namespace Olvex::Utility {
namespace {

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;
// Keeps the temporary name within the file-name limit however long the document's name is.
constexpr std::size_t kMaxBaseInTempName = 200;

class Posix : public FileSystem {
public:
    int CreateNew(const std::string& path, unsigned mode) override {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return -1;
        return fd;
    }
    long Write(int fd, const char* data, std::size_t count) override {
        for (;;) {
            ssize_t n = write(fd, data, count);
            if (n >= 0 || errno != EINTR)
                return static_cast<long>(n);
        }
    }
    bool Sync(int fd) override { return fsync(fd) == 0; }
    bool Close(int fd) override { return close(fd) == 0; }
    bool Rename(const std::string& from, const std::string& to) override {
        return rename(from.c_str(), to.c_str()) == 0;
    }
    bool SyncFolder(const std::string& folder) override {
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = fsync(fd) == 0;
        close(fd);
        return ok;
    }
    bool Remove(const std::string& path) override { return unlink(path.c_str()) == 0; }
};

std::atomic<FileSystem*> g_installed{nullptr};
std::atomic<unsigned> g_tempCounter{0};

std::string FolderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file a write must replace: the path itself, or the end of its chain of symbolic links.
std::string ResolveLinks(std::string path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target)
            return path;
        std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

// The writer's process id in a temporary name of ours (".<name>.~<pid>-<counter>"); 0 for any other name.
unsigned long TempNameWriter(const std::string& name) {
    if (name.size() < 6 || name[0] != '.')
        return 0;
    const std::string::size_type mark = name.rfind(".~");
    if (mark == std::string::npos || mark == 0)
        return 0;
    const std::string::size_type dash = name.find('-', mark + 2);
    if (dash == std::string::npos || dash == mark + 2 || dash + 1 == name.size())
        return 0;
    auto digits = [&](std::string::size_type from, std::string::size_type to) {
        return to - from <= 10 &&
               std::all_of(name.begin() + static_cast<long>(from), name.begin() + static_cast<long>(to),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(mark + 2, dash) || !digits(dash + 1, name.size()))
        return 0;
    const unsigned long pid = std::stoul(name.substr(mark + 2, dash - mark - 2));
    return pid <= static_cast<unsigned long>(INT_MAX) ? pid : 0;
}

// Removes the temporary files that writers which are no longer running left in the folder. A pid that
// names any live process (also one that took over the pid of the writer) keeps its file, and so does
// every file of this process, whose other writers may be busy with theirs.
void RemoveAbandonedTempFiles(FileSystem& fs, const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const unsigned long self = Port::GetProcessId();
    std::vector<std::string> abandoned;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const unsigned long pid = TempNameWriter(name);
        if (pid == 0 || pid == self)
            continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            abandoned.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : abandoned)
        fs.Remove(path);
}

void Discard(FileSystem& fs, int fd, const std::string& temp) {
    if (fd >= 0)
        fs.Close(fd);
    fs.Remove(temp);
}

}  // namespace

FileSystem::~FileSystem() = default;

FileSystem& PosixFileSystem() {
    static Posix* posix = new Posix;  // never destroyed: writes may run while the process exits
    return *posix;
}

FileSystem& CurrentFileSystem() {
    FileSystem* fs = g_installed.load(std::memory_order_acquire);
    return fs != nullptr ? *fs : PosixFileSystem();
}

FileSystem* SetFileSystemForTesting(FileSystem* fs) {
    return g_installed.exchange(fs);
}

KeepResult KeepFile(const std::string& path, const std::string& keptPath) {
    if (path.empty() || keptPath.empty())
        return KeepResult::kFailed;
    if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, keptPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        PosixFileSystem().SyncFolder(FolderOf(keptPath));
        return KeepResult::kKept;
    }
    if (errno == EEXIST)
        return KeepResult::kNameTaken;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? KeepResult::kNoFile : KeepResult::kFailed;
    if (!S_ISREG(st.st_mode))
        return KeepResult::kFailed;

    // No hard link here (another file system, or one without links): a copy.
    const int in = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return KeepResult::kFailed;
    const int out = open(keptPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const bool taken = errno == EEXIST;
        close(in);
        return taken ? KeepResult::kNameTaken : KeepResult::kFailed;
    }
    bool ok = true;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, chunk + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    ok = ok && fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0;
    close(in);
    ok = close(out) == 0 && ok;
    if (!ok) {
        unlink(keptPath.c_str());
        return KeepResult::kFailed;
    }
    PosixFileSystem().SyncFolder(FolderOf(keptPath));
    return KeepResult::kKept;
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    if (path.empty() || path.back() == '/')
        return ReplaceResult::kNotWritten;
    FileSystem& fs = CurrentFileSystem();
    const std::string target = ResolveLinks(path);
    const std::string folder = FolderOf(target);
    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (base.size() > kMaxBaseInTempName)
        base.resize(kMaxBaseInTempName);

    // A replaced file keeps its permission bits; a new one gets the caller's (less the umask).
    unsigned mode = newFileMode & 07777;
    bool keepMode = false;
    struct stat old;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    RemoveAbandonedTempFiles(fs, folder);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temp = folder + "/." + base + ".~" + std::to_string(Port::GetProcessId()) + "-" +
               std::to_string(g_tempCounter.fetch_add(1));
        fd = fs.CreateNew(temp, mode);
        if (fd < 0 && errno != EEXIST)
            return ReplaceResult::kNotWritten;
    }
    if (fd < 0)
        return ReplaceResult::kNotWritten;
    // The umask applied at creation; an existing file's bits are put back exactly.
    if (keepMode)
        fchmod(fd, mode);

    for (std::size_t done = 0; done < bytes.size();) {
        long n = fs.Write(fd, bytes.data() + done, std::min(kWriteChunk, bytes.size() - done));
        if (n <= 0) {
            Discard(fs, fd, temp);
            return ReplaceResult::kNotWritten;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!fs.Sync(fd)) {
        Discard(fs, fd, temp);
        return ReplaceResult::kNotWritten;
    }
    // A failing close can report a write error that sync did not.
    if (!fs.Close(fd)) {
        Discard(fs, -1, temp);
        return ReplaceResult::kNotWritten;
    }
    if (!fs.Rename(temp, target)) {
        Discard(fs, -1, temp);
        return ReplaceResult::kNotWritten;
    }
    return fs.SyncFolder(folder) ? ReplaceResult::kDurable : ReplaceResult::kReplaced;
}

}  // namespace Olvex::Utility
