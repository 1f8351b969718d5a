// The platform's own content windows (the frame's panels, the trade panel caption, the money bar): a
// content window backed by a headless window of the UI thread, whose operations act on that window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/ContractKey.h"
#include "Olvex/Interface/UIServices.h"
#include "OlvexUtility/JsonDataUnit.h"
#include "framework/json/Json.h"
#include "port/Mutex.h"
#include "port/Window.h"

namespace Olvex::Host {

// Made on the UI thread, which owns its window; every operation but the linked-contract pair
// (GetLinkedContract, SetLinkedContract) belongs to that thread. SetParent re-parents the window, Show
// shows or hides it, Move places it, Redraw invalidates it, Close destroys it (the object stays, with no
// window: GetHwnd gives null from then on). The other operations keep their state as a frame's content
// window does: type, instance id (a new GUID text), data ids, tag, linked object, active flag (the
// command "UpdateState" with "State" "Active"), linked contract. The destructor destroys a window that
// is still there when it runs on the window's thread; elsewhere the window goes with its thread.
class HostContentWindow : public Interface::ContentWindowI {
public:
    // The window's class is `type`; `text` is its text. A parent of null makes a top-level window.
    HostContentWindow(const std::wstring& type, const std::wstring& text, HWND parent, const RECT& rect,
                      bool visible);
    ~HostContentWindow() override;
    HostContentWindow(const HostContentWindow&) = delete;
    HostContentWindow& operator=(const HostContentWindow&) = delete;

    void Operation0() override {}
    void SetParent(HWND parent) override;
    HWND GetParent() override;
    void Redraw() override;
    void Show(bool show) override;
    void Move(int x, int y, int width, int height) override;
    BOOL PreTranslateMessage(MSG* message) override;
    HWND GetHwnd() override;
    void Close(int value) override;
    int Operation9(int, int, int) override { return 1; }
    void SetLinkedObject(Utility::Handle<Utility::Shared> object) override { linkedObject_ = object; }
    Utility::Handle<Utility::Shared> GetLinkedObject() override { return linkedObject_; }
    void Operation12(int) override {}
    bool Operation13(int) override { return false; }
    bool Operation14(std::wstring, int) override { return false; }
    bool Operation15(int) override { return false; }
    bool Operation16(int) override { return false; }
    const std::wstring& GetInstanceID() override { return instanceId_; }
    void SetType(std::wstring type) override { type_ = std::move(type); }
    const std::wstring& GetType() override { return type_; }
    bool IsType(const std::wstring& type) override { return type == type_; }
    void SetPersistentDataID(std::wstring id, const Utility::OptionMap&) override {
        persistentId_ = std::move(id);
    }
    const std::wstring& GetPersistentDataID() override { return persistentId_; }
    Utility::Handle<Utility::JsonDataUnit> GetPersistentDataUnit(int) override { return {}; }
    void SetTransientDataID(std::wstring id, const Utility::OptionMap&) override {
        transientId_ = std::move(id);
    }
    const std::wstring& GetTransientDataID() override { return transientId_; }
    Utility::Handle<Utility::JsonDataUnit> GetTransientDataUnit(int) override { return {}; }
    void SetTag(int tag) override { tag_ = tag; }
    int GetTag() override { return tag_; }
    std::shared_ptr<std::wstring> ExecuteCommand(const std::wstring& command,
                                                 const Utility::OptionMap& params) override;
    std::shared_ptr<std::vector<Utility::OptionMap>> BuildMenu(
        HMENU, int, int, int, const std::vector<Utility::OptionMap>&) override {
        return nullptr;
    }
    int Operation31(int, int) override { return 0; }
    int Operation32(Json::Value& out) override;
    int Operation33(Utility::Handle<Utility::Shared>) override { return 0; }
    RECT Operation34() override { return RECT{0, 0, 0, 0}; }
    bool IsShown() override;
    bool IsActive() override { return active_; }
    void GetLinkedContract(ContractKey& key, std::wstring& text, Json::Value& value) override;
    void SetLinkedContract(const ContractKey& key, const std::wstring& text,
                           const Json::Value& value) override;
    void GetContractKey(ContractKey& key) override;
    void GetLinkedContractText(std::wstring& text) override;

    bool IsClosed() const { return closed_; }

protected:
    // A content window of the type that has no window yet: a derived class makes its own and hands it to
    // Adopt, after which the operations act on it as on one of their own.
    explicit HostContentWindow(const std::wstring& type);
    void Adopt(HWND hwnd) { hwnd_ = hwnd; }
    // Called by Close before the window goes, while it still exists.
    virtual void OnClose() {}

private:
    HWND hwnd_ = nullptr;
    bool closed_ = false;
    std::wstring type_;
    const std::wstring instanceId_;
    std::wstring persistentId_;
    std::wstring transientId_;
    int tag_ = 0;
    bool active_ = false;
    Utility::Handle<Utility::Shared> linkedObject_;
    Port::Mutex contractMutex_;
    ContractKey linkedKey_ GUARDED_BY(contractMutex_);
    std::wstring linkedText_ GUARDED_BY(contractMutex_);
    Json::Value linkedValue_ GUARDED_BY(contractMutex_);
};

}  // namespace Olvex::Host
