// Reading the host's own JSON files, with line and column of the first syntax error.
#include "host/JsonFile.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "host/services/FileText.h"

namespace Olvex::Host {

namespace {

// The offset after the white space and comments that start at `at`.
std::size_t SkipBlank(const std::wstring& text, std::size_t at) {
    // Loops because blanks and comments may alternate. In "  // a\n 7" it passes two spaces, the
    // comment, the newline and a space, and returns 8, the offset of the 7. A lone slash ends the
    // loop like any other character.
    while (at < text.size()) {
        const wchar_t c = text[at];
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            ++at;
        } else if (c == L'/' && at + 1 < text.size() && text[at + 1] == L'/') {
            while (at < text.size() && text[at] != L'\n')
                ++at;
        } else if (c == L'/' && at + 1 < text.size() && text[at + 1] == L'*') {
            const std::size_t end = text.find(L"*/", at + 2);
            at = end == std::wstring::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return at;
}

// The decoded text of the string literal that starts at `at` (a '"'), and the offset after it. Only
// names are compared, so an escape stands for its own characters; two spellings of one name are rare
// enough in hand-written files to leave to the reader's own folding.
std::wstring ReadLiteral(const std::wstring& text, std::size_t& at) {
    std::wstring out;
    ++at;
    while (at < text.size() && text[at] != L'"') {
        // Copies the backslash and lets the next line of the loop copy the character after it, so
        // an escaped quote does not end the literal.
        if (text[at] == L'\\' && at + 1 < text.size()) {
            out += text[at];
            ++at;
        }
        out += text[at];
        ++at;
    }
    // Steps over the closing quote. Without one, at ends up one past text.size(), so callers must
    // test it with < and not for equality.
    ++at;
    return out;
}

}  // namespace

std::wstring TextPosition(const std::wstring& text, std::ptrdiff_t offset) {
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

bool FindRepeatedMember(const std::wstring& text, std::wstring& name, std::ptrdiff_t& offset) {
    // One set of names per open container; arrays get none.
    std::vector<std::optional<std::set<std::wstring>>> open;
    // True just after a '{' or after a comma directly inside an object, the two places where a
    // string is a member name. In {"a":"a"} the first string clears it, so the second is taken as
    // a value.
    bool expectName = false;
    std::size_t at = 0;
    while ((at = SkipBlank(text, at)) < text.size()) {
        const wchar_t c = text[at];
        if (c == L'{') {
            open.emplace_back(std::set<std::wstring>());
            expectName = true;
            ++at;
        } else if (c == L'[') {
            open.emplace_back(std::nullopt);
            expectName = false;
            ++at;
        } else if (c == L'}' || c == L']') {
            if (!open.empty())
                open.pop_back();
            expectName = false;
            ++at;
        } else if (c == L',') {
            expectName = !open.empty() && open.back().has_value();
            ++at;
        } else if (c == L'"') {
            const std::size_t start = at;
            std::wstring literal = ReadLiteral(text, at);
            if (expectName && !open.empty() && open.back().has_value()) {
                // insert reports false for a name already in this object's set. In
                // {"a":1,"b":{"a":2},"a":3} the inner "a" goes into a set of its own, and the one
                // at offset 19 is reported.
                if (!open.back()->insert(literal).second) {
                    name = std::move(literal);
                    offset = static_cast<std::ptrdiff_t>(start);
                    return true;
                }
            }
            expectName = false;
        } else {
            // Colons, numbers and words such as true are passed one character at a time, since
            // they neither open a container nor hold a name.
            ++at;
        }
    }
    return false;
}

bool ParseJsonDocument(const std::wstring& text, Json::Value& value, std::wstring& error) {
    Json::Reader reader;
    bool ok = false;
    try {
        ok = reader.parse(text.data(), text.data() + text.size(), value);
    } catch (const Json::Exception& e) {
        error = e.message();
        return false;
    }
    if (ok) {
        const std::size_t after =
            SkipBlank(text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(
                                0, std::min<std::ptrdiff_t>(value.getOffsetLimit(),
                                                            static_cast<std::ptrdiff_t>(text.size())))));
        if (after == text.size())
            return true;
        error =
            TextPosition(text, static_cast<std::ptrdiff_t>(after)) + L": text after the end of the document";
        return false;
    }
    if (reader.errors().empty()) {
        error = L"not a JSON document";
    } else {
        // Later errors are often consequences of the first, so the first alone is reported.
        const Json::Reader::ErrorInfo& first = reader.errors().front();
        error = TextPosition(text, first.tokenStart) + L": " + first.message;
    }
    return false;
}

bool ReadJsonFile(const std::wstring& path, Json::Value& value, std::wstring& error, std::wstring* text) {
    std::string bytes;
    if (ReadWholeFile(Utility::WideToUtf8(path), bytes) != FileRead::kOk) {
        error = L"cannot read " + path;
        return false;
    }
    // Removed before decoding, so that the mark neither reaches the parser nor shifts the reported
    // columns.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::wstring wide = Utility::Utf8ToWide(bytes);
    std::wstring parseError;
    if (!ParseJsonDocument(wide, value, parseError)) {
        error = path + L": " + parseError;
        return false;
    }
    // Filled on success only; after a failure the caller's text is as it was. The move comes last
    // because the parse needed the text.
    if (text != nullptr)
        *text = std::move(wide);
    return true;
}

}  // namespace Olvex::Host
