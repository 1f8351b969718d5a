// JSON values from their text, for tests.
#include "framework/json/testing/JsonText.h"

#include "framework/json/MemberAccess.h"

namespace Json::testing {

Value J(const std::wstring& text) {
    return ParseJsonText(text);
}

}  // namespace Json::testing
