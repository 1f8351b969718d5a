// The instruction provider against the engine and the reference host's instruction service: the trade
// bar's cycle, the trading panel's show and hide over every stored state, the login request, and what
// happens without the instruction service or the engine.
#include "ui/QXTEngineInstruct.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "engine/testing/EngineTestPlatform.h"
#include "framework/json/MemberAccess.h"
#include "framework/json/testing/JsonText.h"
#include "ui/TradeMonitorDlg.h"

namespace Olvex::Engine::testing {
namespace {

// One frame request as the instruction service saw it: the name and the parameter's compact text.
struct Request {
    std::wstring name;
    std::wstring param;
    // Compares name and parameter text member by member. Comparing two Requests vectors uses it
    // for each pair, so a missing, extra or reordered request fails a test as surely as a wrong
    // one.
    bool operator==(const Request&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The fields are wide, so they are
// turned into UTF-8 for the narrow stream.
std::ostream& operator<<(std::ostream& out, const Request& request) {
    return out << Utility::WideToUtf8(request.name) << " " << Utility::WideToUtf8(request.param);
}

using Requests = std::vector<Request>;

// Requests are compared as text, so the members must stand in the order the JSON writer gives
// them, which is by name. ShowTrade sets ShowCWs first, yet HideCWs comes first here.
const wchar_t kShowPanel[] = LR"({"HideCWs":"CWMiniMoneyBar","ShowCWs":"CWComboTradePanel"})";
const wchar_t kHidePanel[] = LR"({"HideCWs":"CWMiniMoneyBar,CWComboTradePanel"})";
// The show request with one member added: ShowTrade copies showPanel before it sets FixHeight, so
// both window members travel along.
const wchar_t kFixHeight[] = LR"({"FixHeight":"0","HideCWs":"CWMiniMoneyBar","ShowCWs":"CWComboTradePanel"})";
// The position and size are JSON strings, not numbers. Without the inner quotes the text would not
// match what ShowTrade builds.
const wchar_t kPopup[] =
    LR"({"FrameCW":"CWComboTradePanel","Height":"400","Left":"0","Top":"400","Width":"1000"})";
// Showing and hiding the bar carry the same parameter; only the request's name, ShowFrameCW or
// HideFrameCW, tells them apart.
const wchar_t kTradeMini[] = LR"({"FrameCW":"CWDlgTradeMini"})";

// The engine registered with the platform, the provider with its instruction service (when there is
// one), and one account of login type 0 logged in. The frame's instructions are the platform's own, so
// the instruction service keeps them as unrouted.
class InstructFixture {
public:
    // With withEngine false the engine object still exists but is not registered, so the
    // provider's lookup finds none. Global and Store still work, as they use the fixture's own
    // handle.
    explicit InstructFixture(ServiceSet set = ServiceSet(), bool withEngine = true) : platform(set) {
        if (withEngine) {
            platform.Add(engine);
            // This record satisfies both login checks: asking for type 0 finds an account, and the
            // empty type finds a non-empty list of account ids.
            engine->AddLoginRecord(0, Json::Value(L"A1"));
        }
        // The provider is called by this service and sends its frame requests back through the
        // same one. Those names are not in the provider's list, which is how FrameRequests can
        // tell them from the instructions under test.
        if (platform.instructs)
            platform.instructs->RegisterProvider(Handle<Interface::InstructProviderI>(provider), {});
    }

    // Runs the instruction through the instruction service when there is one, else on the provider.
    Json::Value Run(const std::wstring& instruct, const Json::Value& param = Json::Value()) {
        Json::Value result;
        // Without the service nothing could route the instruction, so the provider is called
        // directly and its handling of the absent service can still be tested.
        if (platform.instructs)
            platform.instructs->ExecuteInstruct(result, instruct, param, Json::Value());
        else
            provider->ExecuteInstruct(result, instruct, param, Json::Value());
        return result;
    }

    // Returns the whole history since the fixture was made, not just the last instruction's
    // requests. A test that runs several instructions must expect the requests of the earlier ones
    // too.
    Requests FrameRequests() const {
        Requests requests;
        if (!platform.instructs)
            return requests;
        for (const Host::InstructService::Instruct& instruct : platform.instructs->Unrouted()) {
            // RequestFrame passes a null value as the option, so anything else here would mean
            // that a request was made in another way.
            EXPECT_TRUE(instruct.option.isNull()) << Utility::WideToUtf8(instruct.name);
            requests.push_back({instruct.name, JsonToFastString(instruct.param)});
        }
        return requests;
    }

    // Takes the engine's return value, not the variable passed in. A key that is not stored
    // therefore reads as -1 although value starts at 0.
    int Global(const wchar_t* key) {
        int value = 0;
        return engine->GetGlobalInt(key, &value);
    }
    // An empty optional writes nothing and leaves the key absent, which lets a case tell "never
    // stored" from a stored 0.
    void Store(const wchar_t* key, std::optional<int> value) {
        if (value)
            engine->SetGlobalInt(key, *value);
    }

    // Sets the flag by loading a configuration file, since ShowTrade reads it from the kernel's
    // configuration and not from the engine's global settings. The key must stay the same as
    // kFullScreenPath.
    void SetFullScreen(bool on) {
        const std::string file = platform.folder.File("kernel.json");
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is then complete when LoadConfigFile opens it.
        std::ofstream(file) << "{\"jpath://CfgB/Olvex/System/Global/FullScreen\": " << (on ? "true" : "false")
                            << "}";
        // ASSERT_TRUE returns from this helper only. A failed load marks the test as failed, but
        // the calling test goes on.
        ASSERT_TRUE(platform.host.GetKernel().LoadConfigFile(Utility::Utf8ToWide(file)));
    }

    // Counts the announcements that ShowTrade posts when a panel hidden by its size takes over
    // from the money bar, and checks on the way that each has a null parameter and a null who.
    size_t PanelShownPosts() const {
        size_t count = 0;
        for (const CentreCall& post : platform.centre->PostsOf(Interface::MSG_TRADE_PANEL_SHOWN)) {
            EXPECT_TRUE(post.param.isNull());
            EXPECT_EQ(post.who, nullptr);
            ++count;
        }
        return count;
    }

    // Declared first, so it is built before the two handles below and destroyed after them. The
    // constructor's body relies on all three being ready.
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine{new QXTEngineInterface};
    Handle<QXTEngineInstruct> provider{new QXTEngineInstruct};
};

TEST(QXTEngineInstructTest, ListsItsFourInstructionsWithTheirNames) {
    // No fixture is needed: the list is built from a constant table and asks for no service.
    QXTEngineInstruct provider;
    const auto list = provider.GetInstructList();
    ASSERT_TRUE(list);
    const std::vector<Utility::OptionMap> expected = {
        {{L"Instruct", L"ShowTrade"}, {L"Name", L"F12交易面板"}, {L"Description", L"F12交易面板"}},
        {{L"Instruct", L"ShowTradeMini"}, {L"Name", L"Mini下单条"}, {L"Description", L"Mini下单条"}},
        {{L"Instruct", L"OptionEnquiry"}, {L"Name", L"期权询价"}, {L"Description", L"期权询价"}},
        {{L"Instruct", L"StartTradeMonitor"}, {L"Name", L"交易监控"}, {L"Description", L"交易监控"}},
    };
    // The order counts as well as the content; it is the order of the kInstructs table.
    EXPECT_EQ(*list, expected);
    // Compares the two pointers, not the lists. The first list is still held, so a second one
    // cannot reuse its address, and a caller may change its own list without touching another's.
    EXPECT_NE(provider.GetInstructList(), list) << "a new list each time";
}

TEST(QXTEngineInstructTest, TradeBarShowsHidesAndShowsAgain) {
    // One fixture serves all rounds, because each round must start from the state the one before
    // it stored.
    InstructFixture f;
    struct Round {
        Request request;
        int show;
        int size;
    };
    // Nothing stored reads as -1 and -1, which does not count as up, so the bar is shown and 0 and
    // 4 are stored. With these it counts as up and is hidden, which writes 1 to the show key and
    // leaves the size at 4. The 1 then makes the third round show it again.
    const std::vector<Round> rounds = {
        {.request = {L"ShowFrameCW", kTradeMini}, .show = 0, .size = 4},
        {.request = {L"HideFrameCW", kTradeMini}, .show = 1, .size = 4},
        {.request = {L"ShowFrameCW", kTradeMini}, .show = 0, .size = 4},
    };
    Requests expected;
    for (const Round& round : rounds) {
        EXPECT_EQ(f.Run(L"ShowTradeMini", J(L"{\"LoginType\": \"0\"}")), J(L"{\"Done\": true}"));
        // FrameRequests returns the full history, so the expectation grows by one request a round.
        expected.push_back(round.request);
        EXPECT_EQ(f.FrameRequests(), expected);
        EXPECT_EQ(f.Global(kTradeMiniShowKey), round.show);
        EXPECT_EQ(f.Global(kTradeMiniSizeKey), round.size);
    }
}

TEST(QXTEngineInstructTest, TradeBarStoredAsHiddenIsShown) {
    struct Case {
        std::optional<int> show = std::nullopt;
        std::optional<int> size = std::nullopt;
        Request request;
    };
    // The bar counts as up only when both keys are stored, the size is not 8 and show is not 1.
    // The first four cases break one of these conditions each. The last, with size 2, shows that
    // any other stored size counts as up and leads to hiding.
    const std::vector<Case> cases = {
        {.show = 0, .size = 8, .request = {L"ShowFrameCW", kTradeMini}},
        {.show = 1, .size = 4, .request = {L"ShowFrameCW", kTradeMini}},
        {.show = 0, .size = std::nullopt, .request = {L"ShowFrameCW", kTradeMini}},
        {.show = std::nullopt, .size = 4, .request = {L"ShowFrameCW", kTradeMini}},
        {.show = 0, .size = 2, .request = {L"HideFrameCW", kTradeMini}},
    };
    for (const Case& c : cases) {
        InstructFixture f;
        f.Store(kTradeMiniShowKey, c.show);
        f.Store(kTradeMiniSizeKey, c.size);
        // Without a parameter the login type reads as empty, so the fixture's one account is
        // enough to pass the login check.
        f.Run(L"ShowTradeMini");
        EXPECT_EQ(f.FrameRequests(), Requests{c.request});
    }
}

// One row of the panel's matrix: the stored state before, then the requests, posts and stored
// values expected after. The rows use designated initialisers, which must follow the order of
// these fields, so a new field's place matters.
struct PanelCase {
    // Becomes the last part of the test's name, so it must be unique within the matrix and hold
    // only letters, digits and underscores.
    const char* name;
    std::optional<int> show = std::nullopt;
    std::optional<int> size = std::nullopt;
    // Has no counterpart among the expected values: ShowTrade only reads this key, so the test
    // compares it with its own starting value.
    std::optional<int> state = std::nullopt;
    std::optional<int> miniMoney = std::nullopt;
    bool fullScreen = false;
    Requests requests = {};
    size_t posts = 0;
    // The stored values afterwards; -1: not stored.
    int showAfter = -1;
    int sizeAfter = -1;
    int miniMoneyAfter = -1;
};

class TradePanelTest : public ::testing::TestWithParam<PanelCase> {};

// Each row gets a fresh fixture, so nothing stored by one row reaches the next. The whole state is
// in place before the single ShowTrade, which reads the flag and the keys as it goes.
TEST_P(TradePanelTest, RequestsAndStoresAsTheStoredStateSays) {
    const PanelCase& c = GetParam();
    InstructFixture f;
    f.SetFullScreen(c.fullScreen);
    f.Store(kTradeMainShowKey, c.show);
    f.Store(kTradeMainSizeKey, c.size);
    f.Store(kTradeMainStateKey, c.state);
    f.Store(kMiniMoneyKey, c.miniMoney);

    EXPECT_EQ(f.Run(L"ShowTrade", J(L"{\"LoginType\": \"0\"}")), J(L"{\"Done\": true}"));
    // The announcement is posted, not sent directly, so the platform is flushed before the posts
    // are counted.
    f.platform.Flush();

    EXPECT_EQ(f.FrameRequests(), c.requests);
    EXPECT_EQ(f.PanelShownPosts(), c.posts);
    EXPECT_EQ(f.Global(kTradeMainShowKey), c.showAfter);
    EXPECT_EQ(f.Global(kTradeMainSizeKey), c.sizeAfter);
    EXPECT_EQ(f.Global(kMiniMoneyKey), c.miniMoneyAfter);
    EXPECT_EQ(f.Global(kTradeMainStateKey), c.state.value_or(-1)) << "never written";
}

// Size 8 is tested before show. With show 1, size 8 and money bar 1 the panel gets size 4, the
// height request and the post; with size 4 instead it keeps its size and gets neither, though the
// money bar key still drops to 0. Hiding leaves that key alone, so 1 stays 1. Nothing stored
// counts as up here, unlike for the trade bar, and is hidden, except in full screen, where an up
// panel stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Matrix, TradePanelTest,
    ::testing::Values(
        PanelCase{.name = "NothingStoredCountsAsUpAndHides",
                  .requests = {{L"ShowHideFrameCWs", kHidePanel}},
                  .showAfter = 1,
                  .sizeAfter = -1,
                  .miniMoneyAfter = -1},
        PanelCase{.name = "NothingStoredInFullScreenOnlyGoesFullScreen",
                  .fullScreen = true,
                  .requests = {{L"FullScreen", L"null"}},
                  .showAfter = -1,
                  .sizeAfter = -1,
                  .miniMoneyAfter = -1},
        PanelCase{.name = "ShownPanelHides",
                  .show = 0,
                  .size = 4,
                  .miniMoney = 1,
                  .requests = {{L"ShowHideFrameCWs", kHidePanel}},
                  .showAfter = 1,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 1},
        PanelCase{.name = "ShownPanelInFullScreenStays",
                  .show = 0,
                  .size = 4,
                  .fullScreen = true,
                  .requests = {{L"FullScreen", L"null"}},
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = -1},
        PanelCase{.name = "HiddenBySizeWithMoneyBarGetsItsHeightBackAndIsAnnounced",
                  .show = 0,
                  .size = 8,
                  .miniMoney = 1,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}, {L"SetFixHeight", kFixHeight}},
                  .posts = 1,
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenBySizeWithoutMoneyBar",
                  .size = 8,
                  .miniMoney = 0,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}},
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenBySizeInFullScreen",
                  .show = 1,
                  .size = 8,
                  .miniMoney = 1,
                  .fullScreen = true,
                  .requests = {{L"FullScreen", L"null"},
                               {L"ShowHideFrameCWs", kShowPanel},
                               {L"SetFixHeight", kFixHeight}},
                  .posts = 1,
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenByInstructionKeepsItsSize",
                  .show = 1,
                  .size = 4,
                  .miniMoney = 1,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}},
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenByInstructionMaximised",
                  .show = 1,
                  .size = 12,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}, {L"MaximizeFrameCW", kShowPanel}},
                  .showAfter = 0,
                  .sizeAfter = 12,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenByInstructionPoppedUp",
                  .show = 1,
                  .size = 4,
                  .state = 2,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}, {L"PopupFrameCW", kPopup}},
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenByInstructionMaximisedAndPoppedUp",
                  .show = 1,
                  .size = 12,
                  .state = 2,
                  .miniMoney = 1,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel},
                               {L"MaximizeFrameCW", kShowPanel},
                               {L"PopupFrameCW", kPopup}},
                  .showAfter = 0,
                  .sizeAfter = 12,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenByInstructionOtherState",
                  .show = 1,
                  .size = 4,
                  .state = 1,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}},
                  .showAfter = 0,
                  .sizeAfter = 4,
                  .miniMoneyAfter = 0},
        PanelCase{.name = "HiddenByInstructionWithNoSizeStored",
                  .show = 1,
                  .requests = {{L"ShowHideFrameCWs", kShowPanel}},
                  .showAfter = 0,
                  .sizeAfter = -1,
                  .miniMoneyAfter = 0}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

