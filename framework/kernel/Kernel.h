// The component's way into the platform: the process-wide kernel and component pointers, the two message
// centres with the post and send functions, configuration values and the folders around the executable.
#pragma once

#include <string>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/MsgCenter.h"
#include "OlvexUtility/Handle"
#include "framework/json/Value.h"

namespace Olvex::Kernel {

// The host's kernel object, empty before the component object exists and after it is destroyed. Any
// thread.
Utility::Handle<Interface::KernelI> GetKernel();
// The component object's interface, empty while there is none. Users convert it to their own component.
Utility::Handle<Interface::ComponentI> GetComponent();

// "Olvex.MsgCenter.Normal" and "Olvex.MsgCenter.HighPerformance"; empty without a kernel, a centre or
// when the centre has the wrong type. The handle is kept between calls while the kernel allows caching.
// Any thread.
Utility::Handle<Interface::MsgCenterI> GetNormalMsgCenter();
Utility::Handle<Interface::HPMsgCenterI> GetHighPerformanceMsgCenter();

// Hand a message to the normal centre with a null sender; without a centre nothing happens.
void PostNormalMsg(int msgId, const Json::Value& param);
void SendNormalMsg(int msgId, const Json::Value& param);

// The kernel's value at a "jpath://..." path, or a copy of the default (also when there is no kernel).
Json::Value GetConfigValue(const std::wstring& path, const Json::Value& defaultValue);
// True only when the value at the path is the JSON boolean true; the text "true" or 1 give false.
bool GetConfigBool(const std::wstring& path);

// The host executable's folder, the folder above it, and that folder's "Cfg" folder, joined with '/'.
// For /opt/client/Bin/host: /opt/client/Bin, /opt/client and /opt/client/Cfg.
std::wstring GetAppDir();
std::wstring GetRootDir();
std::wstring GetCfgDir();

namespace internal {

// Written only by the component base's constructor and destructor.
void SetProcessPointers(Interface::KernelI* kernel, Interface::ComponentI* component);

// The kernel as published, without taking a reference: for a single call on it, which is exactly as safe
// as GetKernel's own first call on the object (the one that takes the reference). Null when none is.
Interface::KernelI* BorrowedKernel();

// The derivations behind GetRootDir and GetCfgDir, from a given application folder.
std::wstring RootDirOf(const std::wstring& appDir);
std::wstring CfgDirOf(const std::wstring& rootDir);

}  // namespace internal

}  // namespace Olvex::Kernel
