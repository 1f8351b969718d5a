// The contract key's JSON and text forms.
#include "framework/kernel/ContractKey.h"

#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"

// Turns the key into a JSON object and back, and reads its text form. FromJson sets all four
// fields, or none when the value is no object; ParseContractKeyText sets only MarketID and QXCode
// and leaves Market and Serial as they were.
Json::Value ContractKey::ToJson() const {
    Json::Value json(Json::objectValue);
    json[L"MarketID"] = MarketID;
    json[L"QXCode"] = QXCode;
    json[L"Market"] = Market;
    json[L"Serial"] = Serial;
    return json;
}

void ContractKey::FromJson(const Json::Value& value) {
    if (!value.isObject())
        return;
    MarketID = GetJsonInt(value, L"MarketID", -1);
    QXCode = GetJsonString(value, L"QXCode", std::wstring());
    Market = GetJsonInt(value, L"Market", -1);
    Serial = GetJsonInt(value, L"Serial", -1);
}

void ContractKey::ParseContractKeyText(const std::wstring& text) {
    std::wstring rest = text;
    // Each bracket is dropped on its own, so "(12,abc" and "12,abc)" both become "12,abc".
    if (!rest.empty() && rest.front() == L'(')
        rest.erase(0, 1);
    if (!rest.empty() && rest.back() == L')')
        rest.pop_back();
    std::vector<std::wstring> parts;
    Olvex::Utility::SplitQuoted(rest, L",", parts);
    if (parts.size() == 2) {
        MarketID = Olvex::Utility::WStringToInt(parts[0]);
        QXCode = parts[1];
    } else {
        MarketID = -1;
        QXCode.clear();
    }
}