// Starts with nothing stored: the first run hides and stores show 1, the second sees the 1 and
// shows, storing 0, and the third hides again. No size is ever known, so the show step takes the
// branch that keeps the size and sends no height request.
TEST(QXTEngineInstructTest, PanelHidesAndShowsInTurn) {
    InstructFixture f;
    f.Run(L"ShowTrade");
    f.Run(L"ShowTrade");
    f.Run(L"ShowTrade");
    const Requests expected = {{L"ShowHideFrameCWs", kHidePanel},
                               {L"ShowHideFrameCWs", kShowPanel},
                               {L"ShowHideFrameCWs", kHidePanel}};
    EXPECT_EQ(f.FrameRequests(), expected);
    EXPECT_EQ(f.Global(kTradeMainShowKey), 1);
}

TEST(QXTEngineInstructTest, NotLoggedInAsksForTheLoginDialogKeepingTheCallersMembers) {
    struct Case {
        const wchar_t* instruct;
        const wchar_t* param;
        bool fullScreen;
        Requests requests;
    };
    // The login members are set on a copy of the caller's object: From and LoginType survive,
    // while the caller's InvokeType "9" gives way to "0". The bar sends "1" and the panel "0".
    // ShowTrade asks for full screen before it checks the login, so the third case expects both
    // requests in that order.
    const std::vector<Case> cases = {
        {.instruct = L"ShowTradeMini",
         .param = LR"({"LoginType": "3", "From": "菜单"})",
         .fullScreen = false,
         .requests = {{L"QXTIShowLogin",
                       LR"({"From":"菜单","InvokeType":"1","LoginType":"3","MainLogin":"1"})"}}},
        {.instruct = L"ShowTrade",
         .param = LR"({"LoginType": "3", "From": "菜单", "InvokeType": "9"})",
         .fullScreen = false,
         .requests = {{L"QXTIShowLogin",
                       LR"({"From":"菜单","InvokeType":"0","LoginType":"3","MainLogin":"1"})"}}},
        {.instruct = L"ShowTrade",
         .param = LR"({"LoginType": "3"})",
         .fullScreen = true,
         .requests = {{L"FullScreen", L"null"},
                      {L"QXTIShowLogin", LR"({"InvokeType":"0","LoginType":"3","MainLogin":"1"})"}}},
        // Not an object: nothing to keep.
        {.instruct = L"ShowTradeMini",
         .param = LR"(["LoginType", "3"])",
         .fullScreen = false,
         .requests = {{L"QXTIShowLogin", LR"({"InvokeType":"1","MainLogin":"1"})"}}},
    };
    for (const Case& c : cases) {
        // Nobody logged in: the empty login type (the array's) finds no account either.
        InstructFixture f;
        // The fixture's constructor logs an account in, so it has to be removed again for each
        // case.
        f.engine->ClearLoginRecords();
        f.SetFullScreen(c.fullScreen);
        EXPECT_EQ(f.Run(c.instruct, J(c.param)), J(L"{\"Done\": true}"));
        EXPECT_EQ(f.FrameRequests(), c.requests) << Utility::WideToUtf8(c.param);
        // Both instructions return right after the login request, before they read or write a
        // window's state.
        for (const wchar_t* key :
             {kTradeMiniShowKey, kTradeMiniSizeKey, kTradeMainShowKey, kTradeMainSizeKey, kMiniMoneyKey})
            EXPECT_EQ(f.Global(key), -1) << "nothing stored";
    }
}

