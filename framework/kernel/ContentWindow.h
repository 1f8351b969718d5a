// ContentWindow: the base of the content windows that a component makes for the platform's frame. It
// answers every operation of the content-window interface with a default and keeps the state that the
// interface reads back (parent, tag, shown and active flags, type, instance id, data-unit ids, linked
// object and linked contract), so that a concrete window overrides only what it uses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/ContractKey.h"
#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/JsonDataUnit.h"
#include "OlvexUtility/Shared"
#include "framework/json/Value.h"
#include "port/CriticalSection.h"
#include "port/ThreadAnnotations.h"

namespace Olvex::Kernel {

// The platform calls a content window on its UI thread, and every field but the linked contract belongs
// to that thread. The three linked-contract fields are guarded by one lock, so GetLinkedContract,
// SetLinkedContract and GetLinkedContractText may be used from any thread.
class ContentWindow : public virtual Interface::ContentWindowI, public virtual Utility::Shared {
public:
    // The instance id is a new GUID text (lower case, no braces), fixed for the object's life.
    ContentWindow();
    ~ContentWindow() override;
    ContentWindow(const ContentWindow&) = delete;
    ContentWindow& operator=(const ContentWindow&) = delete;

    void Operation0() override;
    void SetParent(HWND parent) override;
    HWND GetParent() override;
    void Redraw() override;
    void Show(bool show) override;
    void Move(int x, int y, int width, int height) override;
    BOOL PreTranslateMessage(MSG* message) override;
    HWND GetHwnd() override;
    void Close(int value) override;
    int Operation9(int first, int second, int third) override;
    void SetLinkedObject(Utility::Handle<Utility::Shared> object) override;
    Utility::Handle<Utility::Shared> GetLinkedObject() override;
    void Operation12(int value) override;
    bool Operation13(int value) override;
    bool Operation14(std::wstring text, int value) override;
    bool Operation15(int value) override;
    bool Operation16(int value) override;
    const std::wstring& GetInstanceID() override;
    void SetType(std::wstring type) override;
    const std::wstring& GetType() override;
    bool IsType(const std::wstring& type) override;
    // The options are not read.
    void SetPersistentDataID(std::wstring id, const Utility::OptionMap& options) override;
    const std::wstring& GetPersistentDataID() override;
    // The kernel's object of the id when it is a data unit; empty without a kernel, for an empty id (the
    // kernel is not asked), or when the kernel has no such object or one of another type.
    Utility::Handle<Utility::JsonDataUnit> GetPersistentDataUnit(int unused) override;
    void SetTransientDataID(std::wstring id, const Utility::OptionMap& options) override;
    const std::wstring& GetTransientDataID() override;
    Utility::Handle<Utility::JsonDataUnit> GetTransientDataUnit(int unused) override;
    void SetTag(int tag) override;
    int GetTag() override;
    // "UpdateState": the window is active exactly when the parameter "State" is "Active" (case-sensitive;
    // missing reads as empty). Other commands change nothing. Always a new, empty text.
    std::shared_ptr<std::wstring> ExecuteCommand(const std::wstring& command,
                                                 const Utility::OptionMap& params) override;
    // No menu entries: a null pointer.
    std::shared_ptr<std::vector<Utility::OptionMap>> BuildMenu(
        HMENU menu, int first, int second, int third, const std::vector<Utility::OptionMap>& items) override;
    int Operation31(int first, int second) override;
    // out := null; 1.
    int Operation32(Json::Value& out) override;
    // Drops the handle; 0.
    int Operation33(Utility::Handle<Utility::Shared> object) override;
    RECT Operation34() override;
    bool IsShown() override;
    bool IsActive() override;
    void GetLinkedContract(ContractKey& key, std::wstring& text, Json::Value& value) override;
    void SetLinkedContract(const ContractKey& key, const std::wstring& text,
                           const Json::Value& value) override;
    // The base knows no contract of its own: always the empty key, whatever is linked.
    void GetContractKey(ContractKey& key) override;
    void GetLinkedContractText(std::wstring& text) override;

private:
    static Utility::Handle<Utility::JsonDataUnit> FindDataUnit(const std::wstring& id);

    Utility::Handle<Utility::Shared> linkedObject_;
    HWND parent_ = nullptr;
    int tag_ = 0;
    bool shown_ = false;
    bool active_ = false;
    std::wstring type_;
    const std::wstring instanceId_;
    std::wstring persistentDataId_;
    std::wstring transientDataId_;
    Port::CriticalSection lock_;
    ContractKey linkedKey_ GUARDED_BY(lock_);
    Json::Value linkedValue_ GUARDED_BY(lock_);
    std::wstring linkedText_ GUARDED_BY(lock_);
};

}  // namespace Olvex::Kernel
