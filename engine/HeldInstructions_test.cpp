// Instructions held back while trading is locked, the quit observers, the account and contract tests and
// the position overview instruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/OperationResult.h"
#include "engine/testing/EngineTestPlatform.h"
#include "host/testing/FakeServices.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace Olvex::Engine::testing {
namespace {

using HeldInstructs = std::vector<std::pair<std::wstring, Json::Value>>;

// An observer that keeps its calls and runs `hook` inside each.
class TestObserver final : public Interface::QuitObserverI {
public:
    // The call is recorded before the hook runs, so a hook can read the number of calls, its own
    // included, and act on the first one alone.
    void OnQuitTrade(const Json::Value& operation, const Json::Value& value) override {
        calls.push_back({operation, value});
        if (hook)
            hook();
    }

    std::vector<std::pair<Json::Value, Json::Value>> calls;
    // May call back into the engine on the same thread, while OnOperation still holds its locks.
    // An empty hook is skipped.
    std::function<void()> hook;
};

// Records every box and answers OK; removes itself at the end of the test.
class BoxRecorder {
public:
    // The presenter keeps a pointer to this recorder, so the recorder has to stay in place for as
    // long as the presenter is set.
    BoxRecorder() {
        QXUI_SetMsgBoxPresenter([this](const MsgBoxRequest& box) {
            boxes.push_back(box);
            return IDOK;
        });
    }
    // Clears the presenter, which would otherwise go on pointing at a destroyed recorder when a
    // later test shows a box.
    ~BoxRecorder() { QXUI_SetMsgBoxPresenter(nullptr); }
    // Copying is barred because the presenter would still fill the original's list, and the copy's
    // destructor would clear the presenter while the original is in use.
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<MsgBoxRequest> boxes;
};

class HeldInstructionsTest : public ::testing::Test {
protected:
    // Derived fixtures pass a set that leaves a service out; the set has to reach the platform
    // here, as the platform is built before the body of a derived constructor runs.
    explicit HeldInstructionsTest(ServiceSet set = ServiceSet()) : platform(set) {}

    // Both steps are needed, as the lock stays on without a current account and also without the
    // integer 0 in "Lock". The function returns void because a failing ASSERT leaves it by a plain
    // return.
    void Unlock() {
        engine->SetCurrentAccount(account);
        engine->SetGlobalInt(L"Lock", 0);
        ASSERT_FALSE(engine->IsTradeLocked());
    }

    // Builds the object that QueueInstructWhileLocked stores beside the instruction's name, so
    // that whole lists can be compared. A null param or option is still a member, with the value
    // null.
    static Json::Value Held(const Json::Value& param, const Json::Value& option) {
        Json::Value held(Json::objectValue);
        held[L"Param"] = param;
        held[L"Option"] = option;
        return held;
    }