TEST(QXTEngineInstructTest, LoginTypeIsMatchedAgainstTheLoggedAccounts) {
    struct Case {
        const wchar_t* loginType;
        bool logged;
    };
    // The empty text asks whether any account is logged in; other texts are turned into a number
    // and looked up. So "2" fails although an account of type 0 is there, and " 0" succeeds
    // because the leading blank is skipped.
    const std::vector<Case> cases = {
        {.loginType = L"0", .logged = true},   {.loginType = L"", .logged = true},
        {.loginType = L"2", .logged = false},  {.loginType = L" 0", .logged = true},
        {.loginType = L"abc", .logged = true},  // reads as 0, as a decimal text that starts with no digit
                                                // does
    };
    // The function under test is static, yet the fixture is needed: it registers the engine that
    // the function looks up. The check changes nothing, so one fixture serves all cases.
    InstructFixture f;
    for (const Case& c : cases)
        EXPECT_EQ(QXTEngineInstruct::IsLoginTypeLogged(c.loginType), c.logged)
            << Utility::WideToUtf8(c.loginType);
    // With no account left both paths answer false: the id list is empty, and the lookup of type 0
    // gives a null account.
    f.engine->ClearLoginRecords();
    EXPECT_FALSE(QXTEngineInstruct::IsLoginTypeLogged(L""));
    EXPECT_FALSE(QXTEngineInstruct::IsLoginTypeLogged(L"0"));
}

