// The simulated frame with its combo trade panel, the content-window service with its providers, the
// theme service and the window tree, on a running UI thread.
#include "host/ui/UIFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "host/ui/ContentWindowService.h"
#include "host/ui/ThemeService.h"
#include "host/ui/WindowTree.h"
#include "port/Controls.h"
#include "port/WinUser.h"

namespace Olvex::Host {
namespace {

using Utility::Handle;

class UiServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Start());
        // An ASSERT inside the lambda would leave only the lambda, so the result is carried out
        // and asserted here.
        bool started = false;
        ASSERT_TRUE(ui.Invoke([&] { started = frame->Start(); }));
        ASSERT_TRUE(started);
    }
    void TearDown() override {
        // CloseAll does nothing off the UI thread, so it has to run before the thread is stopped.
        ui.Invoke([&] { frame->CloseAll(); });
        ui.Stop();
    }

    // Declared first because the frame and the service are given a reference to it; members are
    // destroyed in reverse order, so it outlives the fixture's handles to them.
    UiThread ui;
    Handle<UIFrame> frame{new UIFrame(ui)};
    Handle<ContentWindowService> windows{new ContentWindowService(ui)};
};

TEST_F(UiServicesTest, TheFrameHasAMainWindowAndOpensAndClosesItsPanelOnTheUiThreadOnly) {
    HWND main = frame->GetMainWnd();
    ASSERT_TRUE(Port::IsWindow(main));
    EXPECT_EQ(Port::GetWindowThreadId(main), ui.ThreadId());
    EXPECT_FALSE(frame->Start()) << "off the UI thread";
    EXPECT_FALSE(frame->OpenComboTradePanel()) << "off the UI thread";

    Handle<Interface::ContentWindowI> found;
    frame->FindContentWindow(found, L"CWComboTradePanel");
    EXPECT_FALSE(found);

    // Kept as a plain number: it can be tested after the panel is gone and does not keep the
    // control alive.
    std::uint64_t address = 0;
    ASSERT_TRUE(ui.Invoke([&] {
        EXPECT_TRUE(frame->OpenComboTradePanel());
        EXPECT_FALSE(frame->OpenComboTradePanel()) << "open already";
        address = frame->ComboPanel()->OrderControlAddress();
    }));
    frame->FindContentWindow(found, L"CWComboTradePanel");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->IsType(L"CWComboTradePanel"));
    HWND panel = found->GetHwnd();
    EXPECT_EQ(Port::GetParent(panel), main);
    EXPECT_TRUE(Port::IsWindowVisible(panel));
    EXPECT_TRUE(COrderUniformControl::IsLive(address));

    const Json::Value tree = DescribeWindowTree(panel);
    EXPECT_EQ(tree[L"class"].asString(), L"CWComboTradePanel");
    // The children come top first, so index 3 is the fourth of the panel's five windows, the buy
    // button.
    ASSERT_EQ(tree[L"children"].size(), 5u);
    EXPECT_EQ(tree[L"children"][3][L"text"].asString(), L"买入");
    EXPECT_EQ(FindControlInTree(panel, ComboTradePanel::kSellButton),
              Port::GetDlgItem(panel, ComboTradePanel::kSellButton));
    // No control in the panel has this id, so the search goes through the whole tree and ends with
    // null.
    EXPECT_EQ(FindControlInTree(panel, 4711), nullptr);

    // A window laid over the panel hides the panel's own windows; showing the panel shows them again.
    HWND buy = Port::GetDlgItem(panel, ComboTradePanel::kBuyButton);
    // Only the direct children are hidden and the panel itself stays visible, so the next check
    // fails only on the button's own state.
    ASSERT_TRUE(ui.Invoke([&] {
        for (HWND child = Port::GetWindow(panel, GW_CHILD); child;
             child = Port::GetWindow(child, GW_HWNDNEXT))
            Port::ShowWindow(child, SW_HIDE);
    }));
    EXPECT_FALSE(Port::IsWindowVisible(buy));
    // Showing a panel that is already visible still has to reach its children.
    ASSERT_TRUE(ui.Invoke([&] { found->Show(true); }));
    EXPECT_TRUE(Port::IsWindowVisible(buy));
    ASSERT_TRUE(ui.Invoke([&] { found->Show(false); }));
    EXPECT_FALSE(Port::IsWindowVisible(panel));
    ASSERT_TRUE(ui.Invoke([&] { found->Show(true); }));

    // This handle shares ownership of the panel. Unless it is dropped first, the panel would
    // outlive its closing and the IsLive check below would fail.
    found = Handle<Interface::ContentWindowI>();
    ASSERT_TRUE(ui.Invoke([&] {
        EXPECT_TRUE(frame->CloseComboTradePanel());
        EXPECT_FALSE(frame->CloseComboTradePanel()) << "not open";
    }));
    EXPECT_FALSE(Port::IsWindow(panel));
    EXPECT_FALSE(COrderUniformControl::IsLive(address)) << "the frame let the panel go";
    frame->FindContentWindow(found, L"CWComboTradePanel");
    EXPECT_FALSE(found);
}

