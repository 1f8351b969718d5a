// The strategy operations of the engine: each hands its arguments unchanged to the strategy builder of
// the same name and returns its result unchanged.
#include "engine/QXTEngineInterface.h"
#include "orders/OrderByStrategy.h"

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
