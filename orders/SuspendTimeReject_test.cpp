// Tests of the handling of orders refused outside trading hours: which refusals are handled, the question
// box and its owner, the panels and event lines, refusals collected while a box or a panel is up, other
// accounts' checks, failures and missing services.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "host/services/InstructService.h"
#include "host/services/LogService.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"
#include "orders/testing/PanelDoubles.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace Olvex::Orders {
namespace {

using testing::CallsOf;
using testing::FakeUIFrame;
using testing::J;
using testing::OrdersTestPlatform;
using testing::PanelProvider;
using Utility::Handle;

constexpr wchar_t kSuspendText[] = L"非交易时段，禁止报单";

// What the presenter saw of one box.
struct SeenBox {
    HWND owner;
    std::wstring caption;
    UINT flags;
    bool styled;
    Json::Value lines;
    bool emptyListGiven;
};

Json::Value Order(const wchar_t* reorderId) {
    Json::Value order(Json::objectValue);
    order[L"63"] = L"rb2501";
    order[L"ReorderId"] = reorderId;
    return order;
}

Json::Value Account(const wchar_t* id) {
    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = id;
    return account;
}

Json::Value Error(const std::wstring& text) {
    Json::Value error(Json::objectValue);
    error[L"ErrorMsg"] = text;
    return error;
}

class SuspendTimeRejectTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseMode(L"0");
        Add(Interface::kLogServiceId, log.get());
        Add(Interface::kInstructSvcId, instruct.get());
        Add(Interface::kUIFrameServiceId, frame.get());
        instruct->RegisterProvider(Handle<Interface::InstructProviderI>(panels.get()), {});
        platform.engine->SetAnswer(L"IsSuspendText", Json::Value(true));
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(8));
        platform.engine->SetAnswer(L"CanUseCloudConditionOrder", Json::Value(true));
        QXUI_SetMsgBoxPresenter([this](const MsgBoxRequest& box) {
            boxes.push_back({.owner = box.owner,
                             .caption = box.caption,
                             .flags = box.flags,
                             .styled = box.styled,
                             .lines = box.lines,
                             .emptyListGiven = box.texts != nullptr && box.texts->empty()});
            return onBox ? onBox() : answer;
        });
    }
    void TearDown() override {
        QXUI_SetMsgBoxPresenter(nullptr);
        Port::DestroyWindow(mainWindow);
        Port::DestroyWindow(callerWindow);
    }

    void Add(const wchar_t* id, Interface::ServiceInterfaceI* service) {
        platform.scope.platform.registry->SetService(id, Handle<Interface::ServiceInterfaceI>(service));
    }
    void UseMode(const wchar_t* mode) {
        Json::Value settings(Json::objectValue);
        settings[L"SuspendOrderMode"] = mode;
        platform.UseSettings(settings);
    }
    bool Refuse(const Json::Value& order, const Json::Value& account = Account(L"F1"),
                const std::wstring& error = kSuspendText, HWND window = nullptr, int source = 1) {
        return OrderByStrategy::HandleSuspendTimeReject(account, order, Error(error), window, source);
    }
    std::vector<Host::LogLine> Events() const {
        std::vector<Host::LogLine> events;
        for (const Host::LogLine& line : log->Lines()) {
            if (line.kind == Host::LogLine::Kind::kEvent)
                events.push_back(line);
        }
        return events;
    }
    static std::vector<Json::Value> Sorted(std::initializer_list<Json::Value> values) {
        const std::set<Json::Value> set(values);
        return {set.begin(), set.end()};
    }

    OrdersTestPlatform platform;
    Handle<Host::LogService> log{new Host::LogService};
    Handle<Host::InstructService> instruct{new Host::InstructService};
    Handle<PanelProvider> panels{new PanelProvider};
    HWND mainWindow = Port::CreateHeadlessWindow(nullptr);
    HWND callerWindow = Port::CreateHeadlessWindow(nullptr);
    Handle<FakeUIFrame> frame{new FakeUIFrame(mainWindow)};
    std::vector<SeenBox> boxes;
    int answer = IDYES;
    std::function<int()> onBox;
};

