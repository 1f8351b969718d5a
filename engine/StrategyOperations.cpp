// The strategy operations of the engine: each hands its arguments unchanged to the strategy function of
// the same name and returns its result unchanged; and the engine's smart-order registry.
#include "engine/QXTEngineInterface.h"
#include "orders/OrderByStrategy.h"

// Gives callers that hold an engine one place to reach the static OrderByStrategy functions, and
// keeps the smart orders in smartOrders_, a member of the engine. The building, command and reject
// operations do not touch that registry here, so building a request registers nothing. An order
// enters it through RegisterSmartOrders, and later messages are matched against it by
// UpdateSmartOrder and OnSmartOrderState.
Json::Value QXTEngineInterface::BuildComboOrderRequest(const Json::Value& account,
                                                       const Json::Value& smartOrderList,
                                                       const Json::Value& comboItem) {
    return OrderByStrategy::BuildComboOrderRequest(account, smartOrderList, comboItem);
}

Json::Value QXTEngineInterface::BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                                       int orderSource) {
    return OrderByStrategy::BuildSmartOrderRequest(account, order, orderSource);
}

Json::Value QXTEngineInterface::BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                                    int orderSource) {
    return OrderByStrategy::BuildStrategyParams(account, order, orderSource);
}

Json::Value QXTEngineInterface::ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                                       const std::wstring& command) {
    return OrderByStrategy::ExecuteStrategyCommand(account, item, command);
}

bool QXTEngineInterface::HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                                 const Json::Value& errorInfo, HWND window, int orderSource) {
    return OrderByStrategy::HandleSuspendTimeReject(account, order, errorInfo, window, orderSource);
}

// Keeps orderFrom with the submitted orders, because later messages do not carry it: Update hands
// it back as the first half of its pair.
void QXTEngineInterface::RegisterSmartOrders(const Json::Value& submission, int orderFrom) {
    smartOrders_.Register(submission, orderFrom);
}

// The account is ignored, so matching rests on the ids in the message alone.
bool QXTEngineInterface::UpdateSmartOrder(const Json::Value&, const Json::Value& message,
                                          std::pair<int, Json::Value>* out) {
    return smartOrders_.Update(message, out);
}

// Window and account are ignored, and the answer is -1 whatever the registry did with the message.
int QXTEngineInterface::OnSmartOrderState(HWND, const Json::Value&, const Json::Value& message) {
    smartOrders_.OnState(message);
    return -1;
}
