// Platform services for settings, logging, time and the database: the trade configuration service, the
// log service, the time service and the database service with its databases and tables.
#pragma once

#include <vector>

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// "Olvex.Platform.Service.QXTConfig": the client's named settings tables, global values and derived order
// parameters. Reads leave `out` unchanged when the item is missing and answer whether it was found;
// callers preset `out` to their default. The trailing `mode` of the reads is always 1 (the service's).
class OLVEX_API QXTConfigI : public virtual Utility::Shared {
public:
    ~QXTConfigI() override = default;

    // `path` is [table name, key].
    virtual bool HasItem(const std::vector<std::wstring>& path) = 0;
    virtual void WriteBool(const std::wstring& section, const std::wstring& key, const bool& value) = 0;
    // Replaces the whole table.
    virtual void WriteSection(const std::wstring& section, const Json::Value& table) = 0;
    virtual bool ReadInt(const std::wstring& section, const std::wstring& key, int& out, int mode) = 0;
    virtual bool ReadGlobalInt(const std::wstring& key, int& out, int mode) = 0;
    virtual bool ReadBool(const std::wstring& section, const std::wstring& key, bool& out, int mode) = 0;
    // `out` = the whole table; true when the table exists.
    virtual bool ReadSection(const std::wstring& section, Json::Value& out, int mode) = 0;
    virtual bool ReadString(const std::wstring& section, const std::wstring& key, std::wstring& out,
                            int mode) = 0;
    virtual bool ReadGlobalString(const std::wstring& key, std::wstring& out, int mode) = 0;
    // The name of the order settings table of a trade category ("期货" ...).
    virtual void GetOrderSectionName(std::wstring& out, const std::wstring& category) = 0;
    virtual bool IsSelfTradePreventionOn(const std::wstring& category) = 0;
    // True when a position stop applies; then out["PositionStop"] is filled.
    virtual bool GetPositionStopParams(const Json::Value& account, const std::wstring& category,
                                       Json::Value& out, const Json::Value& order,
                                       const std::wstring& direction) = 0;
    // `out` = the automatic re-order parameters of a market; true when there are any.
    virtual bool GetReorderParams(Json::Value& out, const std::wstring& category) = 0;
    // `out` = the automatic cancel parameters of a market; true when there are any.
    virtual bool GetAutoCancelParams(Json::Value& out, const std::wstring& category) = 0;
    // '0' ask the user, '2' convert without asking; any other character leaves it to the caller.
    virtual wchar_t GetSuspendOrderMode() = 0;
    // One order-type flag of a contract.
    virtual bool Operation94(const Json::Value& contract) = 0;
};

// "Olvex.Platform.Service.Log".
class OLVEX_API LogServiceI : public virtual Utility::Shared {
public:
    ~LogServiceI() override = default;

    // One line for a logger that the platform keeps (per account); the engine passes kind 10.
    virtual void Write(int loggerId, int kind, int level, const std::wstring& module,
                       const std::wstring& text, const std::wstring& detail) = 0;
    virtual void WriteModuleLog(int level, const std::wstring& message, const std::wstring& text,
                                const std::wstring& module) = 0;
    // A business event line; `text` holds fields separated by "|".
    virtual void WriteEvent(int code, const Json::Value& record, const std::wstring& text,
                            const std::wstring& second, const std::wstring& third) = 0;
    // A trace mark (11, 0, 3 before and 11, 0, 4 after a smart order's self-trade check).
    virtual void Operation8(int first, int second, int third) = 0;
};

// "Olvex.Platform.Service.TimeSvc". A fired timer arrives as message MSG_TIMER_FIRED with the timer id as
// its first parameter; receivers ignore ids they did not add. A null id is passed on unchanged.
class OLVEX_API TimeServiceI : public virtual Utility::Shared {
public:
    ~TimeServiceI() override = default;

    // `timer` {"Time", "Repeat", "Type", "Deviation"[, "Enabled"]}; `id` names the timer from now on.
    virtual void AddTimer(Json::Value& id, const Json::Value& timer, const Json::Value& option) = 0;
    // Null when no timer has that id.
    virtual void GetTimer(Json::Value& timer, const Json::Value& id) = 0;
    virtual void StartTimer(const Json::Value& id) = 0;
    virtual void StopTimer(const Json::Value& id) = 0;
    virtual void RemoveTimer(const Json::Value& id) = 0;
};

// One table of a platform database, a JSON object.
class OLVEX_API DataTableI : public virtual Utility::Shared {
public:
    ~DataTableI() override = default;

    // A copy of the whole table.
    virtual void GetData(Json::Value& data) = 0;
    // The table's own object, changed in place and then committed.
    virtual Json::Value& GetWritableData() = 0;
    // Stores the changes made through GetWritableData.
    virtual void CommitData() = 0;
};

class OLVEX_API DatabaseI : public virtual Utility::Shared {
public:
    ~DatabaseI() override = default;

    // Empty when there is no such table.
    virtual void OpenTable(Utility::Handle<DataTableI>& table, const std::wstring& name,
                           const Json::Value& option) = 0;
};

// "Olvex.Platform.Service.Database".
class OLVEX_API DatabaseServiceI : public virtual Utility::Shared {
public:
    ~DatabaseServiceI() override = default;

    // Empty when there is no such database.
    virtual void OpenDatabase(Utility::Handle<DatabaseI>& database, const std::wstring& name,
                              const Json::Value& option) = 0;
};

}  // namespace Olvex::Interface
