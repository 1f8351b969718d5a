// OperationResult: the result record that travels beside an operation object to QXTI::OnOperation.
#pragma once

#include "framework/json/Value.h"

// Zero-filled by whoever hands it over ("OperationResult result{};").
struct OperationResult {
    wchar_t text[520];
    Json::Value value;
};
