// The control library's image button: a push button with a skin (an image of the client's image groups)
// and a selected state. Both are kept with the button's window, where tests read them
// (Olvex::Port::GetButtonInfo), and in the object, so that a skin given before the button is bound to
// its window is applied when it is.
#pragma once

#include <string>

#include "OlvexUtility/Api.h"
#include "port/Wnd.h"

class OLVEX_API CQxImageButton2 : public Olvex::Port::CButton {
public:
    // Marks the button selected (the state a skinned button draws as its highlighted face).
    void Select(bool selected);
    bool IsSelected() const { return selected_; }

    // The skin: an image of an image group; `mode` is how the image is laid out (1: stretched).
    void SetSkin(const std::wstring& group, const std::wstring& name, int mode);
    bool HasSkin() const { return skinned_; }
    const std::wstring& GetSkinGroup() const { return skinGroup_; }
    const std::wstring& GetSkinName() const { return skinName_; }
    int GetSkinMode() const { return skinMode_; }

    // Binds to a template's control and applies what was set before.
    bool SubclassDlgItem(int id, Olvex::Port::CWnd* parent);

private:
    void Apply();

    bool selected_ = false;
    bool skinned_ = false;
    std::wstring skinGroup_;
    std::wstring skinName_;
    int skinMode_ = 0;
};

// Skins the button with the image `name` of the image group `group` ("系统公共", "直角按钮", 1).
OLVEX_API void QXUI_InitBtnWithImage2(CQxImageButton2& button, const std::wstring& group,
                                      const std::wstring& name, int mode);
OLVEX_API void QXUI_InitBtnWithImage2(CQxImageButton2* button, const std::wstring& group,
                                      const std::wstring& name, int mode);
