// Folders and the host executable's name. Wide paths become UTF-8 file names through the conversions;
// both '/' and '\\' separate.
#include <algorithm>

#include "OlvexUtility/StringUtil.h"
#include "port/FileSystem.h"
#include "port/Process.h"

namespace Olvex::Utility {
namespace {

constexpr size_t kMaxCreatePath = 256;

std::wstring ExecutablePath() {
    return Utf8ToWide(Port::GetExecutablePath());
}

}  // namespace

std::string ToFileName(const std::wstring& path) {
    std::string name = WideToUtf8(path);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool CreateDirectories(const std::wstring& path) {
    if (path.empty())
        return false;
    std::string name = ToFileName(path);
    if (Port::PathExists(name))
        return true;
    if (path.size() >= kMaxCreatePath)
        return false;
    if (name.back() != '/')
        name.push_back('/');
    for (size_t i = name.find('/'); i != std::string::npos; i = name.find('/', i + 1)) {
        if (i == 0 || name[i - 1] == '/')
            continue;  // the root, or a doubled separator
        std::string prefix = name.substr(0, i);
        if (!Port::PathExists(prefix))
            Port::MakeDirectory(prefix);
    }
    // A folder that could not be made shows here rather than at the step that failed.
    return Port::PathExists(ToFileName(path));
}

std::wstring GetParentDir(const std::wstring& path) {
    size_t pos = path.find_last_of(L"/\\");
    return pos == std::wstring::npos ? path : path.substr(0, pos);
}

std::wstring GetModuleDir() {
    std::wstring path = ExecutablePath();
    size_t pos = path.find_last_of(L"/\\");
    return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos);
}

std::wstring GetModuleName() {
    std::wstring path = ExecutablePath();
    size_t start = path.find_last_of(L"/\\");
    std::wstring name = start == std::wstring::npos ? path : path.substr(start + 1);
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

}  // namespace Olvex::Utility
