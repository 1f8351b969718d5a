// OrderByStrategy, the engine's strategy object: the strategy parameters of an order, the named form of an
// order for the platform's strategy machinery, the smart-order and combo-order requests with their
// virtual-account block and trade plan, the defaults of combo items and order prices, and the offer made
// for an order refused outside trading hours.
#pragma once

#include <string>

#include "framework/json/Value.h"
#include "port/WinTypes.h"

// The object has no state: every operation is static, reads only its arguments and platform services,
// takes no lock (but HandleSuspendTimeReject, below) and runs on its caller's thread, so several calls may
// run at once. The engine creates one
// instance and deletes it through the virtual destructor.
//
// Platform services are reached through the registry (the engine, the contract service, the trade
// configuration service, the account managers). An operation raises Olvex::Utility::NullHandleException
// when a service it needs at that step is missing; a missing virtual-account manager is not an error.
//
// Accounts are trade account records ("EAccountID", "VAccountID"); orders are trade records with numeric
// field ids; an order source is 1 (order panel), 2 (hot key), or any other value (condition order; 0 also
// means that no default price applies).
class OrderByStrategy {
public:
    OrderByStrategy() = default;
    virtual ~OrderByStrategy() = default;
    OrderByStrategy(const OrderByStrategy&) = delete;
    OrderByStrategy& operator=(const OrderByStrategy&) = delete;

    // ---- Strategy parameters ------------------------------------------------------------------------

