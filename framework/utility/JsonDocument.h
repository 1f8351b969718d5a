// JSON document files, plain or encrypted, read and written whole; the options choose the form. Also where
// the key settings of "Secret" documents come from.
#pragma once

#include <string>

#include "OlvexUtility/Api.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Value.h"

namespace Olvex::Utility {

// Options (only these keys are looked at, "Secret" before "LocalSecret" before the plain forms):
//   "Secret"       encrypted; the key text is the fixed word, the option's value and the passphrase joined
//   "LocalSecret"  encrypted; the key text is the option's value
//   "NoFileCache"  (its presence only) a plain document bypasses the file cache, except that a read still
//                  uses a stream the cache already holds for the path
// Plain documents are UTF-8 styled text with CR LF line ends and no byte-order mark (one is skipped when
// reading). Encrypted documents are the AES-128-CBC ciphertext (zero IV, PKCS#7) of the styled text's
// UTF-16LE bytes under the MD5 of the key text's UTF-16LE bytes; nothing else is in the file.
//
// Every write replaces the file whole (a temporary file in the same folder, synced, then renamed over the
// old one), so an interrupted write leaves the old document or the new one, never a cut one. Writes do not
// create folders. None of these functions logs anything or throws for bad input.

// The document, or null when the file is missing, cannot be opened or decrypted, or the "Secret" key
// settings are unusable. A plain text with a syntax error (or nested too deep) gives what was read up to
// the error.
OLVEX_API Json::Value ReadJsonDocument(const std::wstring& path, const OptionMap& options);

// How much of its file a document read took in.
enum class DocumentRead {
    kNoFile,  // no file, or an empty one: a write loses nothing
    kWhole,   // the file was read whole
    kPartly,  // a file is there but was not read whole (a syntax error, nesting too deep, a read error, a
              // file that cannot be opened or decrypted): writing the document over it loses the rest
};

// ReadJsonDocument, also telling how much of the file was read.
OLVEX_API Json::Value ReadJsonDocument(const std::wstring& path, const OptionMap& options,
                                       DocumentRead& read);

enum class KeepResult {
    kKept,       // the file is also at the new name now
    kNoFile,     // there is no file at the path
    kNameTaken,  // something is at the new name already; nothing was done
    kFailed,     // the file could not be kept (the new name is left free)
};

// Keeps the file at `path` (a symbolic link followed) at `keptPath` as well, so that a later replacement
// of `path` leaves it there: a hard link when the file system has them, else a synced copy with the same
// permission bits. Never replaces anything at `keptPath`.
OLVEX_API KeepResult KeepFileAs(const std::wstring& path, const std::wstring& keptPath);

// Writes the value's styled text; a failure is silent.
OLVEX_API void WriteJsonDocument(const Json::Value& value, const std::wstring& path,
                                 const OptionMap& options);

// The decrypted document, or null (empty path, missing file, wrong key, damaged data).
OLVEX_API Json::Value ReadEncryptedJsonFile(const std::wstring& path, const std::wstring& keyText);

// True when the encrypted document was written and synced to the disk.
OLVEX_API bool WriteEncryptedJsonFile(const Json::Value& value, const std::wstring& path,
                                      const std::wstring& keyText);

// ---- "Secret" key settings ---------------------------------------------------------------------------
// The fixed word (8 ASCII letters) and the passphrase (27 printable ASCII characters, no blanks) of the
// "Secret" key text are settings, the same for every document and every module of the process. They come
// from, in this order: the key file set with SetSecretKeyFile; the key file named by the environment
// variable OLVEX_SECRET_KEY_FILE; built-in values that stay the same across releases. A key file that is
// named but unreadable or malformed makes every "Secret" read give null and every "Secret" write write
// nothing, rather than fall back to other values and write documents no one can read later.
//
// Key file: UTF-8 text, LF or CR LF line ends; blank lines and lines starting with '#' are skipped; every
// other line is name=value with nothing around the '=', and exactly these two lines must be present:
//   word=<8 ASCII letters>
//   passphrase=<27 printable ASCII characters>
// The values are never logged.

// Reads the key file now and uses it from now on; true when it is well formed. An empty path returns to
// the environment variable or the built-in values. Thread-safe.
OLVEX_API bool SetSecretKeyFile(const std::wstring& path);

}  // namespace Olvex::Utility
