// The configuration store's account objects and the store's operations, each under the store's lock.
#include "engine/QXTCfg.h"

CIniAccount::~CIniAccount() = default;

// The range check comes first because the type becomes an array index: type 2 is slot 0 and type 7
// is slot 5. The account keeps ownership, so the pointer is good only as long as the account
// lives.
CIniFile* CIniAccount::GetFile(int fileType) {
    if (!IsFileType(fileType))
        return nullptr;
    std::unique_ptr<CIniFile>& file = files_[fileType - kFirstFileType];
    if (!file)
        file = std::make_unique<CIniFile>();
    return file.get();
}

CJSonAccount::~CJSonAccount() = default;

// Fills this class's own array, not the private one of the base, whose slots stay empty because
// this override never calls the base method.
CIniFile* CJSonAccount::GetFile(int fileType) {
    if (!IsFileType(fileType))
        return nullptr;
    std::unique_ptr<CJsonFile>& file = files_[fileType - kFirstFileType];
    if (!file)
        file = std::make_unique<CJsonFile>();
    return file.get();
}

CQXTCfg::~CQXTCfg() = default;

void CQXTCfg::SetLogSink(std::function<void(const std::wstring&)> sink) {
    logSink_ = std::move(sink);
}

// Only a CJsonFile collects notices; a null pointer or another kind of file gives an empty list.
// Callers do this under the store's lock, while the file cannot be removed.
std::vector<std::wstring> CQXTCfg::TakeNotices(CIniFile* file) {
    auto* json = dynamic_cast<CJsonFile*>(file);
    return json != nullptr ? json->TakeNotices() : std::vector<std::wstring>();
}

// Works on lines already copied out of the file, so it needs neither the lock nor the file
// pointer.
void CQXTCfg::Log(const std::vector<std::wstring>& notices) {
    if (!logSink_)
        return;
    for (const std::wstring& line : notices)
        logSink_(line);
}

// Null means an unknown account or a type outside 2 to 7; a valid type that was never opened is
// created here by GetFile. The result may be used only while the lock is held, since RemoveAccount
// frees the files.
CIniFile* CQXTCfg::FindFile(int fileType, const wchar_t* accountKey) {
    auto found = accounts_.find(CfgText(accountKey));
    return found != accounts_.end() ? found->second->GetFile(fileType) : nullptr;
}

void CQXTCfg::Open(const wchar_t* path, int fileType, const wchar_t* accountKey) {
    CCritSecGuard guard(lock_);
    const std::wstring key = CfgText(accountKey);
    auto found = accounts_.find(key);
    if (found != accounts_.end()) {
        // A type outside the range is ignored here, and the account keeps the files it has.
        if (CIniFile* file = found->second->GetFile(fileType))
            file->SetPath(path);
        return;
    }
    // The account is built aside and enters the map only after GetFile has accepted the type. If
    // type 8 left an empty account behind, a later GetString of type 2 would write the default
    // instead of leaving the buffer alone.
    auto account = std::make_unique<CJSonAccount>();
    CIniFile* file = account->GetFile(fileType);
    if (file == nullptr)
        return;
    file->SetPath(path);
    accounts_.emplace(key, std::move(account));
}

// Save and the three writers below share one pattern: change the file and collect its notices
// under the lock, then log after the inner block has released it. Logging inside would block a
// sink that waits for another user of the store.
void CQXTCfg::Save(int fileType, const wchar_t* accountKey) {
    std::vector<std::wstring> notices;
    {
        CCritSecGuard guard(lock_);
        if (CIniFile* file = FindFile(fileType, accountKey)) {
            file->Save();
            notices = TakeNotices(file);
        }
    }
    Log(notices);
}

void CQXTCfg::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                        wchar_t* buffer, int bufferLen, int fileType, const wchar_t* accountKey) {
    CCritSecGuard guard(lock_);
    if (CIniFile* file = FindFile(fileType, accountKey))
        file->GetString(section, key, defaultValue, buffer, bufferLen);
}

void CQXTCfg::GetJson(const wchar_t* section, const wchar_t* key, const Json::Value& defaultValue,
                      Json::Value& out, int fileType, const wchar_t* accountKey) {
    CCritSecGuard guard(lock_);
    if (CIniFile* file = FindFile(fileType, accountKey))
        file->GetJson(section, key, defaultValue, out);
}

int CQXTCfg::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue, int fileType,
                    const wchar_t* accountKey) {
    CCritSecGuard guard(lock_);
    CIniFile* file = FindFile(fileType, accountKey);
    // Two defaults meet here: the store's own when there is no file, and the file's when the key
    // is not found.
    return file != nullptr ? file->GetInt(section, key, defaultValue) : defaultValue;
}

void CQXTCfg::SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value, int fileType,
                        int mode, const wchar_t* accountKey) {
    std::vector<std::wstring> notices;
    {
        CCritSecGuard guard(lock_);
        if (CIniFile* file = FindFile(fileType, accountKey)) {
            file->SetString(section, key, value, mode);
            // The notices are taken before the lock is released, because afterwards another thread
            // could remove the account and its file.
            notices = TakeNotices(file);
        }
    }
    Log(notices);
}

void CQXTCfg::SetInt(const wchar_t* section, const wchar_t* key, int value, int fileType, int mode,
                     const wchar_t* accountKey) {
    std::vector<std::wstring> notices;
    {
        CCritSecGuard guard(lock_);
        if (CIniFile* file = FindFile(fileType, accountKey)) {
            file->SetInt(section, key, value, mode);
            notices = TakeNotices(file);
        }
    }
    Log(notices);
}

void CQXTCfg::Remove(const wchar_t* section, const wchar_t* key, int fileType, int mode,
                     const wchar_t* accountKey) {
    std::vector<std::wstring> notices;
    {
        CCritSecGuard guard(lock_);
        if (CIniFile* file = FindFile(fileType, accountKey)) {
            file->Remove(section, key, mode);
            notices = TakeNotices(file);
        }
    }
    Log(notices);
}

// The key is used as given, as a wstring cannot be null. Deferred entries of a removed account are
// lost with it.
bool CQXTCfg::RemoveAccount(const std::wstring& accountKey) {
    CCritSecGuard guard(lock_);
    // Clearing gives false even when there were accounts to drop, so the result does not tell
    // whether anything was removed.
    if (accountKey.empty()) {
        accounts_.clear();
        return false;
    }
    return accounts_.erase(accountKey) > 0;
}
