// DoTradeAction: the road by which every plain trade function leaves the component for the platform's
// account object, with its log lines and the flow-control prompt for inserts and cancels.
#include <string_view>

#include "Olvex/Interface/FunctionIds.h"
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/Window.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

constexpr int kTradeLogLevel = 14;

// True when `text` holds `upper` (upper-case ASCII) in any letter case. Without an allocation: it runs for
// every member name of every logged request.
bool ContainsNoCase(std::wstring_view text, std::wstring_view upper) {
    if (text.size() < upper.size())
        return false;
    for (size_t start = 0; start + upper.size() <= text.size(); ++start) {
        size_t i = 0;
        while (i < upper.size()) {
            wchar_t c = text[start + i];
            if (c >= L'a' && c <= L'z')
                c = static_cast<wchar_t>(c - L'a' + L'A');
            if (c != upper[i])
                break;
            ++i;
        }
        if (i == upper.size())
            return true;
    }
    return false;
}

// Member names that carry a secret: "Password", "Pwd" in any letter case, or "密码".
bool IsSecretName(const wchar_t* begin, const wchar_t* end) {
    std::wstring_view name(begin, static_cast<size_t>(end - begin));
    return name.find(L"密码") != std::wstring_view::npos || ContainsNoCase(name, L"PASSWORD") ||
           ContainsNoCase(name, L"PWD");
}

bool HoldsSecret(const Json::Value& value) {
    if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const wchar_t* end = nullptr;
            const wchar_t* begin = it.memberName(&end);
            if (IsSecretName(begin, end) || HoldsSecret(*it))
                return true;
        }
    } else if (value.isArray()) {
        for (const Json::Value& element : value) {
            if (HoldsSecret(element))
                return true;
        }
    }
    return false;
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

// The compact text of a value for the log, secrets masked. Most requests hold none and are written as
// they are, without a copy.
std::wstring LogText(const Json::Value& value) {
    if (!HoldsSecret(value))
        return JsonToFastString(value);
    Json::Value masked = value;
    MaskSecrets(masked);
    return JsonToFastString(masked);
}

bool IsUnlogged(int funId) {
    return funId == Interface::FUN_ID_6044 || funId == Interface::FUN_ID_6078 ||
           funId == Interface::FUN_ID_6079;
}

}  // namespace

Json::Value QXTEngineInterface::DoTradeAction(const Json::Value& account, int nFunID,
                                              const Json::Value& vParam, const Json::Value& vOption,
                                              HWND hWnd) {
    std::wstring detail;
    if (!IsUnlogged(nFunID)) {
        detail = LogText(vParam) + L"\r\n" + LogText(vOption);
        WriteAccountLog(kTradeLogLevel, account,
                        L"QXTEngineInterface::DoTradeAction,nFunID=" + Olvex::Utility::IntToWString(nFunID) +
                            L",vParam,vOption",
                        detail, std::wstring());
    }

    Handle<Interface::EntityAccountI> object;
    Olvex::Kernel::GetEntityAccountMgr()->GetAccount(object,
                                                     GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!object)
        return Json::Value();

    if (nFunID == Interface::FUN_INSERT_ORDER || nFunID == Interface::FUN_CANCEL_ORDER) {
        WriteAccountLog(kTradeLogLevel, account, L"委托线撤单", detail, std::wstring());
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
