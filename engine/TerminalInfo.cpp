// GetTerminalInfo: the terminal record's facts about this host, the product id of "Server.ini", the
// client version of the system manager and the cloud login.
#include "engine/TerminalInfo.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/PlatformServices.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "engine/IniFile.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/Network.h"
#include "port/SystemInfo.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;
namespace Field = Olvex::Interface;

namespace {

constexpr std::size_t kLocalIpLength = 2047;
// Counts the terminator, so a product id holds at most 63 characters.
constexpr int kProductIdSize = 64;

}  // namespace

std::wstring GetLocalIP() {
    std::wstring ip = Olvex::Utility::AnsiToWideString(Olvex::Port::GetHostIPv4Address());
    if (ip.size() > kLocalIpLength)
        ip.resize(kLocalIpLength);
    return ip;
}

void GetMacAddress(wchar_t* out, unsigned size) {
    if (out == nullptr || size == 0)
        return;
    // wcsnlen looks at no more than `size` characters. A buffer without a terminator gives used ==
    // size, and the test below then leaves it alone.
    const std::size_t used = wcsnlen(out, size);
    // Appending needs room for one character and the terminator: "AB" in a buffer of 3 gives 2 + 1
    // >= 3, so nothing is written.
    if (used + 1 >= size)
        return;
    const std::wstring mac = Olvex::Utility::AnsiToWideString(Olvex::Port::GetMacAddressText());
    Olvex::Utility::CopyWString(out + used, static_cast<int>(size - used), mac.c_str());
}

wchar_t* GetOSVersion(wchar_t* out, unsigned size) {
    if (out == nullptr || size == 0)
        return out;
    std::fill(out, out + size, L'\0');
    Olvex::Port::KernelVersion kernel;
    const bool haveKernel = Olvex::Port::GetKernelVersion(kernel);
    std::string name = Olvex::Port::ReadOsProductName();
    if (name.empty())
        name = kernel.name;
    if (name.empty())
        return out;
    // The name is read into a buffer of its own: formatting a buffer into itself reads text that the
    // format is overwriting.
    std::vector<wchar_t> product(size, L'\0');
    // The cut to size - 1 characters loses nothing that `out` could show, since a name that long
    // fills `out` before "(Build" begins.
    Olvex::Utility::CopyWString(product.data(), static_cast<int>(size),
                                Olvex::Utility::Utf8ToWide(name).c_str());
    const std::wstring text = Olvex::Utility::FormatString(
        L"%ls(Build %d.%d)", product.data(), haveKernel ? kernel.major : 0, haveKernel ? kernel.minor : 0);
    Olvex::Utility::CopyWString(out, static_cast<int>(size), text.c_str());
    return out;
}

bool QXTEngineInterface::GetTerminalInfo(Json::Value& record) {
    // Members are set in place; a record of another kind would have to be thrown away.
    if (!record.isNull() && !record.isObject())
        return false;

    record[Field::FIELD_LOCAL_IP] = GetLocalIP();

    wchar_t mac[kTerminalTextSize] = {};
    // Appends, so the buffer must start zeroed for the record to hold the address alone.
    GetMacAddress(mac, kTerminalTextSize);
    record[Field::FIELD_MAC] = mac;

    CIniFile server;
    const std::wstring serverIni = Olvex::Kernel::GetCfgDir() + L"/Server.ini";
    server.SetPath(serverIni.c_str());
    wchar_t productId[kProductIdSize] = {};
    // "29" stands when the file, the section or the key is missing.
    server.GetString(L"Identity", L"ProductID", L"29", productId, kProductIdSize);
    record[Field::FIELD_PRODUCT_ID] = productId;

    record[Field::FIELD_255] = L"1";

    // Without the system manager the caller's own version member, if it has one, stays in the
    // record.
    if (Handle<Interface::SysMgrServiceI> system = Olvex::Kernel::GetSysMgrSvc()) {
        Json::Value info;
        system->GetSystemInfo(info, Json::Value());
        // The fallback covers a system manager whose answer has no "Version"; it does not cover a
        // missing system manager.
        record[Field::FIELD_CLIENT_VERSION] = GetJsonString(info, L"Version", L"OlvexV6.0");
    }

    if (Handle<Interface::CloudServiceI> cloud = Olvex::Kernel::GetCloudService()) {
        Json::Value login;
        cloud->GetLoginInfo(login);
        record[Field::FIELD_LOGIN_NAME] = GetJsonString(login, L"loginName", L"");
        std::wstring jgid;
        cloud->GetJgid(jgid);
        record[L"jgid"] = jgid;
        Json::Value user;
        // The current user has to be fetched first, because GetUserInfo takes it as the key of its
        // lookup.
        cloud->GetCurrentUser(user);
        Json::Value userInfo;
        cloud->GetUserInfo(userInfo, user);
        record[Field::FIELD_TERMINAL_UUID] = GetJsonString(userInfo, L"UUID", L"");
    }

    record[Field::FIELD_EDITION] = L"Olvex7";

    wchar_t system[kTerminalTextSize] = {};
    GetOSVersion(system, kTerminalTextSize);
    record[Field::FIELD_OS_INFO] = system;

    // Reads the version back from the record, so it must follow the system manager's block. It
    // copies the manager's version, else the one the caller brought, else the empty text.
    record[Field::FIELD_CLIENT_VERSION_COPY] = GetJsonString(record, Field::FIELD_CLIENT_VERSION, L"");
    return true;
}
