// Instructions, content windows and the UI frame: the host's instruction and content-window services, the
// provider interfaces that components register there, the content window itself, and the frame.
#pragma once

#include <memory>
#include <vector>

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// A component's instructions, registered with the instruction service.
class OLVEX_API InstructProviderI : public virtual Utility::Shared {
public:
    ~InstructProviderI() override = default;

    // One record {"Instruct", "Name", "Description"} per instruction.
    virtual std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() = 0;
    virtual void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                                 const Json::Value& option) = 0;
};

// "Olvex.Platform.Service.InstructSvc".
class OLVEX_API InstructSvcI : public virtual Utility::Shared {
public:
    ~InstructSvcI() override = default;

    // `options` such as {"AutoUpdate": "true"}; their meaning is the service's.
    virtual void RegisterProvider(Utility::Handle<InstructProviderI> provider,
                                  const Utility::OptionMap& options) = 0;
    virtual void UnregisterProvider(Utility::Handle<InstructProviderI> provider,
                                    const Utility::OptionMap& options) = 0;
    // Runs an instruction of the platform or of a registered provider; the option {"CallLater": true} asks
    // for a later run.
    virtual void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                                 const Json::Value& option) = 0;
};

// A window that the platform's frame embeds and manages. The platform calls it on the UI thread. The roles
// of the operations named OperationN and of Close are the platform's; their 32-bit arguments are ints.
class OLVEX_API ContentWindowI : public virtual Utility::Shared {
public:
    ~ContentWindowI() override = default;

    /* 0 */ virtual void Operation0() = 0;
    /* 1 */ virtual void SetParent(HWND parent) = 0;
    /* 2 */ virtual HWND GetParent() = 0;
    /* 3 */ virtual void Redraw() = 0;
    /* 4 */ virtual void Show(bool show) = 0;
    /* 5 */ virtual void Move(int x, int y, int width, int height) = 0;
    /* 6 */ virtual BOOL PreTranslateMessage(MSG* message) = 0;
    /* 7 */ virtual HWND GetHwnd() = 0;
    /* 8 */ virtual void Close(int value) = 0;
    /* 9 */ virtual int Operation9(int first, int second, int third) = 0;
    // The linked object's type is the platform's.
    /* 10 */ virtual void SetLinkedObject(Utility::Handle<Utility::Shared> object) = 0;
    /* 11 */ virtual Utility::Handle<Utility::Shared> GetLinkedObject() = 0;
    /* 12 */ virtual void Operation12(int value) = 0;
    /* 13 */ virtual bool Operation13(int value) = 0;
    /* 14 */ virtual bool Operation14(std::wstring text, int value) = 0;
    /* 15 */ virtual bool Operation15(int value) = 0;
    /* 16 */ virtual bool Operation16(int value) = 0;
    // A GUID text, lower case, without braces; fixed for the window's life.
    /* 17 */ virtual const std::wstring& GetInstanceID() = 0;
    /* 18 */ virtual void SetType(std::wstring type) = 0;
    /* 19 */ virtual const std::wstring& GetType() = 0;
    // Exact, case-sensitive comparison with the type.
    /* 20 */ virtual bool IsType(const std::wstring& type) = 0;
    /* 21 */ virtual void SetPersistentDataID(std::wstring id, const Utility::OptionMap& options) = 0;
    /* 22 */ virtual const std::wstring& GetPersistentDataID() = 0;
    // The data unit of the persistent id; the argument is not read.
    /* 23 */ virtual Utility::Handle<Utility::JsonDataUnit> GetPersistentDataUnit(int unused) = 0;
    /* 24 */ virtual void SetTransientDataID(std::wstring id, const Utility::OptionMap& options) = 0;
    /* 25 */ virtual const std::wstring& GetTransientDataID() = 0;
    /* 26 */ virtual Utility::Handle<Utility::JsonDataUnit> GetTransientDataUnit(int unused) = 0;
    /* 27 */ virtual void SetTag(int tag) = 0;
    /* 28 */ virtual int GetTag() = 0;
    /* 29 */ virtual std::shared_ptr<std::wstring> ExecuteCommand(const std::wstring& command,
                                                                  const Utility::OptionMap& params) = 0;
    /* 30 */ virtual std::shared_ptr<std::vector<Utility::OptionMap>> BuildMenu(
        HMENU menu, int first, int second, int third, const std::vector<Utility::OptionMap>& items) = 0;
    /* 31 */ virtual int Operation31(int first, int second) = 0;
    /* 32 */ virtual int Operation32(Json::Value& out) = 0;
    /* 33 */ virtual int Operation33(Utility::Handle<Utility::Shared> object) = 0;
    // A record of four 32-bit words.
    /* 34 */ virtual RECT Operation34() = 0;
    /* 35 */ virtual bool IsShown() = 0;
    /* 36 */ virtual bool IsActive() = 0;
    // The three linked-contract fields are guarded: these two and GetLinkedContractText may be used from
    // any thread.
    /* 37 */ virtual void GetLinkedContract(ContractKey& key, std::wstring& text, Json::Value& value) = 0;
    /* 38 */ virtual void SetLinkedContract(const ContractKey& key, const std::wstring& text,
                                            const Json::Value& value) = 0;
    /* 39 */ virtual void GetContractKey(ContractKey& key) = 0;
    // The linked contract's display text, read under the same guard.
    /* 40 */ virtual void GetLinkedContractText(std::wstring& text) = 0;
};

// A component's content-window types, registered with the content-window service.
class OLVEX_API ContentWindowProviderI : public virtual Utility::Shared {
public:
    ~ContentWindowProviderI() override = default;

    // Empty for a type the provider does not make. `params` holds the creation parameters ("Type",
    // "PersistentDataID", "TransientDataID", ...).
    virtual void CreateContentWindow(Utility::Handle<ContentWindowI>& window, const std::wstring& type,
                                     const Utility::OptionMap& params) = 0;
    // One record {"Type", "Name", "Public", "MenuName"} per type.
    virtual std::shared_ptr<std::vector<Utility::OptionMap>> GetContentWindowTypes() = 0;
};

// "Olvex.Platform.Service.ContentWindowSvc".
class OLVEX_API ContentWindowSvcI : public virtual Utility::Shared {
public:
    ~ContentWindowSvcI() override = default;

    virtual void RegisterProvider(Utility::Handle<ContentWindowProviderI> provider) = 0;
    virtual void UnregisterProvider(Utility::Handle<ContentWindowProviderI> provider) = 0;
    // A content window of the platform ("TradePanelCaption", "MoneyBar"), or empty.
    virtual void CreateContentWindow(Utility::Handle<ContentWindowI>& window, const std::wstring& type,
                                     const Utility::OptionMap& params) = 0;
};

// "Olvex.Platform.Service.UIFrame".
class OLVEX_API UIFrameI : public virtual Utility::Shared {
public:
    ~UIFrameI() override = default;

    // The client's main window, owner of prompts.
    virtual HWND GetMainWnd() = 0;
    // The open content window of a type ("CWComboTradePanel"), or empty.
    virtual void FindContentWindow(Utility::Handle<ContentWindowI>& window, const std::wstring& type) = 0;
};

// A content window's command entry for other components.
class OLVEX_API Do2I : public virtual Utility::Shared {
public:
    ~Do2I() override = default;

    // `param` names the command in "Function".
    virtual void Do(Json::Value& result, const Json::Value& param) = 0;
};

}  // namespace Olvex::Interface