TEST(QXTEngineInstructTest, WithoutTheInstructionServiceOnlyTheHideStepsStore) {
    // The keys are part of the case, so that one loop can check the bar and the panel.
    struct Case {
        const wchar_t* instruct = nullptr;
        std::optional<int> show = std::nullopt;
        std::optional<int> size = std::nullopt;
        const wchar_t* showKey = nullptr;
        const wchar_t* sizeKey = nullptr;
        int showAfter = -1;
        int sizeAfter = -1;
    };
    // The bar writes its keys in the show step only if the service is there, so -1 and -1 stay.
    // Its hide step writes show 1 regardless. The panel's steps store either way: with nothing
    // stored it hides and writes show 1, and from show 1 and size 8 it goes to 0 and 4.
    const std::vector<Case> cases = {
        // The bar's show step changes nothing without the frame.
        {.instruct = L"ShowTradeMini",
         .showKey = kTradeMiniShowKey,
         .sizeKey = kTradeMiniSizeKey,
         .showAfter = -1,
         .sizeAfter = -1},
        {.instruct = L"ShowTradeMini",
         .show = 0,
         .size = 4,
         .showKey = kTradeMiniShowKey,
         .sizeKey = kTradeMiniSizeKey,
         .showAfter = 1,
         .sizeAfter = 4},
        {.instruct = L"ShowTrade",
         .showKey = kTradeMainShowKey,
         .sizeKey = kTradeMainSizeKey,
         .showAfter = 1,
         .sizeAfter = -1},
        {.instruct = L"ShowTrade",
         .show = 1,
         .size = 8,
         .showKey = kTradeMainShowKey,
         .sizeKey = kTradeMainSizeKey,
         .showAfter = 0,
         .sizeAfter = 4},
    };
    for (const Case& c : cases) {
        InstructFixture f(ServiceSet{.instructs = false});
        // With the service, a 1 here and size 8 would lead to the height request and the
        // announcement. It makes the check for zero posts below meaningful in the last case.
        f.Store(kMiniMoneyKey, 1);
        f.Store(c.showKey, c.show);
        f.Store(c.sizeKey, c.size);
        EXPECT_EQ(f.Run(c.instruct), J(L"{\"Done\": true}"));
        f.platform.Flush();
        EXPECT_EQ(f.Global(c.showKey), c.showAfter) << Utility::WideToUtf8(c.instruct);
        EXPECT_EQ(f.Global(c.sizeKey), c.sizeAfter) << Utility::WideToUtf8(c.instruct);
        EXPECT_EQ(f.PanelShownPosts(), 0u) << "the panel was not shown";
    }
}