// Which refusals are handled here, and what each handled one leads to.
TEST_F(SuspendTimeRejectTest, WhichRefusalsAreHandledAndHow) {
    struct Row {
        const char* name;
        int category = 8;
        bool suspendText = true;
        int source = 1;
        const wchar_t* mode = L"0";
        int answer = IDYES;
        bool cloudUsable = true;
        bool handled = true;
        std::size_t boxes = 0, panels = 0, events = 0;
    };
    const Row rows[] = {
        {.name = "stock account, suspension text", .category = 0, .events = 1},
        {.name = "stock account, any mode and source", .category = 5, .source = 2, .mode = L"9", .events = 1},
        {.name = "stock account, ordinary refusal", .category = 0, .suspendText = false, .handled = false},
        {.name = "futures, ordinary refusal", .suspendText = false, .handled = false},
        {.name = "futures, hot key", .source = 2, .mode = L"2", .handled = false},
        {.name = "futures, mode neither ask nor convert", .mode = L"1", .handled = false},
        {.name = "futures, no mode set", .mode = L"", .handled = false},
        {.name = "futures, ask, yes", .boxes = 1, .panels = 1, .events = 1},
        {.name = "futures, ask, no", .answer = IDNO, .boxes = 1},
        {.name = "futures, ask, box closed", .answer = IDCANCEL, .boxes = 1},
        {.name = "futures, convert without asking", .mode = L"2", .panels = 1, .events = 1},
        {.name = "futures, cloud condition orders refused", .mode = L"2", .cloudUsable = false},
        {.name = "futures, yes but cloud refused", .cloudUsable = false, .boxes = 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseMode(row.mode);
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(row.category));
        platform.engine->SetAnswer(L"IsSuspendText", Json::Value(row.suspendText));
        platform.engine->SetAnswer(L"CanUseCloudConditionOrder", Json::Value(row.cloudUsable));
        answer = row.answer;
        const std::size_t boxesBefore = boxes.size(), panelsBefore = panels->Calls().size(),
                          eventsBefore = Events().size();
        EXPECT_EQ(Refuse(Order(L"R1"), Account(L"F1"), kSuspendText, nullptr, row.source), row.handled);
        EXPECT_EQ(boxes.size() - boxesBefore, row.boxes);
        EXPECT_EQ(panels->Calls().size() - panelsBefore, row.panels);
        EXPECT_EQ(Events().size() - eventsBefore, row.events);
    }
}

// The engine is asked about the refusal text of this account, and about cloud condition orders with no
// window, before anything else happens.
TEST_F(SuspendTimeRejectTest, AsksTheEngineAboutTheAccountAndItsText) {
    UseMode(L"2");
    EXPECT_TRUE(Refuse(Order(L"R1"), Account(L"F1"), L"E: 非交易时段", callerWindow));
    const std::vector<Json::Value> texts = CallsOf(*platform.engine, L"IsSuspendText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], J(LR"([{"EAccountID": "F1"}, "E: 非交易时段"])"));
    const std::vector<Json::Value> clouds = CallsOf(*platform.engine, L"CanUseCloudConditionOrder");
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(clouds[0][0], Account(L"F1"));
    EXPECT_EQ(clouds[0][1].asInt(), 0);
}

// The event lines and the panel's parameter, exactly.
TEST_F(SuspendTimeRejectTest, EventLinesAndPanelParameter) {
    UseMode(L"2");
    Json::Value order = Order(L"R7");
    ASSERT_TRUE(Refuse(order, Account(L"F1"), L"非交易时段E"));

    ASSERT_EQ(panels->Calls().size(), 1u);
    Json::Value param(Json::objectValue);
    param[L"WorkMode"] = Json::Value(0);
    param[L"AddMarketOpenConditionOrder"] = Json::Value(true);
    param[L"PreOrderParam"] = order;
    EXPECT_EQ(panels->Calls()[0].param, param);
    EXPECT_TRUE(panels->Calls()[0].option.isNull());

    platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(0));
    Json::Value numbered = Order(L"");
    numbered[L"ReorderId"] = Json::Value(7);  // read as text only
    ASSERT_TRUE(Refuse(numbered, Account(L"S1"), L"非交易时段S"));

    const std::vector<Host::LogLine> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 2505);
    EXPECT_EQ(events[0].record, Account(L"F1"));
    EXPECT_EQ(events[0].text, L"非交易时段下单|转开盘条件单|非交易时段E|R7");
    EXPECT_EQ(events[0].detail, order.toFastString());
    EXPECT_EQ(events[0].third, L"交易引擎组件");
    EXPECT_EQ(events[1].code, 2505);
    EXPECT_EQ(events[1].record, Account(L"S1"));
    EXPECT_EQ(events[1].text, L"非交易时段下单|非期货委托单不转预埋单|非交易时段S|");
    EXPECT_EQ(events[1].detail, L"交易引擎组件");
    EXPECT_EQ(events[1].third, L"");
}

