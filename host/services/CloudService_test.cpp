// The simulated cloud service: what each operation answers logged out and logged in, supported
// accounts and bindings.
#include <gtest/gtest.h>

#include <string>

#include "framework/json/Json.h"
#include "host/services/CloudService.h"

namespace Olvex::Host {
namespace {

Json::Value J(const std::wstring& text) {
    return ParseJsonText(text);
}

struct Answers {
    Json::Value loginInfo;
    std::wstring jgid;
    Json::Value user;
    Json::Value userInfo;
};

Answers Ask(CloudService& cloud) {
    Answers answers;
    cloud.GetLoginInfo(answers.loginInfo);
    cloud.GetJgid(answers.jgid);
    cloud.GetCurrentUser(answers.user);
    cloud.GetUserInfo(answers.userInfo, answers.user);
    return answers;
}

TEST(CloudService, AnswersFollowTheLogin) {
    CloudService cloud(L"device-1");
    EXPECT_FALSE(cloud.IsLoggedIn());
    Answers out = Ask(cloud);
    EXPECT_EQ(out.loginInfo, J(L"{}"));
    EXPECT_EQ(out.jgid, L"");
    EXPECT_TRUE(out.user.isNull());
    EXPECT_EQ(out.userInfo, J(L"{}"));

    EXPECT_FALSE(cloud.LogIn(L"", L"g"));
    EXPECT_FALSE(cloud.IsLoggedIn());
    ASSERT_TRUE(cloud.LogIn(L"trader01", L"G42"));
    EXPECT_TRUE(cloud.IsLoggedIn());
    Answers in = Ask(cloud);
    EXPECT_EQ(in.loginInfo, J(L"{\"loginName\": \"trader01\"}"));
    EXPECT_EQ(in.jgid, L"G42");
    EXPECT_EQ(in.user, J(L"{\"loginName\": \"trader01\"}"));
    EXPECT_EQ(in.userInfo, J(L"{\"loginName\": \"trader01\", \"UUID\": \"device-1\"}"));
    Json::Value stranger;
    cloud.GetUserInfo(stranger, J(L"{\"loginName\": \"someone else\"}"));
    EXPECT_EQ(stranger, J(L"{}"));

    cloud.LogOut();
    EXPECT_FALSE(cloud.IsLoggedIn());
    EXPECT_EQ(Ask(cloud).jgid, L"");
}

TEST(CloudService, SupportAndBindingsByAccountId) {
    CloudService cloud(L"d");
    cloud.SetCloudSupported(J(L"\"A1\""), true);
    EXPECT_TRUE(cloud.IsCloudSupported(J(L"{\"EAccountID\": \"A1\"}")));
    EXPECT_FALSE(cloud.IsCloudSupported(J(L"{\"EAccountID\": \"A2\"}")));
    EXPECT_FALSE(cloud.IsCloudSupported(J(L"\"A1\"")));
    cloud.SetCloudSupported(J(L"\"A1\""), false);
    EXPECT_FALSE(cloud.IsCloudSupported(J(L"{\"EAccountID\": \"A1\"}")));

    cloud.BindAccount(J(L"\"A1\""), L"cloud-7");
    std::wstring bound = L"stale";
    cloud.GetBoundAccount(bound, J(L"\"A1\""));
    EXPECT_EQ(bound, L"");  // logged out: the binding is not known
    cloud.LogIn(L"u", L"");
    cloud.GetBoundAccount(bound, J(L"\"A1\""));
    EXPECT_EQ(bound, L"cloud-7");
    cloud.GetBoundAccount(bound, Json::Value());
    EXPECT_EQ(bound, L"");
    cloud.BindAccount(J(L"\"A1\""), L"");
    cloud.GetBoundAccount(bound, J(L"\"A1\""));
    EXPECT_EQ(bound, L"");
}

}  // namespace
}  // namespace Olvex::Host
