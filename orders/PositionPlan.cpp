// Trade plan upkeep for combinations and the removal of a position's stop.
#include <map>
#include <memory>
#include <string>

#include "Olvex/Interface/MessageIds.h"
#include "framework/json/Json.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "port/Mutex.h"

namespace {

using Olvex::Interface::VirtualAccountI;
using Olvex::Utility::Handle;

Json::Value Member(const Json::Value& value, const wchar_t* name) {
    return GetJsonMember(value, name, Json::Value());
}

// One lock per trade plan, so that a read-change-write of the plan record is not overtaken by another
// submission for the same plan. An entry lives while a call uses it.
class PlanLocks {
public:
    struct Entry {
        Olvex::Port::Mutex mutex;
        int users = 0;  // guarded by the table's mutex
    };

    // Holds the entry of one plan for a scope (not its mutex: the caller locks that).
    class Use {
    public:
        Use(PlanLocks& table, const std::wstring& key)
            : table_(table), key_(key), entry_(table.Acquire(key)) {}
        ~Use() { table_.Release(key_); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Olvex::Port::Mutex& Mutex() { return entry_->mutex; }

    private:
        PlanLocks& table_;
        const std::wstring key_;
        std::shared_ptr<Entry> entry_;
    };

    static PlanLocks& Instance() {
        static PlanLocks table;
        return table;
    }

private:
    std::shared_ptr<Entry> Acquire(const std::wstring& key) {
        Olvex::Port::MutexLock lock(mutex_);
        std::shared_ptr<Entry>& entry = entries_[key];
        if (!entry)
            entry = std::make_shared<Entry>();
        ++entry->users;
        return entry;
    }
    void Release(const std::wstring& key) {
        Olvex::Port::MutexLock lock(mutex_);
        auto found = entries_.find(key);
        if (found != entries_.end() && --found->second->users == 0)
            entries_.erase(found);
    }

    Olvex::Port::Mutex mutex_;
    std::map<std::wstring, std::shared_ptr<Entry>> entries_ GUARDED_BY(mutex_);
};

// plan[name] as an array, turning any other value into an empty array first.
Json::Value& ArrayMember(Json::Value& object, const wchar_t* name) {
    Json::Value& member = object[name];
    if (!member.isArray())
        member = Json::Value(Json::arrayValue);
    return member;
}

Json::Value& ObjectMember(Json::Value& object, const wchar_t* name) {
    Json::Value& member = object[name];
    if (!member.isObject())
        member = Json::Value(Json::objectValue);
    return member;
}

// The item's changes to the plan record.
void ApplyToPlan(Json::Value& plan, const Json::Value& item) {
    if (!plan.isObject())
        plan = Json::Value(Json::objectValue);
    const std::wstring openClose = GetJsonString(item, L"OpenCloseType", L"");
    if (openClose == L"0") {
        if (HasJsonMember(item, L"SmartOrderList")) {
            plan[L"PositionPlan"] = item;
        } else {
            Json::Value& position = ObjectMember(plan, L"PositionPlan");
            for (const wchar_t* name : {L"CombinationName", L"InsertTime", L"TradePlanID",
                                        L"PositionDetailID", L"PositionStopID", L"OpenCloseType"})
                position[name] = Member(item, name);
            ArrayMember(position, L"SmartOrderList").append(item);
        }
        ArrayMember(plan, L"OrderBatch").append(item);
    } else if (openClose == L"3") {
        ArrayMember(plan, L"OrderBatch").append(item);
        const Json::Value orders = Member(item, L"SmartOrderList");
        if (orders.isArray()) {
            Json::Value& list = ArrayMember(ObjectMember(plan, L"PositionPlan"), L"SmartOrderList");
            for (const Json::Value& order : orders) {
                if (GetJsonString(Member(order, L"Order"), L"OffsetFlag", L"") == L"0")
                    list.append(order);
            }
        }
    } else {
        ArrayMember(plan, L"OrderBatch").append(item);
    }
}

}  // namespace

void OrderByStrategy::UpdatePositionPlan(const Json::Value& account, const Json::Value& tradePlanId,
                                         const Json::Value&, const Json::Value& item) {
    if (GetJsonString(item, L"CombinationName", L"").empty())
        return;
    const auto manager = Olvex::Kernel::GetVirtualAccountMgr();
    if (!manager)
        return;
    Handle<VirtualAccountI> vaccount;
    manager->GetVirtualAccount(vaccount, Member(account, L"VAccountID"));
    if (!vaccount)
        return;

    // Without a plan id there is no record to keep.
    if (!tradePlanId.isNull()) {
        PlanLocks::Use use(PlanLocks::Instance(), JsonToString(tradePlanId));
        Olvex::Port::MutexLock hold(use.Mutex());
        Json::Value plan;
        vaccount->LoadPlanData(plan, tradePlanId, Json::Value());
        ApplyToPlan(plan, item);
        vaccount->StorePlanData(tradePlanId, plan);
    }

    // Outside the plan lock: the announcement is sent synchronously and its receivers may submit again.
    const std::wstring stopId = GetJsonString(item, L"PositionStopID", L"");
    if (stopId.empty())
        return;
    Json::Value stop(Json::objectValue);
    stop[L"Id"] = stopId;
    Json::Value answer;
    vaccount->ExecuteAction(answer, Json::Value(L"RemoveStopPosition"), stop, Json::Value());
    Json::Value removed(Json::objectValue);
    removed[L"Id"] = stopId;
    removed[L"Detail"][L"UserData"][L"TradePlanID"] = tradePlanId;
    Olvex::Kernel::SendNormalMsg(Olvex::Interface::MSG_POSITION_STOP_REMOVED, removed);
}
