// Lets test failures print JSON values as their compact text. Test-only.
#pragma once

#include <ostream>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Json {
inline void PrintTo(const Value& value, std::ostream* out) {
    *out << Olvex::Utility::WideToUtf8(JsonToFastString(value));
}
}  // namespace Json
