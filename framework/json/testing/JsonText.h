// J: a JSON value from its text, for tables of cases in every test. Test-only; nothing of the product
// links it.
#pragma once

#include <string>

#include "framework/json/Value.h"

namespace Json::testing {

// The value that `text` holds; null when it is not JSON.
Value J(const std::wstring& text);

}  // namespace Json::testing
