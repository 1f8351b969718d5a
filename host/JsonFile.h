// Reading the host's own JSON files (scenarios, starting accounts): a UTF-8 file into a Json::Value, with
// a message that says where a syntax error is.
#pragma once

#include <cstddef>
#include <string>

#include "framework/json/Value.h"

namespace Olvex::Host {

// Reads the UTF-8 file (a leading byte-order mark is skipped) at `path` (a UTF-8 file name in wide text).
// False, with `error` saying what went wrong ("cannot read", or the reader's first message with its line
// and column), when the file cannot be read or is not one valid JSON document.
// `text`, when given, receives the file's text as read.
bool ReadJsonFile(const std::wstring& path, Json::Value& value, std::wstring& error,
                  std::wstring* text = nullptr);

// The same for a text already in memory; `error` then starts with the line and column. Text after the
// document other than white space and comments is an error.
bool ParseJsonDocument(const std::wstring& text, Json::Value& value, std::wstring& error);

// A member name given twice in one object of a well-formed document `text`: false when there is none;
// otherwise true, with `name` the name and `offset` where its second mention starts. One pass over the
// text.
bool FindRepeatedMember(const std::wstring& text, std::wstring& name, std::ptrdiff_t& offset);

// "line L, column C" of a character offset into `text`.
std::wstring TextPosition(const std::wstring& text, std::ptrdiff_t offset);

}  // namespace Olvex::Host
