// A content-window provider for the host's tests, in the shape a component's is: its window lays a
// dialog over the frame's open combo trade panel with a log (a rich edit) and one button that asks before
// it ends the dialog and the panel's smart orders. Test-only; nothing of the host links it.
//
// Surface: TestWindowProvider (type "TestMonitor", its windows and their calls), TestMonitorWindow (Do
// commands {"Function": "Append", "Text"} and {"Function": "End"}; ExecuteCommand "Echo" answers "ran
// Echo" plus the parameter "Value"; Close counted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "framework/json/Json.h"
#include "host/ui/HostContentWindow.h"
#include "port/Wnd.h"

namespace Olvex::Host::testing {

// The dialog: control ids of its log and its button.
inline constexpr int kTestLogId = 501;
inline constexpr int kTestButtonId = 502;

class TestMonitorDialog final : public Port::CDialog {
public:
    // `orderControl`: the address of the order control whose smart orders the button ends, 0 for none.
    explicit TestMonitorDialog(std::uint64_t orderControl);

    void End();
    int asked = 0;  // how often the button asked

private:
    void OnButton();

    std::uint64_t orderControl_;
    bool ended_ = false;
    OLVEX_DECLARE_MESSAGE_MAP()
};

class TestMonitorWindow final : public HostContentWindow, public Interface::Do2I {
public:
    // Made on the UI thread; the dialog only when the frame's combo trade panel is open.
    TestMonitorWindow(const Utility::OptionMap& params, Interface::UIFrameI& frame);
    ~TestMonitorWindow() override;

    void Do(Json::Value& result, const Json::Value& param) override;
    std::shared_ptr<std::wstring> ExecuteCommand(const std::wstring& command,
                                                 const Utility::OptionMap& params) override;

    TestMonitorDialog* Dialog() { return dialog_.get(); }
    int closes = 0;

private:
    void OnClose() override { ++closes; }

    std::unique_ptr<TestMonitorDialog> dialog_;
};

class TestWindowProvider final : public Interface::ContentWindowProviderI {
public:
    // Its windows find the panel through `frame`.
    explicit TestWindowProvider(Utility::Handle<Interface::UIFrameI> frame) : frame_(std::move(frame)) {}

    void CreateContentWindow(Utility::Handle<Interface::ContentWindowI>& window, const std::wstring& type,
                             const Utility::OptionMap& params) override;
    std::shared_ptr<std::vector<Utility::OptionMap>> GetContentWindowTypes() override;

    // The creation parameters of every window made, in order.
    std::vector<Utility::OptionMap> made;

private:
    Utility::Handle<Interface::UIFrameI> frame_;
};

}  // namespace Olvex::Host::testing
