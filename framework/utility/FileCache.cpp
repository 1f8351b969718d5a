// The process-wide JSON file cache and the module's pointer to it.
#include "framework/utility/FileCache.h"

#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <new>

#include "OlvexUtility/StringUtil.h"
#include "framework/utility/AtomicFile.h"
#include "framework/utility/DocumentCodec.h"
#include "port/FileSystem.h"
#include "port/NamedBlock.h"
#include "port/Process.h"

namespace {

// The cache lives as long as the process; the named block holds it.
void* MakeCache() {
    // Keeps open streams of plain JSON documents in one map and reads, replaces and follows the
    // files behind them. Instance() finds or creates the cache in a named block, and the static
    // functions reach it through the pointer kept there. Read gets its stream from GetInputStream,
    // which looks it up or opens it under the map lock, and then reads and parses with that lock
    // released. Write replaces the file first and then has FollowLocked reopen the stream of an
    // entry that already has one.
    return new (std::nothrow) CFileCache;
}

// Finds or creates the cache while the module initialises, as the first module of the process does
// before any component runs.
[[maybe_unused]] CFileCache** const g_moduleCache = CFileCache::Instance();

std::shared_ptr<CFileCacheStream> OpenInput(const std::wstring& path) {
    return CFileCacheStream::Open(Olvex::Utility::ToFileName(path));
}

}  // namespace

std::shared_ptr<CFileCacheStream> CFileCacheStream::Open(const std::string& fileName) {
    int fd = Olvex::Utility::OpenRegularFile(fileName);
    if (fd < 0)
        return nullptr;
    // The constructor is private, so std::make_shared cannot be used. From here the stream owns
    // the descriptor.
    return std::shared_ptr<CFileCacheStream>(new CFileCacheStream(fd));
}

CFileCacheStream::~CFileCacheStream() {
    // Runs when the last shared_ptr goes, so a read that still holds the stream keeps the
    // descriptor open after the entry has moved on.
    close(fd_);
}

bool CFileCacheStream::ReadAll(std::string& bytes) const {
    return Olvex::Utility::ReadFrom(fd_, bytes);
}

CFileCacheInfo::~CFileCacheInfo() = default;

CFileCache::~CFileCache() = default;

CFileCache** CFileCache::Instance() {
    // The static is initialised once, even when threads race to the first call. In process 1234
    // the block is named "FileCache1234".
    static CFileCache* cache = static_cast<CFileCache*>(Olvex::Port::FindOrCreateNamedBlock(
        "FileCache" + std::to_string(Olvex::Port::GetProcessId()), &MakeCache));
    return &cache;
}

std::unique_ptr<CFileCacheInfo> CFileCache::CreateInfo() {
    return std::make_unique<CFileCacheInfo>();
}

boost::filesystem::path GetFullPath(const std::wstring& path) {
    boost::filesystem::path given(Olvex::Utility::ToFileName(path));
    boost::system::error_code error;
    // Only puts the current folder in front of a relative path; "." parts stay, so "./dot.json"
    // and "dot.json" are different keys.
    boost::filesystem::path full = boost::filesystem::system_complete(given, error);
    return error ? given : full;
}

std::shared_ptr<CFileCacheStream> CFileCache::GetInputStream(const std::wstring& path) {
    const boost::filesystem::path key = GetFullPath(path);
    Olvex::Port::MutexLock guard(mapLock_);
    auto it = paths_.find(key);
    // An entry may be there without a stream, when FollowLocked could not open the new file; it is
    // then opened again below.
    if (it != paths_.end() && it->second->input)
        return it->second->input;
    if (!Olvex::Port::PathExists(Olvex::Utility::ToFileName(path)))
        return nullptr;
    std::shared_ptr<CFileCacheStream> stream = OpenInput(path);
    if (!stream)
        return nullptr;
    // The entry is made only after the open succeeded, so a failed read leaves nothing in the map.
    // The iterator is still good because the map lock has been held since the lookup.
    if (it == paths_.end())
        it = paths_.emplace(key, CreateInfo()).first;
    it->second->input = stream;
    return stream;
}

void CFileCache::FollowLocked(const std::wstring& path) {
    auto it = paths_.find(GetFullPath(path));
    if (it == paths_.end() || !it->second->input)
        return;
    // When the new file cannot be opened the entry loses its stream, and the next read tries again.
    it->second->input = OpenInput(path);
}

bool CFileCache::Exists(const std::wstring& path) {
    CFileCache* cache = *Instance();
    if (cache == nullptr)
        return false;
    CRecursiveLockGuard readGuard(cache->readLock_);
    const boost::filesystem::path key = GetFullPath(path);
    Olvex::Port::MutexLock guard(cache->mapLock_);
    auto it = cache->paths_.find(key);
    return it != cache->paths_.end() && it->second->input != nullptr;
}

bool CFileCache::Read(const std::wstring& path, Json::Value& value) {
    CFileCache* cache = *Instance();
    if (cache == nullptr)
        return false;
    CRecursiveLockGuard readGuard(cache->readLock_);
    std::shared_ptr<CFileCacheStream> stream = cache->GetInputStream(path);
    if (!stream)
        return false;
    std::string bytes;
    // A read error ends the text where it stopped, as it would end a stream.
    const bool whole = stream->ReadAll(bytes);
    // Parsing stands first so that `value` receives the text even after a read error; with the
    // operands swapped, && would skip it.
    return Olvex::Utility::ParsePlainDocument(bytes, value) && whole;
}

void CFileCache::Write(const Json::Value& value, const std::wstring& path) {
    CFileCache* cache = *Instance();
    if (cache == nullptr)
        return;
    CRecursiveLockGuard writeGuard(cache->writeLock_);
    const std::string bytes = Olvex::Utility::EncodePlainDocument(value);
    // With any other result the new file is in place, so the stream has to move.
    if (Olvex::Utility::ReplaceFile(Olvex::Utility::ToFileName(path), bytes) ==
        Olvex::Utility::ReplaceResult::kNotWritten)
        return;
    Olvex::Port::MutexLock guard(cache->mapLock_);
    cache->FollowLocked(path);
}

void CFileCache::FollowReplacedFile(const std::wstring& path) {
    CFileCache* cache = *Instance();
    if (cache == nullptr)
        return;
    CRecursiveLockGuard writeGuard(cache->writeLock_);
    Olvex::Port::MutexLock guard(cache->mapLock_);
    // Opens whatever stands at the path now. Since each writer calls this after its own
    // replacement, the last call ends on the newest file.
    cache->FollowLocked(path);
}
