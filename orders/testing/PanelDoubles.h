// Stand-ins for the tests of the refusal handling: an instruction provider that takes the platform's
// condition-order panel instruction and records each panel, and a UI frame with a settable main window.
// Test-only; nothing of the product links them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "Olvex/Interface/UIServices.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Orders::testing {

// One panel as the platform received it.
struct PanelCall {
    Json::Value param;
    Json::Value option;
};

// Lists "PopConditionOrderParamPanel" so that the instruction service routes the panel here. A panel is
// modal: `onPanel` runs while it is up (on the caller's thread, after the panel was recorded) and may call
// back into the component or throw. Any thread.
class PanelProvider final : public Interface::InstructProviderI {
public:
    std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() override {
        auto list = std::make_shared<std::vector<Utility::OptionMap>>();
        list->push_back(
            {{L"Instruct", L"PopConditionOrderParamPanel"}, {L"Name", L"PopConditionOrderParamPanel"}});
        return list;
    }
    void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                         const Json::Value& option) override {
        if (instruct != L"PopConditionOrderParamPanel")
            return;
        std::function<void(const Json::Value&)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back({param, option});
            hook = onPanel;
        }
        result = Json::Value();
        if (hook)
            hook(param);
    }

    std::vector<PanelCall> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // The orders ("PreOrderParam") of the panels, in the order they opened.
    std::vector<Json::Value> Orders() const {
        std::vector<Json::Value> orders;
        for (const PanelCall& call : Calls())
            orders.push_back(call.param[L"PreOrderParam"]);
        return orders;
    }

    // Set before the panels open; read under the lock at each panel.
    std::function<void(const Json::Value& param)> onPanel;

private:
    mutable std::mutex mutex_;
    std::vector<PanelCall> calls_;
};

// "Olvex.Platform.Service.UIFrame" with the main window a test gives it and no content windows.
class FakeUIFrame final : public Host::HostService, public Interface::UIFrameI {
public:
    explicit FakeUIFrame(HWND mainWindow) : HostService(Interface::kUIFrameServiceId), main_(mainWindow) {}

    HWND GetMainWnd() override { return main_; }
    void FindContentWindow(Utility::Handle<Interface::ContentWindowI>& window, const std::wstring&) override {
        window = Utility::Handle<Interface::ContentWindowI>();
    }

private:
    const HWND main_;
};

}  // namespace Olvex::Orders::testing
