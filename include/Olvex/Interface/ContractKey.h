// ContractKey: how the platform's quote services name a contract (market id and the platform's code, with
// two further numbers), with its JSON form and its text form "(market id,code)". The record travels
// through the interfaces, so it is declared here; its functions belong to the kernel library (olvexkernel),
// and callers that use the JSON form include framework/kernel/ContractKey.h, which completes Json::Value.
#pragma once

#include <string>

namespace Json {
class Value;
}

// A value type. The default is the empty key {-1, "", -1, -1}.
struct ContractKey {
    int MarketID = -1;
    std::wstring QXCode;
    int Market = -1;
    int Serial = -1;

    // {"MarketID", "QXCode", "Market", "Serial"}: three JSON integers and a string.
    Json::Value ToJson() const;

    // From a JSON object, each member read with its empty value as the default (a member that is missing
    // or of another kind, such as a number written as text, takes it). Any value that is not an object
    // leaves the key unchanged.
    void FromJson(const Json::Value& value);

    // Sets MarketID and QXCode from the text form "(12,abc)" (the parentheses may be left out; quotes and
    // backslash escapes are honoured at the split). The market id reads like _wtoi; the code is kept
    // as it stands. A text that does not split into exactly two parts gives MarketID -1 and an empty code.
    // Market and Serial are not touched.
    void ParseContractKeyText(const std::wstring& text);
};
