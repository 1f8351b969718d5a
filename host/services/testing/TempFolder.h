// A fresh folder under the system's temporary folder for one test, removed with everything in it when the
// object goes. Test-only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "OlvexUtility/StringUtil.h"

namespace Olvex::Host::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "olvex-services-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::wstring WidePath() const { return Utility::Utf8ToWide(path_); }
    std::wstring Wide(const std::string& name) const { return Utility::Utf8ToWide(path_ + "/" + name); }
    std::string Narrow(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace Olvex::Host::testing
