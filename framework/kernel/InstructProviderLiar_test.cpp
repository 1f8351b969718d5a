// The instruction provider base: an instruction a provider does not run is answered with null.
#include "framework/kernel/InstructProviderLiar.h"

#include <gtest/gtest.h>

#include "OlvexUtility/Handle"
#include "framework/json/Json.h"

namespace Olvex::Kernel {
namespace {

// A concrete provider that supplies nothing but the instruction list inherits ExecuteInstruct, so
// calls through the interface handle show the base's answer, even for L"A", which the list does
// name.
class ListOnly final : public InstructProviderLiar {
public:
    std::shared_ptr<std::vector<Utility::OptionMap>> GetInstructList() override {
        return std::make_shared<std::vector<Utility::OptionMap>>(
            std::vector<Utility::OptionMap>{{{L"Instruct", L"A"}, {L"Name", L"A"}, {L"Description", L"A"}}});
    }
};

TEST(InstructProviderLiarTest, AnswersEveryInstructionWithNull) {
    Utility::Handle<Interface::InstructProviderI> provider(new ListOnly);
    for (const wchar_t* instruct : {L"A", L"", L"B"}) {
        Json::Value result(Json::objectValue);
        // The result goes in as a filled object, so an implementation that merely left it alone
        // would fail: null has to replace it.
        result[L"Done"] = true;
        provider->ExecuteInstruct(result, instruct, Json::Value(1), Json::Value());
        EXPECT_TRUE(result.isNull());
    }
    EXPECT_EQ(provider->GetInstructList()->size(), 1u);
}

}  // namespace
}  // namespace Olvex::Kernel
