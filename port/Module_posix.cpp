// Libraries through dlopen, dlsym and dladdr.
#include "port/Module.h"

#include <dlfcn.h>

namespace Olvex::Port {

// Passes the work to the dynamic loader: the handle from LoadModule serves FindExport until
// FreeModule, and both accept a null handle.
ModuleHandle LoadModule(const std::string& path) {
    if (path.empty())
        return nullptr;
    // RTLD_NOW makes an unresolved function symbol fail here, not at its first call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

void FreeModule(ModuleHandle module) {
    if (module != nullptr)
        dlclose(module);
}

std::string ModuleDirOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::string path = info.dli_fname;
    std::string::size_type slash = path.rfind('/');
    // /opt/x/liba.so gives /opt/x; a bare file name gives empty.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace Olvex::Port