TEST(QXTEngineInstructTest, WithoutTheEngineTheWindowInstructionsDoNothing) {
    InstructFixture f(ServiceSet(), /*withEngine=*/false);
    // Full screen is on so that ShowTrade would have a request to send before its login check.
    // That none arrives shows that the engine is looked for first.
    f.SetFullScreen(true);
    for (const wchar_t* instruct : {L"ShowTradeMini", L"ShowTrade"})
        EXPECT_EQ(f.Run(instruct, J(L"{\"LoginType\": \"0\"}")), J(L"{\"Done\": true}"));
    EXPECT_EQ(f.FrameRequests(), Requests{});
    EXPECT_FALSE(QXTEngineInstruct::IsLoginTypeLogged(L""));
}

TEST(QXTEngineInstructTest, OptionEnquiryBeforeTheMonitorStartsOnlyAnswersDone) {
    InstructFixture f;
    // Whether the window exists is not held by the fixture, so the test stops here if one is
    // already there; the enquiry would then reach it and the checks below would mean something
    // else.
    ASSERT_FALSE(HasTradeMonitorDlg());
    EXPECT_EQ(f.Run(L"OptionEnquiry", J(L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"cu2501C60000\"}")),
              J(L"{\"Done\": true}"));
    EXPECT_FALSE(HasTradeMonitorDlg()) << "the enquiry never makes the window";
    EXPECT_EQ(f.FrameRequests(), Requests{});
    EXPECT_TRUE(f.platform.centre->Posts().empty());
}

TEST(QXTEngineInstructTest, AnyOtherInstructionOnlyAnswersDone) {
    InstructFixture f;
    // Starts with a string to show that the old content is replaced as a whole and not merged with
    // the answer.
    Json::Value result(L"earlier");
    // Names are compared exactly, so the lower-case form matches no branch. The provider is called
    // directly, as its list holds no such name for the service to route by.
    f.provider->ExecuteInstruct(result, L"showtrade", Json::Value(), Json::Value());
    EXPECT_EQ(result, J(L"{\"Done\": true}"));
    EXPECT_EQ(f.FrameRequests(), Requests{});
    EXPECT_EQ(f.Global(kTradeMainShowKey), -1);
}

}  // namespace
}  // namespace Olvex::Engine::testing
