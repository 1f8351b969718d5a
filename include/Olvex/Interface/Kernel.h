// The host's kernel object and the component interface that a plug-in hands back to it.
#pragma once

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// The host's kernel: the root of every platform lookup. A component keeps it as a raw process-wide pointer
// (the host keeps it alive while components exist) and turns it into a handle before each use.
class OLVEX_API KernelI : public virtual Utility::Shared {
public:
    ~KernelI() override = default;

    // The object registered under `id` (the service registry "Olvex.Platform.Service.APIMgr", content
    // window data units), or an empty handle.
    virtual void QueryObject(Utility::Handle<Utility::Shared>& object, const std::wstring& id) = 0;
    // The configuration value at a "jpath://..." path, or `defaultValue` when there is none.
    virtual void GetConfigValue(Json::Value& value, const std::wstring& path,
                                const Json::Value& defaultValue) = 0;
    // True while handles to platform objects may be kept across calls; false: look up afresh every time.
    virtual bool CanCacheHandles() = 0;
    // The message centre of `id` ("Olvex.MsgCenter.Normal", "Olvex.MsgCenter.HighPerformance"), or empty.
    virtual void QueryMsgCenter(Utility::Handle<Utility::Shared>& centre, const std::wstring& id) = 0;
};

// The component as the host sees it. The host calls Start after creation and Stop before release.
// The roles of Operation0 and Operation1 are the host's; components answer true.
class OLVEX_API ComponentI : public virtual Utility::Shared {
public:
    ~ComponentI() override = default;

    virtual bool Operation0() = 0;
    virtual bool Operation1() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
};

}  // namespace Olvex::Interface
