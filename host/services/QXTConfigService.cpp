// The simulated trade configuration service over its one JSON file.
#include "host/services/QXTConfigService.h"

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "host/services/FileText.h"

namespace Olvex::Host {

namespace {

// Answers lookups from one JSON document held in memory and writes the whole document back after
// each change. The constructor loads it once and the file is not read again, so a change made to
// the file from outside is not seen and the next save replaces it. The operations take the mutex
// and then use the helpers ending in Locked, which expect it to be held already. FindLocked and
// FindItemLocked create no members, while the writes use operator[], which does, and end in
// SaveLocked.
constexpr wchar_t kFileName[] = L"QXTConfig.json";

// Anything but an object counts as having no members, so callers can chain lookups without testing
// the type at each level.
const Json::Value* FindMember(const Json::Value& object, const std::wstring& name) {
    if (!object.isObject())
        return nullptr;
    return object.find(name.data(), name.data() + name.size());
}

// Reads the file into `document`; false when it exists but is not a readable JSON object.
bool LoadDocument(const std::string& path, Json::Value& document) {
    // Set first, so a missing file and each kind of failure leave an empty object; the parsed
    // value replaces it only at the end.
    document = Json::Value(Json::objectValue);
    std::string bytes;
    const FileRead read = ReadWholeFile(path, bytes);
    // A missing file is a normal first start and reports success, so a later write may create it.
    // A failed read reports false, which keeps SaveLocked away from the file that is there.
    if (read == FileRead::kMissing)
        return true;
    if (read == FileRead::kFailed)
        return false;
    std::wstring text = Utility::Utf8ToWide(bytes);
    // A UTF-8 byte order mark decodes to this one character, which would otherwise stand before
    // the opening brace.
    if (!text.empty() && text[0] == 0xFEFF)
        text.erase(0, 1);
    Json::Value parsed;
    Json::Reader reader;
    try {
        // A text such as [1, 2] is refused even when it parses, because the lookups and writes
        // need named members at the top level.
        if (!reader.parse(text.data(), text.data() + text.size(), parsed) || !parsed.isObject())
            return false;
    } catch (const Json::Exception&) {
        return false;
    }
    document = std::move(parsed);
    return true;
}

// Reduces both sides to an exchange and a code, so the two forms can be compared with each other:
// {"54":"DCE","63":"m2405"} equals {"ExchangeCode":"DCE","ContractCode":"m2405"}. Other members
// are ignored, and a value with neither pair matches nothing.
bool SameContract(const Json::Value& a, const Json::Value& b) {
    auto codes = [](const Json::Value& c, std::wstring& exchange, std::wstring& code) {
        if (!c.isObject())
            return false;
        if (c.isMember(L"54") && c.isMember(L"63")) {
            exchange = GetJsonString(c, L"54", L"");
            code = GetJsonString(c, L"63", L"");
            return true;
        }
        if (c.isMember(L"ExchangeCode") && c.isMember(L"ContractCode")) {
            exchange = GetJsonString(c, L"ExchangeCode", L"");
            code = GetJsonString(c, L"ContractCode", L"");
            return true;
        }
        return false;
    };
    std::wstring ea, ca, eb, cb;
    return codes(a, ea, ca) && codes(b, eb, cb) && ea == eb && ca == cb;
}

}  // namespace

QXTConfigService::QXTConfigService(const std::wstring& folder)
    : HostService(Interface::kQXTConfigServiceId),
      path_(folder.empty() ? std::string() : Utility::WideToUtf8(folder + L"/" + kFileName)) {
    // Needed when the folder is empty: LoadDocument is then not called, and a default value would
    // be null and not an object.
    document_ = Json::Value(Json::objectValue);
    if (!path_.empty() && !LoadDocument(path_, document_))
        loadFailed_ = true;
}

QXTConfigService::~QXTConfigService() = default;

bool QXTConfigService::LastSaveSucceeded() const {
    Port::MutexLock lock(mutex_);
    return lastSaveSucceeded_;
}

Json::Value QXTConfigService::Document() const {
    Port::MutexLock lock(mutex_);
    return document_;
}

// A missing group, a group that is not an object and a missing key all give null. The pointer
// leads into document_, so it must not be used after the mutex is released.
const Json::Value* QXTConfigService::FindLocked(const wchar_t* group, const std::wstring& key) const {
    const Json::Value* members = FindMember(document_, group);
    return members != nullptr ? FindMember(*members, key) : nullptr;
}

const Json::Value* QXTConfigService::FindItemLocked(const std::wstring& section,
                                                    const std::wstring& key) const {
    const Json::Value* table = FindLocked(L"Tables", section);
    return table != nullptr ? FindMember(*table, key) : nullptr;
}

// Returns a reference into document_. A missing table is added as null, so the caller has to
// assign it or make it an object. A "Tables" member of another type is replaced and its content
// lost.
Json::Value& QXTConfigService::TableForWriteLocked(const std::wstring& section) {
    Json::Value& tables = document_[L"Tables"];
    if (!tables.isObject())
        tables = Json::Value(Json::objectValue);
    return tables[section];
}

void QXTConfigService::SaveLocked() {
    // Returning here leaves lastSaveSucceeded_ at its initial true, so LoadFailed is what tells
    // that changes stay in memory.
    if (path_.empty() || loadFailed_)
        return;
    lastSaveSucceeded_ = ReplaceWholeFile(path_, Utility::WideToUtf8(document_.toStyledString()));
}

bool QXTConfigService::HasItem(const std::vector<std::wstring>& path) {
    Port::MutexLock lock(mutex_);
    // Only presence is tested, so a stored null counts as there.
    if (path.size() == 1)
        return FindLocked(L"Tables", path[0]) != nullptr;
    if (path.size() == 2)
        return FindItemLocked(path[0], path[1]) != nullptr;
    return false;
}

void QXTConfigService::WriteBool(const std::wstring& section, const std::wstring& key, const bool& value) {
    Port::MutexLock lock(mutex_);
    Json::Value& table = TableForWriteLocked(section);
    // A table just added is null and a stored one may be of another type; either becomes an empty
    // object before the key is set.
    if (!table.isObject())
        table = Json::Value(Json::objectValue);
    table[key] = value;
    SaveLocked();
}

void QXTConfigService::WriteSection(const std::wstring& section, const Json::Value& table) {
    Port::MutexLock lock(mutex_);
    // Replaces the table and does not merge: keys absent from the new value are gone.
    TableForWriteLocked(section) = table;
    SaveLocked();
}

bool QXTConfigService::ReadInt(const std::wstring& section, const std::wstring& key, int& out, int) {
    Port::MutexLock lock(mutex_);
    const Json::Value* item = FindItemLocked(section, key);
    // Tested before `out` is touched, so a caller can preset its default: with 3.5 stored and -5
    // preset, the answer is false and -5 stays.
    if (item == nullptr || !item->isInt())
        return false;
    out = item->asInt();
    return true;
}

bool QXTConfigService::ReadGlobalInt(const std::wstring& key, int& out, int) {
    Port::MutexLock lock(mutex_);
    const Json::Value* item = FindLocked(L"Global", key);
    if (item == nullptr || !item->isInt())
        return false;
    out = item->asInt();
    return true;
}

bool QXTConfigService::ReadBool(const std::wstring& section, const std::wstring& key, bool& out, int) {
    Port::MutexLock lock(mutex_);
    const Json::Value* item = FindItemLocked(section, key);
    if (item == nullptr || !item->isBool())
        return false;
    out = item->asBool();
    return true;
}

bool QXTConfigService::ReadSection(const std::wstring& section, Json::Value& out, int) {
    Port::MutexLock lock(mutex_);
    const Json::Value* table = FindLocked(L"Tables", section);
    if (table == nullptr)
        return false;
    out = *table;
    return true;
}

bool QXTConfigService::ReadString(const std::wstring& section, const std::wstring& key, std::wstring& out,
                                  int) {
    Port::MutexLock lock(mutex_);
    const Json::Value* item = FindItemLocked(section, key);
    if (item == nullptr || !item->isString())
        return false;
    out = item->asString();
    return true;
}

bool QXTConfigService::ReadGlobalString(const std::wstring& key, std::wstring& out, int) {
    Port::MutexLock lock(mutex_);
    const Json::Value* item = FindLocked(L"Global", key);
    if (item == nullptr || !item->isString())
        return false;
    out = item->asString();
    return true;
}

void QXTConfigService::GetOrderSectionName(std::wstring& out, const std::wstring& category) {
    Port::MutexLock lock(mutex_);
    const Json::Value* name = FindLocked(L"OrderSections", category);
    if (name != nullptr && name->isString())
        out = name->asString();
}

bool QXTConfigService::IsSelfTradePreventionOn(const std::wstring& category) {
    Port::MutexLock lock(mutex_);
    const Json::Value* on = FindLocked(L"SelfTradePrevention", category);
    // Off unless a boolean true is stored; a number 1 does not switch it on.
    return on != nullptr && on->isBool() && on->asBool();
}

void QXTConfigService::SetSelfTradePrevention(const std::wstring& category, bool on) {
    Port::MutexLock lock(mutex_);
    Json::Value& switches = document_[L"SelfTradePrevention"];
    if (!switches.isObject())
        switches = Json::Value(Json::objectValue);
    switches[category] = on;
    SaveLocked();
}

bool QXTConfigService::GetPositionStopParams(const Json::Value&, const std::wstring& category,
                                             Json::Value& out, const Json::Value&, const std::wstring&) {
    Port::MutexLock lock(mutex_);
    const Json::Value* params = FindLocked(L"PositionStopParams", category);
    // A stored null counts as missing here, while GetReorderParams and GetAutoCancelParams hand it
    // out and answer true.
    if (params == nullptr || params->isNull())
        return false;
    // An object passed in keeps its other members; anything else is replaced so that the member
    // can be added.
    if (!out.isObject())
        out = Json::Value(Json::objectValue);
    out[L"PositionStop"] = *params;
    return true;
}

bool QXTConfigService::GetReorderParams(Json::Value& out, const std::wstring& category) {
    Port::MutexLock lock(mutex_);
    const Json::Value* params = FindLocked(L"ReorderParams", category);
    if (params == nullptr)
        return false;
    out = *params;
    return true;
}

bool QXTConfigService::GetAutoCancelParams(Json::Value& out, const std::wstring& category) {
    Port::MutexLock lock(mutex_);
    const Json::Value* params = FindLocked(L"AutoCancelParams", category);
    if (params == nullptr)
        return false;
    out = *params;
    return true;
}

wchar_t QXTConfigService::GetSuspendOrderMode() {
    Port::MutexLock lock(mutex_);
    const std::wstring mode = GetJsonString(document_, L"SuspendOrderMode", L"");
    return mode.empty() ? L'\0' : mode[0];
}

bool QXTConfigService::Operation94(const Json::Value& contract) {
    Port::MutexLock lock(mutex_);
    const Json::Value* listed = FindMember(document_, L"Operation94Contracts");
    if (listed == nullptr || !listed->isArray())
        return false;
    for (const Json::Value& entry : *listed) {
        // An entry in neither contract form fails the comparison and the walk goes on to the next.
        if (SameContract(entry, contract))
            return true;
    }
    return false;
}

}  // namespace Olvex::Host
