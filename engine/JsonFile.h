// CJsonFile: the configuration file the store uses, a plain JSON document of sections holding keys with
// text values, read and written through the process-wide file cache.
#pragma once

#include <string>
#include <vector>

#include "engine/IniFile.h"
#include "framework/json/Value.h"

// File form: {"section": {"key": "text", ...}, ...}, integers stored as their decimal text. Values found
// in a file that are numbers or booleans read as their text; a value that is an array or an object, and a
// section that is not an object, read as absent. A missing or unreadable file reads as no document.
//
// Every operation runs under the file's own lock. Writing or removing a key in any mode drops its
// deferred entry (removing a section drops the section's), so that a later Save never puts back an older
// value. A file without a path (a file type used before it was opened) keeps its changes in memory and
// writes nothing. Null texts are read as empty texts.
//
// A file that is there but was not read whole (a syntax error part way, a read error, a file that cannot
// be opened) is never written over while only part of it is known: the first write keeps the original
// beside it as "<path>.unreadable-<YYYYMMDDTHHMMSS, UTC>" (with "-2", "-3"... when that name is taken)
// and leaves a notice saying so. When the original cannot be kept, nothing is written and a notice says
// that; the next write tries again.
class CJsonFile : public CIniFile {
public:
    CJsonFile() = default;
    ~CJsonFile() override;

    // Stores the path and loads its document in place of the loaded one; the cache and the deferred
    // entries stay as they were.
    void SetPath(const wchar_t* path) override;
    // Sets every deferred entry in the document and writes the whole document. The deferred entries stay.
    void Save() override;
    int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) override;
    void SetInt(const wchar_t* section, const wchar_t* key, int value, int mode) override;
    // CFG_WRITE_NOW sets the document's member (the document and the section become objects when they
    // are not) and writes the whole document; CFG_WRITE_ON_SAVE defers the entry; any other mode only
    // caches it.
    void SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value, int mode) override;
    void GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                   int bufferLen) override;
    // An empty key removes the whole section, from the cache and the document; CFG_WRITE_NOW then writes
    // the document, other modes leave the file as it is until a later write.
    void Remove(const wchar_t* section, const wchar_t* key, int mode) override;
    // The document's value of the section and key (any kind), else the default; the cache is not used.
    void GetJson(const wchar_t* section, const wchar_t* key, const Json::Value& defaultValue,
                 Json::Value& out) override;
    bool FindCached(const wchar_t* section, const wchar_t* key, std::wstring& out) override;

    // The log lines of what the writes did to keep a file that was not read whole, oldest first; taken
    // from the file.
    std::vector<std::wstring> TakeNotices();

private:
    // The stored value of section and key, or null when absent or null.
    const Json::Value* FindStored(const wchar_t* section, const wchar_t* key) const REQUIRES(lock_);
    // The stored value's text, when it has one.
    bool StoredText(const wchar_t* section, const wchar_t* key, std::wstring& out) const REQUIRES(lock_);
    // document[section][key] = text, making objects of what is not one.
    void SetMember(const std::wstring& section, const std::wstring& key, const std::wstring& text)
        REQUIRES(lock_);
    // Drops the deferred entry of the key, or of the whole section when key is null.
    void DropDeferred(const std::wstring& section, const std::wstring* key) REQUIRES(lock_);
    void WriteDocument() REQUIRES(lock_);
    // Keeps the original that was not read whole under a new name; false when it could not be kept.
    bool KeepUnreadFile() REQUIRES(lock_);

    Json::Value document_ GUARDED_BY(lock_);
    bool fileNotReadWhole_ = false;
    std::vector<std::wstring> notices_;
    CCritSec lock_;
};
