// The "Secret" key settings named by the environment variable, in a process whose host names no key file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "framework/json/Json.h"
#include "framework/utility/JsonDocument.h"
#include "framework/utility/SecretKey.h"
#include "framework/utility/testing/TempFolder.h"

namespace Olvex::Utility {
namespace {

using testing::PutFile;
using testing::TempFolder;

// The environment and the key settings belong to the process, so what one test leaves behind would
// reach the next.
class SecretKeyEnvironment : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, and before folder_ is destroyed, so the
    // variable is gone before the folder it points into.
    ~SecretKeyEnvironment() override { unsetenv("OLVEX_SECRET_KEY_FILE"); }
    TempFolder folder_;
};

TEST_F(SecretKeyEnvironment, NamesTheKeyFileUntilTheHostDoes) {
    const std::string one = folder_.File("one");
    const std::string two = folder_.File("two");
    PutFile(one, "word=FirstKey\npassphrase=111111111111111111111111111\n");
    PutFile(two, "word=OtherKey\npassphrase=222222222222222222222222222\n");
    // The steps run in order on the same settings, so each also shows that the one before does not
    // linger. With the value "v" the key text is word + "v" + passphrase.
    const struct {
        const char* name;
        const char* variable;  // null: unset
        bool ok;
        std::wstring keyText;
    } steps[] = {
        {"unset: built-in", nullptr, true, L"OlvexDocvv9#Lq2@Tz7!Rm4$Wk8%Hs1&Np5*"},
        {"first file", one.c_str(), true, L"FirstKeyv111111111111111111111111111"},
        {"another file", two.c_str(), true, L"OtherKeyv222222222222222222222222222"},
        {"empty: built-in", "", true, L"OlvexDocvv9#Lq2@Tz7!Rm4$Wk8%Hs1&Np5*"},
        {"missing file", "/nonexistent/olvex-key", false, L""},
    };
    for (const auto& s : steps) {
        // Unset and empty are set up separately because getenv tells them apart, with null for one
        // and "" for the other; both must lead to the built-in values.
        if (s.variable != nullptr)
            setenv("OLVEX_SECRET_KEY_FILE", s.variable, 1);
        else
            unsetenv("OLVEX_SECRET_KEY_FILE");
        std::wstring keyText;
        EXPECT_EQ(SecretKeyText(L"v", keyText), s.ok) << s.name;
        EXPECT_EQ(keyText, s.keyText) << s.name;
    }

    // A file the host names wins over the variable.
    setenv("OLVEX_SECRET_KEY_FILE", one.c_str(), 1);
    // Widens the path byte by byte, which is right only for ASCII paths.
    ASSERT_TRUE(SetSecretKeyFile(std::wstring(two.begin(), two.end())));
    std::wstring keyText;
    ASSERT_TRUE(SecretKeyText(L"v", keyText));
    EXPECT_EQ(keyText, L"OtherKeyv222222222222222222222222222");
    // Clearing the host's file also drops what was loaded from it, so the next request reads the
    // file the variable still names: "FirstKey" again, not "OtherKey".
    SetSecretKeyFile(L"");
    ASSERT_TRUE(SecretKeyText(L"v", keyText));
    EXPECT_EQ(keyText, L"FirstKeyv111111111111111111111111111");
}

// Follows the variable through whole documents, not only through the key text.
TEST_F(SecretKeyEnvironment, DocumentsWrittenUnderTheVariableReadBackUnderIt) {
    const std::string key = folder_.File("key");
    PutFile(key, "word=FirstKey\npassphrase=111111111111111111111111111\n");
    setenv("OLVEX_SECRET_KEY_FILE", key.c_str(), 1);
    const std::wstring doc = folder_.WideFile("doc.enc");
    const Json::Value value = ParseJsonText(L"{\"k\": [1, 2]}");
    WriteJsonDocument(value, doc, {{L"Secret", L"a"}});
    EXPECT_EQ(ReadJsonDocument(doc, {{L"Secret", L"a"}}), value);
    // The "LocalSecret" value is the full key text, word + "a" + passphrase, so this shows which
    // key the document was really written with.
    EXPECT_EQ(ReadJsonDocument(doc, {{L"LocalSecret", L"FirstKeya111111111111111111111111111"}}), value);
    unsetenv("OLVEX_SECRET_KEY_FILE");
    // Without the variable the key text comes from the built-in values, which do not open this
    // document, and the reader answers with null.
    EXPECT_TRUE(ReadJsonDocument(doc, {{L"Secret", L"a"}}).isNull());
}

}  // namespace
}  // namespace Olvex::Utility