// The question: two styled lines, its caption and flags, an empty list, and its owner.
TEST_F(SuspendTimeRejectTest, TheQuestionBox) {
    answer = IDNO;
    ASSERT_TRUE(Refuse(Order(L"R1"), Account(L"F1"), kSuspendText, callerWindow));
    ASSERT_TRUE(Refuse(Order(L"R1")));
    platform.Remove(Interface::kUIFrameServiceId);
    ASSERT_TRUE(Refuse(Order(L"R1")));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, callerWindow);
    EXPECT_EQ(boxes[1].owner, mainWindow);
    EXPECT_EQ(boxes[2].owner, nullptr);

    const Json::Value lines =
        J(LR"([{"Size": 14, "Weight": 400, "Fonts": "宋体", "Color": 0,
              "text": "现在是非交易时间，禁止报单。\r\n是否将该委托转为云开盘触发单（包含集合竞价），待开盘后自动发出？"},
             {"Size": 14, "Weight": 400, "Fonts": "宋体", "Color": 3289855,
              "text": "提示：\r\n1、FOK/FAK/GIS指令不支持在集合竞价时段使用，转云开盘触发单后系统会自动取消当前已设置的FOK/FAK/GIS指令。\r\n2、云条件单暂不支持平今指令，转云开盘触发单后系统会自动将当前已设置的平今指令转为平仓（平今优先）指令。\r\n3、转为云开盘触发单后，系统会自动带入交易参数设置中的自动止损止盈参数，但不会带入自动追单/自动撤单参数。"}])");
    for (const SeenBox& box : boxes) {
        EXPECT_TRUE(box.styled);
        EXPECT_EQ(box.lines, lines);
        EXPECT_EQ(box.caption, L"提示");
        EXPECT_EQ(box.flags, 0x40024u);
        EXPECT_TRUE(box.emptyListGiven);
    }
}

// Refusals that arrive while the question is up (here re-entrantly, from the box's own loop) only wait;
// one Yes converts them all, one panel per order record in the records' order, each line with its own
// texts; afterwards the next refusal asks again.
TEST_F(SuspendTimeRejectTest, RefusalsWhileTheQuestionIsUpAreConvertedWithIt) {
    const Json::Value first = Order(L"R0");
    const Json::Value more[] = {Order(L"R3"), Order(L"R1"), Order(L"R2")};
    std::vector<bool> joined;
    onBox = [&] {
        if (boxes.size() == 1) {
            for (const Json::Value& order : more)
                joined.push_back(
                    Refuse(order, Account(L"F1"), L"非交易时段" + order[L"ReorderId"].asString()));
            joined.push_back(Refuse(more[1], Account(L"F1"), L"again"));  // the same record once more
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(panels->Calls().empty());
        }
        return IDYES;
    };
    ASSERT_TRUE(Refuse(first, Account(L"F1"), L"非交易时段R0"));

    EXPECT_EQ(joined, std::vector<bool>(4, true));
    EXPECT_EQ(boxes.size(), 1u);
    const std::vector<Json::Value> expected = Sorted({first, more[0], more[1], more[2]});
    EXPECT_EQ(panels->Orders(), expected);
    const std::vector<Host::LogLine> events = Events();
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::wstring id = expected[i][L"ReorderId"].asString();
        EXPECT_EQ(events[i].text, L"非交易时段下单|转开盘条件单|非交易时段" + id + L"|" + id);
        EXPECT_EQ(events[i].detail, expected[i].toFastString());
    }
    EXPECT_EQ(CallsOf(*platform.engine, L"CanUseCloudConditionOrder").size(), 1u);

    // The turn is given back: the next refusal asks again and converts only its own order.
    ASSERT_TRUE(Refuse(Order(L"R9")));
    EXPECT_EQ(boxes.size(), 2u);
    ASSERT_EQ(panels->Calls().size(), expected.size() + 1);
    EXPECT_EQ(panels->Orders().back(), Order(L"R9"));
}

