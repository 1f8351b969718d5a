// The terminal record with and without the system manager and the cloud service, the product id of
// "Server.ini", and the host facts it carries. This test runs from a folder of its own, so the
// configuration folder it writes belongs to it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/TerminalInfo.h"
#include "engine/testing/EngineTestPlatform.h"
#include "host/services/CloudService.h"
#include "port/Network.h"
#include "port/SystemInfo.h"

namespace Olvex::Engine::testing {
namespace {

// The id given here is what the record later shows under "70", by way of GetUserInfo's "UUID".
Handle<Host::CloudService> NewCloud(const std::wstring& deviceId) {
    Handle<Host::CloudService> cloud(new Host::CloudService());
    cloud->SetUserUuid(deviceId);
    return cloud;
}

class TerminalInfoTest : public ::testing::Test {
protected:
    // Runs before the members declared after `serverIni` exist, so the configuration folder is
    // asked for without a platform. The body may use `cloud`, since every member is initialised by
    // then. Removing the file makes "29" the product id unless a test writes another.
    TerminalInfoTest() : serverIni(Utility::WideToUtf8(Kernel::GetCfgDir()) + "/Server.ini") {
        std::filesystem::remove(serverIni);
        cloud->SetLoggedInUser(L"trader01");
        cloud->SetJgid(L"G42");
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
    }
    ~TerminalInfoTest() override { std::filesystem::remove(serverIni); }

    void WriteServerIni(const std::string& text) {
        // The configuration folder need not exist yet, and opening an output stream does not
        // create folders.
        std::filesystem::create_directories(std::filesystem::path(serverIni).parent_path());
        // Binary mode keeps the "\r\n" and "\n" line ends just as the case spells them. The stream
        // is a temporary, so the file is written and closed before the engine reads it.
        std::ofstream(serverIni, std::ios::binary) << text;
    }

    // What GetOSVersion gives in a buffer of the record's size.
    static std::wstring SystemText() {
        wchar_t text[kTerminalTextSize] = {};
        // The returned pointer is into the local buffer; the conversion to std::wstring copies the
        // text before the buffer goes.
        return GetOSVersion(text, kTerminalTextSize);
    }
    static std::wstring MacText() {
        wchar_t text[kTerminalTextSize] = {};
        GetMacAddress(text, kTerminalTextSize);
        return text;
    }

