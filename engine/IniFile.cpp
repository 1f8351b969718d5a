// CIniFile: the cache and deferred entries every configuration file shares, and the private-profile form.
#include "engine/IniFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/utility/AtomicFile.h"

namespace Utility = Olvex::Utility;

namespace {

std::wstring Trim(const std::wstring& text) {
    const wchar_t* blanks = L" \t";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return std::wstring();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return Utility::CompareNoCaseAscii(a, b) == 0;
}

// The file's lines without their line ends; none when it cannot be read.
std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    if (path.empty())
        return lines;
    std::ifstream in(Utility::ToFileName(path), std::ios::binary);
    if (!in)
        return lines;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::wstring text = Utility::Utf8ToWide(bytes);
    std::wstringstream stream(text);
    std::wstring line;
    while (std::getline(stream, line, L'\n')) {
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section's name when the line opens one.
std::optional<std::wstring> SectionOf(const std::wstring& line) {
    std::wstring trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != L'[')
        return std::nullopt;
    size_t close = trimmed.find(L']');
    if (close == std::wstring::npos)
        return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// The key and value of a "key=value" line.
bool EntryOf(const std::wstring& line, std::wstring& key, std::wstring& value) {
    size_t equals = line.find(L'=');
    if (equals == std::wstring::npos)
        return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return true;
}

std::optional<std::wstring> ReadEntry(const std::wstring& path, const std::wstring& section,
                                      const std::wstring& key) {
    bool inSection = false;
    for (const std::wstring& line : ReadLines(path)) {
        if (std::optional<std::wstring> name = SectionOf(line)) {
            inSection = SameName(*name, section);
            continue;
        }
        std::wstring entryKey, value;
        if (inSection && EntryOf(line, entryKey, value) && SameName(entryKey, key))
            return value;
    }
    return std::nullopt;
}

void WriteEntry(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                const std::wstring& value) {
    if (path.empty())
        return;
    std::vector<std::wstring> lines = ReadLines(path);
    const std::wstring entry = key + L"=" + value;
    bool inSection = false;
    bool sectionFound = false;
    size_t insertAt = lines.size();
    bool written = false;
    for (size_t i = 0; i < lines.size() && !written; ++i) {
        if (std::optional<std::wstring> name = SectionOf(lines[i])) {
            if (inSection)
                break;
            inSection = SameName(*name, section);
            if (inSection) {
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        std::wstring entryKey, entryValue;
        if (EntryOf(lines[i], entryKey, entryValue) && SameName(entryKey, key)) {
            lines[i] = entry;
            written = true;
        } else if (!Trim(lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    if (!written) {
        if (sectionFound) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        } else {
            lines.push_back(L"[" + section + L"]");
            lines.push_back(entry);
        }
    }
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    Utility::ReplaceFile(Utility::ToFileName(path), Utility::WideToUtf8(text));
}

}  // namespace

CIniFile::~CIniFile() = default;

void CIniFile::SetPath(const wchar_t* path) {
    path_ = CfgText(path);
}

void CIniFile::Save() {
    for (const auto& [section, keys] : deferred_)
        for (const auto& [key, value] : keys)
            WriteEntry(path_, section, key, value);
}

int CIniFile::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
    std::wstring text;
    int result = defaultValue;
    if (FindCached(section, key, text)) {
        result = Utility::WStringToInt(text);
    } else if (std::optional<std::wstring> stored = ReadEntry(path_, CfgText(section), CfgText(key))) {
        result = Utility::WStringToInt(*stored);
    }
    PutEntry(cache_, section, key, Utility::IntToWString(result).c_str());
    return result;
}

void CIniFile::SetInt(const wchar_t* section, const wchar_t* key, int value, int mode) {
    SetString(section, key, Utility::IntToWString(value).c_str(), mode);
}

void CIniFile::SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value, int mode) {
    PutEntry(cache_, section, key, value);
    if (mode == CFG_WRITE_NOW)
        WriteEntry(path_, CfgText(section), CfgText(key), CfgText(value));
    else if (mode == CFG_WRITE_ON_SAVE)
        PutEntry(deferred_, section, key, value);
}

void CIniFile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                         wchar_t* buffer, int bufferLen) {
    if (buffer == nullptr || bufferLen < 1)
        return;
    std::wstring text;
    if (FindCached(section, key, text)) {
        Utility::CopyWString(buffer, bufferLen, text.c_str());
        return;
    }
    std::optional<std::wstring> stored = ReadEntry(path_, CfgText(section), CfgText(key));
    Utility::CopyWString(buffer, bufferLen, stored ? stored->c_str() : CfgText(defaultValue).c_str());
    PutEntry(cache_, section, key, buffer);
}

void CIniFile::Remove(const wchar_t*, const wchar_t*, int) {}

void CIniFile::GetJson(const wchar_t*, const wchar_t*, const Json::Value&, Json::Value&) {}

bool CIniFile::FindCached(const wchar_t* section, const wchar_t* key, std::wstring& out) {
    auto found = cache_.find(CfgText(section));
    if (found == cache_.end())
        return false;
    auto entry = found->second.find(CfgText(key));
    if (entry == found->second.end())
        return false;
    out = entry->second;
    return true;
}

void CIniFile::PutEntry(CfgEntryMap& map, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    map[CfgText(section)][CfgText(key)] = CfgText(value);
}
