// The flow-control test over the engine's cancel machinery and the account object's rate limit.
#include "orders/FlowControl.h"

#include "Olvex/Interface/Accounts.h"
#include "OlvexUtility/Handle"
#include "framework/kernel/ServiceGetters.h"

namespace Olvex::Orders {

bool IsInOrderFlowControl(const CancelQueue& work, const Json::Value& account) {
    if (work.HasQueuedWork(account))
        return true;
    if (work.IsPending())
        return true;
    Utility::Handle<Interface::EntityAccountMgrI> manager = Kernel::GetEntityAccountMgr();
    if (!manager)
        return false;
    Utility::Handle<Interface::EntityAccountI> object;
    manager->GetAccount(object, CancelWorkKey(account));
    return object && object->IsFlowControlled();
}

}  // namespace Olvex::Orders
