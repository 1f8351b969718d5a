// The flow-control test: whether a new order or cancel of an account has to wait.
#pragma once

#include "framework/json/Value.h"
#include "orders/CancelQueue.h"

namespace Olvex::Orders {

// True while the account (a record with "EAccountID") has jobs in the cancel queue, while the cancel
// worker is busy with a batch (every account waits then), or while its account object reports the trading
// system's rate limit. Without the entity-account manager or the account object only the first two count.
// Takes the queue lock and the pending lock one after the other, never both, and asks the account object
// outside them. Any thread.
bool IsInOrderFlowControl(const CancelQueue& work, const Json::Value& account);

}  // namespace Olvex::Orders
