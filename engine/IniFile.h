// The configuration file base of the configuration store: its lock types, entry maps and write modes, and
// CIniFile, which caches every value read or written and keeps deferred entries until a save.
#pragma once

#include <map>
#include <string>

#include "framework/json/Value.h"
#include "port/CriticalSection.h"

// Write modes of every configuration write. Any other value only updates the cache: the value reads back
// in this process but never reaches the file.
constexpr int CFG_WRITE_NOW = 2;
constexpr int CFG_WRITE_ON_SAVE = 3;

// The store's lock types: a critical section owned by its object (the owning thread may enter it again)
// and the guard that holds one for a scope.
using CCritSec = Olvex::Port::CriticalSection;
using CCritSecGuard = Olvex::Port::SectionGuard;

// Section name -> (key -> text), ordered by the wide texts.
using CfgEntryMap = std::map<std::wstring, std::map<std::wstring, std::wstring>>;

// A configuration file. As a class of its own it keeps a private-profile (INI) file: "[section]" lines
// and "key=value" lines, UTF-8, section and key names matched without regard to ASCII letter case. It
// takes no lock; the store serialises its calls. Null texts are read as empty texts.
class CIniFile {
public:
    CIniFile() = default;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    virtual ~CIniFile();
    // Only stores the path.
    virtual void SetPath(const wchar_t* path);
    // Writes every deferred entry to the file; they stay deferred, so every later save writes them again.
    virtual void Save();
    // Cache, else the file's entry converted like _wtoi (the default when it has none); the result's
    // decimal text is cached.
    virtual int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue);
    virtual void SetInt(const wchar_t* section, const wchar_t* key, int value, int mode);
    // Cache first; CFG_WRITE_NOW writes the one entry to the file, CFG_WRITE_ON_SAVE defers it.
    virtual void SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value, int mode);
    // Cache, else the file's entry, else the default; at most bufferLen - 1 characters, always terminated,
    // and what stands in the buffer is cached. A null buffer or a bufferLen below 1 is left alone.
    virtual void GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                           wchar_t* buffer, int bufferLen);
    // Does nothing in the INI form.
    virtual void Remove(const wchar_t* section, const wchar_t* key, int mode);
    // Does nothing in the INI form.
    virtual void GetJson(const wchar_t* section, const wchar_t* key, const Json::Value& defaultValue,
                         Json::Value& out);
    // True and the cached text when the cache holds the section and the key.
    virtual bool FindCached(const wchar_t* section, const wchar_t* key, std::wstring& out);
    // Adds the entry to the map, or replaces the text of the one there (making the section when missing).
    virtual void PutEntry(CfgEntryMap& map, const wchar_t* section, const wchar_t* key, const wchar_t* value);

    const std::wstring& Path() const { return path_; }

protected:
    std::wstring path_;
    CfgEntryMap cache_;
    CfgEntryMap deferred_;
};

// The text of a possibly null wide text.
inline std::wstring CfgText(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring();
}