    // Comes before the engine, so the services outlive the engine that looks them up.
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine{new QXTEngineInterface};
    const Json::Value account = J(L"{\"EAccountID\": \"A\"}");
};

// ---- Held-back instructions --------------------------------------------------------------------------

TEST_F(HeldInstructionsTest, WhileLockedInstructionsAreKeptPerKeyAndTakenOnce) {
    // Locked from the start, as neither an account nor a "Lock" value has been set.
    ASSERT_TRUE(engine->IsTradeLocked());
    const Json::Value key1 = J(L"{\"Window\": 1, \"Panel\": \"order\"}");
    const Json::Value key2 = J(L"{\"Window\": 2, \"Panel\": \"order\"}");
    EXPECT_TRUE(engine->QueueInstructWhileLocked(key1, L"First", J(L"{\"p\": 1}"), J(L"{\"o\": 1}")));
    EXPECT_TRUE(engine->QueueInstructWhileLocked(key2, L"Other", J(L"[2]"), Json::Value()));
    // The same key as key1 with its members written in another order. JSON objects keep their
    // members sorted by name, so the two compare equal and "Second" joins the list that "First"
    // began.
    EXPECT_TRUE(engine->QueueInstructWhileLocked(J(L"{\"Panel\": \"order\", \"Window\": 1}"), L"Second",
                                                 Json::Value(), J(L"{\"o\": 2}")));
    EXPECT_TRUE(platform.instructs->Unrouted().empty()) << "nothing runs while locked";

    // Within a key the instructions keep the order in which they were queued, and "Other" from
    // key2 must not appear among them.
    const HeldInstructs expected1 = {{L"First", Held(J(L"{\"p\": 1}"), J(L"{\"o\": 1}"))},
                                     {L"Second", Held(Json::Value(), J(L"{\"o\": 2}"))}};
    EXPECT_EQ(engine->TakeQueuedInstructs(key1), expected1) << "a key is compared as a whole value";
    EXPECT_TRUE(engine->TakeQueuedInstructs(key1).empty()) << "taken once";
    EXPECT_EQ(engine->TakeQueuedInstructs(key2), (HeldInstructs{{L"Other", Held(J(L"[2]"), Json::Value())}}));
    EXPECT_TRUE(engine->TakeQueuedInstructs(J(L"\"never\"")).empty());

    engine->QueueInstructWhileLocked(key1, L"Dropped", Json::Value(), Json::Value());
    engine->DropQueuedInstructs(key1);
    // Taking the list of key2 above also erased its entry, so this drop finds nothing to erase.
    engine->DropQueuedInstructs(key2);  // a key without a list
    EXPECT_TRUE(engine->TakeQueuedInstructs(key1).empty());
    EXPECT_TRUE(platform.instructs->Unrouted().empty()) << "the engine never replays by itself";
}

TEST_F(HeldInstructionsTest, WhenNotLockedTheInstructionRunsAtOnceAndNothingIsKept) {
    Unlock();
    const Json::Value key = J(L"\"K\"");
    EXPECT_TRUE(engine->QueueInstructWhileLocked(key, L"ShowPanel", J(L"{\"p\": 1}"), J(L"{\"o\": 1}")));
    const std::vector<Host::InstructService::Instruct> run = platform.instructs->Unrouted();
    // Stops the test here when nothing ran, as run[0] below would then read past the end of an
    // empty vector.
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].name, L"ShowPanel");
    EXPECT_EQ(run[0].param, J(L"{\"p\": 1}"));
    EXPECT_EQ(run[0].option, J(L"{\"o\": 1}"));
    EXPECT_TRUE(engine->TakeQueuedInstructs(key).empty());

    // Locked again: kept, not run.
    engine->SetGlobalInt(L"Lock", 1);
    engine->QueueInstructWhileLocked(key, L"ShowPanel", Json::Value(), Json::Value());
    // The service's list keeps growing over the test, so a count that is still 1 means the second
    // "ShowPanel" was held and the one entry is the earlier run.
    EXPECT_EQ(platform.instructs->Unrouted().size(), 1u);
    EXPECT_EQ(engine->TakeQueuedInstructs(key).size(), 1u);
}

class WithoutInstructionsTest : public HeldInstructionsTest {
protected:
    WithoutInstructionsTest() : HeldInstructionsTest(ServiceSet{.instructs = false}) {}
};

// An unlocked engine takes the run-at-once branch, finds no instruction service and still returns
// true. The return value therefore does not tell whether an instruction ran, and nothing is left
// to replay later.
TEST_F(WithoutInstructionsTest, AnUnlockedInstructionWithoutTheServiceIsNeitherRunNorKept) {
    Unlock();
    EXPECT_TRUE(engine->QueueInstructWhileLocked(J(L"\"K\""), L"ShowPanel", Json::Value(), Json::Value()));
    EXPECT_TRUE(engine->TakeQueuedInstructs(J(L"\"K\"")).empty());
}

// ---- Quit observers ----------------------------------------------------------------------------------

