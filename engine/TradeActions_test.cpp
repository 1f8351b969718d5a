// DoTradeAction: its log lines, the flow-control prompt and what the account object receives, by function
// id, calling window and account; password members in the log; the road to the host's accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/Exception.h"
#include "engine/testing/EngineTestPlatform.h"
#include "port/Window.h"

namespace Olvex::Engine::testing {
namespace {

// kDestroyed is a handle that is not null but whose window is gone. It separates the IsWindow test
// from the null test.
enum class Window { kNone, kLive, kDestroyed };
// kKnown is the registered "A1", kUnknown an id that nobody registered, and kMissingId a record
// without "EAccountID".
enum class Account { kKnown, kUnknown, kMissingId };

// One row: the first four members set the call up, the last three say what must be seen
// afterwards. An expected line or prompt does not imply that the call was sent, so the three are
// stated separately.
struct TradeCase {
    int funId;
    Window window;
    Account account;
    // Set in some rows where the prompt must not be asked; had it been asked there, the call would
    // not be sent and the row would fail.
    bool giveUp;    // what the flow-control prompt answers
    int logLines;   // account log lines written
    bool prompted;  // the prompt was asked
    bool sent;      // the account object received the call
};

const Json::Value kParam = J(L"{\"54\": \"SHFE\", \"63\": \"cu2501\", \"112\": \"0\", \"130\": 1}");
const Json::Value kOption = J(L"{\"Source\": 1}");
// Both arguments in one text, parameter first, with a line break between them. Neither holds a
// secret member name, so they appear unmasked.
const std::wstring kDetail = JsonToFastString(kParam) + L"\r\n" + JsonToFastString(kOption);

class TradeActionTableTest : public ::testing::TestWithParam<TradeCase> {};

TEST_P(TradeActionTableTest, LogsPromptsAndSendsAsTheFunctionAsks) {
    const TradeCase& c = GetParam();
    EngineTestPlatform platform;
    // The account is registered in every row, even where the call names another one, so a call
    // sent to the wrong account would be recorded here.
    Handle<RecordingAccount> object = platform.accounts->Add(J(L"\"A1\""), 7);
    // The account object hands its answer back through an output argument; DoTradeAction must
    // return it unchanged.
    object->SetAnswer("DoTradeAction", J(L"{\"5\": \"42\"}"));
    Handle<ProbeEngine> engine(new ProbeEngine);
    // The probe engine answers the prompt with this value and keeps the log lines and prompts for
    // the checks below, so no dialog is shown.
    engine->giveUp = c.giveUp;

    HWND window = nullptr;
    if (c.window != Window::kNone) {
        window = Port::CreateHeadlessWindow(nullptr);
        // The handle keeps its value after the window is destroyed, so the call gets a stale
        // handle and not a null one.
        if (c.window == Window::kDestroyed)
            Port::DestroyWindow(window);
    }
    // The known account has a second member, "VAccountID". The log lines and the prompt must get
    // the record whole, not just the id used for the lookup.
    Json::Value account = c.account == Account::kKnown ? J(L"{\"EAccountID\": \"A1\", \"VAccountID\": \"V\"}")
                          : c.account == Account::kUnknown ? J(L"{\"EAccountID\": \"B9\"}")
                                                           : J(L"{\"Name\": \"no id\"}");

    Json::Value answer = engine->DoTradeAction(account, c.funId, kParam, kOption, window);

    const std::wstring first =
        L"QXTEngineInterface::DoTradeAction,nFunID=" + std::to_wstring(c.funId) + L",vParam,vOption";
    std::vector<AccountLogCall> expectedLogs;
    // Written before the account is looked up, so an unknown account still leaves this line.
    if (c.logLines >= 1)
        expectedLogs.push_back({14, account, first, kDetail, L""});
    // Written after the lookup and before the prompt: it is missing for an unknown account but
    // present when the user gives up. It repeats the detail of the first line.
    if (c.logLines >= 2)
        expectedLogs.push_back({14, account, L"委托线撤单", kDetail, L""});
    // Compares count, order and every recorded part of the lines at once.
    EXPECT_EQ(engine->accountLogs, expectedLogs);

    // Stops the test on a wrong count, so that prompts[0] below exists whenever it is read.
    ASSERT_EQ(engine->prompts.size(), c.prompted ? 1u : 0u);
    if (c.prompted) {
        EXPECT_EQ(engine->prompts[0].account, account);
        EXPECT_EQ(engine->prompts[0].parent, window);
    }

    std::vector<AccountCall> calls = object->CallsOf("DoTradeAction");
    ASSERT_EQ(calls.size(), c.sent ? 1u : 0u);
    if (c.sent) {
        // The id must arrive as an integer value; its text form is for the log line only.
        EXPECT_TRUE(calls[0].args[0].isInt());
        EXPECT_EQ(calls[0].args[0].asInt(), c.funId);
        // The request is an array of two with null in front, and the parameter is the second
        // element. The options travel beside it as an argument of their own.
        Json::Value request(Json::arrayValue);
        request.append(Json::Value());
        request.append(kParam);
        EXPECT_EQ(calls[0].args[1], request);
        EXPECT_EQ(calls[0].args[2], kOption);
        EXPECT_EQ(answer, J(L"{\"5\": \"42\"}"));
    } else {
        // The caller sees the same null whether the account was not found or the user gave up at
        // the prompt.
        EXPECT_TRUE(answer.isNull());
    }
    // The account is always looked up by its "EAccountID" value, null when it has none.
    if (c.account == Account::kMissingId) {
        // A record without an id is not turned away early: the lookup is still made, with null as
        // the key, and finds no account.
        ASSERT_FALSE(platform.accounts->Lookups().empty());
        EXPECT_TRUE(platform.accounts->Lookups()[0].isNull());
    }
    // The destroyed window was already taken down above, so only a live one is left to release.
    if (window != nullptr && c.window == Window::kLive)
        Port::DestroyWindow(window);
}

// 6021 inserts an order and 6022 cancels one. Take 6021 with a live window, a known account and
// giveUp: the first line is written, the account is found, the second line follows, the prompt is
// asked, and its yes ends the call with nothing sent. With a destroyed window the same row skips
// the prompt and sends. For 6078 giveUp changes nothing, since the prompt belongs to inserts and
// cancels. The id -1 shows that an unfamiliar function is passed on and that its sign reaches the
// log text.
INSTANTIATE_TEST_SUITE_P(Table, TradeActionTableTest,
                         ::testing::Values(
                             // Inserts and cancels: a second line, the prompt only with a live window.
                             TradeCase{.funId = 6021,
                                       .window = Window::kNone,
                                       .account = Account::kKnown,
                                       .giveUp = false,
                                       .logLines = 2,
                                       .prompted = false,
                                       .sent = true},
                             TradeCase{.funId = 6021,
                                       .window = Window::kLive,
                                       .account = Account::kKnown,
                                       .giveUp = false,
                                       .logLines = 2,
                                       .prompted = true,
                                       .sent = true},
                             TradeCase{.funId = 6021,
                                       .window = Window::kLive,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 2,
                                       .prompted = true,
                                       .sent = false},
                             TradeCase{.funId = 6021,
                                       .window = Window::kDestroyed,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 2,
                                       .prompted = false,
                                       .sent = true},
                             TradeCase{.funId = 6021,
                                       .window = Window::kLive,
                                       .account = Account::kUnknown,
                                       .giveUp = true,
                                       .logLines = 1,
                                       .prompted = false,
                                       .sent = false},
                             TradeCase{.funId = 6021,
                                       .window = Window::kNone,
                                       .account = Account::kMissingId,
                                       .giveUp = false,
                                       .logLines = 1,
                                       .prompted = false,
                                       .sent = false},
                             TradeCase{.funId = 6022,
                                       .window = Window::kNone,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 2,
                                       .prompted = false,
                                       .sent = true},
                             TradeCase{.funId = 6022,
                                       .window = Window::kLive,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 2,
                                       .prompted = true,
                                       .sent = false},
                             TradeCase{.funId = 6022,
                                       .window = Window::kLive,
                                       .account = Account::kMissingId,
                                       .giveUp = true,
                                       .logLines = 1,
                                       .prompted = false,
                                       .sent = false},
                             // Functions that are not logged, not even when the account is missing.
                             TradeCase{.funId = 6044,
                                       .window = Window::kNone,
                                       .account = Account::kKnown,
                                       .giveUp = false,
                                       .logLines = 0,
                                       .prompted = false,
                                       .sent = true},
                             TradeCase{.funId = 6044,
                                       .window = Window::kLive,
                                       .account = Account::kUnknown,
                                       .giveUp = true,
                                       .logLines = 0,
                                       .prompted = false,
                                       .sent = false},
                             TradeCase{.funId = 6078,
                                       .window = Window::kLive,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 0,
                                       .prompted = false,
                                       .sent = true},
                             TradeCase{.funId = 6079,
                                       .window = Window::kNone,
                                       .account = Account::kMissingId,
                                       .giveUp = false,
                                       .logLines = 0,
                                       .prompted = false,
                                       .sent = false},
                             // Any other function: one line, never the prompt.
                             TradeCase{.funId = 6075,
                                       .window = Window::kLive,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 1,
                                       .prompted = false,
                                       .sent = true},
                             TradeCase{.funId = 7001,
                                       .window = Window::kNone,
                                       .account = Account::kUnknown,
                                       .giveUp = false,
                                       .logLines = 1,
                                       .prompted = false,
                                       .sent = false},
                             TradeCase{.funId = -1,
                                       .window = Window::kLive,
                                       .account = Account::kKnown,
                                       .giveUp = true,
                                       .logLines = 1,
                                       .prompted = false,
                                       .sent = true}));

// The parameter is wrapped as one element whatever its kind. [1, 2, 3] gives [null, [1, 2, 3]] and
// is not spliced in, and a null parameter still gives two elements.
TEST(TradeActionTest, AccountObjectAlwaysGetsATwoElementRequestWithNullFirst) {
    EngineTestPlatform platform;
    Handle<RecordingAccount> object = platform.accounts->Add(J(L"\"A1\""), 7);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    // The last value looks like a finished request itself, with null in front, and must be wrapped
    // all the same.
    for (const Json::Value& param : {J(L"{\"65\": \"12\"}"), J(L"[1, 2, 3]"), Json::Value(), J(L"\"text\""),
                                     Json::Value(0), J(L"[null, {}]")}) {
        // A null window keeps the prompt out of the way, so each of these cancels reaches the
        // account.
        engine->DoTradeAction(J(L"{\"EAccountID\": \"A1\"}"), 6022, param, Json::Value(), nullptr);
        std::vector<AccountCall> calls = object->CallsOf("DoTradeAction");
        ASSERT_FALSE(calls.empty());
        // The account keeps the calls of all rounds, so the last one belongs to this round.
        const Json::Value& request = calls.back().args[1];
        ASSERT_TRUE(request.isArray());
        ASSERT_EQ(request.size(), 2u);
        EXPECT_TRUE(request[0u].isNull());
        EXPECT_EQ(request[1u], param);
        // The kind is checked beside the value, so that 0 must stay a number and null must stay
        // null.
        EXPECT_EQ(request[1u].type(), param.type());
    }
}

TEST(TradeActionTest, NullOptionsAreLoggedAsNull) {
    EngineTestPlatform platform;
    platform.accounts->Add(J(L"\"A1\""), 7);
    Handle<ProbeEngine> engine(new ProbeEngine);
    // 6075 is neither an insert nor a cancel, hence the single line expected below.
    engine->DoTradeAction(J(L"{\"EAccountID\": \"A1\"}"), 6075, J(L"{\"63\": \"x\"}"), Json::Value(),
                          nullptr);
    ASSERT_EQ(engine->accountLogs.size(), 1u);
    // The separator is written for null options as well, so the detail keeps its two parts.
    EXPECT_EQ(engine->accountLogs[0].detail, L"{\"63\":\"x\"}\r\nnull");
}

// Log lines show "***" in place of every member that carries a password, at any depth and in either
// argument; the account object receives the values unchanged.
TEST(TradeActionTest, PasswordMembersAreMaskedInTheLogOnly) {
    struct Case {
        std::wstring param;
        std::wstring option;
        std::wstring loggedParam;
        std::wstring loggedOption;
    };
    // The mask replaces the whole value and is always text: the number 123456, the object under
    // "PASSWORD" and even a null become "***", and nothing inside a masked object is looked at.
    // Names are tested, not values, so the plain text "Password" given as the options stays.
    // "P-wd" stays too, because the hyphen breaks up "pwd".
    const std::vector<Case> cases = {
        {.param = L"{\"Password\": \"secret\", \"63\": \"cu\"}",
         .option = L"null",
         .loggedParam = L"{\"Password\": \"***\", \"63\": \"cu\"}",
         .loggedOption = L"null"},
        {.param = L"{\"TradePwd\": 123456}",
         .option = L"{\"pwd\": \"a\"}",
         .loggedParam = L"{\"TradePwd\": \"***\"}",
         .loggedOption = L"{\"pwd\": \"***\"}"},
        {.param = L"{\"a\": {\"b\": [{\"资金密码\": \"x\", \"c\": 1}]}}",
         .option = L"{}",
         .loggedParam = L"{\"a\": {\"b\": [{\"资金密码\": \"***\", \"c\": 1}]}}",
         .loggedOption = L"{}"},
        {.param = L"{\"PASSWORD\": {\"inner\": [1, 2]}, \"oldPassWord2\": null}",
         .option = L"[{\"PwD\": true}]",
         .loggedParam = L"{\"PASSWORD\": \"***\", \"oldPassWord2\": \"***\"}",
         .loggedOption = L"[{\"PwD\": \"***\"}]"},
        {.param = L"{\"Pass\": \"p\", \"Word\": \"w\", \"P-wd\": \"q\"}",
         .option = L"\"Password\"",
         .loggedParam = L"{\"Pass\": \"***\", \"Word\": \"w\", \"P-wd\": \"q\"}",
         .loggedOption = L"\"Password\""},
    };
    for (const Case& c : cases) {
        // A new platform and engine for each case, so the counts below are for one call alone.
        EngineTestPlatform platform;
        Handle<RecordingAccount> object = platform.accounts->Add(J(L"\"A1\""), 7);
        Handle<ProbeEngine> engine(new ProbeEngine);
        const Json::Value param = J(c.param);
        const Json::Value option = J(c.option);
        // 6021 writes two lines, which lets the test see the masked detail in both; with no window
        // there is no prompt.
        engine->DoTradeAction(J(L"{\"EAccountID\": \"A1\"}"), 6021, param, option, nullptr);

        // The expected texts are parsed and written again, so the blanks in the literals above do
        // not matter.
        const std::wstring detail =
            JsonToFastString(J(c.loggedParam)) + L"\r\n" + JsonToFastString(J(c.loggedOption));
        ASSERT_EQ(engine->accountLogs.size(), 2u);
        EXPECT_EQ(engine->accountLogs[0].detail, detail) << c.param;
        EXPECT_EQ(engine->accountLogs[1].detail, detail) << c.param;
        std::vector<AccountCall> calls = object->CallsOf("DoTradeAction");
        ASSERT_EQ(calls.size(), 1u);
        // Element 1 of the request is the parameter. It must still hold the secret, since masking
        // works on a copy made for the log.
        EXPECT_EQ(calls[0].args[1][1u], param);
        EXPECT_EQ(calls[0].args[2], option);
    }
}

// Which member names count as secrets: the name folded to ASCII lower case (full-width Latin letters too)
// holds "pass", "pwd", "secret", "密码" or "口令", or is "pin". The value is masked at any depth, in
// arrays as well.
TEST(TradeActionTest, SecretMemberNamesTable) {
    struct Case {
        const wchar_t* name;
        bool masked;
    };
    // A search that fails at one character must go on from the next. "ppwd" matches neither "pass"
    // nor "pwd" at its first p, but does at its second; "sesecret" matches from its third
    // character; "口密码" starts like "口令", fails, and then holds "密码". "xpas" and "secre" end before
    // their part does, and the length test must stop the comparison there. "pi n" has four
    // characters, so it cannot be the whole name "pin".
    const Case cases[] = {
        {.name = L"passwd", .masked = true},
        {.name = L"pass", .masked = true},
        {.name = L"PassWd", .masked = true},
        {.name = L"Passphrase", .masked = true},
        {.name = L"PIN", .masked = true},
        {.name = L"pin", .masked = true},
        {.name = L"口令", .masked = true},
        {.name = L"交易口令", .masked = true},
        {.name = L"资金密码", .masked = true},
        {.name = L"ＰＡＳＳＷＯＲＤ", .masked = true},  // full-width capitals
        {.name = L"ｐｗｄ", .masked = true},            // full-width small letters
        {.name = L"ＰＩＮ", .masked = true},
        {.name = L"Ｐass", .masked = true},  // full-width and ASCII mixed
        {.name = L"TradePwd", .masked = true},
        {.name = L"ClientSecret", .masked = true},
        {.name = L"SECRET_KEY", .masked = true},
        {.name = L"bypass", .masked = true},
        {.name = L"Pinyin", .masked = false},  // "pin" counts only as the whole name
        {.name = L"spin", .masked = false},
        {.name = L"pi n", .masked = false},
        {.name = L"P-wd", .masked = false},
        {.name = L"Word", .masked = false},
        {.name = L"63", .masked = false},
        {.name = L"密", .masked = false},
        {.name = L"ＰＷ", .masked = false},
        // Parts that start late in the name, after a false start, or run past its end.
        {.name = L"ppwd", .masked = true},
        {.name = L"sesecret", .masked = true},
        {.name = L"口密码", .masked = true},
        {.name = L"xpas", .masked = false},
        {.name = L"secre", .masked = false},
        {.name = L"p", .masked = false},
        {.name = L"", .masked = false},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, in UTF-8 because many of the names are not ASCII.
        SCOPED_TRACE(Utility::WideToUtf8(c.name));
        EngineTestPlatform platform;
        platform.accounts->Add(J(L"\"A1\""), 7);
        Handle<ProbeEngine> engine(new ProbeEngine);
        // The name at the top, inside an object inside an array, and in the options.
        Json::Value inner(Json::objectValue);
        inner[c.name] = L"v";
        Json::Value param(Json::objectValue);
        // A number here and a text in `inner`: the masked form must be the same "***" for both.
        param[c.name] = 123456;
        // Builds "list" as [inner, [inner]], which puts the name one array deep and two arrays
        // deep. The name "list" has an s, so it is searched like a possible secret, and it must
        // come out unmasked.
        param[L"list"] = Json::Value(Json::arrayValue);
        param[L"list"].append(inner);
        param[L"list"].append(Json::Value(Json::arrayValue));
        param[L"list"][1u].append(inner);
        // `inner` serves as the options too, so a single call covers both arguments.
        engine->DoTradeAction(J(L"{\"EAccountID\": \"A1\"}"), 6021, param, inner, nullptr);

        // Both start as plain copies. For a name that is no secret they stay so, and the log must
        // then show the input exactly.
        Json::Value loggedInner = inner;
        Json::Value loggedParam = param;
        if (c.masked) {
            loggedInner[c.name] = L"***";
            loggedParam[c.name] = L"***";
            // Must come after `loggedInner` is masked, since that masked object replaces both
            // nested ones.
            loggedParam[L"list"][0u] = loggedInner;
            loggedParam[L"list"][1u][0u] = loggedInner;
        }
        // Guards the access to the first line. The first line is enough here, because the test
        // above compares the detail of both.
        ASSERT_FALSE(engine->accountLogs.empty());
        EXPECT_EQ(engine->accountLogs[0].detail,
                  JsonToFastString(loggedParam) + L"\r\n" + JsonToFastString(loggedInner));
    }
}

TEST(TradeActionTest, LinesReachTheAccountsLoggerInTheLogService) {
    EngineTestPlatform platform;
    platform.accounts->Add(J(L"\"A1\""), 7);
    // The engine itself and not the probe, so the lines take the full way to the log service.
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    engine->DoTradeAction(J(L"{\"EAccountID\": \"A1\"}"), 6022, J(L"{\"65\": \"3\"}"), Json::Value(),
                          nullptr);
    std::vector<Host::LogLine> lines = platform.log->Lines();
    // Two lines because 6022 is a cancel.
    ASSERT_EQ(lines.size(), 2u);
    for (const Host::LogLine& line : lines) {
        // The 7 given when the account was registered: the logger is chosen by the account that
        // the call names.
        EXPECT_EQ(line.loggerId, 7);
        EXPECT_EQ(line.logKind, 10);
        EXPECT_EQ(line.level, 14);
        EXPECT_EQ(line.module, L"交易引擎");
        EXPECT_EQ(line.detail, L"{\"65\":\"3\"}\r\nnull");
    }
    // The order matters: the line with the function id comes first, the cancel or insert text
    // second.
    EXPECT_EQ(lines[0].text, L"QXTEngineInterface::DoTradeAction,nFunID=6022,vParam,vOption");
    EXPECT_EQ(lines[1].text, L"委托线撤单");
}

TEST(TradeActionTest, WithoutTheAccountManagerTheNullHandleLeavesTheCall) {
    EngineTestPlatform platform;
    platform.Remove(platform.accounts);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    // A missing account manager is not treated like an unknown account. The unknown account gives
    // a null answer, while here the exception passes through DoTradeAction to the caller.
    EXPECT_THROW(engine->DoTradeAction(J(L"{\"EAccountID\": \"A1\"}"), 6021, kParam, kOption, nullptr),
                 Utility::NullHandleException);
}

TEST(TradeActionTest, OrdersReachTheHostsAccountAndTheRepliesArriveAsMessages) {
    // Uses the host's own accounts in place of the recording ones, so the orders below are really
    // kept and changed.
    EngineTestPlatform platform(ServiceSet{.hostAccounts = true});
    Handle<Host::EntityAccount> account =
        platform.hostAccounts->CreateAccount(J(L"{\"EAccountID\": \"F1\"}"), 3);
    // Without an account there is nothing to place orders on, so the test stops here.
    ASSERT_TRUE(account);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    const Json::Value record = J(L"{\"EAccountID\": \"F1\"}");

    // Placed without a window, so no prompt can hold the order back.
    Json::Value placed = engine->DoTradeAction(record, 6021, kParam, Json::Value(), nullptr);
    // The answer must carry "65", because the cancel below names its order by that value.
    ASSERT_TRUE(placed.isMember(L"65"));
    Json::Value orders = account->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0u][L"63"], Json::Value(L"cu2501"));

