// Time stamps, the UTC date and the China Standard Time date-time, an account's trading day and trade
// category, and the first account of a category; with the engine's replaceable clock.
#include <atomic>
#include <chrono>
#include <ctime>
#include <set>

#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "engine/UtcClock.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/SystemClock.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace Olvex::Engine {
namespace {

// Reads the time through one replaceable source and derives the stamps, the UTC date and the China
// date-time from it, then answers account questions from the records the account managers hold.
// UtcNow is the common entry, so a source set with SetUtcSource moves stamps and dates together,
// and a null source means the system clock. The account functions look up an object by id and read
// fields of its record. An unknown account gives an empty trading day or category 8, and the
// search by category skips it.
std::atomic<UtcSource> g_source{nullptr};

}  // namespace

std::int64_t UtcNow() {
    // The source is loaded once, so a concurrent reset to null cannot slip in between the test and
    // the call.
    if (UtcSource source = g_source.load())
        return source();
    return Port::SystemClockSeconds();
}

void SetUtcSource(UtcSource source) {
    g_source.store(source);
}

}  // namespace Olvex::Engine

namespace {

constexpr std::int64_t kChinaOffsetSeconds = 8 * 3600;

// Fills UTC fields; for China time the caller adds the offset to the seconds first. gmtime_r
// writes to the local struct, so threads do not share a buffer.
std::tm CivilTime(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

Handle<Interface::EntityAccountI> FindAccountObject(const Handle<Interface::EntityAccountMgrI>& manager,
                                                    const Json::Value& accountId) {
    Handle<Interface::EntityAccountI> object;
    if (manager)
        manager->GetAccount(object, accountId);
    return object;
}

// The object must not be null; callers test it first.
Json::Value InfoOf(const Handle<Interface::EntityAccountI>& object) {
    Json::Value info;
    object->GetInfo(info, std::wstring());
    return info;
}

// The category text of field "67" read like _wtoi; a missing member gives 0.
int CategoryOf(const Json::Value& record) {
    Json::Value category = GetJsonMember(record, L"67", Json::Value());
    return category.isNull() ? 0 : Olvex::Utility::WStringToInt(JsonToString(category));
}

}  // namespace

int QXTEngineInterface::GetTimeStamp1() {
    return timeStamp1_.load();
}

int QXTEngineInterface::TouchTimeStamp1() {
    // Keeps the low 32 bits: 2147483648, reached at 2038-01-19 03:14:08 UTC, becomes -2147483648.
    int now = static_cast<int>(static_cast<std::uint32_t>(Olvex::Engine::UtcNow()));
    timeStamp1_.store(now);
    return now;
}

int QXTEngineInterface::GetTimeStamp2() {
    return timeStamp2_.load();
}

int QXTEngineInterface::TouchTimeStamp2() {
    int now = static_cast<int>(static_cast<std::uint32_t>(Olvex::Engine::UtcNow()));
    timeStamp2_.store(now);
    return now;
}

std::wstring QXTEngineInterface::GetCurrentDate() {
    // Without the offset this lags the China date until 08:00 there: at 2024-12-31 17:30 UTC it
    // gives 2024-12-31, while GetCurrentDateTime gives 2025-01-01 01:30:00.
    std::tm t = CivilTime(Olvex::Engine::UtcNow());
    return Olvex::Utility::FormatString(L"%4d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::wstring QXTEngineInterface::GetCurrentDateTime() {
    std::tm t = CivilTime(Olvex::Engine::UtcNow() + kChinaOffsetSeconds);
    return Olvex::Utility::FormatString(L"%4d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                                        t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::wstring QXTEngineInterface::GetTradingDay(const Json::Value& account) {
    Handle<Interface::EntityAccountI> object = FindAccountObject(
        Olvex::Kernel::GetEntityAccountMgr(), GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!object)
        return std::wstring();
    std::wstring day = GetJsonString(InfoOf(object), L"75", std::wstring());
    return day.empty() ? GetCurrentDate() : day;
}

int QXTEngineInterface::GetTradeCategory(const Json::Value& account) {
    Json::Value accountId = GetJsonMember(account, L"EAccountID", Json::Value());
    // A category inside the id wins and spares the account lookup; a null one counts as absent.
    if (!GetJsonMember(accountId, L"67", Json::Value()).isNull())
        return CategoryOf(accountId);
    Handle<Interface::EntityAccountI> object =
        FindAccountObject(Olvex::Kernel::GetEntityAccountMgr(), accountId);
    if (!object)
        return 8;
    return CategoryOf(InfoOf(object));
}

Json::Value QXTEngineInterface::FindAccountOfCategory(int category) {
    Handle<Interface::EntityAccountMgrI> entities = Olvex::Kernel::GetEntityAccountMgr();
    Handle<Interface::VirtualAccountMgrI> virtuals = Olvex::Kernel::GetVirtualAccountMgr();
    if (!entities || !virtuals)
        return Json::Value();
    // The set fixes the search order, so among several matches the first in set order is returned,
    // whatever order the accounts were created in.
    std::set<Json::Value> ids;
    virtuals->GetVirtualAccountList(ids, Json::Value());
    for (const Json::Value& id : ids) {
        Handle<Interface::VirtualAccountI> virtualAccount;
        virtuals->GetVirtualAccount(virtualAccount, id);
        if (!virtualAccount)
            continue;
        std::set<Json::Value> bound;
        virtualAccount->GetEntityAccounts(bound, Json::Value());
        for (const Json::Value& entity : bound) {
            // A bound id may have no account object; such an id is passed over.
            Handle<Interface::EntityAccountI> object = FindAccountObject(entities, entity);
            if (object && CategoryOf(InfoOf(object)) == category) {
                Json::Value found(Json::objectValue);
                found[L"EAccountID"] = entity;
                found[L"VAccountID"] = id;
                return found;
            }
        }
    }
    return Json::Value();
}