TEST_F(HeldInstructionsTest, OnlyTheFinalQuitReachesEachObserverOnce) {
    Handle<TestObserver> first(new TestObserver), second(new TestObserver);
    EXPECT_TRUE(engine->AddQuitObserver(first));
    EXPECT_TRUE(engine->AddQuitObserver(second));
    EXPECT_TRUE(engine->AddQuitObserver(first)) << "a second add keeps it once";
    EXPECT_TRUE(engine->AddQuitObserver(Handle<Interface::QuitObserverI>())) << "an empty handle is skipped";

    OperationResult result{};
    // None of these may reach an observer: another operation, a number, an absent member, null, a
    // bare text that is no object, and a member name in the wrong case. All but the first make the
    // engine fall back to an empty operation name.
    for (const wchar_t* other :
         {L"{\"Operation\": \"QuitTrade\"}", L"{\"Operation\": 1}", L"{}", L"null",
          L"\"QuitTradeFinalProcess\"", L"{\"operation\": \"QuitTradeFinalProcess\"}"}) {
        EXPECT_EQ(engine->OnOperation(&result, Json::Value(), J(other), Json::Value()), 0);
    }
    EXPECT_TRUE(first->calls.empty());
    EXPECT_TRUE(second->calls.empty());

    const Json::Value quit = J(L"{\"Operation\": \"QuitTradeFinalProcess\", \"Extra\": 1}");
    // The result pointer may be null and the account may be anything, as OnOperation uses neither;
    // the observer gets just the operation and the value.
    EXPECT_EQ(engine->OnOperation(nullptr, J(L"\"a\""), quit, J(L"[7]")), 0);
    ASSERT_EQ(first->calls.size(), 1u);
    ASSERT_EQ(second->calls.size(), 1u);
    EXPECT_EQ(first->calls[0], std::make_pair(quit, J(L"[7]")));

    EXPECT_TRUE(engine->RemoveQuitObserver(first));
    EXPECT_TRUE(engine->RemoveQuitObserver(first)) << "removing an absent observer is fine";
    engine->OnOperation(nullptr, Json::Value(), quit, Json::Value());
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_EQ(second->calls.size(), 2u);
}

// The observers run on a copy of the set: one that removes itself and adds another changes the next
// round, not the one that is running.
TEST_F(HeldInstructionsTest, AnObserverMayRemoveItselfAndAddAnother) {
    Handle<TestObserver> leaving(new TestObserver), late(new TestObserver);
    // Both calls change the engine's set while OnOperation is still going through its copy. The
    // hook works because the same thread may enter the observer lock again.
    leaving->hook = [&] {
        engine->RemoveQuitObserver(leaving);
        engine->AddQuitObserver(late);
    };
    engine->AddQuitObserver(leaving);
    const Json::Value quit = J(L"{\"Operation\": \"QuitTradeFinalProcess\"}");
    engine->OnOperation(nullptr, Json::Value(), quit, Json::Value());
    EXPECT_EQ(leaving->calls.size(), 1u);
    EXPECT_TRUE(late->calls.empty());
    // The second round copies the changed set: "leaving" is gone and stays at one call, while
    // "late" gets its first.
    engine->OnOperation(nullptr, Json::Value(), quit, Json::Value());
    EXPECT_EQ(leaving->calls.size(), 1u);
    EXPECT_EQ(late->calls.size(), 1u);

    // One that drops the last reference the others hold to it still finishes its call.
    Handle<TestObserver> lone(new TestObserver);
    engine->RemoveQuitObserver(late);
    engine->AddQuitObserver(lone);
    // A plain pointer, since the hook must not hold a handle that keeps its own observer alive. It
    // is valid when the hook runs, because OnOperation's copy of the set holds a handle until the
    // call returns.
    TestObserver* raw = lone.get();
    lone->hook = [&] { engine->RemoveQuitObserver(Handle<Interface::QuitObserverI>(raw)); };
    // From here on the engine's set holds the one handle to the observer, and the hook removes
    // that one during the call.
    lone = Handle<TestObserver>();
    engine->OnOperation(nullptr, Json::Value(), quit, Json::Value());
    // The observer took itself out in the round before, so this round runs over an empty set.
    engine->OnOperation(nullptr, Json::Value(), quit, Json::Value());
}