// A No (or a refused cloud check) drops what was collected meanwhile; nothing of it comes back later.
TEST_F(SuspendTimeRejectTest, DecliningDropsWhatWasCollected) {
    for (const bool cloudRefused : {false, true}) {
        SCOPED_TRACE(cloudRefused ? "cloud refused" : "no");
        platform.engine->SetAnswer(L"CanUseCloudConditionOrder", Json::Value(!cloudRefused));
        onBox = [&] {
            EXPECT_TRUE(Refuse(Order(L"R1")));
            EXPECT_TRUE(Refuse(Order(L"R2")));
            return cloudRefused ? IDYES : IDNO;
        };
        const std::size_t panelsBefore = panels->Calls().size();
        ASSERT_TRUE(Refuse(Order(L"R0")));
        EXPECT_EQ(panels->Calls().size(), panelsBefore);

        onBox = nullptr;
        answer = IDYES;
        platform.engine->SetAnswer(L"CanUseCloudConditionOrder", Json::Value(true));
        ASSERT_TRUE(Refuse(Order(L"R5")));
        EXPECT_EQ(panels->Orders().back(), Order(L"R5"));
        EXPECT_EQ(panels->Calls().size(), panelsBefore + 1);
    }
}

// A refusal that arrives while a panel is up waits for the next batch of the same turn and gets its own
// panel; the record whose panel is up gets no second one.
TEST_F(SuspendTimeRejectTest, RefusalsWhileAPanelIsUpGetTheirPanelAfterIt) {
    UseMode(L"2");
    std::vector<bool> joined;
    panels->onPanel = [&](const Json::Value& param) {
        if (param[L"PreOrderParam"] == Order(L"R5")) {
            joined.push_back(Refuse(Order(L"R1"), Account(L"F1"), L"非交易时段later"));
            joined.push_back(Refuse(Order(L"R5")));
        }
    };
    ASSERT_TRUE(Refuse(Order(L"R5")));
    EXPECT_EQ(joined, std::vector<bool>(2, true));
    EXPECT_EQ(panels->Orders(), (std::vector<Json::Value>{Order(L"R5"), Order(L"R1")}));
    const std::vector<Host::LogLine> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].text, L"非交易时段下单|转开盘条件单|非交易时段later|R1");
}

