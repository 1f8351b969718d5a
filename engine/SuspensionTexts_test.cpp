// The account's suspension texts, and bought stocks added to the custom block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/EngineTestPlatform.h"
#include "host/services/QXTConfigService.h"

namespace Olvex::Engine::testing {
namespace {

// Exercises the two operations through an engine on a test platform, with this account shared by
// both groups of tests. The suspension cases write the phrases into an account configuration file
// and read them back through IsSuspendText. The custom-block tests switch the user setting on and
// look at the instructs the platform recorded, because AddToCustomBlockAfterBuy returns nothing.
const Json::Value kAccount = J(LR"({"EAccountID":"A"})");

TEST(SuspensionTextsTest, ATextIsASuspensionWhenItHoldsOneOfThePhrases) {
    struct Case {
        std::wstring setting;
        std::wstring text;
        bool suspension;
    };
    // Longer than the 259 characters that count, so the last two cases fall on either side of that
    // limit.
    const std::wstring longPhrase(300, L'x');
    const std::vector<Case> cases = {
        {.setting = L"", .text = L"非交易时间", .suspension = false},
        {.setting = L"非交易时间,休市", .text = L"报单失败:非交易时间", .suspension = true},
        {.setting = L"非交易时间,休市", .text = L"当前休市中", .suspension = true},
        {.setting = L"非交易时间,休市", .text = L"资金不足", .suspension = false},
        {.setting = L"非交易时间,休市,", .text = L"资金不足", .suspension = false},
        // Stray commas make no phrase that every text would hold.
        {.setting = L",休市", .text = L"资金不足", .suspension = false},
        {.setting = L"非交易时间,,休市", .text = L"资金不足", .suspension = false},
        {.setting = L",", .text = L"资金不足", .suspension = false},
        {.setting = L",休市", .text = L"休市", .suspension = true},
        // A leading comma hides none of the phrases after it, the last one included.
        {.setting = L",非交易时间,休市", .text = L"休市", .suspension = true},
        {.setting = L"非交易时间,,休市", .text = L"休市", .suspension = true},
        // A phrase counts with its first 259 characters.
        {.setting = longPhrase, .text = std::wstring(259, L'x'), .suspension = true},
        {.setting = longPhrase, .text = std::wstring(258, L'x'), .suspension = false},
    };
    for (const Case& c : cases) {
        // A new platform and engine for every case, so no phrases are left over from the case
        // before.
        EngineTestPlatform platform;
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);
        const std::wstring path = platform.folder.WideFile("account3.json");
        // The file is opened before the phrases are written, under the same number 3 that
        // IsSuspendText passes when it reads them.
        engine->OpenAccountConfig(path.c_str(), 3, kAccount);
        engine->SetAccountConfigString(L"Data", L"SuspendStr", c.setting.c_str(), 3, 2, kAccount);
        EXPECT_EQ(engine->IsSuspendText(kAccount, c.text), c.suspension)
            << Utility::WideToUtf8(c.setting) << " / " << Utility::WideToUtf8(c.text);
        // Another account has phrases of its own (none).
        EXPECT_FALSE(engine->IsSuspendText(J(LR"({"EAccountID":"B"})"), c.text));
    }
}

class CustomBlockTest : public ::testing::Test {
protected:
    // The platform is asked for host accounts because the body creates an account and gives it a
    // contract whose key can be queried.
    CustomBlockTest()
        : platform(ServiceSet{.hostAccounts = true}),
          settings(new Host::QXTConfigService(L"")),
          engine(new QXTEngineInterface) {
        platform.Add(settings);
        Handle<Host::EntityAccount> account = platform.hostAccounts->CreateAccount(kAccount, 3);
        // The first value identifies the contract, the second is the key found for it. Its
        // MarketID of 1 matters: a negative one would end the operation before anything is sent.
        account->AddContract(J(LR"({"54":"SSE","63":"600000"})"),
                             J(LR"({"MarketID":1,"QXCode":"600000","Market":0,"Serial":0})"));
    }

    // Picks the custom-stock instructs by name, so others recorded by the platform do not disturb
    // the counts.
    std::vector<Host::InstructService::Instruct> Inserted() {
        std::vector<Host::InstructService::Instruct> found;
        for (const auto& instruct : platform.instructs->Unrouted())
            if (instruct.name == L"InsertCustomStock")
                found.push_back(instruct);
        return found;
    }

    EngineTestPlatform platform;
    Handle<Host::QXTConfigService> settings;
    Handle<QXTEngineInterface> engine;
};

TEST_F(CustomBlockTest, ABoughtStockGoesToTheCustomBlockWhenTheSettingIsOn) {
    const Json::Value contract = J(LR"({"ExchangeCode":"SSE","ContractCode":"600000"})");
    // The setting has not been written yet, so its default of false applies and nothing may be
    // sent.
    engine->AddToCustomBlockAfterBuy(kAccount, contract);
    EXPECT_TRUE(Inserted().empty());

    settings->WriteBool(L"公共参数交易下单设置", L"买入后自动加入自选股", true);
    engine->AddToCustomBlockAfterBuy(kAccount, contract);
    const auto inserted = Inserted();
    // Exactly one, so the call made before the setting was on left nothing behind. The assertion
    // also guards the index below.
    ASSERT_EQ(inserted.size(), 1u);
    // Stock holds the key as JSON text inside a string, not as a nested object, hence the escaped
    // quotes.
    EXPECT_EQ(
        JsonToFastString(inserted[0].param),
        LR"({"BlockID":"CUSTOM_BLOCK_ID_3","Stock":"{\"Market\":0,\"MarketID\":1,\"QXCode\":\"600000\",)"
        LR"(\"Serial\":0}"})");
    EXPECT_TRUE(inserted[0].option.isNull());
}

TEST_F(CustomBlockTest, AStockWithoutAKeyOrAccountSendsNothing) {
    // With the setting on, an empty result can only come from the missing key or account.
    settings->WriteBool(L"公共参数交易下单设置", L"买入后自动加入自选股", true);
    // The account exists but has no such contract, so no usable key is found.
    engine->AddToCustomBlockAfterBuy(kAccount, J(LR"({"ExchangeCode":"SSE","ContractCode":"999999"})"));
    // The contract is known to account A, but no account Z exists to ask.
    engine->AddToCustomBlockAfterBuy(J(LR"({"EAccountID":"Z"})"),
                                     J(LR"({"ExchangeCode":"SSE","ContractCode":"600000"})"));
    EXPECT_TRUE(Inserted().empty());
}

}  // namespace
}  // namespace Olvex::Engine::testing