// A change of the current account tells the observers; one that changes the account again from inside
// its call does not deadlock.
TEST_F(HeldInstructionsTest, AChangeOfTheCurrentAccountTellsTheObservers) {
    Handle<TestObserver> observer(new TestObserver);
    engine->AddQuitObserver(observer);
    engine->SetCurrentAccount(account);
    EXPECT_TRUE(observer->calls.empty()) << "no account quit";
    // The condition lets the first call alone change the account. Going from A to B makes call 1,
    // whose hook sets C; that quits B and makes call 2, where the count is already 2 and the hook
    // does nothing.
    observer->hook = [&] {
        if (observer->calls.size() == 1)
            engine->SetCurrentAccount(J(L"{\"EAccountID\": \"C\"}"));
    };
    engine->SetCurrentAccount(J(L"{\"EAccountID\": \"B\"}"));
    ASSERT_EQ(observer->calls.size(), 2u) << "once for A, once for B";
    EXPECT_EQ(observer->calls[0].first, J(L"{\"Operation\": \"QuitTradeFinalProcess\"}"));
    EXPECT_TRUE(observer->calls[0].second.isNull());
    // The change made inside the observer is the one that lasts: the outer change to B does not
    // overwrite C when it finishes.
    EXPECT_EQ(engine->GetCurrentAccount(), J(L"{\"EAccountID\": \"C\"}"));
}

// ---- Account and contract tests ----------------------------------------------------------------------

TEST_F(HeldInstructionsTest, PlainContractsHaveNeitherTasNorALegJoin) {
    struct Case {
        const wchar_t* code;
        bool plain;
    };
    // The test looks for "TAS" anywhere in the code after folding to upper case, so "cl2405tas"
    // and "CLtAs" are refused, while "TA405" passes because a digit follows "TA". An "&" is
    // refused even on its own, and an empty code is plain.
    const Case cases[] = {
        {.code = L"rb2405", .plain = true},          {.code = L"", .plain = true},
        {.code = L"TA405", .plain = true},           {.code = L"cuTAS", .plain = false},
        {.code = L"cl2405tas", .plain = false},      {.code = L"CLtAs", .plain = false},
        {.code = L"SP a2405&a2409", .plain = false}, {.code = L"&", .plain = false},
        {.code = L"ｔａｓ", .plain = true},  // only ASCII letters are folded
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->IsPlainContract(c.code), c.plain) << Utility::WideToUtf8(c.code);
}

TEST_F(HeldInstructionsTest, ConnectedOnlyWithTheStatusOkAndOtherwiseTheBoxSaysSo) {
    // CheckConnected asks for the registered engine service first and gives up without a box when
    // there is none, so the engine has to be added before any status is looked at.
    platform.Add(engine);
    Handle<RecordingAccount> object = platform.accounts->Add(J(L"\"A\""), 1);
    // A window handle that is not null, so the loop can tell an owner that was passed on from one
    // that was dropped.
    HWND parent = Port::CreateHeadlessWindow(nullptr);
    struct Case {
        const wchar_t* status;
        bool connected;
    };
    // The status must be exactly the text "OK". The number 1, an absent member and a null status
    // all take the default "Failed", so they count as not connected and show the box as well.
    const Case cases[] = {
        {.status = L"{\"ConnectStatus\": \"OK\", \"Other\": 1}", .connected = true},
        {.status = L"{\"ConnectStatus\": \"Failed\"}", .connected = false},
        {.status = L"{\"ConnectStatus\": \"ok\"}", .connected = false},
        {.status = L"{\"ConnectStatus\": 1}", .connected = false},
        {.status = L"{}", .connected = false},
        {.status = L"null", .connected = false},
    };
    for (const Case& c : cases) {
        for (HWND owner : {parent, static_cast<HWND>(nullptr)}) {
            // Made anew for each round, so the count of boxes starts at zero and exactly one is
            // expected for a lost connection.
            BoxRecorder boxes;
            object->SetAnswer("GetStatus", J(c.status));
            EXPECT_EQ(engine->CheckConnected(account, owner), c.connected) << Utility::WideToUtf8(c.status);
            if (c.connected) {
                EXPECT_TRUE(boxes.boxes.empty());
                continue;
            }
            ASSERT_EQ(boxes.boxes.size(), 1u) << Utility::WideToUtf8(c.status);
            EXPECT_EQ(boxes.boxes[0].owner, owner);
            EXPECT_EQ(boxes.boxes[0].text, L"与服务器的链接已断开！");
            EXPECT_EQ(boxes.boxes[0].caption, L"提示");
            EXPECT_EQ(boxes.boxes[0].flags, static_cast<UINT>(MB_ICONINFORMATION));
            EXPECT_FALSE(boxes.boxes[0].styled);
        }
    }
    const std::vector<AccountCall> asked = object->CallsOf("GetStatus");
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked[0].args[0].isNull()) << "asked with a null option";
    Port::DestroyWindow(parent);
}