// A refusal of another account opens its panel only when that account passes its own cloud check, asked
// once per account; its line carries its own account.
TEST_F(SuspendTimeRejectTest, OtherAccountsPassTheirOwnCloudCheck) {
    const Json::Value own = Order(L"R1"), other = Order(L"R2"), otherToo = Order(L"R3");
    ASSERT_LT(own, other);
    ASSERT_LT(other, otherToo);
    for (const bool otherUsable : {true, false}) {
        SCOPED_TRACE(otherUsable ? "usable" : "refused");
        log->Clear();
        const std::size_t panelsBefore = panels->Calls().size();
        const std::size_t checksBefore = CallsOf(*platform.engine, L"CanUseCloudConditionOrder").size();
        platform.engine->SetAnswer(L"CanUseCloudConditionOrder", Json::Value(true));
        onBox = [&] {
            EXPECT_TRUE(Refuse(other, Account(L"F2")));
            EXPECT_TRUE(Refuse(otherToo, Account(L"F2")));
            return IDYES;
        };
        // The asking account's panel opens first; from then on the other account is refused or not.
        panels->onPanel = [&](const Json::Value&) {
            platform.engine->SetAnswer(L"CanUseCloudConditionOrder", Json::Value(otherUsable));
        };
        ASSERT_TRUE(Refuse(own, Account(L"F1")));

        const std::vector<Json::Value> checks = CallsOf(*platform.engine, L"CanUseCloudConditionOrder");
        ASSERT_EQ(checks.size(), checksBefore + 2);
        EXPECT_EQ(checks[checksBefore][0], Account(L"F1"));
        EXPECT_EQ(checks[checksBefore + 1][0], Account(L"F2"));
        const std::vector<Json::Value> all = panels->Orders();
        const std::vector<Json::Value> opened(all.begin() + static_cast<std::ptrdiff_t>(panelsBefore),
                                              all.end());
        const std::vector<Host::LogLine> events = Events();
        if (otherUsable) {
            EXPECT_EQ(opened, (std::vector<Json::Value>{own, other, otherToo}));
            ASSERT_EQ(events.size(), 3u);
            EXPECT_EQ(events[0].record, Account(L"F1"));
            EXPECT_EQ(events[1].record, Account(L"F2"));
            EXPECT_EQ(events[2].record, Account(L"F2"));
        } else {
            EXPECT_EQ(opened, std::vector<Json::Value>{own});
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].record, Account(L"F1"));
        }
        panels->onPanel = nullptr;
    }
}

// A call that leaves by an exception gives the turn back and drops what it had collected.
TEST_F(SuspendTimeRejectTest, AThrowGivesTheTurnBack) {
    UseMode(L"2");
    panels->onPanel = [&](const Json::Value& param) {
        if (param[L"PreOrderParam"] == Order(L"R0")) {
            EXPECT_TRUE(Refuse(Order(L"R1")));
            throw std::runtime_error("panel failed");
        }
    };
    EXPECT_THROW(Refuse(Order(L"R0")), std::runtime_error);

    UseMode(L"0");
    onBox = [&]() -> int {
        EXPECT_TRUE(Refuse(Order(L"R3")));
        throw std::runtime_error("box failed");
    };
    EXPECT_THROW(Refuse(Order(L"R2")), std::runtime_error);

    onBox = nullptr;
    ASSERT_TRUE(Refuse(Order(L"R4")));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(panels->Orders(), (std::vector<Json::Value>{Order(L"R0"), Order(L"R4")}));
}

// Missing services: no engine or no settings leave the refusal to the caller; without the log service a
// stock refusal is still handled; without the instruction or the log service nothing is converted, and
// nothing collected survives.
TEST_F(SuspendTimeRejectTest, MissingServices) {
    struct Row {
        const char* name;
        const wchar_t* missing;
        int category = 8;
        bool handled = true;
        std::size_t engineCalls = 3;
    };
    const Row rows[] = {
        {.name = "engine", .missing = Interface::kQXTEngineServiceId, .handled = false, .engineCalls = 0},
        {.name = "settings", .missing = Interface::kQXTConfigServiceId, .handled = false, .engineCalls = 2},
        {.name = "log, stock account", .missing = Interface::kLogServiceId, .category = 0, .engineCalls = 2},
        {.name = "log, futures", .missing = Interface::kLogServiceId},
        {.name = "instructions", .missing = Interface::kInstructSvcId},
    };
    UseMode(L"2");
    panels->onPanel = [&](const Json::Value&) { ADD_FAILURE() << "a panel opened"; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(row.category));
        const std::size_t callsBefore = platform.engine->Calls().size();
        log->Clear();
        platform.Remove(row.missing);

        EXPECT_EQ(Refuse(Order(L"R1")), row.handled);
        EXPECT_EQ(platform.engine->Calls().size() - callsBefore, row.engineCalls);
        EXPECT_EQ(log->LineCount(), 0u);
        EXPECT_TRUE(panels->Calls().empty());

        const std::wstring missing = row.missing;
        if (missing == Interface::kQXTEngineServiceId)
            Add(Interface::kQXTEngineServiceId, platform.engine.get());
        else if (missing == Interface::kQXTConfigServiceId)
            UseMode(L"2");
        else if (missing == Interface::kLogServiceId)
            Add(Interface::kLogServiceId, log.get());
        else
            Add(Interface::kInstructSvcId, instruct.get());
    }
    panels->onPanel = nullptr;
    platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(8));
    // Nothing of those turns is left waiting: the next refusal converts just its own order.
    ASSERT_TRUE(Refuse(Order(L"R2")));
    EXPECT_EQ(panels->Orders(), std::vector<Json::Value>{Order(L"R2")});
}

