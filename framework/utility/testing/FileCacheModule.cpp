// A second module with its own copy of the utility library: it reports its pointer to the file cache.
#include "OlvexUtility/Api.h"
#include "framework/utility/FileCache.h"

extern "C" OLVEX_API CFileCache** ModuleFileCachePointer() {
    return CFileCache::Instance();
}
