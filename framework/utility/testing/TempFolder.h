// A fresh folder under /tmp for one test, removed with everything in it afterwards; and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>
#include <string>

namespace Olvex::Utility::testing {

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/olvex-utility-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path_ = pattern;
        EXPECT_FALSE(path_.empty());
    }
    ~TempFolder() {
        boost::system::error_code ignored;
        if (!path_.empty())
            boost::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The UTF-8 path of `name` inside the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::wstring WideFile(const std::string& name) const {
        const std::string file = File(name);
        return std::wstring(file.begin(), file.end());  // test names are ASCII
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file's bytes; "<missing>" when it cannot be read.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace Olvex::Utility::testing
