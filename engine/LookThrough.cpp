// The look-through record of an account, the option price enquiry and the order-type flags of an order
// entry.
#include <string>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/Handle"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderTables.h"
#include "platform/KZCtrls/MsgBox.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;
namespace Field = Olvex::Interface;

namespace {

// The flag bits of an order entry. Combinations of them are what GetOrderTypeFlags answers.
constexpr int kFlag1 = 1;
// The values are single bits, so joining them with | is a plain union: 1 | 2 | 4 gives 7, and
// adding 8 gives 15.
constexpr int kFlag2 = 2;
constexpr int kFlag4 = 4;
constexpr int kFlag8 = 8;

// Price types that allow only the first order type whatever the contract.
bool IsFirstTypeOnlyPriceType(wchar_t code) {
    // A price type without characters arrives here as L'\0', which lies in neither range and so
    // passes on to the contract rows.
    return (code >= L'7' && code <= L'9') || (code >= L'a' && code <= L'c');
}

}  // namespace

// Answers true only when a record was obtained. Until then out is not written, so a caller keeps
// its old value on every failure.
bool QXTEngineInterface::CollectLookThroughInfo(const Json::Value& account, Json::Value& out, HWND parent) {
    Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr();
    if (!manager)
        return false;
    Handle<Interface::EntityAccountI> object;
    // The presence of the id decides the route. An unknown id is not retried by category and seat,
    // even if the account carries those texts.
    if (HasJsonMember(account, Json::Value(L"EAccountID"))) {
        manager->GetAccount(object, GetJsonMember(account, L"EAccountID", Json::Value()));
    } else {
        // An empty text counts as missing, so {"879": "", "SeatNumber": "S0001"} searches with
        // S0001.
        std::wstring seat = GetJsonString(account, Field::FIELD_879, L"");
        if (seat.empty())
            seat = GetJsonString(account, L"SeatNumber", L"");
        manager->FindAccount(object, GetJsonString(account, Field::FIELD_TRADE_CATEGORY, L""),
                             GetJsonString(account, Field::FIELD_249, L""), seat);
    }
    // Both lookups report through the handle, so this one test covers an unknown id as well as
    // texts that match no account.
    if (!object)
        return false;

    // The record is built in a local value, which keeps a refused request from leaving half a
    // record in out.
    Json::Value record;
    if (!object->GetLookThroughInfo(record)) {
        if (parent != nullptr)
            QXUI_MsgBox(parent, L"穿透式信息获取失败！", L"错误", 0, MB_ICONINFORMATION);
        return false;
    }
    // This is the registered engine service, not necessarily this object. Without one the
    // account's own record is still a success.
    if (Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService())
        engine->GetTerminalInfo(record);
    out = record;
    return true;
}

// A null answer is returned at each early stop, before anything is sent; otherwise the answer is
// that of DoTradeAction.
Json::Value QXTEngineInterface::SendOptionEnquiry(const Json::Value& account, const Json::Value& contract,
                                                  int) {
    if (contract.isNull())
        return Json::Value();
    Handle<Interface::QXTContractI> contracts = Olvex::Kernel::GetQXTContractService();
    // The option test comes before the account query, so a futures contract costs no query at all.
    if (!contracts || !contracts->IsOptionContract(contract))
        return Json::Value();

    // One request object serves twice: with the exchange alone it selects the account records, and
    // later it is extended into the enquiry itself.
    Json::Value request(Json::objectValue);
    request[Field::FIELD_EXCHANGE_CODE] = GetJsonString(contract, Field::FIELD_EXCHANGE_CODE, L"");
    const Json::Value records = QueryAccountRecords(account, request);
    // Index 0 is read below, so an object, a null or an empty array has to stop here.
    if (!records.isArray() || records.empty())
        return Json::Value();
    // Recorded only once there is something to send, but before the send, so the code is kept
    // whatever the trade action answers.
    if (Handle<Interface::UserBehaviorSvcI> behaviour = Olvex::Kernel::GetUserBehaviorService())
        behaviour->RecordBehavior(L"jy9");

    // Only the first record supplies fields 52 and 161; further records for the same exchange are
    // ignored.
    const Json::Value& first = records[0u];
    request[Field::FIELD_CONTRACT_CODE] = GetJsonString(contract, Field::FIELD_CONTRACT_CODE, L"");
    request[Field::FIELD_52] = GetJsonString(first, Field::FIELD_52, L"");
    request[Field::FIELD_161] = GetJsonString(first, Field::FIELD_161, L"");
    return DoTradeAction(account, Interface::FUN_OPTION_ENQUIRY, request, Json::Value(), nullptr);
}

