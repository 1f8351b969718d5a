// Temporary folders and whole-file helpers for tests.
#include "framework/utility/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>

#include "OlvexUtility/StringUtil.h"

namespace Olvex::Utility::testing {

TempFolder::TempFolder() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    // `path_` is set only on success and otherwise stays empty.
    std::string pattern = (boost::filesystem::temp_directory_path() / "olvex-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "no temporary folder";
}

TempFolder::~TempFolder() {
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    boost::system::error_code ignored;
    if (!path_.empty())
        boost::filesystem::remove_all(path_, ignored);
}

std::wstring TempFolder::WidePath() const {
    return Utf8ToWide(path_);
}

// Only joins the text; nothing is created on disk.
std::string TempFolder::File(const std::string& name) const {
    return path_ + "/" + name;
}

std::wstring TempFolder::WideFile(const std::string& name) const {
    return Utf8ToWide(File(name));
}

// The stream is flushed and closed on return, so a read right afterwards sees all bytes.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An existing empty file gives an empty string, so it can be told from a missing one.
    if (!in)
        return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace Olvex::Utility::testing
