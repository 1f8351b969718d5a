// Whole-file reads and replacing writes for the services that keep their state in files.
#pragma once

#include <string>

namespace Olvex::Host {

enum class FileRead { kOk, kMissing, kFailed };

// Reads the whole file at the UTF-8 path into `bytes`.
FileRead ReadWholeFile(const std::string& path, std::string& bytes);

// Replaces the file at the UTF-8 path with `bytes`: writes a temporary file beside it, flushes it to disk
// and renames it over the old one, so a reader sees the old or the new content, never a part. Makes the
// missing folders of the path first. False when any step fails (the old file then stays as it was).
bool ReplaceWholeFile(const std::string& path, const std::string& bytes);

}  // namespace Olvex::Host
