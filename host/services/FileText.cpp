// Whole-file reads and replacing writes on POSIX.
#include "host/services/FileText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Olvex::Host {

// Moves whole files between disk and a std::string through raw POSIX calls, one function per
// direction. Both loop because a single read or write may move only part of the data, and both
// retry when a signal interrupts the call. The reader tells an absent file from other failures,
// and the writer touches the target name only in its last step.
FileRead ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
    char buffer[65536];
    FileRead result = FileRead::kOk;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // `bytes` keeps the part read before the error, so its content counts as the whole
            // file only with kOk.
            result = FileRead::kFailed;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return result;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path target(path);
    // A bare name such as "a.txt" has no parent to create. An error in `ec` is not checked here,
    // since the open below fails if the folder is absent.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);

    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
        } else {
            // With 10 bytes to write and 4 accepted, the next call starts at offset 4 with 6 left.
            done += static_cast<size_t>(n);
        }
    }
    // The sync must precede the rename, or a crash could leave the target name on content that
    // never reached the disk.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

}  // namespace Olvex::Host
