// Reading the host's own JSON files (scenarios, starting accounts): a UTF-8 file into a Json::Value, with
// a message that says where a syntax error is.
#pragma once

#include <string>

#include "framework/json/Value.h"

namespace Olvex::Host {

// Reads the UTF-8 file (a leading byte-order mark is skipped) at `path` (a UTF-8 file name in wide text).
// False, with `error` saying what went wrong ("cannot read", or the reader's first message with its line
// and column), when the file cannot be read or is not one valid JSON document.
bool ReadJsonFile(const std::wstring& path, Json::Value& value, std::wstring& error);

// The same for a text already in memory; `error` then starts with the line and column.
bool ParseJsonDocument(const std::wstring& text, Json::Value& value, std::wstring& error);

}  // namespace Olvex::Host
