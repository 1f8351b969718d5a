// The simulated cloud service: support, login and bindings, and the two dialogs acting as the user.
#include "host/services/CloudService.h"

#include <gtest/gtest.h>

#include "OlvexUtility/Handle"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "host/services/InstructService.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;
using Utility::Handle;

// Checks that bindings show up only while a user is logged in, and that the two dialogs change the
// state when run as instructions. Each test builds its own service, so no login or binding carries
// over. Setters prepare what the user does, and getters or State() show the outcome. This helper
// starts the output at "old", so any other result proves that the call overwrote it.
std::wstring Bound(CloudService& cloud, const Json::Value& id) {
    std::wstring text = L"old";
    cloud.GetBoundAccount(text, id);
    return text;
}

TEST(CloudServiceTest, BindingsBelongToTheLoggedInSession) {
    Handle<CloudService> cloud(new CloudService);
    EXPECT_FALSE(cloud->IsLoggedIn());
    EXPECT_TRUE(cloud->IsCloudSupported(J(LR"({"EAccountID":"A"})")));
    EXPECT_FALSE(cloud->IsCloudSupported(J(L"{}")));
    // Stored while nobody is logged in: the binding stays hidden until a login, then shows without
    // being set again.
    cloud->SetBinding(J(L"\"A\""), L"cloud-a");
    EXPECT_EQ(Bound(*cloud, J(L"\"A\"")), L"");
    cloud->SetLoggedInUser(L"u1");
    EXPECT_EQ(Bound(*cloud, J(L"\"A\"")), L"cloud-a");
    EXPECT_EQ(Bound(*cloud, J(L"\"B\"")), L"");
    EXPECT_EQ(Bound(*cloud, Json::Value()), L"");
    Json::Value info;
    cloud->GetLoginInfo(info);
    EXPECT_EQ(JsonToFastString(info), LR"({"loginName":"u1"})");
    cloud->SetUserUuid(L"uuid-1");
    Json::Value user;
    cloud->GetCurrentUser(user);
    cloud->GetUserInfo(info, user);
    // `info` still held loginName from the earlier call, so this exact text also shows that the
    // old content is replaced, not merged.
    EXPECT_EQ(JsonToFastString(info), LR"({"UUID":"uuid-1"})");
    cloud->SetSupported(false);
    EXPECT_FALSE(cloud->IsCloudSupported(J(LR"({"EAccountID":"A"})")));
}

// The dialogs run through the instruction service as the user was set to act in them.
TEST(CloudServiceTest, DialogsChangeTheStateAsTheUserDid) {
    Handle<CloudService> cloud(new CloudService);
    Handle<InstructService> instructs(new InstructService);
    instructs->RegisterProvider(Handle<Interface::InstructProviderI>(cloud), {});
    // The result starts as null and stays null when no provider takes the instruction, which the
    // last check relies on.
    auto run = [&](const wchar_t* name) {
        Json::Value result;
        instructs->ExecuteInstruct(result, name, Json::Value(), Json::Value());
        return result;
    };

    // Cancelled login, then a bind attempt while logged out: nothing changes.
    cloud->SetAccountMgrDialogBinding(J(L"\"A\""), L"cloud-a");
    EXPECT_EQ(JsonToFastString(run(L"PopCloudLoginDlg")), LR"({"Done":true})");
    EXPECT_FALSE(cloud->IsLoggedIn());
    run(L"PopCloudAccountMgrDlg");
    // Bindings are hidden while logged out, so a temporary login is needed to tell a missing
    // binding from a hidden one.
    cloud->SetLoggedInUser(L"probe");
    EXPECT_EQ(Bound(*cloud, J(L"\"A\"")), L"");
    cloud->SetLoggedInUser(L"");

    cloud->SetLoginDialogUser(L"u1");
    run(L"PopCloudLoginDlg");
    EXPECT_TRUE(cloud->IsLoggedIn());
    run(L"PopCloudAccountMgrDlg");
    EXPECT_EQ(Bound(*cloud, J(L"\"A\"")), L"cloud-a");
    // The dialog list keeps the order of the runs and includes the two that changed nothing.
    EXPECT_EQ(JsonToFastString(cloud->State()),
              LR"({"Bindings":{"A":"cloud-a"},"Dialogs":["PopCloudLoginDlg","PopCloudAccountMgrDlg",)"
              LR"("PopCloudLoginDlg","PopCloudAccountMgrDlg"],"Supported":true,"User":"u1"})");
    // Instructions that are not the cloud's still go unrouted.
    EXPECT_TRUE(run(L"PopConditionOrderParamPanel").isNull());
    // Just the foreign instruction counts here; the four dialog runs found their provider.
    EXPECT_EQ(instructs->Unrouted().size(), 1u);
}

}  // namespace
}  // namespace Olvex::Host
