// The per-thread last error of the portable layer.
#include "port/LastError.h"

namespace Olvex::Port {
namespace {
thread_local int lastError = 0;
}  // namespace

int GetLastError() {
    return lastError;
}

void SetLastError(int error) {
    lastError = error;
}

}  // namespace Olvex::Port
