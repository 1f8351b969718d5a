// The simulated theme service "Olvex.Platform.Service.ThemeSvc": the theme's items by kind and id, each
// an attribute map (a font: "字体" face, "大小" height, "加粗" bold ...).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Olvex/Interface/PlatformServices.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// The table is fixed at construction, so every operation may run on any thread. The default theme holds
// the font "通用文字字体".
class ThemeService final : public HostService, public Interface::ThemeSvcI {
public:
    // kind -> id -> attributes.
    using Table = std::map<std::wstring, std::map<std::wstring, Utility::OptionMap>>;

    static Table DefaultTable();

    explicit ThemeService(Table table = DefaultTable());

    // A copy of the item's attributes; null for a kind or id the theme does not hold. The options are not
    // read.
    void GetThemeItem(std::shared_ptr<Utility::OptionMap>& item, const std::wstring& kind,
                      const std::wstring& id, const Utility::OptionMap& options) override;

private:
    const Table table_;
};

}  // namespace Olvex::Host