    // Stays the first member: the ones below are built after it and destroyed before it, in the
    // reverse of this order.
    const std::string serverIni;
    EngineTestPlatform platform;
    Handle<Host::SysMgrService> system{new Host::SysMgrService(L"/data", L"V7.2.1")};
    Handle<Host::CloudService> cloud{NewCloud(L"device-uuid-1")};
    Handle<QXTEngineInterface> engine;
};

TEST_F(TerminalInfoTest, RecordWithAndWithoutTheSystemManagerAndTheCloud) {
    // These facts do not depend on either service, so one object serves all cases. "254" is "29"
    // because the constructor removed Server.ini.
    const Json::Value host = J(L"{\"71\": \"" + GetLocalIP() + L"\", \"72\": \"" + MacText() +
                               L"\", \"254\": \"29\", \"255\": \"1\", \"445\": \"Olvex7\"}");
    struct Case {
        const char* name;
        bool system;
        bool cloud;
        std::wstring record;  // the caller's record
        std::wstring added;   // what GetTerminalInfo adds to it beside the host facts
    };
    // The first case brings "71" and "445" of its own and both are replaced, while "kept"
    // survives. In the second, "73" comes from the caller and is copied to "7055". The third
    // starts from null, which becomes an object; "73" then stays absent and "7055" is empty.
    const std::vector<Case> cases = {
        {.name = "both services",
         .system = true,
         .cloud = true,
         .record = L"{\"kept\": 1, \"71\": \"9.9.9.9\", \"445\": \"old\"}",
         .added = L"{\"kept\": 1, \"73\": \"V7.2.1\", \"7055\": \"V7.2.1\", \"281\": \"trader01\", \"jgid\": "
                  L"\"G42\", "
                  L"\"70\": \"device-uuid-1\"}"},
        {.name = "no system manager: the caller's version is copied",
         .system = false,
         .cloud = true,
         .record = L"{\"73\": \"caller\"}",
         .added = L"{\"73\": \"caller\", \"7055\": \"caller\", \"281\": \"trader01\", \"jgid\": \"G42\", "
                  L"\"70\": \"device-uuid-1\"}"},
        {.name = "no system manager and no version",
         .system = false,
         .cloud = true,
         .record = L"null",
         .added = L"{\"7055\": \"\", \"281\": \"trader01\", \"jgid\": \"G42\", \"70\": \"device-uuid-1\"}"},
        {.name = "no cloud service",
         .system = true,
         .cloud = false,
         .record = L"{}",
         .added = L"{\"73\": \"V7.2.1\", \"7055\": \"V7.2.1\"}"},
        {.name = "neither service",
         .system = false,
         .cloud = false,
         .record = L"{}",
         .added = L"{\"7055\": \"\"}"},
    };
    for (const Case& c : cases) {
        // Services are added for one case and removed at its end, so that the next case starts
        // with neither.
        if (c.system)
            platform.Add(system);
        if (c.cloud)
            platform.Add(cloud);
        Json::Value record = J(c.record);
        EXPECT_TRUE(engine->GetTerminalInfo(record)) << c.name;
        Json::Value expected = J(c.added);
        // Laid over the case's own members, as the host facts win over what the caller's record
        // held.
        for (auto it = host.begin(); it != host.end(); ++it)
            expected[it.name()] = *it;
        expected[L"7010"] = SystemText();
        // Comparing the whole text also catches a member that should not be there, such as "73"
        // without a system manager.
        EXPECT_EQ(JsonToFastString(record), JsonToFastString(expected)) << c.name;
        if (c.system)
            platform.Remove(system);
        if (c.cloud) {
            platform.Remove(cloud);
            // Components keep the cloud service once they found it.
            Kernel::internal::ClearHandleCaches();
        }
    }
}

TEST_F(TerminalInfoTest, CloudFieldsFollowTheCloudLogin) {
    platform.Add(cloud);
    // Only the login name is cleared. The fixture's "G42" and device id are still set in the
    // service, yet their members are expected empty too, which shows that they depend on the
    // login.
    cloud->SetLoggedInUser(L"");
    Json::Value record;
    ASSERT_TRUE(engine->GetTerminalInfo(record));
    // The members are present with an empty text, not left out as they are when there is no cloud
    // service.
    EXPECT_EQ(record[L"281"], Json::Value(L""));
    EXPECT_EQ(record[L"jgid"], Json::Value(L""));
    EXPECT_EQ(record[L"70"], Json::Value(L""));
    platform.Remove(cloud);
}

TEST_F(TerminalInfoTest, ProductIdFromServerIni) {
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        std::wstring productId;
    };
    // The last file holds 80 digits, and the buffer of 64 characters keeps 63 of them and the
    // terminator.
    const std::vector<Case> cases = {
        {.name = "no file", .file = "", .productId = L"29"},
        {.name = "the key", .file = "[Identity]\r\nProductID=57\r\n", .productId = L"57"},
        {.name = "another section", .file = "[Other]\r\nProductID=57\r\n", .productId = L"29"},
        {.name = "at most 63 characters",
         .file = "[Identity]\nProductID=" + std::string(80, '7') + "\n",
         .productId = std::wstring(63, L'7')},
    };
    for (const Case& c : cases) {
        // Clears what the case before wrote; without this an earlier product id could answer for a
        // later case.
        std::filesystem::remove(serverIni);
        if (!c.file.empty())
            WriteServerIni(c.file);
        Json::Value record;
        ASSERT_TRUE(engine->GetTerminalInfo(record)) << c.name;
        EXPECT_EQ(record[L"254"], Json::Value(c.productId)) << c.name;
    }
}

TEST_F(TerminalInfoTest, ARecordOfAnotherKindIsLeftAlone) {
    for (const wchar_t* text : {L"[1, 2]", L"\"text\"", L"5"}) {
        Json::Value record = J(text);
        EXPECT_FALSE(engine->GetTerminalInfo(record)) << text;
        // Compared with a fresh parse of the same text, so a change made before the refusal would
        // show.
        EXPECT_EQ(record, J(text)) << text;
    }
}

TEST_F(TerminalInfoTest, HostFactsAreThePortableLayers) {
    EXPECT_EQ(GetLocalIP(), Utility::Utf8ToWide(Port::GetHostIPv4Address()));
    EXPECT_EQ(MacText(), Utility::Utf8ToWide(Port::GetMacAddressText()));

    Port::KernelVersion kernel;
    // The expected text below is built from these numbers, so the test asks for a host that can
    // tell its kernel version.
    ASSERT_TRUE(Port::GetKernelVersion(kernel));
    std::string name = Port::ReadOsProductName();
    if (name.empty())
        name = kernel.name;
    const std::wstring expected = Utility::Utf8ToWide(name) + L"(Build " + std::to_wstring(kernel.major) +
                                  L"." + std::to_wstring(kernel.minor) + L")";
    EXPECT_EQ(SystemText(), expected);
}

TEST_F(TerminalInfoTest, BuffersAreKeptWithinTheirSize) {
    // A system text cut to the buffer, the rest of the buffer zeroed.
    wchar_t small[6];
    // Filled with a visible character, so that a text left without its terminator would show.
    std::fill(std::begin(small), std::end(small), L'#');
    EXPECT_EQ(GetOSVersion(small, 6), small);
    // A buffer of 6 keeps 5 characters and the terminator.
    EXPECT_EQ(std::wstring(small), SystemText().substr(0, 5));
    EXPECT_EQ(GetOSVersion(nullptr, 10), nullptr);

    // The hardware address is appended to what the buffer holds, and only where there is room.
    wchar_t mac[kTerminalTextSize] = L"AB";
    GetMacAddress(mac, kTerminalTextSize);
    EXPECT_EQ(std::wstring(mac), L"AB" + MacText());
    // The text and its terminator take up all 3 characters, which leaves no room to append.
    wchar_t full[3] = L"AB";
    GetMacAddress(full, 3);
    EXPECT_EQ(std::wstring(full), L"AB");
    // Passes when it returns without touching the null buffer.
    GetMacAddress(nullptr, 3);
}

}  // namespace
}  // namespace Olvex::Engine::testing
