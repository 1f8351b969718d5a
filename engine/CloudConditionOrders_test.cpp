// The cloud condition-order gates (connection, trade lock, cloud support, login, binding) with the
// platform's dialogs changing the cloud's state, the condition-order panel and the order commands.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/testing/EngineTestPlatform.h"
#include "host/services/CloudService.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/Mouse.h"
#include "port/Window.h"

namespace Olvex::Engine::testing {
namespace {

// Drives the engine's cloud condition-order checks on a test platform and compares the prompts,
// dialogs and account calls they produce. A message-box presenter plays the user: it records each
// box and its owner, then takes the next button from a queue. The cloud service holds the login,
// the bindings and a scripted outcome for its login and account-manager dialogs, so a dialog
// opened in the middle of a check can change what the next step of that check finds. Answers and
// dialog outcomes must be set before the engine is called, because the whole exchange runs inside
// one call.
constexpr wchar_t kNoCloud[] = L"暂不支持云功能。";
constexpr wchar_t kAskLogin[] = L"您还没有登录云账号，无法使用该功能。是否现在登录？";
constexpr wchar_t kAskBind[] = L"您还没有绑定云账号，无法使用云条件单。是否现在绑定？";
constexpr wchar_t kDisconnected[] = L"交易链接已断开，无法使用云条件单系统！";
constexpr wchar_t kLocked[] = L"交易已锁定，无法使用云条件单系统！";

const Json::Value kAccount = J(LR"({"EAccountID":"A"})");

struct Box {
    std::wstring text;
    UINT flags;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << Utility::WideToUtf8(box.text) << " flags " << box.flags;
}

class CloudTest : public ::testing::Test {
public:
    CloudTest()
        : platform(ServiceSet{.hostAccounts = true}),
          cloud(new Host::CloudService),
          engine(new QXTEngineInterface) {
        platform.Add(cloud);
        platform.instructs->RegisterProvider(Handle<Interface::InstructProviderI>(cloud), {});
        account = platform.hostAccounts->CreateAccount(kAccount, 3);
        // The presenter is global and captures this fixture, so the destructor has to clear it
        // before the lists it writes to are gone.
        QXUI_SetMsgBoxPresenter([this](const MsgBoxRequest& box) {
            // Folds the caption into the text: a box with an unexpected caption is stored as
            // "caption ..." and then fails the comparison with the expected text.
            boxes.push_back({box.caption == L"提示" ? box.text : L"caption " + box.caption, box.flags});
            owners.push_back(box.owner);
            // An unplanned question is answered No, so a check that asks more than the test
            // foresaw ends in a refusal and does not wait.
            if (answers.empty())
                return IDNO;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~CloudTest() override { QXUI_SetMsgBoxPresenter(nullptr); }

    // A fresh engine counts as locked, so tests of the lock gate simply leave this call out.
    void Unlock() {
        engine->SetCurrentAccount(kAccount);
        engine->SetGlobalInt(L"Lock", 0);
    }
    // Logged in and bound: every gate open.
    void OpenEveryGate() {
        // Connect status and cloud support are not set here; the initial values of the account and
        // the service already pass those gates.
        Unlock();
        cloud->SetLoggedInUser(L"u1");
        cloud->SetBinding(J(L"\"A\""), L"cloud-a");
    }
    // Gives one string per panel instruct, the parameter and the option joined by a space, such as
    // {"WorkMode":0} null. The name filter keeps other unrouted instructs out.
    std::vector<std::wstring> PanelParams() {
        std::vector<std::wstring> params;
        for (const auto& instruct : platform.instructs->Unrouted())
            if (instruct.name == L"PopConditionOrderParamPanel")
                params.push_back(JsonToFastString(instruct.param) + L" " + JsonToFastString(instruct.option));
        return params;
    }

    // Declared first and so destroyed last, after the handles to the service, engine and account
    // below.
    EngineTestPlatform platform;
    Handle<Host::CloudService> cloud;
    Handle<QXTEngineInterface> engine;
    Handle<Host::EntityAccount> account;
    std::vector<Box> boxes;
    // Filled in step with boxes: owners[i] is the parent window of boxes[i].
    std::vector<HWND> owners;
    std::deque<int> answers;
};

constexpr UINT kNoticeTopmost = MB_ICONINFORMATION | MB_TOPMOST;
constexpr UINT kQuestion = MB_ICONQUESTION | MB_YESNO | MB_TOPMOST;

// The gates in their order, each with the prompts it shows and what the user does in them.
TEST(CloudGatesTest, GatesInTheirOrder) {
    struct Case {
        const char* name;
        std::wstring connectStatus;
        bool locked;
        bool supported;
        std::wstring user;             // logged in as; empty: logged out
        std::wstring bound;            // the cloud account bound to "A" before
        std::vector<int> answers;      // the user's buttons, in order
        std::wstring loginDialogUser;  // whom the login dialog logs in; empty: the user cancels
        std::wstring dialogBinding;    // what the account manager binds to "A"; empty: nothing
        std::vector<Box> boxes;
        std::vector<std::wstring> dialogs;
        bool result;
    };
    // Rows with two closed gates fix the order: a failed connection on a locked engine shows the
    // connection notice alone, and a locked engine without cloud support shows the lock notice
    // alone. The declined rows script a dialog that would have succeeded, so a false result with
    // no dialog shows that answering No ended the check. In the longest row, Yes logs in u1, the
    // binding is then found absent, and a second Yes binds cloud-a, giving two boxes, two dialogs
    // and true.
    const std::vector<Case> cases = {
        {.name = "disconnected before locked",
         .connectStatus = L"Failed",
         .locked = true,
         .supported = true,
         .user = L"u1",
         .bound = L"c",
         .answers = {},
         .loginDialogUser = L"",
         .dialogBinding = L"",
         .boxes = {{kDisconnected, MB_ICONINFORMATION}},
         .dialogs = {},
         .result = false},
        {.name = "locked before the cloud account",
         .connectStatus = L"OK",
         .locked = true,
         .supported = false,
         .user = L"",
         .bound = L"",
         .answers = {},
         .loginDialogUser = L"",
         .dialogBinding = L"",
         .boxes = {{kLocked, MB_ICONINFORMATION}},
         .dialogs = {},
         .result = false},
        {.name = "no cloud for the account",
         .connectStatus = L"OK",
         .locked = false,
         .supported = false,
         .user = L"u1",
         .bound = L"c",
         .answers = {},
         .loginDialogUser = L"",
         .dialogBinding = L"",
         .boxes = {{kNoCloud, kNoticeTopmost}},
         .dialogs = {},
         .result = false},
        {.name = "every gate open",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"u1",
         .bound = L"c",
         .answers = {},
         .loginDialogUser = L"",
         .dialogBinding = L"",
         .boxes = {},
         .dialogs = {},
         .result = true},
        {.name = "login declined",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"",
         .bound = L"c",
         .answers = {IDNO},
         .loginDialogUser = L"u1",
         .dialogBinding = L"",
         .boxes = {{kAskLogin, kQuestion}},
         .dialogs = {},
         .result = false},
        {.name = "login dialog cancelled",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"",
         .bound = L"c",
         .answers = {IDYES},
         .loginDialogUser = L"",
         .dialogBinding = L"",
         .boxes = {{kAskLogin, kQuestion}},
         .dialogs = {L"PopCloudLoginDlg"},
         .result = false},
        {.name = "logged in through the dialog, bound already",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"",
         .bound = L"c",
         .answers = {IDYES},
         .loginDialogUser = L"u1",
         .dialogBinding = L"",
         .boxes = {{kAskLogin, kQuestion}},
         .dialogs = {L"PopCloudLoginDlg"},
         .result = true},
        {.name = "logged in through the dialog, then bound through the manager",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"",
         .bound = L"",
         .answers = {IDYES, IDYES},
         .loginDialogUser = L"u1",
         .dialogBinding = L"cloud-a",
         .boxes = {{kAskLogin, kQuestion}, {kAskBind, kQuestion}},
         .dialogs = {L"PopCloudLoginDlg", L"PopCloudAccountMgrDlg"},
         .result = true},
        {.name = "binding declined",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"u1",
         .bound = L"",
         .answers = {IDNO},
         .loginDialogUser = L"",
         .dialogBinding = L"cloud-a",
         .boxes = {{kAskBind, kQuestion}},
         .dialogs = {},
         .result = false},
        {.name = "account manager closed without a binding",
         .connectStatus = L"OK",
         .locked = false,
         .supported = true,
         .user = L"u1",
         .bound = L"",
         .answers = {IDYES},
         .loginDialogUser = L"",
         .dialogBinding = L"",
         .boxes = {{kAskBind, kQuestion}},
         .dialogs = {L"PopCloudAccountMgrDlg"},
         .result = false},
    };
    for (const Case& c : cases) {
        // TestBody is pure virtual in ::testing::Test, so the fixture needs this empty override to
        // be created by hand. Each row gets its own, so no login, binding, lock state or recorded
        // box carries over to the next.
        struct Fixture : CloudTest {
            void TestBody() override {}
        } f;
        f.account->SetConnectStatus(c.connectStatus);
        if (!c.locked)
            f.Unlock();
        f.cloud->SetSupported(c.supported);
        f.cloud->SetLoggedInUser(c.user);
        f.cloud->SetBinding(J(L"\"A\""), c.bound);
        // Dialog outcomes are set beforehand, since the dialogs open during the engine call below.
        f.cloud->SetLoginDialogUser(c.loginDialogUser);
        f.cloud->SetAccountMgrDialogBinding(J(L"\"A\""), c.dialogBinding);
        f.answers.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(f.engine->CanUseCloudConditionOrder(kAccount, nullptr), c.result) << c.name;
        EXPECT_EQ(f.boxes, c.boxes) << c.name;
        EXPECT_EQ(f.cloud->Dialogs(), c.dialogs) << c.name;
    }
}

TEST_F(CloudTest, WithoutACloudServiceTheAccountCheckFailsSilently) {
    platform.Remove(cloud);
    Unlock();
    EXPECT_FALSE(engine->CheckCloudAccount(kAccount, nullptr));
    EXPECT_TRUE(boxes.empty());
}

// Login and binding are in place, so the check succeeds without needing an answer; capture and
// cursor clip must still be released. Unlock is not called, which also shows that this check alone
// does not look at the trade lock.
TEST_F(CloudTest, ThePromptFindsTheMouseFree) {
    HWND window = Port::CreateHeadlessWindow(nullptr);
    Port::SetCapture(window);
    const RECT clip{1, 2, 3, 4};
    Port::ClipCursor(&clip);
    cloud->SetLoggedInUser(L"u1");
    cloud->SetBinding(J(L"\"A\""), L"c");
    EXPECT_TRUE(engine->CheckCloudAccount(kAccount, window));
    EXPECT_EQ(Port::GetCapture(), nullptr);
    RECT held{};
    EXPECT_FALSE(Port::GetCursorClip(held));
    Port::DestroyWindow(window);
}

TEST_F(CloudTest, ThePromptsOfTheGatesBelongToTheParentWindow) {
    HWND window = Port::CreateHeadlessWindow(nullptr);
    account->SetConnectStatus(L"Failed");
    EXPECT_FALSE(engine->CanUseCloudConditionOrder(kAccount, window));
    // Asserted before owners[0] is read, since an empty list must end the test here.
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], window);
    Port::DestroyWindow(window);
}

TEST(CloudFlagTest, TheFlagComesFromTheNetworkConfiguration) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    std::vector<std::wstring> texts;
    // Captures the local list by reference, so the presenter is reset at the end of the test while
    // the list still exists.
    QXUI_SetMsgBoxPresenter([&texts](const MsgBoxRequest& box) {
        texts.push_back(box.text);
        return IDOK;
    });
    HWND window = Port::CreateHeadlessWindow(nullptr);

