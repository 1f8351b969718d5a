// Files and folders. Paths are UTF-8.
#pragma once

#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// True when something (file or folder) exists at the path.
OLVEX_API bool PathExists(const std::string& path);

// True when the path is an existing folder.
OLVEX_API bool IsDirectory(const std::string& path);

// Makes one folder whose parent exists. True when it was made or already is a folder.
OLVEX_API bool MakeDirectory(const std::string& path);

}  // namespace Olvex::Port
