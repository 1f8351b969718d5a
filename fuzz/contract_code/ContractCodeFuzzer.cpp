// Reads the input as UTF-16LE units (the first unit picks an exchange and a width) and hands the text to
// every classifier of the contract service. None may crash, and their answers must agree: a call or a put
// is an option, an option starts with its series, a futures code is the one code found in itself, a
// combination holds a futures code, a code too long is no code, and the category follows the kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Olvex/Interface/QXTContract.h"
#include "OlvexUtility/Handle"
#include "contract/CodePatterns.h"
#include "contract/QXTContractInterface.h"
#include "framework/json/Json.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

const wchar_t* const kExchanges[] = {L"SHFE", L"INE", L"DCE", L"CZCE", L"CFFEX", L"GFEX", L"SSE", L""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned selector = data[0] | (data[1] << 8);
    std::wstring text;
    text.reserve(size / 2);
    for (std::size_t i = 2; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));

    static Olvex::Utility::Handle<QXTContractInterface> holder{new QXTContractInterface};
    Olvex::Interface::QXTContractI& service = *holder;

    const bool option = service.IsOptionCode(text);
    const bool call = service.IsCallOptionCode(text);
    const bool put = service.IsPutOptionCode(text);
    const bool combo = service.IsComboCode(text);
    const std::wstring series = service.GetOptionSeries(text);
    const std::vector<std::wstring> found = service.FindFuturesCodes(text);
    Check(!call || option);
    Check(!put || option);
    Check(!(call && put));
    Check(!option || (!series.empty() && text.compare(0, series.size(), series) == 0));
    Check(!combo || !found.empty());
    for (const std::wstring& code : found)
        Check(code.size() >= 4 && code.size() <= 8 && text.find(code) != std::wstring::npos);

    // A JSON string keeps the text up to its first NUL: the contract tests see that part.
    const std::wstring stored = text.substr(0, text.find(L'\0'));
    Json::Value named(Json::objectValue);
    named[L"ExchangeCode"] = kExchanges[selector % 8];
    named[L"ContractCode"] = text;
    const bool futures = service.IsFuturesContract(named);
    const bool storedCombo = service.IsComboCode(stored);
    const bool storedOption = service.IsOptionCode(stored);
    Check(!futures || service.FindFuturesCodes(stored) == std::vector<std::wstring>{stored});
    Check(service.IsOptionContract(named) == storedOption);
    Check(service.IsComboContract(named) == storedCombo);
    if (text.size() > Olvex::Contract::kMaxCodeLength)
        Check(!option && !combo && series.empty());

    const wchar_t category = service.GetContractCategory(named, Json::Value());
    Check(std::wstring(L"0123456789cdef").find(category) != std::wstring::npos);
    Check(storedCombo == (category == L'f'));
    if (!storedCombo && !futures && !storedOption)
        Check(category == L'0');

    Json::Value numeric(Json::objectValue);
    numeric[L"54"] = kExchanges[(selector / 8) % 8];
    numeric[L"63"] = text;
    Check(service.IsSameContract(named, named) && service.IsSameContract(numeric, numeric));
    Check(service.NumericToNamedContract(numeric)[L"ContractCode"] == Json::Value(stored));
    Check(holder->IsPlusComboContract(numeric) == (stored.find(L'+') != std::wstring::npos));

    const std::wstring letters = service.GetProductCode(text);
    Check(text.compare(0, letters.size(), letters) == 0);
    const int width = static_cast<int>(selector % 64) - 32;
    const std::wstring key = service.BuildProductKey(text, text, width);
    Check(key.size() <= letters.size() + 256 + text.size());
    service.GetProductIdentifier(text);
    std::wstring name;
    service.GetProductName(Json::Value(), numeric, name);

    const ContractKey parsed = service.ParseContractKey(text);
    Check(text.find(parsed.QXCode) != std::wstring::npos);
    return 0;
}
