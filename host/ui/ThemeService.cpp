// The simulated theme service's table.
#include "host/ui/ThemeService.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"

namespace Olvex::Host {

ThemeService::Table ThemeService::DefaultTable() {
    Table table;
    // A 9-point face at 96 DPI (a negative height is the character height in pixels).
    table[L"Font"][L"通用文字字体"] = {{L"字体", L"微软雅黑"}, {L"大小", L"-12"}, {L"加粗", L"false"}};
    return table;
}

ThemeService::ThemeService(Table table) : HostService(Interface::kThemeSvcId), table_(std::move(table)) {}

void ThemeService::GetThemeItem(std::shared_ptr<Utility::OptionMap>& item, const std::wstring& kind,
                                const std::wstring& id, const Utility::OptionMap&) {
    item.reset();
    auto ofKind = table_.find(kind);
    if (ofKind == table_.end())
        return;
    auto found = ofKind->second.find(id);
    if (found != ofKind->second.end())
        item = std::make_shared<Utility::OptionMap>(found->second);
}

}  // namespace Olvex::Host
