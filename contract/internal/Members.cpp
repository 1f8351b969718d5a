// Member readers and text helpers of the contract service.
#include "contract/internal/Members.h"

#include <cstdint>

#include "framework/json/MemberAccess.h"

namespace Olvex::Contract::internal {

namespace {

wchar_t LowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

}  // namespace

const Json::Value* FindMember(const Json::Value& value, std::wstring_view name) {
    if (!value.isObject())
        return nullptr;
    return value.find(name.data(), name.data() + name.size());
}

std::wstring_view TextOf(const Json::Value& value) {
    const wchar_t* begin = nullptr;
    const wchar_t* end = nullptr;
    if (!value.getString(&begin, &end))
        return {};
    return std::wstring_view(begin, static_cast<std::size_t>(end - begin));
}

Json::Value RecordAccountId(const Json::Value& record) {
    return GetJsonMember(record, L"EAccountID", Json::Value());
}

const Json::Value& RecordAccountIdRef(const Json::Value& record) {
    const Json::Value* id = FindMember(record, L"EAccountID");
    return id != nullptr ? *id : Json::Value::null;
}

Json::Value AccountIdOf(const Json::Value& recordOrId) {
    return AccountIdRefOf(recordOrId);
}

const Json::Value& AccountIdRefOf(const Json::Value& recordOrId) {
    const Json::Value* id = FindMember(recordOrId, L"EAccountID");
    return id != nullptr ? *id : recordOrId;
}

std::wstring ToLowerAscii(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = LowerAscii(c);
    return lower;
}

bool EqualNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && StartsWithNoCaseAscii(a, b);
}

std::size_t HashNoCaseAscii(std::wstring_view text) {
    // FNV-1a over the folded characters.
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint32_t>(LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool StartsWithNoCaseAscii(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    return true;
}

}  // namespace Olvex::Contract::internal
