// The image button and its skinning function.
#include "platform/KZCtrls/ImageButton.h"

#include "port/Controls.h"

// Setters store their state in the object and then push all of it to the window through Apply,
// which does nothing while no window is bound. A successful SubclassDlgItem makes the same push,
// so setters work before and after binding.
void CQxImageButton2::Select(bool selected) {
    selected_ = selected;
    Apply();
}

void CQxImageButton2::SetSkin(const std::wstring& group, const std::wstring& name, int mode) {
    skinned_ = true;
    skinGroup_ = group;
    skinName_ = name;
    skinMode_ = mode;
    Apply();
}

bool CQxImageButton2::SubclassDlgItem(int id, Olvex::Port::CWnd* parent) {
    // On failure the stored skin and selection stay in the object for a later attempt.
    if (!CButton::SubclassDlgItem(id, parent))
        return false;
    Apply();
    return true;
}

void CQxImageButton2::Apply() {
    if (!m_hWnd)
        return;
    Olvex::Port::SetButtonSelected(m_hWnd, selected_);
    // Without this check, selecting a button that was never skinned would give it an empty skin.
    if (skinned_)
        Olvex::Port::SetButtonSkin(m_hWnd, skinGroup_, skinName_, skinMode_);
    Invalidate();
}

void QXUI_InitBtnWithImage2(CQxImageButton2& button, const std::wstring& group, const std::wstring& name,
                            int mode) {
    button.SetSkin(group, name, mode);
}

void QXUI_InitBtnWithImage2(CQxImageButton2* button, const std::wstring& group, const std::wstring& name,
                            int mode) {
    if (button)
        button->SetSkin(group, name, mode);
}
