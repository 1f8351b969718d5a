// The member access functions, the text forms of a value and the text parse.
#include "framework/json/MemberAccess.h"

#include "framework/json/MemberMap.h"
#include "framework/json/Reader.h"

namespace {

// Reads members of JSON objects without throwing, turns values into text and parses text back. The
// getters share one path: this lookup gives null for a non-object or a missing name, then the
// getter tests the member's kind before converting it, and falls back to its default if either
// step fails. The lookup passes a begin and an end, so a name needs no terminating NUL and may
// contain one. The member views and the name walk read the object's sorted nodes directly instead.
const Json::Value* findMember(const Json::Value& value, std::wstring_view name) {
    if (!value.isObject())
        return nullptr;
    return value.find(name.data(), name.data() + name.size());
}

}  // namespace

std::wstring GetJsonString(const Json::Value& value, std::wstring_view name,
                           const std::wstring& defaultValue) {
    const Json::Value* member = findMember(value, name);
    if (member == nullptr || !member->isString())
        return defaultValue;
    return member->asString();
}

int GetJsonInt(const Json::Value& value, std::wstring_view name, int defaultValue) {
    const Json::Value* member = findMember(value, name);
    // The test comes before asInt so that no conversion can fail: 5.0 gives 5, while 5.5, the text
    // "5" and 2147483648 give the default.
    if (member == nullptr || !member->isInt())
        return defaultValue;
    return member->asInt();
}

double GetJsonDouble(const Json::Value& value, std::wstring_view name, double defaultValue) {
    const Json::Value* member = findMember(value, name);
    // The real kind is tested apart from isIntegral because 5.5 is a real without being integral.
    if (member == nullptr || !(member->type() == Json::realValue || member->isIntegral()))
        return defaultValue;
    return member->asDouble();
}

bool GetJsonBool(const Json::Value& value, std::wstring_view name) {
    const Json::Value* member = findMember(value, name);
    return member != nullptr && member->isBool() && member->asBool();
}

Json::Value GetJsonMember(const Json::Value& value, std::wstring_view name, const Json::Value& defaultValue) {
    const Json::Value* member = findMember(value, name);
    return member ? *member : defaultValue;
}

bool HasJsonMember(const Json::Value& value, const Json::Value& name) {
    if (!value.isObject())
        return false;
    // A string name must lose its quotation marks here; its compact text would look for a member
    // whose name includes them.
    const std::wstring text = JsonToString(name);
    return value.find(text.data(), text.data() + text.size()) != nullptr;
}

std::size_t JsonMemberViews(const Json::Value& value, JsonMemberView* out, std::size_t capacity) {
    if (!value.isObject())
        return 0;
    const Json::detail::NodeList& nodes = Json::detail::WriterAccess::object(value).nodes;
    const std::size_t count = nodes.size();
    // With 4 members and room for 3, three views are written and 4 is returned. With capacity 0,
    // `out` is not touched.
    const std::size_t written = count < capacity ? count : capacity;
    for (std::size_t i = 0; i < written; ++i) {
        const Json::detail::ObjectNode* node = nodes[i];
        std::uint32_t textLength = 0;
        // The kind is tested first because WriterAccess::text reads the payload as a string
        // pointer without checking.
        const wchar_t* text = node->value.type() == Json::stringValue
                                  ? Json::detail::WriterAccess::text(node->value, &textLength)
                                  : nullptr;
        out[i] =
            JsonMemberView{std::wstring_view(node->name(), node->length), &node->value, text, textLength};
    }
    return count;
}

bool AnyJsonMemberName(const Json::Value& value, bool (*test)(const wchar_t* begin, const wchar_t* end)) {
    if (value.isObject()) {
        // The nodes directly: this runs over every member of every logged request.
        for (const Json::detail::ObjectNode* node : Json::detail::WriterAccess::object(value).nodes) {
            // A member's name is tested before the names inside its value, which gives the
            // depth-first order.
            if (test(node->name(), node->name() + node->length))
                return true;
            const Json::Value& member = node->value;
            if ((member.isObject() || member.isArray()) && AnyJsonMemberName(member, test))
                return true;
        }
    } else if (value.isArray()) {
        for (const Json::Value& element : value) {
            if ((element.isObject() || element.isArray()) && AnyJsonMemberName(element, test))
                return true;
        }
    }
    return false;
}

std::wstring JsonToString(const Json::Value& value) {
    if (value.isString())
        return value.asString();
    return value.toFastString();
}

std::wstring JsonToFastString(const Json::Value& value) {
    return value.toFastString();
}

Json::Value ParseJsonText(const std::wstring& text) {
    // Declared outside the try block so that what was read survives an exception.
    Json::Value root;
    Json::Reader reader;
    try {
        reader.parse(text.data(), text.data() + text.size(), root);
    } catch (const Json::Exception&) {
        // Too deep a text ends the parse like a syntax error: the caller gets what was read.
    }
    return root;
}
