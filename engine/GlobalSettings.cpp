// Global settings in the platform database ("QXTrade", table "Global") and the trade lock.
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

// Opened afresh on every call; empty when the service, the database or the table is missing.
Handle<Interface::DataTableI> OpenGlobalTable() {
    Handle<Interface::DatabaseServiceI> service = Olvex::Kernel::GetDatabaseService();
    if (!service)
        return Handle<Interface::DataTableI>();
    Handle<Interface::DatabaseI> database;
    service->OpenDatabase(database, L"QXTrade", Json::Value());
    if (!database)
        return Handle<Interface::DataTableI>();
    Handle<Interface::DataTableI> table;
    database->OpenTable(table, L"Global", Json::Value());
    return table;
}

void WriteGlobal(const wchar_t* key, Json::Value value) {
    if (key == nullptr)
        return;
    Handle<Interface::DataTableI> table = OpenGlobalTable();
    if (!table)
        return;
    Json::Value& data = table->GetWritableData();
    // A table that is not an object cannot take a member; it is left as it is.
    if (!data.isNull() && !data.isObject())
        return;
    data[key] = std::move(value);
    table->CommitData();
}

// The table's data; null when it cannot be opened.
Json::Value ReadGlobalTable(const wchar_t* key) {
    if (key == nullptr)
        return Json::Value();
    Handle<Interface::DataTableI> table = OpenGlobalTable();
    if (!table)
        return Json::Value();
    Json::Value data;
    table->GetData(data);
    return data;
}

}  // namespace

void QXTEngineInterface::SetGlobalString(const wchar_t* key, const std::wstring& value) {
    WriteGlobal(key, Json::Value(value));
}

void QXTEngineInterface::SetGlobalDouble(const wchar_t* key, double value) {
    WriteGlobal(key, Json::Value(value));
}

void QXTEngineInterface::SetGlobalInt(const wchar_t* key, int value) {
    WriteGlobal(key, Json::Value(value));
}

std::wstring QXTEngineInterface::GetGlobalString(const wchar_t* key, std::wstring& value) {
    Json::Value data = ReadGlobalTable(key);
    if (!data.isNull())
        value = GetJsonString(data, key, value);
    return value;
}

double QXTEngineInterface::GetGlobalDouble(const wchar_t* key, double* out) {
    double result = 0.0;
    Json::Value data = ReadGlobalTable(key);
    if (!data.isNull())
        result = GetJsonDouble(data, key, 0.0);
    if (out != nullptr)
        *out = result;
    return result;
}

int QXTEngineInterface::GetGlobalInt(const wchar_t* key, int* out) {
    int result = -1;
    Json::Value data = ReadGlobalTable(key);
    if (!data.isNull() && HasJsonMember(data, Json::Value(key)))
        result = GetJsonInt(data, key, 0);
    if (out != nullptr)
        *out = result;
    return result;
}

bool QXTEngineInterface::IsTradeLocked() {
    if (GetCurrentAccount().isNull())
        return true;
    // Read once and decided on that one value. Only the integer 0 unlocks: a value that would read as 0
    // merely because it is no integer (a text, a boolean, a fraction) keeps trading locked.
    Json::Value lock = GetJsonMember(ReadGlobalTable(L"Lock"), L"Lock", Json::Value());
    return !lock.isInt() || lock.asInt() != 0;
}
