// Defaults of the strategy object: the canonical combo item and the user's default order price per
// order source and market.
#include <string>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "orders/OrderTables.h"

namespace {

// '0', which has no text: the price type of a table without the key.
constexpr int kNoPriceTypeCode = L'0';

}  // namespace

void OrderByStrategy::NormalizeComboOrderItem(Json::Value& comboItem) {
    Json::Value canonical(Json::objectValue);
    canonical[L"Id"] = Olvex::Utility::NewGuidText();
    canonical[L"Parallelism"] = GetJsonInt(comboItem, L"Parallelism", 2);
    canonical[L"TimeSpan"] = GetJsonInt(comboItem, L"TimeSpan", 5);
    comboItem = canonical;
}

void OrderByStrategy::GetDefaultPriceSetting(int orderSource, std::wstring& priceTypeText, int& ticks,
                                             const std::wstring& category) {
    const auto config = Olvex::Kernel::GetQXTConfigService();
    std::wstring section;
    config->GetOrderSectionName(section, category);
    Json::Value table;
    config->ReadSection(section, table, 1);
    if (orderSource == 1) {
        priceTypeText =
            Olvex::Orders::PriceTypeToText(GetJsonInt(table, L"下单板下单价格类型", kNoPriceTypeCode));
        ticks = GetJsonInt(table, L"下单板下单价格调整价位", 0);
    } else if (orderSource == 2) {
        priceTypeText =
            Olvex::Orders::PriceTypeToText(GetJsonInt(table, L"快捷键下单价格类型", kNoPriceTypeCode));
        ticks = GetJsonInt(table, L"快捷键下单价格调整价位", 0);
    }
}
