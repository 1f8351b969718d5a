// PlanClosePosition: the orders that one order becomes when the account holds positions on the other
// side of its contract - closes first, in the user's close priority, then an opening order for the rest.
#include <climits>
#include <string>

#include "Olvex/Interface/FieldIds.h"
#include "OlvexUtility/Handle"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderTables.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;
namespace Field = Olvex::Interface;

namespace {

// The close priority's default and the two values that take the latest positions first.
constexpr int kDefaultClosePriority = L'1';
constexpr int kLatestFirst = L'2';
constexpr int kLatestFirstToo = L'y';

// A volume: the leading decimal digits of a text (0 without any, clamped to the int range). A
// non-negative integer number is taken as it is, so that a volume given as a number is not read as 0.
int VolumeOf(const Json::Value& record, const wchar_t* field) {
    const Json::Value value = GetJsonMember(record, field, Json::Value());
    if (value.isInt())
        return value.asInt() > 0 ? value.asInt() : 0;
    const std::wstring text = GetJsonString(record, field, L"");
    long long volume = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        volume = volume * 10 + (c - L'0');
        if (volume > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(volume);
}

Json::Value PlannedOrder(const Json::Value& order, const std::wstring& offsetFlag, int volume) {
    Json::Value planned = order;
    planned[Field::FIELD_OFFSET_FLAG] = offsetFlag;
    planned[Field::FIELD_VOLUME] = std::to_wstring(volume);
    return planned;
}

}  // namespace

Json::Value QXTEngineInterface::PlanClosePosition(const Json::Value& account, const Json::Value& order,
                                                  const Json::Value&) {
    Handle<Interface::EntityAccountI> object;
    Olvex::Kernel::GetEntityAccountMgr()->GetAccount(object,
                                                     GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!object) {
        Json::Value error(Json::objectValue);
        error[L"ErrorCode"] = L"账号不存在！";
        return error;
    }
    // Planned orders are copies of the order with members replaced, which only an object allows.
    if (!order.isObject())
        return Json::Value();

    Json::Value filter = Olvex::Orders::NamedToNumericContract(order);
    if (!filter.isObject())
        filter = Json::Value(Json::objectValue);
    const int category = GetTradeCategory(account);
    if (category == 8)
        filter[Field::FIELD_HEDGE_FLAG] = GetJsonMember(order, Field::FIELD_HEDGE_FLAG, Json::Value());
    else if (category == 6)
        filter[Field::FIELD_125] = GetJsonMember(order, Field::FIELD_125, Json::Value());
    // The positions of the opposite direction are the ones this order can close.
    filter[Field::FIELD_DIRECTION] =
        Olvex::Orders::ReverseDirection(GetJsonString(order, Field::FIELD_DIRECTION, L""));

    Json::Value positions = QueryPositions(account, filter, Json::Value());
    Json::Value plan(Json::arrayValue);
    if (!positions.isArray() || positions.empty()) {
        Json::Value opening = order;
        opening[Field::FIELD_OFFSET_FLAG] = L"0";
        plan.append(std::move(opening));
        return plan;
    }

    Handle<Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();
    std::wstring section;
    config->GetOrderSectionName(section, L"期货");
    int priority = kDefaultClosePriority;
    config->ReadInt(section, L"平仓优先级", priority, 1);
    const bool latestFirst = priority == kLatestFirst || priority == kLatestFirstToo;
    Olvex::Orders::SortJsonArray(positions, Field::FIELD_POSITION_DATE, latestFirst, 1);

    int remaining = VolumeOf(order, Field::FIELD_VOLUME);
    for (const Json::Value& position : positions) {
        const int volume = VolumeOf(position, Field::FIELD_137);
        if (volume <= 0)
            continue;
        const std::wstring offsetFlag =
            Olvex::Orders::NormalizeOffsetFlag(GetJsonString(position, Field::FIELD_POSITION_DATE, L""));
        if (remaining > volume) {
            plan.append(PlannedOrder(order, offsetFlag, volume));
            remaining -= volume;
            continue;
        }
        plan.append(PlannedOrder(order, offsetFlag, remaining));
        return plan;
    }
    if (remaining > 0)
        plan.append(PlannedOrder(order, L"0", remaining));
    return plan;
}
