// The member access functions through which the system reads JSON objects without throwing, the text
// forms of a value, and the parse of a text into a value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OlvexUtility/Api.h"
#include "framework/json/Value.h"

// Names are taken as views so that a literal name costs no allocation; the member is what
// Json::Value::find gives for the name's full text. Each getter gives its default when the value is not
// an object, the member is missing or its kind does not fit, and never throws.

// The member's text when it is a string.
OLVEX_API std::wstring GetJsonString(const Json::Value& value, std::wstring_view name,
                                     const std::wstring& defaultValue);
// The member when it passes isInt (an int or uint within the 32-bit signed range, or an integral real
// within it).
OLVEX_API int GetJsonInt(const Json::Value& value, std::wstring_view name, int defaultValue);
// The member when it is a real or passes isIntegral.
OLVEX_API double GetJsonDouble(const Json::Value& value, std::wstring_view name, double defaultValue);
// The member when it is a boolean; else false.
OLVEX_API bool GetJsonBool(const Json::Value& value, std::wstring_view name);
// A copy of the member whatever its kind, null included.
OLVEX_API Json::Value GetJsonMember(const Json::Value& value, std::wstring_view name,
                                    const Json::Value& defaultValue);
// True when the value is an object holding the member named by JsonToString(name) (so the number 54
// names "54"); false for every value that is not an object.
OLVEX_API bool HasJsonMember(const Json::Value& value, const Json::Value& name);

// A member of an object as JsonMemberViews gives it: its name, its value and, when the value is a string
// with a text, that text (else null), all inside the object.
struct JsonMemberView {
    std::wstring_view name;
    const Json::Value* value;
    const wchar_t* text;
    std::size_t textLength;
};
// The object's members in name order into `out`, at most `capacity` of them, in one call: what reading a
// small record member by member costs least. Gives how many members the object has (0 for a value that
// is not an object), which may be more than were written. The views live as long as the object is not
// changed.
OLVEX_API std::size_t JsonMemberViews(const Json::Value& value, JsonMemberView* out, std::size_t capacity);

// True when `test` accepts the name of a member of the value or of any value within it, walked depth
// first and stopped at the first name accepted; false for a value that holds no object.
OLVEX_API bool AnyJsonMemberName(const Json::Value& value,
                                 bool (*test)(const wchar_t* begin, const wchar_t* end));

// A string's own text (no quotation marks, no escapes); for any other value its compact text.
OLVEX_API std::wstring JsonToString(const Json::Value& value);
// The compact text (toFastString), without a final line feed.
OLVEX_API std::wstring JsonToFastString(const Json::Value& value);
// The value read from the text. The parse result is not reported: after a syntax error (or nesting
// deeper than the reader's limit) the value holds what was read up to the error; an empty text gives null.
OLVEX_API Json::Value ParseJsonText(const std::wstring& text);
