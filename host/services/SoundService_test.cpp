// The simulated sound service: which requests it plays, and the list it keeps of them.
#include "host/services/SoundService.h"

#include <gtest/gtest.h>

#include "framework/json/testing/JsonText.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;

// The parameterised test sends one request per case to a new service and looks at both the played
// list and the refused count, since a request must change exactly one of them. The plain tests
// cover the order and emptying of the list and the ids of the two services.
struct PlayCase {
    const char* name;
    const wchar_t* param;
    bool played;
};

class SoundServicePlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(SoundServicePlay, PlaysOnlyANonEmptyTextPath) {
    Utility::Handle<SoundService> sound(new SoundService);
    sound->PlaySound(J(GetParam().param));
    if (GetParam().played) {
        // The expected path is fixed, so a further case that is played must use this same path.
        EXPECT_EQ(sound->Played(), std::vector<std::wstring>{L"sounds/fill.wav"});
        EXPECT_EQ(sound->RefusedCount(), 0u);
    } else {
        EXPECT_TRUE(sound->Played().empty());
        EXPECT_EQ(sound->RefusedCount(), 1u);
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, SoundServicePlay,
    ::testing::Values(
        PlayCase{.name = "path", .param = LR"({"SoundPath":"sounds/fill.wav"})", .played = true},
        PlayCase{.name = "empty", .param = LR"({"SoundPath":""})", .played = false},
        PlayCase{.name = "number", .param = LR"({"SoundPath":3})", .played = false},
        PlayCase{.name = "missing", .param = LR"({"Path":"a.wav"})", .played = false},
        PlayCase{.name = "text", .param = LR"("a.wav")", .played = false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundService, TakePlayedGivesTheSoundsInOrderAndEmptiesTheList) {
    Utility::Handle<SoundService> sound(new SoundService);
    sound->PlaySound(J(LR"({"SoundPath":"a.wav"})"));
    sound->PlaySound(J(LR"({"SoundPath":"b.wav"})"));
    EXPECT_EQ(sound->TakePlayed(), (std::vector<std::wstring>{L"a.wav", L"b.wav"}));
    // Nothing was played between the two calls, so the first must have emptied the list.
    EXPECT_TRUE(sound->TakePlayed().empty());
    sound->PlaySound(J(LR"({"SoundPath":"c.wav"})"));
    // Only the new sound: those already taken do not come back.
    EXPECT_EQ(sound->TakePlayed(), std::vector<std::wstring>{L"c.wav"});
}

TEST(SoundService, ServicesAreRegisteredUnderTheirIds) {
    Utility::Handle<SoundService> sound(new SoundService);
    Utility::Handle<GlobalOptionService> options(new GlobalOptionService);
    // The ids are written out instead of taken from the constants, so a changed constant fails
    // here.
    EXPECT_EQ(sound->GetID(), L"Olvex.Platform.Service.SoundService");
    EXPECT_EQ(options->GetID(), L"Olvex.Platform.Service.GlobalOptionSvc");
}

}  // namespace
}  // namespace Olvex::Host