Json::Value QXTEngineInterface::OptionEnquiryByKey(const Json::Value& account, const ContractKey& key,
                                                   int extra) {
    // The same resolved account is used for finding the contract and for sending, so the two steps
    // cannot refer to different accounts.
    const Json::Value target = account.isNull() ? GetCurrentAccount() : account;
    Handle<Interface::QXTContractI> contracts = Olvex::Kernel::GetQXTContractService();
    if (!contracts)
        return Json::Value();
    const Json::Value contract = contracts->KeyToContract(target, key);
    if (contract.isNull())
        return Json::Value();
    return SendOptionEnquiry(target, contract, extra);
}

// The rows are tried in order and the first match wins, so moving one changes results. Only the
// first character of priceType counts: "9x" is treated as 9.
int QXTEngineInterface::GetOrderTypeFlags(std::wstring priceType, const Json::Value& contract, int marketId) {
    // Every missing service answers false, so the flags fall back to the rows for other contracts.
    Handle<Interface::QXTContractI> contracts = Olvex::Kernel::GetQXTContractService();
    // Takes a member function pointer so that the check for a missing contract service is written
    // once for all contract tests.
    auto is = [&contracts, &contract](bool (Interface::QXTContractI::*test)(const Json::Value&)) {
        return contracts && ((*contracts).*test)(contract);
    };
    auto configFlag = [&contract] {
        Handle<Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();
        return config && config->Operation94(contract);
    };
    // The empty text is caught before indexing and is never a market price.
    const wchar_t first = priceType.empty() ? L'\0' : priceType[0];
    const bool marketPrice = first != L'\0' && Olvex::Orders::IsMarketPriceType(first);

    const bool dce = is(&Interface::QXTContractI::IsDCEContract);
    // A combination on another exchange, such as CZCE, falls through to its ordinary row.
    if (is(&Interface::QXTContractI::IsComboContract) &&
        (dce || is(&Interface::QXTContractI::IsGFEXContract)))
        return kFlag1;
    // Stands before the exchange rows, so price type "a" on a CZCE contract gives 1 and not a CZCE
    // combination of flags.
    if (IsFirstTypeOnlyPriceType(first))
        return kFlag1;
    if (is(&Interface::QXTContractI::IsCZCEContract)) {
        Handle<Interface::OptionsDataSvcI> options = Olvex::Kernel::GetOptionsDataSvc();
        const bool optionMarket = options && options->IsOptionMarket(marketId);
        // A market price drops the first flag: 6 instead of 7 on an option market, 2 instead of 3
        // elsewhere.
        if (optionMarket)
            return marketPrice ? kFlag2 | kFlag4 : kFlag1 | kFlag2 | kFlag4;
        return marketPrice ? kFlag2 : kFlag1 | kFlag2;
    }
    if (dce) {
        if (marketPrice)
            return kFlag1 | kFlag2 | kFlag4;
        // The configured flag matters only for other price types here; a DCE market price stays at
        // 7 even for a configured contract.
        return configFlag() ? kFlag1 | kFlag2 | kFlag4 | kFlag8 : kFlag1 | kFlag2 | kFlag4;
    }
    // Only the named member is searched. A contract that carries its code under "63" is not seen
    // as TAS and starts from 7 rather than 1.
    const bool tas = GetJsonString(contract, L"ContractCode", L"").find(L"TAS") != std::wstring::npos;
    int flags = tas ? kFlag1 : kFlag1 | kFlag2 | kFlag4;
    // Added on top of either start value, so a configured TAS contract gives 1 | 8 = 9 and another
    // configured one 7 | 8 = 15.
    if (configFlag())
        flags |= kFlag8;
    return flags;
}
