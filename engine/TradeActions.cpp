// DoTradeAction: the road by which every plain trade function leaves the component for the platform's
// account object, with its log lines and the flow-control prompt for inserts and cancels.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "Olvex/Interface/FunctionIds.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/Window.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;
using namespace std::string_view_literals;

namespace {

constexpr int kTradeLogLevel = 14;

// A member-name character folded for the secret test: ASCII and full-width Latin letters to ASCII lower
// case; everything else as it is.
wchar_t FoldNameChar(wchar_t c) {
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c - L'A' + L'a');
    if (c >= L'\uFF21' && c <= L'\uFF3A')
        return static_cast<wchar_t>(c - L'\uFF21' + L'a');
    if (c >= L'\uFF41' && c <= L'\uFF5A')
        return static_cast<wchar_t>(c - L'\uFF41' + L'a');
    return c;
}

// True when the folded `name` holds `needle` (already folded) at `start`.
bool MatchesFoldedAt(std::wstring_view name, size_t start, std::wstring_view needle) {
    if (name.size() - start < needle.size())
        return false;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (FoldNameChar(name[start + i]) != needle[i])
            return false;
    }
    return true;
}

// Folded parts of the member names that carry a secret.
constexpr std::wstring_view kSecretParts[] = {L"pass"sv, L"pwd"sv, L"secret"sv, L"密码"sv, L"口令"sv};

// The secret test of a name from `first` on, where a part may start.
[[gnu::noinline]] bool HoldsSecretPart(const wchar_t* begin, const wchar_t* first, const wchar_t* end) {
    const std::wstring_view name(begin, static_cast<size_t>(end - begin));
    for (size_t start = static_cast<size_t>(first - begin); start < name.size(); ++start) {
        const wchar_t c = FoldNameChar(name[start]);
        if (c != L'p' && c != L's' && c != L'密' && c != L'口')
            continue;
        for (std::wstring_view part : kSecretParts) {
            if (part[0] == c && MatchesFoldedAt(name, start, part))
                return true;
        }
    }
    return name.size() == 3 && MatchesFoldedAt(name, 0, L"pin"sv);
}

// Member names that carry a secret, compared folded: any that holds "pass", "pwd", "secret", "密码" or
// "口令", and "pin" itself. It runs for every member name of every logged request, and most names are
// field numbers: no part starts at an ASCII character other than p or s in either case, so those are
// passed over at one test each, and only a name with another character is searched.
bool IsSecretName(const wchar_t* begin, const wchar_t* end) {
    const wchar_t* first = begin;
    while (first != end && static_cast<std::uint32_t>(*first) < 0x80 && (*first | 0x20) != L'p' &&
           (*first | 0x20) != L's')
        ++first;
    return first != end && HoldsSecretPart(begin, first, end);
}

// REQUIRES: `value` is the caller's own copy.
void MaskSecrets(Json::Value& value) {
    if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const wchar_t* end = nullptr;
            const wchar_t* begin = it.memberName(&end);
            if (IsSecretName(begin, end))
                *it = Json::Value(L"***");
            else
                MaskSecrets(*it);
        }
    } else if (value.isArray()) {
        for (Json::Value& element : value)
            MaskSecrets(element);
    }
}

// A value as the log shows it: the value itself, or, when it holds a secret, `masked`, a copy with the
// secrets masked. Most requests hold none and are written as they are, without a copy.
const Json::Value& LoggedForm(const Json::Value& value, Json::Value& masked) {
    if (!AnyJsonMemberName(value, IsSecretName))
        return value;
    masked = value;
    MaskSecrets(masked);
    return masked;
}

bool IsUnlogged(int funId) {
    return funId == Interface::FUN_ID_6044 || funId == Interface::FUN_ID_6078 ||
           funId == Interface::FUN_ID_6079;
}

}  // namespace

Json::Value QXTEngineInterface::DoTradeAction(const Json::Value& account, int nFunID,
                                              const Json::Value& vParam, const Json::Value& vOption,
                                              HWND hWnd) {
    static const std::wstring noModule;
    std::wstring detail;
    if (!IsUnlogged(nFunID)) {
        // Most requests hold no secret: one pass tests their names and writes them.
        if (!Json::joinFastStringsUnlessName({&vParam, &vOption}, L"\r\n"sv, IsSecretName, detail)) {
            Json::Value maskedParam;
            Json::Value maskedOption;
            detail = Json::joinFastStrings(
                {&LoggedForm(vParam, maskedParam), &LoggedForm(vOption, maskedOption)}, L"\r\n"sv);
        }
        constexpr std::wstring_view head = L"QXTEngineInterface::DoTradeAction,nFunID="sv;
        constexpr std::wstring_view tail = L",vParam,vOption"sv;
        char id[16];
        const std::to_chars_result idEnd = std::to_chars(id, id + sizeof id, nFunID);
        std::wstring text;
        text.reserve(head.size() + static_cast<size_t>(idEnd.ptr - id) + tail.size());
        text += head;
        text.append(id, idEnd.ptr);
        text += tail;
        WriteAccountLog(kTradeLogLevel, account, text, detail, noModule);
    }

    Handle<Interface::EntityAccountI> object;
    Olvex::Kernel::LendEntityAccountMgr()->GetAccount(object,
                                                      GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!object)
        return Json::Value();

    if (nFunID == Interface::FUN_INSERT_ORDER || nFunID == Interface::FUN_CANCEL_ORDER) {
        static const std::wstring secondText = L"委托线撤单";
        WriteAccountLog(kTradeLogLevel, account, secondText, detail, noModule);
        if (hWnd != nullptr && Olvex::Port::IsWindow(hWnd) && PromptOrderFlowControl(account, hWnd))
            return Json::Value();
    }

    Json::Value request(Json::arrayValue);
    request.append(Json::Value());
    request.append(vParam);
    Json::Value answer;
    object->DoTradeAction(answer, Json::Value(nFunID), request, vOption);
    return answer;
}
