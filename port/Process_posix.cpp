// Process facts on Linux.
#include "port/Process.h"

#include <unistd.h>

#include <vector>

namespace Olvex::Port {

// Asks the kernel for the executable's link target and the process id, keeping nothing between
// calls.
std::string GetExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts silently, so a result that fills all 4096 bytes may be incomplete and is
        // retried with 8192.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

unsigned long GetProcessId() {
    return static_cast<unsigned long>(getpid());
}

}  // namespace Olvex::Port
