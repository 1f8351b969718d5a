// CJsonFile: reads from its cache and its loaded document, writes at once, on save or to the cache only.
#include "engine/JsonFile.h"

#include <ctime>
#include <utility>

#include "OlvexUtility/StringUtil.h"
#include "engine/UtcClock.h"
#include "framework/utility/JsonDocument.h"

namespace Utility = Olvex::Utility;

namespace {

// Names tried for the kept original before a write gives up: name.unreadable-<time>, then with -2, -3...
constexpr int kKeptNameAttempts = 100;

// The time stamp of a kept original's name, YYYYMMDDTHHMMSS in UTC.
std::wstring KeptNameTime() {
    const std::time_t now = static_cast<std::time_t>(Olvex::Engine::UtcNow());
    std::tm t{};
    gmtime_r(&now, &t);
    return Utility::FormatString(L"%04d%02d%02dT%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                 t.tm_hour, t.tm_min, t.tm_sec);
}

const Json::Value* FindMember(const Json::Value& object, const std::wstring& name) {
    if (!object.isObject())
        return nullptr;
    return object.find(name.data(), name.data() + name.size());
}

}  // namespace

CJsonFile::~CJsonFile() = default;

void CJsonFile::SetPath(const wchar_t* path) {
    CCritSecGuard guard(lock_);
    path_ = CfgText(path);
    Utility::DocumentRead read = Utility::DocumentRead::kNoFile;
    document_ = path_.empty() ? Json::Value() : Utility::ReadJsonDocument(path_, Utility::OptionMap(), read);
    fileNotReadWhole_ = read == Utility::DocumentRead::kPartly;
}

std::vector<std::wstring> CJsonFile::TakeNotices() {
    CCritSecGuard guard(lock_);
    return std::exchange(notices_, {});
}

void CJsonFile::Save() {
    CCritSecGuard guard(lock_);
    for (const auto& [section, keys] : deferred_)
        for (const auto& [key, text] : keys)
            SetMember(section, key, text);
    WriteDocument();
}

int CJsonFile::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
    CCritSecGuard guard(lock_);
    std::wstring text;
    int result = defaultValue;
    if (FindCached(section, key, text) || StoredText(section, key, text))
        result = Utility::WStringToInt(text);
    PutEntry(cache_, section, key, Utility::IntToWString(result).c_str());
    return result;
}

void CJsonFile::SetInt(const wchar_t* section, const wchar_t* key, int value, int mode) {
    CCritSecGuard guard(lock_);
    SetString(section, key, Utility::IntToWString(value).c_str(), mode);
}

void CJsonFile::SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value, int mode) {
    CCritSecGuard guard(lock_);
    const std::wstring sectionText = CfgText(section);
    const std::wstring keyText = CfgText(key);
    PutEntry(cache_, section, key, value);
    DropDeferred(sectionText, &keyText);
    if (mode == CFG_WRITE_NOW) {
        SetMember(sectionText, keyText, CfgText(value));
        WriteDocument();
    } else if (mode == CFG_WRITE_ON_SAVE) {
        PutEntry(deferred_, section, key, value);
    }
}

void CJsonFile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                          wchar_t* buffer, int bufferLen) {
    if (buffer == nullptr || bufferLen < 1)
        return;
    CCritSecGuard guard(lock_);
    std::wstring text;
    if (FindCached(section, key, text)) {
        Utility::CopyWString(buffer, bufferLen, text.c_str());
        return;
    }
    if (!StoredText(section, key, text))
        text = CfgText(defaultValue);
    Utility::CopyWString(buffer, bufferLen, text.c_str());
    PutEntry(cache_, section, key, buffer);
}

void CJsonFile::Remove(const wchar_t* section, const wchar_t* key, int mode) {
    CCritSecGuard guard(lock_);
    const std::wstring sectionText = CfgText(section);
    const std::wstring keyText = CfgText(key);
    auto cached = cache_.find(sectionText);
    if (cached != cache_.end()) {
        if (keyText.empty())
            cache_.erase(cached);
        else
            cached->second.erase(keyText);
    }
    DropDeferred(sectionText, keyText.empty() ? nullptr : &keyText);
    if (FindMember(document_, sectionText) != nullptr) {
        if (keyText.empty()) {
            document_.removeMember(sectionText);
        } else {
            Json::Value& stored = document_[sectionText];
            if (stored.isObject())
                stored.removeMember(keyText);
        }
    }
    if (mode == CFG_WRITE_NOW)
        WriteDocument();
}

void CJsonFile::GetJson(const wchar_t* section, const wchar_t* key, const Json::Value& defaultValue,
                        Json::Value& out) {
    CCritSecGuard guard(lock_);
    const Json::Value* stored = FindStored(section, key);
    out = stored != nullptr ? *stored : defaultValue;
}

bool CJsonFile::FindCached(const wchar_t* section, const wchar_t* key, std::wstring& out) {
    CCritSecGuard guard(lock_);
    return CIniFile::FindCached(section, key, out);
}

const Json::Value* CJsonFile::FindStored(const wchar_t* section, const wchar_t* key) const {
    const Json::Value* sectionValue = FindMember(document_, CfgText(section));
    if (sectionValue == nullptr)
        return nullptr;
    const Json::Value* value = FindMember(*sectionValue, CfgText(key));
    return value != nullptr && !value->isNull() ? value : nullptr;
}

bool CJsonFile::StoredText(const wchar_t* section, const wchar_t* key, std::wstring& out) const {
    const Json::Value* value = FindStored(section, key);
    // An array or an object has no text form; it reads as absent.
    if (value == nullptr || value->isArray() || value->isObject())
        return false;
    out = value->asString();
    return true;
}

void CJsonFile::SetMember(const std::wstring& section, const std::wstring& key, const std::wstring& text) {
    if (!document_.isObject())
        document_ = Json::Value(Json::objectValue);
    Json::Value& sectionValue = document_[section];
    if (!sectionValue.isObject())
        sectionValue = Json::Value(Json::objectValue);
    sectionValue[key] = Json::Value(text);
}

void CJsonFile::DropDeferred(const std::wstring& section, const std::wstring* key) {
    auto found = deferred_.find(section);
    if (found == deferred_.end())
        return;
    if (key != nullptr)
        found->second.erase(*key);
    if (key == nullptr || found->second.empty())
        deferred_.erase(found);
}

void CJsonFile::WriteDocument() {
    if (path_.empty())
        return;
    if (fileNotReadWhole_ && !KeepUnreadFile())
        return;
    Utility::WriteJsonDocument(document_, path_, Utility::OptionMap());
}

bool CJsonFile::KeepUnreadFile() {
    const std::wstring base = path_ + L".unreadable-" + KeptNameTime();
    for (int attempt = 1; attempt <= kKeptNameAttempts; ++attempt) {
        const std::wstring kept = attempt == 1 ? base : base + L"-" + Utility::IntToWString(attempt);
        const Utility::KeepResult result = Utility::KeepFileAs(path_, kept);
        if (result == Utility::KeepResult::kNameTaken)
            continue;
        if (result == Utility::KeepResult::kFailed)
            break;
        // Kept now, or the file went away since it was read and nothing of it is left to lose.
        if (result == Utility::KeepResult::kKept)
            notices_.push_back(L"配置文件未能完整读取，写入前已将原文件另存为 " + kept);
        fileNotReadWhole_ = false;
        return true;
    }
    notices_.push_back(L"配置文件未能完整读取，原文件无法另存，未写入 " + path_);
    return false;
}
