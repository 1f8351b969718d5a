// How the contract service reads its arguments: members of contracts and account records without copies,
// the account id of either argument shape, and ASCII case helpers.
#pragma once

#include <string>
#include <string_view>

#include "framework/json/Value.h"

namespace Olvex::Contract::internal {

// The member, or null when the value is not an object or has no such member. Never throws.
const Json::Value* FindMember(const Json::Value& value, std::wstring_view name);

inline bool HasMember(const Json::Value& value, std::wstring_view name) {
    return FindMember(value, name) != nullptr;
}

// A string's text, empty for a value of another kind (what GetJsonString gives for it with an empty
// default). The view lives as long as the value is not changed.
std::wstring_view TextOf(const Json::Value& value);

// A string member's text, empty for a member of another kind or a missing one.
inline std::wstring_view MemberText(const Json::Value& value, std::wstring_view name) {
    const Json::Value* member = FindMember(value, name);
    return member != nullptr ? TextOf(*member) : std::wstring_view();
}

// The "EAccountID" member of an account record, null when missing.
Json::Value RecordAccountId(const Json::Value& record);
// The same without a copy: the member itself, or the shared null value. Lives as long as the record is
// not changed.
const Json::Value& RecordAccountIdRef(const Json::Value& record);
// The "EAccountID" member when the value has one, else the value itself.
Json::Value AccountIdOf(const Json::Value& recordOrId);
// The same without a copy: a reference into the argument.
const Json::Value& AccountIdRefOf(const Json::Value& recordOrId);

std::wstring ToLowerAscii(std::wstring_view text);
// The first `length` characters of both texts are equal without regard to ASCII case; false when either
// is shorter.
bool StartsWithNoCaseAscii(std::wstring_view text, std::wstring_view prefix);

}  // namespace Olvex::Contract::internal
