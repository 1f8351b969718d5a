// The operating system's name and version: the distribution's name from its os-release file and the
// kernel's name and release from uname.
#pragma once

#include <map>
#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// The "KEY=value" lines of an os-release text: values unquoted ('...' taken as is, "..." with the
// backslash escapes \" \\ \$ \` undone); comment lines, blank lines and lines without '=' are skipped.
// A key given twice keeps its last value.
OLVEX_API std::map<std::string, std::string> ParseOsRelease(const std::string& text);

// The system's display name from parsed os-release values: PRETTY_NAME when it is not empty, else NAME
// followed by a space and VERSION (when it has one), else the empty text.
OLVEX_API std::string OsProductName(const std::map<std::string, std::string>& values);

// OsProductName of the file at `path` (UTF-8); empty when the file cannot be read.
OLVEX_API std::string ReadOsProductName(const std::string& path);
// OsProductName of this system: /etc/os-release, else /usr/lib/os-release.
OLVEX_API std::string ReadOsProductName();

// The kernel as uname reports it.
struct KernelVersion {
    std::string name;     // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    // The first two numbers of the release ("6" and "1"); 0 for a number that is missing.
    int major = 0;
    int minor = 0;
};

// The first two dot-separated decimal numbers at the start of a release text; 0 for each one missing
// (a number too large for an int counts as missing).
OLVEX_API void ParseKernelRelease(const std::string& release, int& major, int& minor);

// False, with `version` unchanged, when uname fails.
OLVEX_API bool GetKernelVersion(KernelVersion& version);

}  // namespace Olvex::Port