    Json::Value cancel(Json::objectValue);
    // "65" is the one member the cancel request carries.
    cancel[L"65"] = placed[L"65"];
    Json::Value cancelled = engine->DoTradeAction(record, 6022, cancel, Json::Value(), nullptr);
    EXPECT_EQ(cancelled[L"65"], placed[L"65"]);
    // The cancelled order is still in the list, now with "156" at "4".
    EXPECT_EQ(account->Orders()[0u][L"156"], Json::Value(L"4"));

    Handle<CollectingHandler> replies(new CollectingHandler);
    // Subscribing after both calls loses nothing: the replies wait in the host until
    // PostPendingReplies hands them out.
    platform.host.NormalCentre().Subscribe(replies, Interface::MSG_TRADE_RAW_DATA);
    EXPECT_EQ(platform.hostAccounts->PostPendingReplies(), 4u);
    // Lets the posted messages reach the handler; the list must not be read before this.
    platform.Flush();
    std::vector<CollectingHandler::Message> messages = replies->Messages();
    // The insert and the cancel together give four messages, as many as were posted, and each
    // names its account in its first parameter.
    ASSERT_EQ(messages.size(), 4u);
    for (const CollectingHandler::Message& message : messages)
        EXPECT_EQ(message.p1[L"EAccountID"], Json::Value(L"F1"));
    // Ends the subscription while the platform that holds it is still alive.
    platform.host.NormalCentre().Unsubscribe(replies, Interface::MSG_TRADE_RAW_DATA);
}

}  // namespace
}  // namespace Olvex::Engine::testing