TEST_F(UiServicesTest, AHostContentWindowActsOnItsWindowAndKeepsItsState) {
    ASSERT_TRUE(ui.Invoke([&] {
        Handle<Interface::ContentWindowI> window;
        windows->CreateContentWindow(window, L"MoneyBar", {});
        ASSERT_TRUE(window);
        HWND hwnd = window->GetHwnd();
        EXPECT_EQ(Port::GetWindowClassW(hwnd), L"MoneyBar");
        EXPECT_FALSE(window->IsShown()) << "made hidden, as the frame shows it";
        window->SetParent(frame->GetMainWnd());
        EXPECT_EQ(window->GetParent(), frame->GetMainWnd());
        window->Show(true);
        EXPECT_TRUE(window->IsShown());
        // The arguments are x, y, width and height: the client rectangle starts at 0, so right is
        // 70 and bottom 28, without the offsets 5 and 6.
        window->Move(5, 6, 70, 28);
        RECT rect{};
        Port::GetClientRect(hwnd, &rect);
        EXPECT_EQ(rect.right, 70);
        EXPECT_EQ(rect.bottom, 28);
        EXPECT_EQ(window->GetInstanceID().size(), 36u);
        window->ExecuteCommand(L"UpdateState", {{L"State", L"Active"}});
        EXPECT_TRUE(window->IsActive());
        // The state text is matched with its case: "active" is not "Active", so the window stops
        // being active.
        window->ExecuteCommand(L"UpdateState", {{L"State", L"active"}});
        EXPECT_FALSE(window->IsActive());
        ContractKey key;
        key.MarketID = 1;
        key.QXCode = L"rb2501";
        window->SetLinkedContract(key, L"螺纹", Json::Value(3));
        ContractKey out;
        std::wstring text;
        Json::Value value;
        window->GetLinkedContract(out, text, value);
        EXPECT_EQ(out.QXCode, L"rb2501");
        EXPECT_EQ(text, L"螺纹");
        window->Close(0);
        EXPECT_FALSE(Port::IsWindow(hwnd));
        // The object outlives its window while a handle holds it, and then answers with null
        // instead of the old window handle.
        EXPECT_EQ(window->GetHwnd(), nullptr);
        EXPECT_FALSE(window->IsShown());
    }));
}

// A provider that offers some types and makes windows of the types it is asked for.
class Provider final : public Interface::ContentWindowProviderI {
public:
    // `listed` is what the provider claims to offer and `makes` whether it delivers, so a provider
    // can list a type and still make nothing.
    Provider(std::vector<std::wstring> listed, bool makes) : listed_(std::move(listed)), makes_(makes) {}

    void CreateContentWindow(Handle<Interface::ContentWindowI>& window, const std::wstring& type,
                             const Utility::OptionMap& params) override {
        // Noted before the choice to make a window, so refused requests are seen too. An entry
        // such as "A/x" proves that both the type and the option "P" arrived.
        asked.push_back(type + L"/" + Utility::GetMapString(params, L"P"));
        // Otherwise `window` is left as it was passed in, which tells the service that nothing was
        // made.
        if (makes_)
            window =
                Handle<Interface::ContentWindowI>(new HostContentWindow(type, L"", nullptr, RECT{}, true));
    }
    std::shared_ptr<std::vector<Utility::OptionMap>> GetContentWindowTypes() override {
        auto types = std::make_shared<std::vector<Utility::OptionMap>>();
        for (const std::wstring& type : listed_)
            types->push_back({{L"Type", type}});
        return types;
    }

    std::vector<std::wstring> asked;

private:
    std::vector<std::wstring> listed_;
    bool makes_;
};