// ---- Several threads ------------------------------------------------------------------------------

// Another thread's refusal while a panel is up returns at once (the panel waits for it here, so a wait
// on the other side would never end) and gets its panel after the one that is up.
TEST_F(SuspendTimeRejectTest, AnotherThreadNeverWaitsForAPanel) {
    UseMode(L"2");
    bool joined = false;
    panels->onPanel = [&](const Json::Value& param) {
        if (param[L"PreOrderParam"] == Order(L"R0")) {
            std::thread other([&] { joined = Refuse(Order(L"R1"), Account(L"F1"), L"非交易时段T"); });
            other.join();
        }
    };
    ASSERT_TRUE(Refuse(Order(L"R0")));
    EXPECT_TRUE(joined);
    EXPECT_EQ(panels->Orders(), (std::vector<Json::Value>{Order(L"R0"), Order(L"R1")}));
}

// Refusals of other threads while the question is up join it: one question, one panel each.
TEST_F(SuspendTimeRejectTest, OtherThreadsJoinTheQuestion) {
    constexpr int kThreads = 4;
    std::vector<int> joined(kThreads, 0);
    onBox = [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                joined[static_cast<std::size_t>(t)] =
                    Refuse(Order((L"T" + std::to_wstring(t)).c_str())) ? 1 : 0;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        return IDYES;
    };
    ASSERT_TRUE(Refuse(Order(L"R0")));
    EXPECT_EQ(joined, std::vector<int>(kThreads, 1));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(panels->Orders(),
              Sorted({Order(L"R0"), Order(L"T0"), Order(L"T1"), Order(L"T2"), Order(L"T3")}));
}

// Many threads refusing at once without a question: every order gets exactly one panel and one line,
// none is lost between a turn that runs dry and a refusal that arrives at that moment.
TEST_F(SuspendTimeRejectTest, RefusalsOnManyThreadsEachGetOnePanel) {
    UseMode(L"2");
    constexpr int kThreads = 6;
    constexpr int kOrders = 40;
    std::vector<std::thread> threads;
    std::vector<int> handled(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kOrders; ++i) {
                const std::wstring id = std::to_wstring(t) + L"-" + std::to_wstring(i);
                if (Refuse(Order(id.c_str()), Account(L"F1"), L"非交易时段" + id))
                    ++handled[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(handled, std::vector<int>(kThreads, kOrders));
    const std::vector<Json::Value> opened = panels->Orders();
    const std::set<Json::Value> distinct(opened.begin(), opened.end());
    EXPECT_EQ(opened.size(), static_cast<std::size_t>(kThreads * kOrders));
    EXPECT_EQ(distinct.size(), opened.size());
    const std::vector<Host::LogLine> events = Events();
    ASSERT_EQ(events.size(), opened.size());
    for (const Host::LogLine& event : events) {
        const std::wstring id = event.text.substr(event.text.rfind(L'|') + 1);
        EXPECT_EQ(event.text, L"非交易时段下单|转开盘条件单|非交易时段" + id + L"|" + id);
    }
}

}  // namespace
}  // namespace Olvex::Orders