// A box appears only once an account has been found and its status is not "OK". Each failure here
// happens earlier, so one recorder watches the whole test and must end up empty.
TEST_F(HeldInstructionsTest, NotConnectedWithoutAServiceOrAnAccountAndNoBox) {
    Handle<RecordingAccount> object = platform.accounts->Add(J(L"\"A\""), 1);
    object->SetAnswer("GetStatus", J(L"{\"ConnectStatus\": \"OK\"}"));
    BoxRecorder boxes;
    EXPECT_FALSE(engine->CheckConnected(account, nullptr)) << "the engine is not registered";
    platform.Add(engine);
    // Succeeds with the same account and status as the failing call above, which shows that
    // registering the engine made the difference; the failures below each change one thing from
    // here.
    EXPECT_TRUE(engine->CheckConnected(account, nullptr));
    EXPECT_FALSE(engine->CheckConnected(J(L"{\"EAccountID\": \"Z\"}"), nullptr)) << "no such account";
    // A bare text has no "EAccountID" member, so the manager is asked for a null id and finds no
    // account.
    EXPECT_FALSE(engine->CheckConnected(J(L"\"A\""), nullptr)) << "not an account record";
    platform.Remove(platform.accounts);
    EXPECT_FALSE(engine->CheckConnected(account, nullptr)) << "no entity-account manager";
    EXPECT_TRUE(boxes.boxes.empty());
    platform.Remove(engine);
}

TEST_F(HeldInstructionsTest, CurrentAccountIsComparedByItsId) {
    struct Case {
        const wchar_t* current;  // null: none
        const wchar_t* id;
        bool expected;
    };
    // Ids are compared as JSON values, kind included: the number 12 matches 12 but not the text
    // "12". Other members of the account record, such as "VAccountID", play no part.
    const Case cases[] = {
        {.current = L"{\"EAccountID\": \"A\", \"VAccountID\": \"V\"}", .id = L"\"A\"", .expected = true},
        {.current = L"{\"EAccountID\": \"A\"}", .id = L"\"B\"", .expected = false},
        {.current = L"{\"EAccountID\": \"A\"}", .id = L"null", .expected = false},
        {.current = L"{\"EAccountID\": 12}", .id = L"12", .expected = true},
        {.current = L"{\"EAccountID\": 12}", .id = L"\"12\"", .expected = false},
        {.current = L"null", .id = L"\"A\"", .expected = false},
    };
    for (const Case& c : cases) {
        engine->SetCurrentAccount(J(c.current));
        EXPECT_EQ(engine->IsCurrentAccount(J(c.id)), c.expected)
            << Utility::WideToUtf8(c.current) << " " << Utility::WideToUtf8(c.id);
    }
}

