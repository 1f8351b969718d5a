// The simulated user and system managers: the current user, its folder under the client folder, and the
// system manager's answers.
#include "host/services/UserServices.h"

#include <gtest/gtest.h>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Utility::Handle;

// The answer of GetCurrentUser goes unchanged into GetUserFolder, which shows that the record made
// by one is the record the other reads.
TEST(UserMgrService, TheCurrentUsersFolderLiesUnderTheClientFolder) {
    Handle<UserMgrService> users(new UserMgrService(L"/client", L"trader"));
    EXPECT_EQ(users->GetID(), Interface::kUserMgrSvcId);
    Json::Value user;
    users->GetCurrentUser(user, Json::Value());
    EXPECT_EQ(user, ParseJsonText(LR"({"UserName":"trader"})"));
    std::wstring folder;
    users->GetUserFolder(folder, user, Json::Value());
    EXPECT_EQ(folder, L"/client/User/trader");
}

TEST(UserMgrService, UsersWithoutAPlainNameHaveNoFolder) {
    // The first row names a user other than the current one and still gets a folder, because the
    // folder depends only on the name passed in. In the row with two backslashes the JSON escape
    // stands for one, so the name tested is a, backslash, b. The null value and the bare text have
    // no "UserName" member to read.
    Handle<UserMgrService> users(new UserMgrService(L"/client", L"trader"));
    struct Case {
        Json::Value user;
        const wchar_t* folder;
    } cases[] = {
        {.user = ParseJsonText(LR"({"UserName":"other"})"), .folder = L"/client/User/other"},
        {.user = ParseJsonText(LR"({"UserName":"../etc"})"), .folder = L""},
        {.user = ParseJsonText(LR"({"UserName":"a\\b"})"), .folder = L""},
        {.user = ParseJsonText(LR"({"UserName":".."})"), .folder = L""},
        {.user = ParseJsonText(LR"({"UserName":""})"), .folder = L""},
        {.user = ParseJsonText(LR"({"UserName":7})"), .folder = L""},
        {.user = Json::Value(), .folder = L""},
        {.user = Json::Value(std::wstring(L"a\0b", 3)), .folder = L""},
    };
    for (const Case& c : cases) {
        // The old text must be gone afterwards, so an operation that merely left the folder alone
        // for a refused user would fail here.
        std::wstring folder = L"old";
        users->GetUserFolder(folder, c.user, Json::Value());
        EXPECT_EQ(folder, c.folder) << JsonToString(c.user);
    }
}

TEST(SysMgrService, AnswersUserDataPathAndVersion) {
    Handle<SysMgrService> system(new SysMgrService(L"/client/UserData", L"OlvexV6.0"));
    EXPECT_EQ(system->GetID(), Interface::kSysMgrSvcId);
    Json::Value answer;
    system->Operation0(answer, Json::Value());
    // The fallback is the empty text, so a missing member fails the comparison.
    EXPECT_EQ(GetJsonString(answer, L"UserDataPath", L""), L"/client/UserData");
    Json::Value info;
    system->GetSystemInfo(info, Json::Value());
    EXPECT_EQ(GetJsonString(info, L"Version", L""), L"OlvexV6.0");
}

}  // namespace
}  // namespace Olvex::Host
