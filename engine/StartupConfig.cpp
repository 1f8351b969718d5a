// The start-up configuration: what the engine takes from "QXTrade.json" when it starts (software type,
// single-account switch, the virtual accounts of the login types, the cloud switch).
#include <exception>

#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "framework/utility/JsonDocument.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

// The value's text, when it has one: an array or an object has none and counts as absent.
bool TextOf(const Json::Value& value, std::wstring& text) {
    if (value.isArray() || value.isObject())
        return false;
    text = value.asString();
    return true;
}

// A login or account type written as a number or a numeric text, by its leading decimal digits.
bool TypeNumberOf(const Json::Value& value, int& number) {
    std::wstring text;
    if (!TextOf(value, text))
        return false;
    number = Olvex::Utility::WStringToInt(text);
    return true;
}

// Arrays and objects are walked element by element; any other value has no elements.
bool HasElements(const Json::Value& value) {
    return value.isArray() || value.isObject();
}

const wchar_t* GeneratorOf(int loginType) {
    switch (loginType) {
        case 99:
            return L"QXTEngineMultiAccount";
        case 100:
            return L"QXTEngineOption";
        case 101:
            return L"QXTEngineArbitrage";
        case 102:
            return L"QXTEngineStockCredit";
        default:
            return L"QXTEngine";
    }
}

// The virtual account's record; false when the manager made none.
bool CreateVirtualAccount(Interface::VirtualAccountMgrI& manager, const wchar_t* generator,
                          const std::wstring& identity, Json::Value& record) {
    Json::Value request(Json::objectValue);
    request[L"Type"] = L"VAccountID";
    request[L"Generator"] = generator;
    request[L"Identity"] = identity;
    Handle<Interface::VirtualAccountI> account;
    manager.CreateVirtualAccount(account, request);
    if (!account)
        return false;
    record = Json::Value();
    account->GetInfo(record);
    return true;
}

}  // namespace

Json::Value QXTEngineInterface::ReadStartupDocument() {
    // The engine's start always completes: whatever the read throws leaves the defaults.
    try {
        return Olvex::Utility::ReadJsonDocument(Olvex::Kernel::GetCfgDir() + L"/TradeCfg/QXTrade.json",
                                                Olvex::Utility::OptionMap());
    } catch (const std::exception&) {
        return Json::Value();
    }
}

int QXTEngineInterface::LoadSoftwareType(const Json::Value& document) {
    const int softwareType = GetJsonInt(document, L"SoftwareType", 0);
    SetGlobalInt(L"SoftwareType", softwareType);
    return softwareType;
}

void QXTEngineInterface::LoadSingleAccount(const Json::Value& document) {
    singleAccount_ = GetJsonInt(document, L"SingleAccount", 0) != 0;
    LoadVirtualAccounts(document);
}

void QXTEngineInterface::LoadVirtualAccounts(const Json::Value& document) {
    Handle<Interface::VirtualAccountMgrI> manager = Olvex::Kernel::GetVirtualAccountMgr();
    if (!manager)
        return;
    const Json::Value list = GetJsonMember(document, L"VAccountList", Json::Value());
    if (!HasElements(list))
        return;
    for (const Json::Value& element : list) {
        const int loginType = GetJsonInt(element, L"Type", 0);
        std::wstring identity;
        TextOf(GetJsonMember(element, L"Identity", Json::Value()), identity);

        std::set<int> accountTypes;
        const Json::Value types = GetJsonMember(element, L"LoginType", Json::Value());
        if (HasElements(types)) {
            for (const Json::Value& type : types) {
                int number = 0;
                if (TypeNumberOf(type, number))
                    accountTypes.insert(number);
            }
        }

        Json::Value record;
        if (!CreateVirtualAccount(*manager, GeneratorOf(loginType), identity, record))
            continue;
        loginTypeVAccounts_[loginType] = record;
        loginTypeAccountTypes_.emplace(loginType, std::move(accountTypes));
    }
}

void QXTEngineInterface::LoadLoginTypeVAccounts(const Json::Value& document) {
    Handle<Interface::VirtualAccountMgrI> manager = Olvex::Kernel::GetVirtualAccountMgr();
    if (!manager)
        return;
    const Json::Value list = GetJsonMember(document, L"LoginType", Json::Value());
    if (!HasElements(list))
        return;
    for (const Json::Value& element : list) {
        if (!element.isObject())
            continue;
        for (auto member = element.begin(); member != element.end(); ++member) {
            int loginType = 0;
            if (!TypeNumberOf(*member, loginType))
                continue;
            Json::Value record;
            if (CreateVirtualAccount(*manager, L"QXTEngine", member.name(), record))
                loginTypeVAccounts_[loginType] = record;
        }
    }
}

bool QXTEngineInterface::ReadCloudEnabled(const Json::Value& document) {
    const Json::Value netConfig = GetJsonMember(document, L"NetConfig", Json::Value());
    const Json::Value groups = GetJsonMember(netConfig, L"Group", Json::Value());
    if (!groups.isArray())
        return false;
    for (const Json::Value& group : groups) {
        if (group.isObject() && !GetJsonMember(group, L"CloudCfg", Json::Value()).isNull())
            return true;
    }
    return false;
}
