// The simulated trade configuration service "Olvex.Platform.Service.QXTConfig": the client's settings
// tables, global values and derived order parameters, read from one JSON file and written back to it.
#pragma once

#include <string>
#include <vector>

#include "Olvex/Interface/Settings.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// The file "QXTConfig.json" of the folder given at construction, a UTF-8 JSON object:
//   {
//     "Global": {key: value},                     ReadGlobalInt, ReadGlobalString
//     "Tables": {table name: {key: value}},       the settings tables (HasItem, Read..., Write...)
//     "OrderSections": {category: table name},    GetOrderSectionName
//     "SelfTradePrevention": {category: bool},    IsSelfTradePreventionOn
//     "ReorderParams": {category: value},         GetReorderParams
//     "AutoCancelParams": {category: value},      GetAutoCancelParams
//     "PositionStopParams": {category: value},    GetPositionStopParams (out["PositionStop"] = value)
//     "SuspendOrderMode": text,                   GetSuspendOrderMode: its first character
//     "Operation94Contracts": [contract, ...]     Operation94: true for a contract listed there
//   }
// Every member may be missing. Reads are typed: ReadInt finds only integers (an integral real counts),
// ReadBool only booleans, ReadString only texts; anything else counts as missing and leaves `out` alone.
// The trailing mode argument of the reads is not used.
//
// Writes change the tables at once and rewrite the whole file (through a temporary file renamed over it).
// A file that exists but cannot be read as a JSON object is never overwritten: the service then starts
// empty, keeps its changes in memory only and says so through LoadFailed. Without a folder (empty text)
// nothing is read or written. Every operation may run on any thread.
class QXTConfigService final : public HostService, public Interface::QXTConfigI {
public:
    explicit QXTConfigService(const std::wstring& folder);
    ~QXTConfigService() override;

    // True when the file existed but could not be read.
    bool LoadFailed() const { return loadFailed_; }
    // False when the last rewrite of the file failed (the change is kept in memory).
    bool LastSaveSucceeded() const;
    // The whole document as it is now.
    Json::Value Document() const;

    // [table] asks for the table, [table, key] for one item; any other path answers false.
    bool HasItem(const std::vector<std::wstring>& path) override;
    void WriteBool(const std::wstring& section, const std::wstring& key, const bool& value) override;
    void WriteSection(const std::wstring& section, const Json::Value& table) override;
    bool ReadInt(const std::wstring& section, const std::wstring& key, int& out, int mode) override;
    bool ReadGlobalInt(const std::wstring& key, int& out, int mode) override;
    bool ReadBool(const std::wstring& section, const std::wstring& key, bool& out, int mode) override;
    bool ReadSection(const std::wstring& section, Json::Value& out, int mode) override;
    bool ReadString(const std::wstring& section, const std::wstring& key, std::wstring& out,
                    int mode) override;
    bool ReadGlobalString(const std::wstring& key, std::wstring& out, int mode) override;
    // `out` unchanged for a category without an entry.
    void GetOrderSectionName(std::wstring& out, const std::wstring& category) override;
    bool IsSelfTradePreventionOn(const std::wstring& category) override;
    // The user's self-trade prevention switch of a market, kept in the file.
    void SetSelfTradePrevention(const std::wstring& category, bool on);
    // The account, order and direction do not change the answer here.
    bool GetPositionStopParams(const Json::Value& account, const std::wstring& category, Json::Value& out,
                               const Json::Value& order, const std::wstring& direction) override;
    bool GetReorderParams(Json::Value& out, const std::wstring& category) override;
    bool GetAutoCancelParams(Json::Value& out, const std::wstring& category) override;
    // L'\0' without a "SuspendOrderMode" text.
    wchar_t GetSuspendOrderMode() override;
    // Matches by exchange and contract code, in either contract form.
    bool Operation94(const Json::Value& contract) override;

private:
    // The member `key` of the object member `group` of the document, or null.
    const Json::Value* FindLocked(const wchar_t* group, const std::wstring& key) const REQUIRES(mutex_);
    const Json::Value* FindItemLocked(const std::wstring& section, const std::wstring& key) const
        REQUIRES(mutex_);
    Json::Value& TableForWriteLocked(const std::wstring& section) REQUIRES(mutex_);
    void SaveLocked() REQUIRES(mutex_);

    const std::string path_;   // UTF-8; empty without a folder
    bool loadFailed_ = false;  // set in the constructor only

    mutable Port::Mutex mutex_;
    Json::Value document_ GUARDED_BY(mutex_);
    bool lastSaveSucceeded_ GUARDED_BY(mutex_) = true;
};

}  // namespace Olvex::Host
