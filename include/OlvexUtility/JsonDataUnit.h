// Olvex::Utility::JsonDataUnit: the host's data unit, which a content window finds through the kernel by
// its id (KernelI::QueryObject) and hands on. Its contents and operations are the host's; the component
// only needs its run-time type, to tell a data unit from another object registered under the same id.
#pragma once

#include "OlvexUtility/Api.h"
#include "OlvexUtility/Shared"

namespace Olvex::Utility {

class OLVEX_API JsonDataUnit : public virtual Shared {
public:
    ~JsonDataUnit() override = default;
};

}  // namespace Olvex::Utility
