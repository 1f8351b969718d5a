// Whole-file replacement that never leaves a cut file, and the file-system seam it writes through (tests
// put a double in its place to interrupt a write at any step).
#pragma once

#include <string>
#include <string_view>

#include "framework/utility/JsonDocument.h"

namespace Olvex::Utility {

// The file operations of a replacement, one call per step. Paths are UTF-8 with '/'. Each call reports
// failure by its result and leaves errno set.
class FileSystem {
public:
    virtual ~FileSystem();
    // Creates a file that must not exist yet, for writing, with the given permission bits (before umask).
    // The descriptor, or -1.
    virtual int CreateNew(const std::string& path, unsigned mode) = 0;
    // Writes up to `count` bytes; the number written (possibly fewer), or -1.
    virtual long Write(int fd, const char* data, std::size_t count) = 0;
    // Flushes the file's data to the disk.
    virtual bool Sync(int fd) = 0;
    virtual bool Close(int fd) = 0;
    // Puts `from` in the place of `to` in one step.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // Flushes the folder's entries (a rename in it) to the disk.
    virtual bool SyncFolder(const std::string& folder) = 0;
    virtual bool Remove(const std::string& path) = 0;
};

// The real file system.
FileSystem& PosixFileSystem();

// The file system the document writers use: PosixFileSystem() unless a test installed another.
FileSystem& CurrentFileSystem();
// For tests: installs `fs` (null: the real one again) and returns the one installed before.
// REQUIRES: no document is being written meanwhile.
FileSystem* SetFileSystemForTesting(FileSystem* fs);

enum class ReplaceResult {
    kNotWritten,  // the old file, if any, is untouched
    kReplaced,    // the new file is in place, but the folder could not be synced: after a power loss the
                  // old one may come back (never a cut one)
    kDurable,     // the new file is in place and on the disk
};

// Replaces the file at `path` with `bytes`: a temporary file in the same folder is written, synced and
// renamed over the old one, and the folder is synced, so that a crash or a full disk at any step leaves
// the old file or the new one. A symbolic link is followed (its target is replaced); the old file's
// permission bits are kept, and a new file gets `newFileMode` less the umask. The folder is not created.
// Temporary files that writers no longer running left in the folder are removed first. Writes through
// CurrentFileSystem().
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode = 0666);

// KeepFileAs over UTF-8 names.
KeepResult KeepFile(const std::string& path, const std::string& keptPath);

}  // namespace Olvex::Utility
