// The simulated instruction service: providers registered once and removed, routing by the providers'
// lists, instructions nobody lists, and instructions run later.
#include "host/services/InstructService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Interface::InstructProviderI;
using Utility::Handle;

// Lists the names it was given and answers each instruction with {"By": its name, "Instruct": ...}.
class Provider final : public InstructProviderI {
public:
    Provider(std::wstring name, std::vector<std::wstring> instructs)
        : instructs_(std::move(instructs)), name_(std::move(name)) {}

    std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() override {
        auto list = std::make_shared<std::vector<Utility::OptionMap>>();
        // Routing looks at "Instruct" only; "Name" is carried along without affecting the choice.
        for (const std::wstring& i : instructs_)
            list->push_back({{L"Instruct", i}, {L"Name", i}});
        return list;
    }
    void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                         const Json::Value&) override {
        // Keeps the parameters in order of arrival, so tests can check both how many calls came
        // and in which sequence.
        received.push_back(param);
        result = Json::Value(Json::objectValue);
        result[L"By"] = name_;
        result[L"Instruct"] = instruct;
    }

    std::vector<Json::Value> received;
    // Public so that a test can lengthen the list after the provider is registered.
    std::vector<std::wstring> instructs_;

private:
    std::wstring name_;
};

class InstructServiceTest : public ::testing::Test {
protected:
    Json::Value Run(const std::wstring& instruct, const Json::Value& param = Json::Value(),
                    const Json::Value& option = Json::Value()) {
        // Starts with a non-null value, so a null answer proves that the service overwrote the
        // result rather than left it alone.
        Json::Value result(L"old");
        service->ExecuteInstruct(result, instruct, param, option);
        return result;
    }

    Handle<InstructService> service{new InstructService};
    Handle<Provider> first{new Provider(L"first", {L"ShowTrade", L"StartTradeMonitor"})};
    // Both providers list "ShowTrade", which makes registration order decide; "StartTradeMonitor"
    // and "Other" have one taker each.
    Handle<Provider> second{new Provider(L"second", {L"ShowTrade", L"Other"})};
};

TEST_F(InstructServiceTest, ServiceIdentity) {
    EXPECT_EQ(service->GetID(), Interface::kInstructSvcId);
}

TEST_F(InstructServiceTest, RoutesToTheFirstProviderThatListsTheInstruction) {
    service->RegisterProvider(first, {{L"AutoUpdate", L"true"}});
    service->RegisterProvider(second, {});
    service->RegisterProvider(first, {});  // once only
    EXPECT_EQ(service->ProviderCount(), 2u);

    struct Case {
        const wchar_t* instruct;
        const wchar_t* by;
    } cases[] = {{.instruct = L"ShowTrade", .by = L"first"},
                 {.instruct = L"StartTradeMonitor", .by = L"first"},
                 {.instruct = L"Other", .by = L"second"}};
    for (const Case& c : cases) {
        // The same parameter goes with each case, since here only the provider's answer and the
        // number of calls matter.
        const Json::Value result = Run(c.instruct, Json::Value(7));
        EXPECT_EQ(GetJsonString(result, L"By", L""), c.by) << c.instruct;
        EXPECT_EQ(GetJsonString(result, L"Instruct", L""), c.instruct) << c.instruct;
    }
    // "ShowTrade" and "StartTradeMonitor" make 2 for the first provider and "Other" makes 1 for
    // the second. A "ShowTrade" passed to both would raise the second count to 2.
    EXPECT_EQ(first->received.size(), 2u);
    EXPECT_EQ(second->received.size(), 1u);
    EXPECT_TRUE(service->Unrouted().empty());
}

TEST_F(InstructServiceTest, ListsAreAskedAtEachInstruction) {
    service->RegisterProvider(first, {});
    // No provider lists the name yet, so this call takes the unrouted path.
    EXPECT_TRUE(Run(L"Later").isNull());
    // Changes the list without registering again, so a service that cached lists at registration
    // would fail the next check.
    first->instructs_.push_back(L"Later");
    EXPECT_EQ(GetJsonString(Run(L"Later"), L"By", L""), L"first");
}

TEST_F(InstructServiceTest, InstructionsNobodyListsAreRecordedAndAnswerNull) {
    service->RegisterProvider(first, {});
    const Json::Value param = ParseJsonText(LR"({"WorkMode":0})");
    // The parameter is an object rather than a plain number, so the comparison below also covers
    // nested content.
    EXPECT_TRUE(Run(L"PopConditionOrderParamPanel", param).isNull());
    const auto unrouted = service->Unrouted();
    ASSERT_EQ(unrouted.size(), 1u);
    EXPECT_EQ(unrouted[0].name, L"PopConditionOrderParamPanel");
    EXPECT_EQ(unrouted[0].param, param);
    // Run passes a null option by default, and the record must keep it as it came.
    EXPECT_TRUE(unrouted[0].option.isNull());
}

TEST_F(InstructServiceTest, UnregisteredProvidersGetNothing) {
    service->RegisterProvider(first, {});
    service->RegisterProvider(second, {});
    service->UnregisterProvider(first, {});
    // The second removal finds nothing and must leave the other provider in place, hence the count
    // of 1 below.
    service->UnregisterProvider(first, {});
    EXPECT_EQ(service->ProviderCount(), 1u);
    // With the first provider gone, the shared name falls to the second, while "StartTradeMonitor"
    // has no taker left.
    EXPECT_EQ(GetJsonString(Run(L"ShowTrade"), L"By", L""), L"second");
    EXPECT_TRUE(Run(L"StartTradeMonitor").isNull());
    EXPECT_TRUE(first->received.empty());
}

TEST_F(InstructServiceTest, CallLaterWaitsForRunDeferred) {
    service->RegisterProvider(first, {});
    const Json::Value later = ParseJsonText(LR"({"CallLater":true})");
    // The parameters 1, 2 and 3 mark the order of queuing. "Nobody" is queued as well, because
    // provider lists are not consulted until the queue runs.
    EXPECT_TRUE(Run(L"StartTradeMonitor", Json::Value(1), later).isNull());
    EXPECT_TRUE(Run(L"ShowTrade", Json::Value(2), later).isNull());
    EXPECT_TRUE(Run(L"Nobody", Json::Value(3), later).isNull());
    // The null answers alone could also mean unrouted, so this and the count of 3 show that the
    // calls are waiting.
    EXPECT_TRUE(first->received.empty());
    EXPECT_EQ(service->DeferredCount(), 3u);

    EXPECT_EQ(service->RunDeferred(), 3u);
    // The first provider gets 1 and then 2, which shows first-in, first-out order; 3 goes to the
    // unrouted record instead.
    EXPECT_EQ(first->received, (std::vector<Json::Value>{Json::Value(1), Json::Value(2)}));
    ASSERT_EQ(service->Unrouted().size(), 1u);
    EXPECT_EQ(service->Unrouted()[0].name, L"Nobody");
    // The earlier run took all the entries, so a second run has nothing to repeat.
    EXPECT_EQ(service->RunDeferred(), 0u);

    // {"CallLater": false} or another kind runs at once.
    EXPECT_FALSE(Run(L"ShowTrade", Json::Value(4), ParseJsonText(LR"({"CallLater":false})")).isNull());
    // The text "true" is not a JSON boolean and does not defer. A queued call would answer null,
    // so a non-null result shows that the provider ran.
    EXPECT_FALSE(Run(L"ShowTrade", Json::Value(5), ParseJsonText(LR"({"CallLater":"true"})")).isNull());
}

}  // namespace
}  // namespace Olvex::Host
