// The account's suspension texts (the phrases by which the trading system refuses an order outside
// trading hours) and the user's custom block that bought stocks may be added to.
#include <algorithm>
#include <string_view>
#include <vector>

#include "Olvex/Interface/ContractKey.h"
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

constexpr int kSuspendSettingLength = 4096;
// A phrase counts with at most this many characters.
constexpr int kPhraseLength = 259;

}  // namespace

bool QXTEngineInterface::IsSuspendText(const Json::Value& account, const std::wstring& text) {
    std::vector<wchar_t> buffer(kSuspendSettingLength, L'\0');
    GetAccountConfigString(L"Data", L"SuspendStr", L"", buffer.data(), kSuspendSettingLength, 3, account);
    buffer.back() = L'\0';
    const std::wstring_view setting(buffer.data());
    // The phrases are the comma-separated fields. An empty field (two commas in a row, a leading or a
    // trailing comma) is a stray comma, not a phrase: every text contains the empty text, so it would make
    // every refusal a suspension. Each field is walked once, so a leading comma cannot hide the last one.
    std::size_t start = 0;
    while (start <= setting.size()) {
        std::size_t end = setting.find(L',', start);
        if (end == std::wstring_view::npos)
            end = setting.size();
        const std::wstring_view phrase =
            setting.substr(start, std::min<std::size_t>(end - start, kPhraseLength));
        if (!phrase.empty() && text.find(phrase) != std::wstring::npos)
            return true;
        start = end + 1;
    }
    return false;
}

void QXTEngineInterface::AddToCustomBlockAfterBuy(const Json::Value& account, const Json::Value& contract) {
    Handle<Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();
    bool addBought = false;
    if (config)
        config->ReadBool(L"公共参数交易下单设置", L"买入后自动加入自选股", addBought, 0);
    if (!addBought)
        return;

    ContractKey key;
    if (Handle<Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr()) {
        Handle<Interface::EntityAccountI> entity;
        manager->GetAccount(entity, GetJsonMember(account, L"EAccountID", Json::Value()));
        if (entity) {
            Json::Value request(Json::objectValue);
            request[L"Contract"] = contract;
            Json::Value answer;
            entity->QueryContract(answer, Json::Value(L"STKPTR"), request, Json::Value());
            key.FromJson(answer);
        }
    }
    if (key.MarketID < 0)
        return;
    Handle<Interface::InstructSvcI> instructs = Olvex::Kernel::GetInstructSvc();
    if (!instructs)
        return;
    Json::Value param(Json::objectValue);
    param[L"Stock"] = JsonToFastString(key.ToJson());
    param[L"BlockID"] = L"CUSTOM_BLOCK_ID_3";
    Json::Value result;
    instructs->ExecuteInstruct(result, L"InsertCustomStock", param, Json::Value());
}
