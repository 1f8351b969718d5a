// Reading and writing whole JSON document files, plain (through the file cache unless told otherwise) or
// encrypted.
#include "OlvexUtility/JsonDocument.h"

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/FileCache.h"
#include "framework/utility/AtomicFile.h"
#include "framework/utility/DocumentCodec.h"
#include "framework/utility/SecretKey.h"

namespace Olvex::Utility {
namespace {

const std::wstring kSecret = L"Secret";
const std::wstring kLocalSecret = L"LocalSecret";
const std::wstring kNoFileCache = L"NoFileCache";

}  // namespace

Json::Value ReadJsonDocument(const std::wstring& path, const OptionMap& options) {
    if (auto secret = options.find(kSecret); secret != options.end()) {
        std::wstring keyText;
        if (!SecretKeyText(secret->second, keyText))
            return Json::Value();
        return ReadEncryptedJsonFile(path, keyText);
    }
    if (auto local = options.find(kLocalSecret); local != options.end())
        return ReadEncryptedJsonFile(path, local->second);

    Json::Value value;
    if (options.count(kNoFileCache) == 0 || CFileCache::Exists(path)) {
        CFileCache::Read(path, value);
        return value;
    }
    std::string bytes;
    if (ReadWholeFile(ToFileName(path), bytes))
        ParsePlainDocument(bytes, value);
    return value;
}

void WriteJsonDocument(const Json::Value& value, const std::wstring& path, const OptionMap& options) {
    if (auto secret = options.find(kSecret); secret != options.end()) {
        std::wstring keyText;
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
        cipher = EncryptDocument(value, keyText);
    } catch (const AESEncryptException&) {
        return false;
    }
    // A new encrypted document is for its owner only; a replaced one keeps the bits it had.
    const ReplaceResult result = ReplaceFile(ToFileName(path), cipher, 0600);
    if (result != ReplaceResult::kNotWritten)
        CFileCache::FollowReplacedFile(path);
    return result == ReplaceResult::kDurable;
}

}  // namespace Olvex::Utility
