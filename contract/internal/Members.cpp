// Member readers and text helpers of the contract service.
#include "contract/internal/Members.h"

#include <cstdint>

#include "contract/internal/HashedTable.h"
#include "framework/json/MemberAccess.h"
#include "framework/json/MemberMap.h"

namespace Olvex::Contract::internal {

namespace {

// Objects of up to this many members are searched by comparing each name.
constexpr std::size_t kScannedMembers = 4;

// A constant, so that no call measures its length.
constexpr std::wstring_view kAccountIdMember = L"EAccountID";

wchar_t LowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

}  // namespace

const Json::Value* FindMember(const Json::Value& value, std::wstring_view name) {
    if (!value.isObject())
        return nullptr;
    // The names of a small object are compared in order, which costs less than the search by name.
    const Json::detail::NodeList& nodes = Json::detail::WriterAccess::object(value).nodes;
    if (nodes.size() > kScannedMembers)
        return value.find(name.data(), name.data() + name.size());
    for (const Json::detail::ObjectNode* node : nodes) {
        if (SameText(std::wstring_view(node->name(), node->length), name))
            return &node->value;
    }
    return nullptr;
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
    const Json::Value* id = FindMember(record, kAccountIdMember);
    return id != nullptr ? *id : Json::Value::null;
}

Json::Value AccountIdOf(const Json::Value& recordOrId) {
    return AccountIdRefOf(recordOrId);
}

const Json::Value& AccountIdRefOf(const Json::Value& recordOrId) {
    const Json::Value* id = FindMember(recordOrId, kAccountIdMember);
    return id != nullptr ? *id : recordOrId;
}

std::wstring ToLowerAscii(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = LowerAscii(c);
    return lower;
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
