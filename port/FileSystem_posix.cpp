// Files and folders with POSIX calls.
#include "port/FileSystem.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Olvex::Port {

// Answers path questions with access, stat and mkdir; an empty path counts as absent.
bool PathExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    // mkdir also reports EEXIST for a plain file, so the path must prove to be a folder.
    return errno == EEXIST && IsDirectory(path);
}

}  // namespace Olvex::Port
