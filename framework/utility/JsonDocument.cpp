// Reading and writing whole JSON document files, plain (through the file cache unless told otherwise) or
// encrypted.
#include "framework/utility/JsonDocument.h"

#include <errno.h>
#include <sys/stat.h>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/utility/AtomicFile.h"
#include "framework/utility/DocumentCodec.h"
#include "framework/utility/FileCache.h"
#include "framework/utility/SecretKey.h"

namespace Olvex::Utility {
namespace {

// The options decide how a document file is read or written: "Secret" is looked for first, then
// "LocalSecret", and without either the document is plain. Reading and writing test them in the
// same order, so the same options lead to the same form both ways. Reads also report whether the
// whole document was taken in, and NotReadWhole looks at the path to tell a missing or empty file
// from one that holds something. Writes that go around the cache tell it afterwards, so that its
// stream moves to the new file.
const std::wstring kSecret = L"Secret";
const std::wstring kLocalSecret = L"LocalSecret";
const std::wstring kNoFileCache = L"NoFileCache";

// What a read that did not take in a whole document found at the path.
DocumentRead NotReadWhole(const std::wstring& path) {
    if (path.empty())
        return DocumentRead::kNoFile;
    struct stat st;
    // ENOENT and ENOTDIR mean that nothing has this name. Any other error, such as a folder that
    // may not be searched, leaves it open whether a document is there, so it counts as partly
    // read.
    if (stat(ToFileName(path).c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DocumentRead::kNoFile : DocumentRead::kPartly;
    return S_ISREG(st.st_mode) && st.st_size == 0 ? DocumentRead::kNoFile : DocumentRead::kPartly;
}

Json::Value ReadEncrypted(const std::wstring& path, const std::wstring& keyText, DocumentRead& read) {
    Json::Value value = ReadEncryptedJsonFile(path, keyText);
    // A null value stands for failure here, so a file that decrypts to a JSON null is not reported
    // as whole either.
    read = value.isNull() ? NotReadWhole(path) : DocumentRead::kWhole;
    return value;
}

}  // namespace

Json::Value ReadJsonDocument(const std::wstring& path, const OptionMap& options) {
    DocumentRead read;
    return ReadJsonDocument(path, options, read);
}

Json::Value ReadJsonDocument(const std::wstring& path, const OptionMap& options, DocumentRead& read) {
    if (auto secret = options.find(kSecret); secret != options.end()) {
        std::wstring keyText;
        // Without a key text the file is not opened, and a file with content is reported as partly
        // read.
        if (!SecretKeyText(secret->second, keyText)) {
            read = NotReadWhole(path);
            return Json::Value();
        }
        return ReadEncrypted(path, keyText, read);
    }
    if (auto local = options.find(kLocalSecret); local != options.end())
        return ReadEncrypted(path, local->second, read);

    Json::Value value;
    bool whole = false;
    // An existing stream is used even with "NoFileCache", so both kinds of read give the same
    // document after someone else has replaced the file.
    if (options.count(kNoFileCache) == 0 || CFileCache::Exists(path)) {
        whole = CFileCache::Read(path, value);
    } else {
        std::string bytes;
        // A failed read skips the parser and leaves `value` null, unlike CFileCache::Read, which
        // parses the bytes it got.
        whole = ReadWholeFile(ToFileName(path), bytes) && ParsePlainDocument(bytes, value);
    }
    read = whole ? DocumentRead::kWhole : NotReadWhole(path);
    return value;
}

KeepResult KeepFileAs(const std::wstring& path, const std::wstring& keptPath) {
    return KeepFile(ToFileName(path), ToFileName(keptPath));
}

void WriteJsonDocument(const Json::Value& value, const std::wstring& path, const OptionMap& options) {
    if (auto secret = options.find(kSecret); secret != options.end()) {
        std::wstring keyText;
        // When no key text can be had, nothing is written; the document does not fall back to
        // plain text.
        if (SecretKeyText(secret->second, keyText))
            WriteEncryptedJsonFile(value, path, keyText);
        return;
    }
    if (auto local = options.find(kLocalSecret); local != options.end()) {
        WriteEncryptedJsonFile(value, path, local->second);
        return;
    }
    if (options.count(kNoFileCache) == 0) {
        CFileCache::Write(value, path);
        return;
    }
    if (ReplaceFile(ToFileName(path), EncodePlainDocument(value)) != ReplaceResult::kNotWritten)
        CFileCache::FollowReplacedFile(path);
}

Json::Value ReadEncryptedJsonFile(const std::wstring& path, const std::wstring& keyText) {
    if (path.empty())
        return Json::Value();
    std::string cipher;
    if (!ReadWholeFile(ToFileName(path), cipher))
        return Json::Value();
    return DecryptDocument(cipher, keyText);
}

bool WriteEncryptedJsonFile(const Json::Value& value, const std::wstring& path, const std::wstring& keyText) {
    if (path.empty())
        return false;
    std::string cipher;
    try {
        // Encryption finishes before the file is touched, so a failure here leaves the old
        // document in place.
        cipher = EncryptDocument(value, keyText);
    } catch (const AESEncryptException&) {
        return false;
    }
    // A new encrypted document is for its owner only; a replaced one keeps the bits it had.
    const ReplaceResult result = ReplaceFile(ToFileName(path), cipher, 0600);
    if (result != ReplaceResult::kNotWritten)
        CFileCache::FollowReplacedFile(path);
    // The stream above moves as soon as the file is replaced, but true needs kDurable. False can
    // therefore also mean that the new document is already in place.
    return result == ReplaceResult::kDurable;
}

}  // namespace Olvex::Utility