TEST_F(HeldInstructionsTest, LoggedInComparesTheBareIdsThemselves) {
    engine->AddLoginRecord(5, J(L"\"A\""));
    engine->AddLoginRecord(6, J(L"42"));
    engine->AddLoginRecord(7, J(L"{\"EAccountID\": \"B\", \"VAccountID\": \"V\"}"));
    // A record with a null id, which must not make a null query succeed: IsAccountLoggedIn turns a
    // null id away before it looks at the records.
    engine->AddLoginRecord(8, Json::Value());
    struct Case {
        const wchar_t* id;
        bool expected;
    };
    // The stored side may be a bare id or a record, but the id asked for is taken as it stands. So
    // "B" matches the record that was added, while an object holding "A" does not match the bare
    // "A".
    const Case cases[] = {
        {.id = L"\"A\"", .expected = true},
        {.id = L"42", .expected = true},
        {.id = L"\"B\"", .expected = true},  // a record kept as the id: its "EAccountID"
        {.id = L"\"C\"", .expected = false},
        {.id = L"\"42\"", .expected = false},
        {.id = L"{\"EAccountID\": \"A\"}", .expected = false},
        {.id = L"null", .expected = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->IsAccountLoggedIn(J(c.id)), c.expected) << Utility::WideToUtf8(c.id);
    engine->ClearLoginRecords();
    EXPECT_FALSE(engine->IsAccountLoggedIn(J(L"\"A\"")));
}

// ---- Position overview -------------------------------------------------------------------------------

class ViewTradeInfoTest : public HeldInstructionsTest {
protected:
    // The account is registered under the bare id "A", the value that the current account record
    // carries as its "EAccountID".
    ViewTradeInfoTest() { object = platform.accounts->Add(J(L"\"A\""), 1); }

    // The instructions that ran since the last call, once the deferred queue is run.
    std::vector<Host::InstructService::Instruct> Shown() {
        // The overview is sent with "CallLater", so it waits in the deferred queue and has to be
        // run before it can appear in the list below.
        platform.instructs->RunDeferred();
        std::vector<Host::InstructService::Instruct> run = platform.instructs->Unrouted();
        // The service returns its whole list each time. With one entry seen and two in the list,
        // the first is cut off and one is returned; the count then grows by what is left, from 1
        // to 2.
        run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(seen_));
        seen_ += run.size();
        return run;
    }

    Handle<RecordingAccount> object;

private:
    std::size_t seen_ = 0;
};

