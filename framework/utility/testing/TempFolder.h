// TempFolder: a fresh folder under the system's temporary folder for one test, removed with everything in
// it when the object goes; and small file helpers. Test-only; nothing of the product links it.
//
// Surface: Path and WidePath name the folder; File and WideFile name an entry inside it (UTF-8 and wide
// forms of the same path). PutFile and FileBytes write and read a whole file.
#pragma once

#include <string>

namespace Olvex::Utility::testing {

class TempFolder {
public:
    // A test fails when the folder cannot be made.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::wstring WidePath() const;
    // The path of `name` (UTF-8) inside the folder.
    std::string File(const std::string& name) const;
    std::wstring WideFile(const std::string& name) const;

private:
    std::string path_;
};

// Writes `bytes` as the whole file.
void PutFile(const std::string& path, const std::string& bytes);

// The file's bytes; "<missing>" when it cannot be read.
std::string FileBytes(const std::string& path);

}  // namespace Olvex::Utility::testing
