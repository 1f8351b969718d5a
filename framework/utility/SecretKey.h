// The key text of "Secret" documents, from the process-wide key settings.
#pragma once

#include <string>

namespace Olvex::Utility {

// keyText = fixed word + value + passphrase. False (keyText empty) when a key file is named but unusable.
bool SecretKeyText(const std::wstring& value, std::wstring& keyText);

// Whether a key file's text holds a well-formed word and passphrase; they are stored when it does.
bool ParseSecretKeyFile(const std::string& text, std::wstring& word, std::wstring& passphrase);

}  // namespace Olvex::Utility
