// The engine's configuration store: per account key, up to six configuration files (file types 2 to 7),
// each remembering every value it read or wrote.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/IniFile.h"
#include "engine/JsonFile.h"
#include "framework/json/Value.h"

// One account's configuration files, one per file type 2 to 7, each made on its first request and kept
// until the account object goes. This base makes CIniFile objects.
class CIniAccount {
public:
    static constexpr int kFirstFileType = 2;
    static constexpr int kLastFileType = 7;

    CIniAccount() = default;
    CIniAccount(const CIniAccount&) = delete;
    CIniAccount& operator=(const CIniAccount&) = delete;
    virtual ~CIniAccount();

    // The file of a type 2 to 7, made on the first request; null for any other type.
    virtual CIniFile* GetFile(int fileType);

protected:
    static bool IsFileType(int fileType) { return fileType >= kFirstFileType && fileType <= kLastFileType; }

private:
    std::unique_ptr<CIniFile> files_[kLastFileType - kFirstFileType + 1];
};

// The account object the store makes: its files are CJsonFile objects.
class CJSonAccount : public CIniAccount {
public:
    CJSonAccount() = default;
    ~CJSonAccount() override;

    CIniFile* GetFile(int fileType) override;

private:
    std::unique_ptr<CJsonFile> files_[kLastFileType - kFirstFileType + 1];
};

// The store. An account key that is null or empty names the default account, whose key is the empty
// text. Every operation holds the store's lock for its whole run, file input and output included; any
// thread. Lock order: the store's lock, then a file's lock, then the file cache's locks.
//
// When the account key has no account object, or the file type is outside 2 to 7, GetString leaves the
// buffer as it was, GetJson leaves `out` as it was, GetInt gives the default and the others do nothing.
// For an existing account, a file type that was never opened gets a file without a path or document, so
// its reads give the defaults and its writes stay in memory. Deleting the store writes nothing: deferred
// entries that were not saved are dropped.
class CQXTCfg {
public:
    CQXTCfg() = default;
    CQXTCfg(const CQXTCfg&) = delete;
    CQXTCfg& operator=(const CQXTCfg&) = delete;
    virtual ~CQXTCfg();

    // Opens (and loads) the file of the type at the path. A new account key enters the store only when
    // the file type is 2 to 7. Opening another path for the same key and type loads the new document but
    // keeps the file's cache and deferred entries.
    void Open(const wchar_t* path, int fileType, const wchar_t* accountKey);
    void Save(int fileType, const wchar_t* accountKey);
    void GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                   int bufferLen, int fileType, const wchar_t* accountKey);
    void GetJson(const wchar_t* section, const wchar_t* key, const Json::Value& defaultValue,
                 Json::Value& out, int fileType, const wchar_t* accountKey);
    int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue, int fileType,
               const wchar_t* accountKey);
    void SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value, int fileType, int mode,
                   const wchar_t* accountKey);
    void SetInt(const wchar_t* section, const wchar_t* key, int value, int fileType, int mode,
                const wchar_t* accountKey);
    void Remove(const wchar_t* section, const wchar_t* key, int fileType, int mode,
                const wchar_t* accountKey);
    // A non-empty key: drops that account and its files, true; false when the key has no account. The
    // empty key drops every account (the default account's too) and gives false.
    bool RemoveAccount(const std::wstring& accountKey);

    // Where the lines go that tell what a write did to keep a file that was not read whole (the engine's
    // log). Called after the store's lock is released, so it may take locks that come before it. Set
    // before the store is used; without one the lines are dropped.
    void SetLogSink(std::function<void(const std::wstring&)> sink);

private:
    static std::vector<std::wstring> TakeNotices(CIniFile* file);
    void Log(const std::vector<std::wstring>& notices);

    // The file of an existing account, or null.
    CIniFile* FindFile(int fileType, const wchar_t* accountKey) REQUIRES(lock_);

    CCritSec lock_;
    std::map<std::wstring, std::unique_ptr<CIniAccount>> accounts_ GUARDED_BY(lock_);
    std::function<void(const std::wstring&)> logSink_;
};
