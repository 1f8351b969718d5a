// Reading the host's own JSON files, with line and column of the first syntax error.
#include "host/JsonFile.h"

#include <algorithm>
#include <cstddef>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "host/services/FileText.h"

namespace Olvex::Host {

namespace {

// 1-based line and column of a character offset into `text`.
std::wstring Position(const std::wstring& text, std::ptrdiff_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end =
        offset < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(offset), text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == L'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return L"line " + std::to_wstring(line) + L", column " + std::to_wstring(column);
}

}  // namespace

bool ParseJsonDocument(const std::wstring& text, Json::Value& value, std::wstring& error) {
    Json::Reader reader;
    bool ok = false;
    try {
        ok = reader.parse(text.data(), text.data() + text.size(), value);
    } catch (const Json::Exception& e) {
        error = e.message();
        return false;
    }
    if (ok)
        return true;
    if (reader.errors().empty()) {
        error = L"not a JSON document";
    } else {
        const Json::Reader::ErrorInfo& first = reader.errors().front();
        error = Position(text, first.tokenStart) + L": " + first.message;
    }
    return false;
}

bool ReadJsonFile(const std::wstring& path, Json::Value& value, std::wstring& error) {
    std::string bytes;
    if (ReadWholeFile(Utility::WideToUtf8(path), bytes) != FileRead::kOk) {
        error = L"cannot read " + path;
        return false;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::wstring parseError;
    if (!ParseJsonDocument(Utility::Utf8ToWide(bytes), value, parseError)) {
        error = path + L": " + parseError;
        return false;
    }
    return true;
}

}  // namespace Olvex::Host