    // Which automatic treatments apply to an order, by the account's market category and the order source:
    //   {"SplitOrderEnable", "SplitOrder"?, "ReorderEnable", "Reorder"?, "CancelOrderEnable",
    //    "CancelOrder"?, "PositionStopEnable", "PositionStop"?}
    // Each block is present exactly when its enable flag is true. Field "40" of the order is read as a
    // price-type selection code here ('1' 对手价, '4' 挂单价, '5' 最新价 ...).
    static Json::Value BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                           int orderSource);

    // ---- Named order ------------------------------------------------------------------------------

    // The order in the named form of the strategy machinery: {"EAccountId", "IgnoreAccidentCancel",
    // "Contract", "Direction", "OffsetFlag", "HedgeFlag", "PriceType", "LimitPriceType", "LimitPrice"?,
    // "LimitPriceOffset"?, "Volume", "ExtRawData"}. Field "40" is read as the order price kind ('1', '3'
    // and 'G' have no limit price). The price rule comes from, first match: the kind, the order's own
    // price ("CustomPrice"), its price-type text "3012", the source's default price setting; an order with
    // none of them (source 0) carries the text "Erorr!!!" as its price type and offset, which is the
    // marker the strategy machinery expects.
    static Json::Value BuildStrategyOrder(const Json::Value& account, const Json::Value& order,
                                          int orderSource);

    // ---- Requests ---------------------------------------------------------------------------------

    // {"Order": the named order, "IgnoreFetalInSuspendTime": false, "VAccountInfo": the block for the
    // account and a null item, "Id": a new GUID text}.
    static Json::Value BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                              int orderSource);
    // {"VAccountInfo": the block for the account and the combo item, "ComboOrderItem": a copy of the item,
    // "SmartOrderList": a copy of the list}. Ids and trade plans of the smart orders are completed when
    // the request is submitted.
    static Json::Value BuildComboOrderRequest(const Json::Value& account, const Json::Value& smartOrderList,
                                              const Json::Value& comboItem);
    // {"VAccountID": the account's (null when absent), "TradePlanID": the item's own when it is not empty
    // (null, [] and {} are empty; "" is not), else ResolveTradePlanID, "PositionDetailID": the item's,
    // only when it has one}.
    static Json::Value BuildVAccountInfo(const Json::Value& account, const Json::Value& item);
    // The trade plan of an item, first match: null when "NoTradePlanID" is the boolean true; the item's
    // non-null "TradePlanID"; the non-null "TradePlanID" of its "VAccountInfo"; the default plan of the
    // account's own virtual account when the account names one ("VAccountID"), else of the first virtual
    // account of the platform's list; null when there is no virtual-account manager or no such account.
    static Json::Value ResolveTradePlanID(const Json::Value& account, const Json::Value& item);

    // ---- Submission -------------------------------------------------------------------------------

    // Runs a strategy command on the account's virtual account ("VAccountID"):
    //  - "InsertSmartOrder", a smart order from BuildSmartOrderRequest: completes its id and trade plan,
    //    announces MSG_STRATEGY_ORDER_SUBMITTED {"Count": 1, "TradePlanID", "SmartOrder": request}, cancels
    //    the working orders it would trade against (PreventSelfTrade), places {"SmartOrderItem"} with
    //    "InsertSmartOrder2" and keeps the trade plan (UpdatePositionPlan);
    //  - "InsertComboOrder", a request from BuildComboOrderRequest: the same for every smart order of its
    //    list under one new combo id (the request's "Id", the combo item's "Id" and every smart order's
    //    "ComboOrderId"), the cancels coming before the announcement {"Count", "TradePlanID",
    //    "ComboOrder"}, placed with "InsertComboOrder2";
    //  - "CreateStopPosition": hands the item to the virtual account and answers its answer.
    // The inserts answer the summary {"OrderId", "TradeActionId", "AccountIdList": [{"SmartOrderId",
    // "AccountId": {"VAccountID", "EAccountID"}}, ...], "SmartOrderIdList", "SmartOrderList"} that the
    // smart-order registry takes. Null for any other command and when the account has no virtual account;
    // nothing is announced, cancelled or placed then.
    static Json::Value ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                              const std::wstring& command);

    // Keeps the trade plan of a combination ("CombinationName") up to date for an item that was placed:
    // every item goes into the plan's "OrderBatch"; an opening one ("OpenCloseType" "0") sets or extends
    // its "PositionPlan", a "3" adds its opening smart orders. Load, change and store run under one lock
    // per plan id, so that submissions for one plan on several threads lose no batch; with a null plan id
    // nothing is loaded or stored. An item naming a "PositionStopID" then has that stop removed and
    // MSG_POSITION_STOP_REMOVED sent. `unused` is not read.
    static void UpdatePositionPlan(const Json::Value& account, const Json::Value& tradePlanId,
                                   const Json::Value& unused, const Json::Value& item);

    // Cancels, for every smart order of the array, the account's working orders of its contract that it
    // would trade against, when the contract is a futures contract of SHFE, DCE, CZCE or CFFEX and the
    // trade configuration switches the prevention on for "期货". Crossing: opposite direction and either
    // side of a kind without a limit price, or both prices above 0 and the buy price at or above the sell
    // price. The new order's price is its "LimitPrice", else the price of its "LimitPriceType" from the
    // quote (0 when the book gives none, or when a tick offset is asked without a "MiniPriceTick"). Each
    // cancel is sent without waiting for its answer and logged by LogSelfTradeCancel.
    static void PreventSelfTrade(const Json::Value& smartOrders);
    // The business event 3004 of a self-trade cancel for a working order: context, the text
    // "<63>|委托编号：<65>|市场代码：<54>|自成交撤单", "|自成交撤单" and an empty text. Nothing when the log
    // service is missing.
    static void LogSelfTradeCancel(const Json::Value& context, const Json::Value& order);

    // ---- Orders refused outside trading hours ----------------------------------------------------------

    // Deals with a refusal of `order` ("ReorderId" read as text) whose `errorInfo` ("ErrorMsg") may be the
    // account's outside-trading-hours text. True when it was dealt with here; false when the caller must:
    // no engine service, not that text (whatever the account), or, for a futures account, hot-key source
    // 2, no trade configuration service, or a handling mode other than '0' (ask) and '2' (do not ask).
    //  - any other account: event 2505 "非交易时段下单|非期货委托单不转预埋单|<ErrorMsg>|<ReorderId>";
    //  - futures: mode '0' asks in a box owned by `window` (else the frame's main window); on Yes, and
    //    when the engine's CanUseCloudConditionOrder allows the account, the condition-order panel
    //    ("PopConditionOrderParamPanel") opens for the order, followed by event 2505
    //    "非交易时段下单|转开盘条件单|<ErrorMsg>|<ReorderId>".
    // Refusals that arrive, on any thread or re-entrantly, while one call is asking or converting wait for
    // that call, which converts them too, each with its own account, texts and event line (an order
    // record refused twice gets one panel). The waiting refusals are process-wide and guarded by a lock
    // that no box, panel or engine call runs under. A No, a refused check or a throw drops them all.
    static bool HandleSuspendTimeReject(const Json::Value& account, const Json::Value& order,
                                        const Json::Value& errorInfo, HWND window, int orderSource);

    // ---- Defaults ---------------------------------------------------------------------------------

    // Replaces a combo item by its canonical form {"Id": a new GUID text, "Parallelism": the item's
    // integer or 2, "TimeSpan": the item's integer or 5}; everything else is dropped.
    static void NormalizeComboOrderItem(Json::Value& comboItem);
    // The default price-type text and tick offset the user set for orders from the order panel (source 1)
    // or hot keys (source 2) of a market ("期货", "证券" ...); other sources leave both unchanged. Asks the
    // trade configuration service for every source.
    static void GetDefaultPriceSetting(int orderSource, std::wstring& priceTypeText, int& ticks,
                                       const std::wstring& category);
};