TEST_F(ViewTradeInfoTest, EachPositionWithAKnownContractIsListedByItsKey) {
    struct Case {
        const char* label;
        const wchar_t* positions;
        const wchar_t* key;                   // what the contract service answers; null: no contract service
        std::size_t listed;                   // keys in "PosList" (0: null)
        std::vector<const wchar_t*> asked{};  // the contracts handed to the contract service
    };
    // Field "54" becomes the exchange code and "63" the contract code; other fields, such as
    // "137", are not handed on. A key is listed from market id 0 upwards, so 0 is kept and -1 is
    // dropped. Positions may be an array or an object, whose member values are then used. An empty
    // list is sent as null.
    const Case cases[] = {
        {.label = "two positions",
         .positions = L"[{\"54\": \"SHFE\", \"63\": \"rb2405\", \"137\": \"2\"}, {\"54\": \"DCE\", \"63\": "
                      L"\"m2409\"}]",
         .key = L"{\"MarketID\": 8, \"QXCode\": \"rb2405\", \"Market\": 1, \"Serial\": 3}",
         .listed = 2,
         .asked = {L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"rb2405\"}",
                   L"{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"m2409\"}"}},
        {.label = "object members, market id 0, a member missing",
         .positions = L"{\"x\": {\"54\": \"SHFE\"}}",
         .key = L"{\"MarketID\": 0, \"QXCode\": \"rb2405\", \"Market\": 1, \"Serial\": 3}",
         .listed = 1,
         .asked = {L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": null}"}},
        {.label = "unknown contracts",
         .positions = L"[{\"54\": \"SHFE\", \"63\": \"zz\"}]",
         .key = L"{\"MarketID\": -1, \"QXCode\": \"\", \"Market\": -1, \"Serial\": -1}",
         .listed = 0,
         .asked = {L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"zz\"}"}},
        {.label = "no contract service",
         .positions = L"[{\"54\": \"SHFE\", \"63\": \"rb2405\"}]",
         .key = nullptr,
         .listed = 0},
        {.label = "no positions", .positions = L"[]", .key = L"{\"MarketID\": 8}", .listed = 0},
        {.label = "null positions", .positions = L"null", .key = L"{\"MarketID\": 8}", .listed = 0},
    };
    engine->SetCurrentAccount(account);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Handle<Host::testing::FakeContracts> contracts;
        if (c.key != nullptr) {
            contracts = Host::testing::FakeContracts::Make();
            contracts->SetAnswer(L"ContractToKey", J(c.key));
            platform.Add(contracts);
        }
        object->SetAnswer("QueryPositions", J(c.positions));
        engine->ViewTradeInfo();
        // Shown runs the queue empty in each round, so the count is 1 again for every case and not
        // a running total.
        EXPECT_EQ(platform.instructs->DeferredCount(), 1u) << "asked to run later";
        const std::vector<Host::InstructService::Instruct> shown = Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, L"ViewTradeInfo");
        EXPECT_EQ(shown[0].option, J(L"{\"CallLater\": true}"));
        EXPECT_EQ(GetJsonString(shown[0].param, L"Caption", L""), L"交易信息");
        EXPECT_EQ(shown[0].param.size(), 2u);
        // The default is a text, so a "PosList" that was left out would not pass for one that was
        // sent as null.
        const Json::Value list = GetJsonMember(shown[0].param, L"PosList", J(L"\"missing\""));
        if (c.listed == 0) {
            EXPECT_TRUE(list.isNull());
        } else {
            ASSERT_TRUE(list.isArray());
            ASSERT_EQ(list.size(), c.listed);
            for (const Json::Value& listed : list)
                EXPECT_EQ(listed, J(c.key));
        }
        if (contracts) {
            const std::vector<Host::testing::FakeCall> calls = contracts->Calls();
            // Checked before the loop, which uses one index for both lists.
            ASSERT_EQ(calls.size(), c.asked.size());
            for (std::size_t i = 0; i < calls.size(); ++i) {
                EXPECT_EQ(calls[i].name, L"ContractToKey");
                EXPECT_EQ(calls[i].args[0], account) << "asked for the current account";
                EXPECT_EQ(calls[i].args[1], J(c.asked[i]));
            }
            // Taken out again so that a later case without a contract service really runs without
            // one.
            platform.Remove(contracts);
        }
        const std::vector<AccountCall> queried = object->CallsOf("QueryPositions");
        ASSERT_FALSE(queried.empty());
        // The list of calls grows over the cases, so the last one belongs to this case. Both
        // arguments are the null values that ViewTradeInfo passes after the account.
        EXPECT_EQ(queried.back().args[0], Json::Value());
        EXPECT_EQ(queried.back().args[1], Json::Value());
    }
}

// The overview ends at the missing account, before positions are queried or an instruction is
// sent.
TEST_F(ViewTradeInfoTest, NothingWithoutACurrentAccount) {
    engine->ViewTradeInfo();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(object->CallsOf("QueryPositions").empty());
}

TEST_F(ViewTradeInfoTest, WithoutTheAccountManagerTheOverviewShowsNoPositions) {
    engine->SetCurrentAccount(account);
    // Querying positions now raises the null-handle exception, which ViewTradeInfo catches. The
    // positions stay null, and the overview is still sent once with an empty list, given as null.
    platform.Remove(platform.accounts);
    engine->ViewTradeInfo();
    const std::vector<Host::InstructService::Instruct> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(GetJsonMember(shown[0].param, L"PosList", J(L"1")).isNull());
}

class ViewTradeInfoWithoutInstructionsTest : public HeldInstructionsTest {
protected:
    ViewTradeInfoWithoutInstructionsTest() : HeldInstructionsTest(ServiceSet{.instructs = false}) {}
};

TEST_F(ViewTradeInfoWithoutInstructionsTest, NothingIsAskedWithoutTheInstructionService) {
    Handle<RecordingAccount> object = platform.accounts->Add(J(L"\"A\""), 1);
    // With an account set, the missing service is the one reason left to stop. It is tested first,
    // so the account object is not asked for its positions.
    engine->SetCurrentAccount(account);
    engine->ViewTradeInfo();
    EXPECT_TRUE(object->CallsOf("QueryPositions").empty());
}

}  // namespace
}  // namespace Olvex::Engine::testing
