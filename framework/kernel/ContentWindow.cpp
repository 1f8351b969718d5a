// The content-window base's defaults, its stored state and the data-unit lookup.
#include "framework/kernel/ContentWindow.h"

#include <utility>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/kernel/ContractKey.h"
#include "framework/kernel/Kernel.h"

namespace Olvex::Kernel {

using Utility::Handle;

// Members here either copy an argument into a field that a getter hands back, or answer a
// constant. The data-unit ids are kept as text alone: both data-unit getters pass theirs to
// FindDataUnit, which asks the kernel again on each call, so the window caches no unit. The linked
// key, text and value form one record and are copied in or out under lock_, while the other fields
// are read and written without it.
ContentWindow::ContentWindow() : instanceId_(Utility::NewGuidText()) {}

ContentWindow::~ContentWindow() = default;

void ContentWindow::Operation0() {}

void ContentWindow::SetParent(HWND parent) {
    parent_ = parent;
}

HWND ContentWindow::GetParent() {
    return parent_;
}

void ContentWindow::Redraw() {}

// Only records the flag and touches no real window. An override that does not call this one must
// keep IsShown right itself.
void ContentWindow::Show(bool show) {
    shown_ = show;
}

void ContentWindow::Move(int, int, int, int) {}

// FALSE leaves the message to the caller's normal translation and dispatch. The pointer is not
// read, so null is accepted.
BOOL ContentWindow::PreTranslateMessage(MSG*) {
    return FALSE;
}

HWND ContentWindow::GetHwnd() {
    return nullptr;
}

void ContentWindow::Close(int) {}

int ContentWindow::Operation9(int, int, int) {
    return 1;
}

void ContentWindow::SetLinkedObject(Handle<Utility::Shared> object) {
    linkedObject_ = object;
}

Handle<Utility::Shared> ContentWindow::GetLinkedObject() {
    return linkedObject_;
}

void ContentWindow::Operation12(int) {}

bool ContentWindow::Operation13(int) {
    return false;
}

bool ContentWindow::Operation14(std::wstring, int) {
    return false;
}

bool ContentWindow::Operation15(int) {
    return false;
}

bool ContentWindow::Operation16(int) {
    return false;
}

const std::wstring& ContentWindow::GetInstanceID() {
    return instanceId_;
}

void ContentWindow::SetType(std::wstring type) {
    type_ = std::move(type);
}

// The reference is to the field itself, so a later SetType changes what the caller sees through
// it. Copy the text to keep it.
const std::wstring& ContentWindow::GetType() {
    return type_;
}

bool ContentWindow::IsType(const std::wstring& type) {
    return type == type_;
}

void ContentWindow::SetPersistentDataID(std::wstring id, const Utility::OptionMap&) {
    persistentDataId_ = std::move(id);
}

const std::wstring& ContentWindow::GetPersistentDataID() {
    return persistentDataId_;
}

Handle<Utility::JsonDataUnit> ContentWindow::GetPersistentDataUnit(int) {
    return FindDataUnit(persistentDataId_);
}

void ContentWindow::SetTransientDataID(std::wstring id, const Utility::OptionMap&) {
    transientDataId_ = std::move(id);
}

const std::wstring& ContentWindow::GetTransientDataID() {
    return transientDataId_;
}

Handle<Utility::JsonDataUnit> ContentWindow::GetTransientDataUnit(int) {
    return FindDataUnit(transientDataId_);
}

void ContentWindow::SetTag(int tag) {
    tag_ = tag;
}

int ContentWindow::GetTag() {
    return tag_;
}

std::shared_ptr<std::wstring> ContentWindow::ExecuteCommand(const std::wstring& command,
                                                            const Utility::OptionMap& params) {
    if (command == L"UpdateState")
        active_ = Utility::GetMapString(params, L"State") == L"Active";
    return std::make_shared<std::wstring>();
}

std::shared_ptr<std::vector<Utility::OptionMap>> ContentWindow::BuildMenu(
    HMENU, int, int, int, const std::vector<Utility::OptionMap>&) {
    return nullptr;
}

int ContentWindow::Operation31(int, int) {
    return 0;
}

int ContentWindow::Operation32(Json::Value& out) {
    out = Json::Value();
    return 1;
}

int ContentWindow::Operation33(Handle<Utility::Shared>) {
    return 0;
}

RECT ContentWindow::Operation34() {
    return RECT{0, 0, 0, 0};
}

bool ContentWindow::IsShown() {
    return shown_;
}

bool ContentWindow::IsActive() {
    return active_;
}

void ContentWindow::GetLinkedContract(ContractKey& key, std::wstring& text, Json::Value& value) {
    // One guard spans all three copies. With a lock per field, a writer could slip in between and
    // the caller would get the key of one contract with the text of another.
    Port::SectionGuard guard(lock_);
    key = linkedKey_;
    text = linkedText_;
    value = linkedValue_;
}

void ContentWindow::SetLinkedContract(const ContractKey& key, const std::wstring& text,
                                      const Json::Value& value) {
    Port::SectionGuard guard(lock_);
    linkedKey_ = key;
    linkedText_ = text;
    linkedValue_ = value;
}

void ContentWindow::GetContractKey(ContractKey& key) {
    key = ContractKey();
}

// Under the lock like the other two: another thread may be setting the contract meanwhile.
void ContentWindow::GetLinkedContractText(std::wstring& text) {
    Port::SectionGuard guard(lock_);
    text = linkedText_;
}

Handle<Utility::JsonDataUnit> ContentWindow::FindDataUnit(const std::wstring& id) {
    Handle<Interface::KernelI> kernel = GetKernel();
    if (!kernel || id.empty())
        return Handle<Utility::JsonDataUnit>();
    Handle<Utility::Shared> object;
    // The call's own result is not read: a miss shows as a handle that is still empty, which the
    // conversion below passes on.
    kernel->QueryObject(object, id);
    // This conversion is the type check: an object that is not a JsonDataUnit gives an empty
    // handle, just as an unknown id does.
    return Handle<Utility::JsonDataUnit>(object);
}

}  // namespace Olvex::Kernel