TEST_F(UiServicesTest, ContentWindowsOfProvidersComeFromTheFirstThatListsTheTypeAndMakesOne) {
    // For type A, `silent` is asked first and makes nothing, `first` then makes the window, and
    // `second` is not asked.
    Handle<Provider> silent(new Provider({L"A"}, false));
    Handle<Provider> first(new Provider({L"A", L"B"}, true));
    Handle<Provider> second(new Provider({L"A", L"C"}, true));
    windows->RegisterProvider(silent);
    windows->RegisterProvider(first);
    // Registering the same provider again adds nothing: the count stays 3 and its types A and B
    // are listed once.
    windows->RegisterProvider(first);
    windows->RegisterProvider(second);
    EXPECT_EQ(windows->ProviderCount(), 3u);
    // Types follow the order of registration, and a type offered by several providers is repeated.
    EXPECT_EQ(windows->ProviderTypes(), (std::vector<std::wstring>{L"A", L"A", L"B", L"A", L"C"}));

    // No provider lists D or TradePanelCaption. D yields nothing, while the service makes the
    // caption window itself, as no provider's record shows a request for it.
    const struct {
        const wchar_t* type;
        bool made;
    } cases[] = {
        {.type = L"A", .made = true},
        {.type = L"C", .made = true},
        {.type = L"D", .made = false},
        {.type = L"TradePanelCaption", .made = true},
    };
    ASSERT_TRUE(ui.Invoke([&] {
        for (const auto& c : cases) {
            Handle<Interface::ContentWindowI> window;
            windows->CreateContentWindow(window, c.type, {{L"P", L"x"}});
            EXPECT_EQ(static_cast<bool>(window), c.made) << Utility::WideToUtf8(c.type);
            if (window) {
                EXPECT_TRUE(window->IsType(c.type));
            }
        }
    }));
    EXPECT_EQ(silent->asked, (std::vector<std::wstring>{L"A/x"}));
    EXPECT_EQ(first->asked, (std::vector<std::wstring>{L"A/x"}));
    // The request for A had been met before this provider's turn, so C is its only entry.
    EXPECT_EQ(second->asked, (std::vector<std::wstring>{L"C/x"}));

    // Called directly on the test thread, for a type that the service does make on the UI thread.
    Handle<Interface::ContentWindowI> offThread;
    windows->CreateContentWindow(offThread, L"MoneyBar", {});
    EXPECT_FALSE(offThread) << "a window belongs to the thread that makes it: the UI thread";

    // Only this provider listed C, so without it no window can be made.
    windows->UnregisterProvider(second);
    ASSERT_TRUE(ui.Invoke([&] {
        Handle<Interface::ContentWindowI> window;
        windows->CreateContentWindow(window, L"C", {});
        EXPECT_FALSE(window);
    }));
}

TEST(HostThemeService, GivesACopyOfAKnownItemAndNullForAnUnknownOne) {
    Handle<ThemeService> theme(new ThemeService());
    const struct {
        const wchar_t* kind;
        const wchar_t* id;
        bool known;
    } cases[] = {
        {.kind = L"Font", .id = L"通用文字字体", .known = true},
        {.kind = L"Font", .id = L"无此字体", .known = false},
        {.kind = L"Colour", .id = L"通用文字字体", .known = false},
    };
    for (const auto& c : cases) {
        // Starts out non-null, so an unknown item passes only if the service clears the pointer
        // itself.
        std::shared_ptr<Utility::OptionMap> item = std::make_shared<Utility::OptionMap>();
        theme->GetThemeItem(item, c.kind, c.id, {});
        EXPECT_EQ(item != nullptr, c.known) << Utility::WideToUtf8(c.id);
        if (item) {
            // The copy is then changed to 99; the lookup after the loop must still find -12 in the
            // table.
            EXPECT_EQ(Utility::GetMapString(*item, L"大小"), L"-12");
            (*item)[L"大小"] = L"99";
        }
    }
    std::shared_ptr<Utility::OptionMap> again;
    theme->GetThemeItem(again, L"Font", L"通用文字字体", {});
    ASSERT_TRUE(again);
    EXPECT_EQ(Utility::GetMapString(*again, L"大小"), L"-12") << "callers get copies";
    EXPECT_EQ(theme->GetID(), Interface::kThemeSvcId);
}

}  // namespace
}  // namespace Olvex::Host