    EXPECT_FALSE(engine->IsCloudEnabled());
    // No parent and no UI frame: nobody to tell.
    EXPECT_FALSE(engine->CheckCloudEnabled(nullptr));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(engine->CheckCloudEnabled(window));
    EXPECT_EQ(texts, std::vector<std::wstring>{kNoCloud});

    // The CloudCfg member sits in the second group entry, so a lookup that stopped at the first
    // one would leave the flag false.
    engine->LoadCloudFlag(J(LR"({"NetConfig":{"Group":[{"Name":"a"},{"CloudCfg":{"Url":"x"}}]}})"));
    EXPECT_TRUE(engine->IsCloudEnabled());
    EXPECT_TRUE(engine->CheckCloudEnabled(window));
    EXPECT_EQ(texts.size(), 1u);

    Port::DestroyWindow(window);
    QXUI_SetMsgBoxPresenter(nullptr);
}

TEST_F(CloudTest, ThePanelGetsThePreOrderParameter) {
    // Of the three arguments just the second reaches the instruct, as PreOrderParam; the 1 and the
    // 2 appear nowhere in the expected text. The engine is still locked here, so the trade lock
    // does not bar the panel.
    EXPECT_TRUE(engine->PopConditionOrderParamPanel(J(L"1"), J(LR"({"63":"rb2501"})"), J(L"2")));
    EXPECT_EQ(PanelParams(),
              std::vector<std::wstring>{LR"({"PreOrderParam":{"63":"rb2501"},"WorkMode":0} null)"});
    platform.Remove(platform.instructs);
    EXPECT_FALSE(engine->PopConditionOrderParamPanel(Json::Value(), Json::Value(), Json::Value()));
}

TEST_F(CloudTest, CommandsReachTheAccountsConditionOrders) {
    platform.Add(engine);
    OpenEveryGate();
    account->AddConditionOrder(L"12", false);
    struct Case {
        int command;
        int id;
        bool result;
        std::wstring call;  // label|request|id|operation of the account's call; empty: none
        std::wstring held;  // the account's condition orders afterwards
    };
    // The rows share one account and build on each other, so their order matters: order 12 goes
    // from running to paused, stays paused through the refused rows and is gone after the delete.
    // Command 0 starts, 1 stops and 2 deletes. Order 13 does reach the account and fails there,
    // whereas commands 5 and -1 and the id -1 are turned down with no call made.
    const std::vector<Case> cases = {
        {.command = 0,
         .id = 12,
         .result = true,
         .call = LR"(启动|{"command":"start","type":"1"}|12|StartConditionOrder)",
         .held = LR"({"12":"running"})"},
        {.command = 1,
         .id = 12,
         .result = true,
         .call = LR"(暂停|{"command":"stop","type":"1"}|12|StopConditionOrder)",
         .held = LR"({"12":"paused"})"},
        // The cloud refuses an order it does not hold.
        {.command = 0,
         .id = 13,
         .result = false,
         .call = LR"(启动|{"command":"start","type":"1"}|13|StartConditionOrder)",
         .held = LR"({"12":"paused"})"},
        {.command = 5, .id = 12, .result = false, .call = L"", .held = LR"({"12":"paused"})"},
        {.command = -1, .id = 12, .result = false, .call = L"", .held = LR"({"12":"paused"})"},
        {.command = 0, .id = -1, .result = false, .call = L"", .held = LR"({"12":"paused"})"},
        {.command = 2,
         .id = 12,
         .result = true,
         .call = LR"(删除|{"command":"delete","type":"1"}|12|DeleteConditionOrder)",
         .held = L"{}"},
    };
    for (const Case& c : cases) {
        // The account's call list keeps growing across rows, so a row is judged by the growth from
        // here.
        const std::size_t before = account->ConditionOrderCalls().size();
        EXPECT_EQ(engine->ControlConditionOrder(kAccount, c.command, c.id, nullptr), c.result)
            << c.command << "/" << c.id;
        const auto calls = account->ConditionOrderCalls();
        if (c.call.empty()) {
            EXPECT_EQ(calls.size(), before) << c.command << "/" << c.id;
        } else {
            // Stops the test when no call came, because back() below would then return an older
            // call or read an empty list.
            ASSERT_EQ(calls.size(), before + 1) << c.command << "/" << c.id;
            const auto& call = calls.back();
            EXPECT_EQ(call.label + L"|" + JsonToFastString(call.request) + L"|" + call.idText + L"|" +
                          call.operation,
                      c.call);
            EXPECT_TRUE(call.extra.isNull());
        }
        EXPECT_EQ(JsonToFastString(account->ConditionOrders()), c.held) << c.command << "/" << c.id;
    }
    EXPECT_TRUE(boxes.empty());
    platform.Remove(engine);
}

// The gates are open in the first call, so its failure comes from the engine not being registered;
// the second fails for lack of the cloud service. The empty call list shows that both stop before
// the account.
TEST_F(CloudTest, CommandsNeedTheRegisteredEngineAndTheCloud) {
    OpenEveryGate();
    account->AddConditionOrder(L"12", false);
    EXPECT_FALSE(engine->ControlConditionOrder(kAccount, 0, 12, nullptr));
    platform.Add(engine);
    platform.Remove(cloud);
    EXPECT_FALSE(engine->ControlConditionOrder(kAccount, 0, 12, nullptr));
    EXPECT_TRUE(account->ConditionOrderCalls().empty());
    platform.Remove(engine);
}

TEST_F(CloudTest, AnOperationStopsAtAClosedGateAndAtAMissingAccount) {
    // The engine is never added to the platform here, and the last call still succeeds:
    // CallCloudConditionOrderOp does not need the registration that ControlConditionOrder does.
    account->AddConditionOrder(L"12", false);
    // Trade locked: the gate's prompt, no call.
    EXPECT_FALSE(engine->CallCloudConditionOrderOp(kAccount, L"启动", J(L"{}"), L"12", Json::Value(), nullptr,
                                                   L"StartConditionOrder"));
    EXPECT_EQ(boxes, (std::vector<Box>{{kLocked, MB_ICONINFORMATION}}));
    OpenEveryGate();
    // Z gets a cloud binding but no account object, so the refusal is not due to a lack of
    // binding.
    cloud->SetBinding(J(L"\"Z\""), L"cloud-z");
    EXPECT_FALSE(engine->CallCloudConditionOrderOp(J(LR"({"EAccountID":"Z"})"), L"启动", J(L"{}"), L"12",
                                                   Json::Value(), nullptr, L"StartConditionOrder"));
    EXPECT_TRUE(engine->CallCloudConditionOrderOp(kAccount, L"启动", J(L"{}"), L"12", Json::Value(), nullptr,
                                                  L"StartConditionOrder"));
    // One call in total: the two refused attempts never reached account A.
    EXPECT_EQ(account->ConditionOrderCalls().size(), 1u);
}

}  // namespace
}  // namespace Olvex::Engine::testing
