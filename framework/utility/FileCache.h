// CFileCache: the process-wide cache of plain JSON document streams, one entry per file, so that a
// document read again reuses its stream instead of opening the file anew.
#pragma once

#include <boost/filesystem/path.hpp>
#include <map>
#include <memory>
#include <string>
#include "port/Mutex.h"

#include "OlvexUtility/RecursiveLock.h"
#include "framework/json/Value.h"

// The input stream of a cached document: an open regular file, read whole from its beginning each time.
class CFileCacheStream {
public:
    // Null when the path cannot be opened or is not a regular file.
    static std::shared_ptr<CFileCacheStream> Open(const std::string& fileName);
    ~CFileCacheStream();
    CFileCacheStream(const CFileCacheStream&) = delete;
    CFileCacheStream& operator=(const CFileCacheStream&) = delete;

    // The file's bytes from its beginning to its end; false on a read error.
    bool ReadAll(std::string& bytes) const;

private:
    explicit CFileCacheStream(int fd) : fd_(fd) {}
    int fd_;
};

// One entry of the cache.
class CFileCacheInfo {
public:
    CFileCacheInfo() = default;
    CFileCacheInfo(const CFileCacheInfo&) = delete;
    CFileCacheInfo& operator=(const CFileCacheInfo&) = delete;
    virtual ~CFileCacheInfo();

    // The document's input stream, opened on its first cached read and kept; null until then. Shared, so
    // that a read in progress keeps its stream when a write puts a stream on the new file in its place.
    std::shared_ptr<CFileCacheStream> input;
};

// One cache per process: every module that carries this library finds the same object through the named
// block "FileCache" + the process id. Entries are keyed by the absolute path (GetFullPath) compared element
// by element with exact characters, so a relative and an absolute path of one file are one entry and two
// spellings that differ in letter case are two. Entries are never removed.
//
// Writes replace the file whole (temporary file, sync, rename), so a crash or a full disk leaves the old
// document or the new one. A cached stream keeps serving the file it was opened on (also when someone
// else replaces or removes it) and moves to the new file after every write of this process through the
// document functions. A write that fails is not remembered: the next write of the path tries again.
//
// Exists and Read hold the read lock, Write the write lock, for their whole run: reads are serialised with
// each other and writes with each other, while a read and a write may run at once. The path map has a lock
// of its own, taken after those two. Exists, Read, Write and FollowReplacedFile do nothing (false) when
// the module has no cache.
class CFileCache {
public:
    CFileCache() = default;
    CFileCache(const CFileCache&) = delete;
    CFileCache& operator=(const CFileCache&) = delete;
    virtual ~CFileCache();

    // The address of this module's pointer to the process's cache, after finding the cache or creating
    // it. Runs while the module initialises its globals; later calls give the same address.
    static CFileCache** Instance();

    // True when the entry of the path's absolute form has an input stream (a cached read happened).
    static bool Exists(const std::wstring& path);

    // Parses the whole document into `value`; true when a stream was found or opened and its text parsed
    // without error (nesting too deep counts as an error). A missing file gives false with `value`
    // unchanged; after a syntax error `value` holds what was read up to it.
    static bool Read(const std::wstring& path, Json::Value& value);

    // Replaces the file with the value's styled text (UTF-8, CR LF, no byte-order mark). A failure (such
    // as a missing folder) is silent.
    static void Write(const Json::Value& value, const std::wstring& path);

    // For the document writers that bypass the cache: after they replaced the file at `path`, the entry's
    // stream (if any) moves to the new file.
    static void FollowReplacedFile(const std::wstring& path);

protected:
    virtual std::unique_ptr<CFileCacheInfo> CreateInfo();

    // The path's input stream, opening it when the entry has none; null when the file does not exist or
    // cannot be opened.
    std::shared_ptr<CFileCacheStream> GetInputStream(const std::wstring& path) REQUIRES(readLock_);

private:
    // Opens a stream on the current file for an entry that has one.
    void FollowLocked(const std::wstring& path) REQUIRES(mapLock_);

    CRecursiveLock readLock_;
    CRecursiveLock writeLock_;
    Olvex::Port::Mutex mapLock_;
    std::map<boost::filesystem::path, std::unique_ptr<CFileCacheInfo>> paths_ GUARDED_BY(mapLock_);
};

// The absolute form of the path (boost::filesystem::system_complete of its UTF-8 name, '\\' read as '/').
// When the current folder cannot be found, the path as given.
boost::filesystem::path GetFullPath(const std::wstring& path);
