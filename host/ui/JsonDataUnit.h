// The data unit that content windows find through the kernel by id (KernelI::QueryObject): a shared
// object whose formats are the host's. Complete here so that handles of it can be made and dropped.
#pragma once

#include "OlvexUtility/Api.h"
#include "OlvexUtility/Shared"

namespace Olvex::Utility {

class OLVEX_API JsonDataUnit : public virtual Shared {
public:
    ~JsonDataUnit() override = default;
};

}  // namespace Olvex::Utility
