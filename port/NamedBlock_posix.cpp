// Named blocks as a process-local registry in libolvexport.so.
#include "port/NamedBlock.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace Olvex::Port {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, void*> blocks;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: blocks outlive every module's exit code
    return *registry;
}

// Marks the already loaded module that contains `address` as never to be unloaded.
void PinModuleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return;
    // The handle is deliberately kept: with RTLD_NODELETE the module stays even after every dlclose.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void* FindOrCreateNamedBlock(const std::string& name, void* (*make)()) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    auto it = registry.blocks.find(name);
    if (it != registry.blocks.end())
        return it->second;
    if (make == nullptr)
        return nullptr;
    void* address = nullptr;
    try {
        address = make();
    } catch (...) {
        return nullptr;
    }
    if (address == nullptr)
        return nullptr;
    try {
        registry.blocks.emplace(name, address);
    } catch (...) {
        return nullptr;  // out of memory: the object is lost, but nobody is handed an unregistered block
    }
    PinModuleOf(reinterpret_cast<const void*>(make));
    return address;
}

void* FindNamedBlock(const std::string& name) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    auto it = registry.blocks.find(name);
    return it == registry.blocks.end() ? nullptr : it->second;
}

}  // namespace Olvex::Port
