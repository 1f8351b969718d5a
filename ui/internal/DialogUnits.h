// Dialog units of the component's dialog templates, converted to pixels at the screen's DPI.
#pragma once

#include "OlvexUtility/StringUtil.h"
#include "port/WinTypes.h"

namespace Olvex::Ui::internal {

// A template written in dialog units of a font whose base units at 96 DPI are `baseX` by `baseY` pixels:
// x units are x * baseX / 4 pixels and y units y * baseY / 8, then scaled to the screen's DPI.
struct DialogUnits {
    int baseX;
    int baseY;

    int X(int x) const { return Utility::ScaleX(x * baseX / 4); }
    int Y(int y) const { return Utility::ScaleY(y * baseY / 8); }
    RECT Rect(int x, int y, int width, int height) const {
        return RECT{X(x), Y(y), X(x + width), Y(y + height)};
    }
};

}  // namespace Olvex::Ui::internal
