// The platform's own content windows over headless windows of the UI thread.
#include "host/ui/HostContentWindow.h"

#include <utility>

#include "OlvexUtility/StringUtil.h"
#include "port/WinUser.h"

namespace Olvex::Host {

// Wraps one headless window and forwards content-window operations to it. This constructor creates
// the window, as a child when a parent is given and otherwise as a top-level popup; the other one
// sets only the type and a new instance id. Close destroys the window and clears the handle, after
// which the forwarding methods do nothing. The linked contract is separate from the window and has
// its own mutex.
HostContentWindow::HostContentWindow(const std::wstring& type, const std::wstring& text, HWND parent,
                                     const RECT& rect, bool visible)
    : type_(type), instanceId_(Utility::NewGuidText()) {
    Port::WindowSpec spec;
    spec.className = type;
    spec.text = text;
    spec.style = (parent ? WS_CHILD : WS_POPUP) | (visible ? WS_VISIBLE : 0);
    spec.rect = rect;
    spec.parent = parent;
    hwnd_ = Port::CreateHeadlessWindow(nullptr, nullptr, spec);
}

HostContentWindow::HostContentWindow(const std::wstring& type)
    : type_(type), instanceId_(Utility::NewGuidText()) {}

HostContentWindow::~HostContentWindow() {
    // Fails quietly off the window's thread: the window then goes when its thread ends.
    if (hwnd_ && Port::IsWindow(hwnd_))
        Port::DestroyWindow(hwnd_);
}

void HostContentWindow::SetParent(HWND parent) {
    if (hwnd_)
        Port::SetParent(hwnd_, parent);
}

HWND HostContentWindow::GetParent() {
    return hwnd_ ? Port::GetParent(hwnd_) : nullptr;
}

void HostContentWindow::Redraw() {
    if (hwnd_)
        Port::InvalidateRect(hwnd_, nullptr, true);
}

void HostContentWindow::Show(bool show) {
    if (hwnd_)
        Port::ShowWindow(hwnd_, show ? SW_SHOW : SW_HIDE);
}

void HostContentWindow::Move(int x, int y, int width, int height) {
    if (hwnd_)
        Port::MoveWindow(hwnd_, x, y, width, height, true);
}

BOOL HostContentWindow::PreTranslateMessage(MSG*) {
    return FALSE;
}

HWND HostContentWindow::GetHwnd() {
    // The window can be destroyed without Close, for instance along with its parent, so a stale
    // handle is reported as null.
    return hwnd_ && Port::IsWindow(hwnd_) ? hwnd_ : nullptr;
}

void HostContentWindow::Close(int) {
    if (closed_)
        return;
    // Set before OnClose, so that a Close made from inside it returns at once instead of running
    // the sequence again.
    closed_ = true;
    OnClose();
    // Tested after OnClose, which still had the window and may have destroyed it.
    if (hwnd_ && Port::IsWindow(hwnd_))
        Port::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

std::shared_ptr<std::wstring> HostContentWindow::ExecuteCommand(const std::wstring& command,
                                                                const Utility::OptionMap& params) {
    // A State other than "Active" makes the window inactive. Other commands change nothing, and
    // each command is answered with an empty text, not a null pointer.
    if (command == L"UpdateState")
        active_ = Utility::GetMapString(params, L"State") == L"Active";
    return std::make_shared<std::wstring>();
}

int HostContentWindow::Operation32(Json::Value& out) {
    out = Json::Value();
    return 1;
}

bool HostContentWindow::IsShown() {
    return hwnd_ && Port::IsWindowVisible(hwnd_);
}

void HostContentWindow::GetLinkedContract(ContractKey& key, std::wstring& text, Json::Value& value) {
    // The three values are copied under one lock, so a caller can't get the key of one contract
    // with the text of another. Calling GetContractKey and GetLinkedContractText in turn gives no
    // such guarantee, as a SetLinkedContract may fall between them.
    Port::MutexLock lock(contractMutex_);
    key = linkedKey_;
    text = linkedText_;
    value = linkedValue_;
}

void HostContentWindow::SetLinkedContract(const ContractKey& key, const std::wstring& text,
                                          const Json::Value& value) {
    Port::MutexLock lock(contractMutex_);
    linkedKey_ = key;
    linkedText_ = text;
    linkedValue_ = value;
}

void HostContentWindow::GetContractKey(ContractKey& key) {
    Port::MutexLock lock(contractMutex_);
    key = linkedKey_;
}

void HostContentWindow::GetLinkedContractText(std::wstring& text) {
    Port::MutexLock lock(contractMutex_);
    text = linkedText_;
}

}  // namespace Olvex::Host
