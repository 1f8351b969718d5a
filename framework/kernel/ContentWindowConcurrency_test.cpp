// The content window's linked contract under a writer and readers on other threads: every read sees one
// whole contract, never a mix of two, and the text read alone is always one that was set.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/json/Json.h"
#include "framework/kernel/ContentWindow.h"
#include "framework/kernel/ContractKey.h"

namespace Olvex::Kernel {
namespace {

class PlainWindow : public ContentWindow {};

TEST(ContentWindowConcurrency, LinkedContractIsReadWhole) {
    Utility::Handle<PlainWindow> window(new PlainWindow);
    const std::vector<std::wstring> texts = {L"甲", L"a much longer display text than the first one"};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            const int k = i % 2;
            window->SetLinkedContract(
                ContractKey{.MarketID = k, .QXCode = texts[k], .Market = k, .Serial = k}, texts[k],
                Json::Value(k));
        }
        done = true;
    });
    int mismatches = 0;
    while (!done) {
        ContractKey key;
        std::wstring text;
        Json::Value value;
        window->GetLinkedContract(key, text, value);
        if (key.MarketID >= 0 && (texts[key.MarketID] != text || value.asInt() != key.MarketID))
            ++mismatches;
        std::wstring alone;
        window->GetLinkedContractText(alone);
        if (!alone.empty() && alone != texts[0] && alone != texts[1])
            ++mismatches;
    }
    writer.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace Olvex::Kernel
