// Exchange and contract-kind classification: the exchange tests, the code and kind tests, the category
// character and the configured option markets of the exchanges.
#include <string_view>
#include <typeinfo>
#include <utility>

#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/QuoteData.h"
#include "contract/CodePatterns.h"
#include "contract/QXTContractInterface.h"
#include "contract/internal/HashedTable.h"
#include "contract/internal/Members.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Contract::internal::FindMember;
using Olvex::Contract::internal::IsName;
using Olvex::Contract::internal::MemberText;
using Olvex::Contract::internal::TextOf;
using Olvex::Interface::FIELD_CONTRACT_CODE;
using Olvex::Interface::FIELD_EXCHANGE_CODE;

using namespace std::string_view_literals;

namespace {

// Decides from a contract's JSON members which exchange it belongs to and what kind of code it
// carries, and joins both answers into one category character. A contract can give its exchange
// and code under a name or under a numeric field id; a helper picks the text by preference, then a
// plain comparison or a code pattern judges it. GetContractCategory has two paths that must agree:
// one reading of the texts for the service itself, and virtual tests for a subclass. The option
// market lookup stands apart, going from the options service to the configured lists. Between
// calls only per-thread texts are kept.
constexpr std::wstring_view kExchangeCode = L"ExchangeCode";
constexpr std::wstring_view kContractCode = L"ContractCode";
constexpr std::wstring_view kExchangeField = FIELD_EXCHANGE_CODE;
constexpr std::wstring_view kCodeField = FIELD_CONTRACT_CODE;

// The text of the first of two members that the contract has; empty when it has neither.
std::wstring_view PreferredText(const Json::Value& contract, std::wstring_view first,
                                std::wstring_view second) {
    // A present member decides even when it holds no text: {"ExchangeCode":5,"54":"SHFE"} gives an
    // empty text, not SHFE.
    if (const Json::Value* member = FindMember(contract, first))
        return TextOf(*member);
    return MemberText(contract, second);
}

// Of the exchange tests, only the SHFE-or-INE and the four-exchange ones fall back to the numeric
// field, so {"54":"INE"} passes IsSHFEOrINEContract and fails IsINEContract.
std::wstring_view ExchangeText(const Json::Value& contract) {
    return PreferredText(contract, kExchangeCode, kExchangeField);
}

// The code the kind tests look at: the named member first.
std::wstring_view KindCode(const Json::Value& contract) {
    return PreferredText(contract, kContractCode, kCodeField);
}

// Hands the code to a code test, which takes a std::wstring, in a text that the thread reuses, so a
// contract test makes no allocation. A test that comes back in while the text is lent (a replaced code
// test that calls the service again) gets a text of its own.
template <class Test>
bool WithCodeText(std::wstring_view code, Test&& test) {
    struct Lent {
        std::wstring text;
        bool busy = false;
    };
    // Each instantiation has its own text, so an option test asked from within a combination test
    // finds its text free.
    thread_local Lent lent;
    // Overwriting the lent text here would change the code that the outer test still reads by
    // reference.
    if (lent.busy)
        return test(std::wstring(code));
    // A destructor clears the flag, so a test that throws does not leave the thread copying from
    // then on.
    struct Release {
        Lent& lent;
        ~Release() { lent.busy = false; }
    };
    // The text is filled before the flag is set: if the assignment throws, no guard exists yet to
    // clear the flag.
    lent.text.assign(code);
    lent.busy = true;
    const Release release{lent};
    return test(std::as_const(lent.text));
}

struct OptionMarketList {
    const wchar_t* path;
    const wchar_t* defaultText;
};

// The order counts: a malformed list ends the search, so it hides the lists below it.
constexpr OptionMarketList kOptionMarketLists[] = {
    {L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/GFEX", L"[2500, 2501, 2502]"},
    {L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/DCE", L"[2100, 2101, 2102]"},
    {L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/SHFE", L"[2000, 2001, 2002]"},
    {L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/INE", L"[ 2400, 2402]"},
};

enum class ListAnswer { kFound, kNotFound, kMalformed };

// An empty object passes for an empty list, a single value matches nothing, and a filled object is
// malformed. Elements are converted one by one, so [2200, "x", 3000] finds 2200 but is malformed
// for 3000.
ListAnswer FindInMarketList(const Json::Value& list, int marketId) {
    if (list.isObject())
        return list.empty() ? ListAnswer::kNotFound : ListAnswer::kMalformed;
    if (!list.isArray())
        return ListAnswer::kNotFound;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        try {
            if (list[i].asInt() == marketId)
                return ListAnswer::kFound;
        } catch (const Json::LogicError&) {
            return ListAnswer::kMalformed;
        }
    }
    return ListAnswer::kNotFound;
}

}  // namespace

bool QXTContractInterface::IsSHFEOrINEContract(const Json::Value& contract) {
    const std::wstring_view exchange = ExchangeText(contract);
    return exchange == L"SHFE"sv || exchange == L"INE"sv;
}

// The named member is the only one read, and case counts: {"54":"DCE"} fails, and so does "dce"
// under the name.
bool QXTContractInterface::IsDCEContract(const Json::Value& contract) {
    return MemberText(contract, kExchangeCode) == L"DCE"sv;
}

bool QXTContractInterface::IsCFFEXContract(const Json::Value& contract) {
    return MemberText(contract, kExchangeCode) == L"CFFEX"sv;
}

bool QXTContractInterface::IsCZCEContract(const Json::Value& contract) {
    return MemberText(contract, kExchangeCode) == L"CZCE"sv;
}

bool QXTContractInterface::IsGFEXContract(const Json::Value& contract) {
    return MemberText(contract, kExchangeCode) == L"GFEX"sv;
}

bool QXTContractInterface::IsINEContract(const Json::Value& contract) {
    return MemberText(contract, kExchangeCode) == L"INE"sv;
}

// This searches inside the text: "abcd2305" yields "bcd2305", though IsFuturesContract rejects it.
std::vector<std::wstring> QXTContractInterface::FindFuturesCodes(const std::wstring& text) {
    return Olvex::Contract::FindFuturesCodes(text);
}

bool QXTContractInterface::IsComboCode(const std::wstring& code) {
    return Olvex::Contract::SearchComboCode(code);
}

// The virtual code test is called, so a subclass that replaces IsComboCode changes this answer
// too.
bool QXTContractInterface::IsComboContract(const Json::Value& contract) {
    // The trade record's code first, unlike the other kind tests.
    return WithCodeText(PreferredText(contract, kCodeField, kContractCode),
                        [this](const std::wstring& code) { return IsComboCode(code); });
}

bool QXTContractInterface::IsFuturesContract(const Json::Value& contract) {
    return Olvex::Contract::MatchFuturesCode(KindCode(contract));
}

bool QXTContractInterface::IsOptionContract(const Json::Value& contract) {
    return WithCodeText(KindCode(contract), [this](const std::wstring& code) { return IsOptionCode(code); });
}

// INE and GFEX are left out: si2409 on GFEX is a futures contract but fails here.
bool QXTContractInterface::IsFourExchangeFuturesContract(const Json::Value& contract) {
    const std::wstring_view exchange = ExchangeText(contract);
    if (exchange != L"SHFE"sv && exchange != L"DCE"sv && exchange != L"CZCE"sv && exchange != L"CFFEX"sv)
        return false;
    return IsFuturesContract(contract);
}

namespace {

// The four members the category reads: in one pass over the names of a small contract, else by name.
struct CategoryMembers {
    // Null means that the member is absent, which allows the fallback; a present member without
    // text does not.
    const Json::Value* namedCode = nullptr;
    const Json::Value* fieldCode = nullptr;
    const Json::Value* namedExchange = nullptr;
    const Json::Value* fieldExchange = nullptr;
};

CategoryMembers ReadCategoryMembers(const Json::Value& contract) {
    using Olvex::Contract::internal::SameText;
    CategoryMembers members;
    JsonMemberView views[4];
    const std::size_t size = JsonMemberViews(contract, views, 4);
    // More than four members do not fit the views, so a wanted one might be missing from them.
    if (size > 4) {
        members.namedCode = FindMember(contract, kContractCode);
        members.fieldCode = FindMember(contract, kCodeField);
        members.namedExchange = FindMember(contract, kExchangeCode);
        members.fieldExchange = FindMember(contract, kExchangeField);
        return members;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const std::wstring_view text = views[i].name;
        if (SameText(text, kContractCode))
            members.namedCode = views[i].value;
        else if (SameText(text, kCodeField))
            members.fieldCode = views[i].value;
        else if (SameText(text, kExchangeCode))
            members.namedExchange = views[i].value;
        else if (SameText(text, kExchangeField))
            members.fieldExchange = views[i].value;
    }
    return members;
}

// GetContractCategory of a service whose tests are its own: the same steps on texts read once.
wchar_t CategoryOfTexts(const Json::Value& contract) {
    const CategoryMembers members = ReadCategoryMembers(contract);
    const Json::Value* namedCode = members.namedCode;
    const Json::Value* fieldCode = members.fieldCode;
    // The combination test prefers "63", the kind tests "ContractCode".
    const std::wstring_view comboCode =
        fieldCode != nullptr ? TextOf(*fieldCode) : (namedCode != nullptr ? TextOf(*namedCode) : L""sv);
    // This comes before the exchange, so "a2305&a2309" is 'f' even on an unknown exchange.
    if (Olvex::Contract::SearchComboCode(comboCode))
        return L'f';
    const Json::Value* namedExchange = members.namedExchange;
    const std::wstring_view named = namedExchange != nullptr ? TextOf(*namedExchange) : L""sv;
    wchar_t futures = 0;
    wchar_t option = 0;
    // The named INE has to be caught here, since the next branch takes INE as well.
    if (IsName(named, L"INE")) {
        futures = L'9', option = L'c';
    } else if (const std::wstring_view exchange =
                   namedExchange != nullptr
                       ? named
                       : (members.fieldExchange != nullptr ? TextOf(*members.fieldExchange) : L""sv);
               IsName(exchange, L"SHFE") || IsName(exchange, L"INE")) {
        // INE reaches this branch from the numeric field only: {"54":"INE","63":"sc2410"} gives
        // '1', not '9'.
        futures = L'1', option = L'2';
    } else if (IsName(named, L"DCE")) {
        // From here on the numeric field is ignored: {"54":"DCE","63":"m2409"} ends as '0'.
        futures = L'3', option = L'4';
    } else if (IsName(named, L"CZCE")) {
        futures = L'5', option = L'6';
    } else if (IsName(named, L"CFFEX")) {
        futures = L'7', option = L'8';
    } else if (IsName(named, L"GFEX")) {
        futures = L'd', option = L'e';
    } else {
        return L'0';
    }
    // With "63" as m2305-C-3000 and "ContractCode" as m2305, the kind comes from m2305: futures.
    const std::wstring_view kindCode =
        namedCode != nullptr ? TextOf(*namedCode) : (fieldCode != nullptr ? TextOf(*fieldCode) : L""sv);
    if (Olvex::Contract::MatchFuturesCode(kindCode))
        return futures;
    if (Olvex::Contract::MatchOptionCode(kindCode, Olvex::Contract::OptionType::kAny))
        return option;
    return L'0';
}

}  // namespace

// The dynamic type is compared, so a subclass counts as replaced even when it overrides nothing.
bool QXTContractInterface::NothingReplaced() const {
    return typeid(*this) == typeid(QXTContractInterface);
}

// A change to a letter, an order or a preference belongs in both CategoryOfTexts and kSteps, or a
// subclass starts to answer differently from the service.
wchar_t QXTContractInterface::GetContractCategory(const Json::Value& contract, const Json::Value&) {
    if (NothingReplaced())
        return CategoryOfTexts(contract);
    if (IsComboContract(contract))
        return L'f';
    struct Step {
        bool (QXTContractInterface::*belongs)(const Json::Value&);
        wchar_t futures;
        wchar_t option;
    };
    // The first exchange that fits decides. INE stands above the pair test; below it, '9' and 'c'
    // could not be reached.
    static constexpr Step kSteps[] = {
        {&QXTContractInterface::IsINEContract, L'9', L'c'},
        {&QXTContractInterface::IsSHFEOrINEContract, L'1', L'2'},
        {&QXTContractInterface::IsDCEContract, L'3', L'4'},
        {&QXTContractInterface::IsCZCEContract, L'5', L'6'},
        {&QXTContractInterface::IsCFFEXContract, L'7', L'8'},
        {&QXTContractInterface::IsGFEXContract, L'd', L'e'},
    };
    for (const Step& step : kSteps) {
        if (!(this->*step.belongs)(contract))
            continue;
        if (IsFuturesContract(contract))
            return step.futures;
        if (IsOptionContract(contract))
            return step.option;
        return L'0';
    }
    return L'0';
}

bool QXTContractInterface::IsExchangeMapOptionMarket(int marketId) {
    Olvex::Utility::Handle<Olvex::Interface::OptionsDataSvcI> options = Olvex::Kernel::GetOptionsDataSvc();
    // The service has the first word: 2000 is in the SHFE default yet fails unless the service
    // knows it as an option market.
    if (!options || !options->IsOptionMarket(marketId))
        return false;
    for (const OptionMarketList& entry : kOptionMarketLists) {
        // The list is read anew on each call, so a changed setting counts from the next call. The
        // default text is parsed even when a list is configured.
        const Json::Value list = Olvex::Kernel::GetConfigValue(entry.path, ParseJsonText(entry.defaultText));
        switch (FindInMarketList(list, marketId)) {
            case ListAnswer::kFound:
                return true;
            case ListAnswer::kMalformed:
                return false;
            case ListAnswer::kNotFound:
                break;
        }
    }
    return false;
}

bool QXTContractInterface::IsOptionCode(const std::wstring& code) {
    return Olvex::Contract::MatchOptionCode(code, Olvex::Contract::OptionType::kAny);
}

bool QXTContractInterface::IsCallOptionCode(const std::wstring& code) {
    return Olvex::Contract::MatchOptionCode(code, Olvex::Contract::OptionType::kCall);
}

bool QXTContractInterface::IsPutOptionCode(const std::wstring& code) {
    return Olvex::Contract::MatchOptionCode(code, Olvex::Contract::OptionType::kPut);
}

// Only "63" is read and only the plus sign matters: "x+y+z" passes here, though it is no
// combination for IsComboContract.
bool QXTContractInterface::IsPlusComboContract(const Json::Value& contract) {
    return MemberText(contract, kCodeField).find(L'+') != std::wstring_view::npos;
}
