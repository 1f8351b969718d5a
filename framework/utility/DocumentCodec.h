// The byte forms of stored JSON documents: plain UTF-8 text with CR LF line ends, and AES-128-CBC
// ciphertext of the UTF-16LE text under an MD5 key. Shared by the document functions and the file cache.
#pragma once

#include <string>
#include <string_view>

#include "framework/json/Value.h"

namespace Olvex::Utility {

// The styled text of the value in UTF-8, each LF stored as CR LF, no byte-order mark.
std::string EncodePlainDocument(const Json::Value& value);

// Reads a plain document: a UTF-8 byte-order mark is skipped, CR LF reads as LF, and the text ends at its
// first U+FFFF as the reader's stream form does. True when the text parsed without error; otherwise `root`
// holds what was read up to the error. Nesting deeper than the reader allows counts as a syntax error.
bool ParsePlainDocument(std::string_view bytes, Json::Value& root);

// The ciphertext of the value's styled text as UTF-16LE bytes, under the key MD5(UTF-16LE of keyText)
// and a zero IV. Throws AESEncryptException when the cipher refuses.
std::string EncryptDocument(const Json::Value& value, const std::wstring& keyText);

// The document held in the ciphertext, or null when it cannot be decrypted (wrong key, damaged or empty
// data). Never throws for any input.
Json::Value DecryptDocument(std::string_view cipher, const std::wstring& keyText);

// The whole file (UTF-8 name); false when it cannot be opened or read, or is not a regular file.
bool ReadWholeFile(const std::string& name, std::string& bytes);

// A descriptor of the regular file, open for reading; -1 when it cannot be opened or is something else
// (a folder, a pipe, a device), which is never waited for.
int OpenRegularFile(const std::string& name);

// Reads the open file from its beginning to its end into `bytes` (what was read before an error stays).
bool ReadFrom(int fd, std::string& bytes);

}  // namespace Olvex::Utility
