// The "Secret" key settings: the key file's form, and what documents do with a good, a bad or no key file.
#include "framework/utility/SecretKey.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/json/Json.h"
#include "framework/utility/JsonDocument.h"
#include "framework/utility/testing/TempFolder.h"

namespace Olvex::Utility {
namespace {

using testing::FileBytes;
using testing::PutFile;
using testing::TempFolder;

// The passphrase has the required 27 characters and includes both '#' and '='. This shows that '#'
// starts a comment only at the beginning of a line and that only the first '=' separates.
const std::string kGoodFile =
    "# key settings of the encrypted documents\n"
    "word=TestWord\n"
    "passphrase=Abc123!@#$%^&*()_+-=[]{};:,\n";

// Line ends, blank lines, comments and the order of the two names must not change the result. In
// the second case a '\r' left on the line would make the word 9 characters long, and the file
// would be refused.
TEST(SecretKeyFile, ReadsWordAndPassphrase) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", kGoodFile},
        {"CR LF", "word=TestWord\r\npassphrase=Abc123!@#$%^&*()_+-=[]{};:,\r\n"},
        {"byte-order mark, blank lines, no final line end",
         "\xEF\xBB\xBF\n\npassphrase=Abc123!@#$%^&*()_+-=[]{};:,\n\n# c\nword=TestWord"},
    };
    for (const auto& c : cases) {
        std::wstring word, passphrase;
        ASSERT_TRUE(ParseSecretKeyFile(c.text, word, passphrase)) << c.name;
        EXPECT_EQ(word, L"TestWord") << c.name;
        EXPECT_EQ(passphrase, L"Abc123!@#$%^&*()_+-=[]{};:,") << c.name;
    }
}

// Most rows differ from a good file in one respect, so the refusal has one cause. The passphrases
// with a blank or with the two-byte character still have 27 bytes, so they fail on the character
// check and not on the length.
TEST(SecretKeyFile, RefusesMalformedFiles) {
    const std::string pass = "passphrase=Abc123!@#$%^&*()_+-=[]{};:,\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"word missing", pass},
        {"passphrase missing", "word=TestWord\n"},
        {"word of 7 letters", "word=TestWor\n" + pass},
        {"word of 9 letters", "word=TestWords\n" + pass},
        {"digit in the word", "word=TestWor1\n" + pass},
        {"passphrase of 26", "word=TestWord\npassphrase=Abc123!@#$%^&*()_+-=[]{};:\n"},
        {"passphrase of 28", "word=TestWord\npassphrase=Abc123!@#$%^&*()_+-=[]{};:,.\n"},
        {"blank in the passphrase", "word=TestWord\npassphrase=Abc123!@#$%^&*()_+-= ]{};:,\n"},
        {"non-ASCII in the passphrase", "word=TestWord\npassphrase=Abc123!@#$%^&*()_+-=[]{}\xC3\xBC,\n"},
        {"word twice", "word=TestWord\nword=TestWord\n" + pass},
        {"unknown name", "word=TestWord\n" + pass + "salt=x\n"},
        {"line without =", "word=TestWord\n" + pass + "garbage\n"},
        {"blank before =", "word =TestWord\n" + pass},
        {"blank after =", "word= TestWord\n" + pass},
        {"upper-case name", "Word=TestWord\n" + pass},
    };
    for (const auto& c : cases) {
        // A non-empty starting value shows that a refused file stores nothing, not even a word
        // that was well formed on its own.
        std::wstring word = L"unchanged", passphrase = L"unchanged";
        EXPECT_FALSE(ParseSecretKeyFile(c.text, word, passphrase)) << c.name;
        EXPECT_EQ(word, L"unchanged") << c.name;
    }
}

// Restores the built-in settings after each test.
class SecretKeySettings : public ::testing::Test {
protected:
    // Runs also when an ASSERT ends the test early, and before folder_ is destroyed, so the
    // settings do not keep naming a file in that folder.
    ~SecretKeySettings() override { SetSecretKeyFile(L""); }
    TempFolder folder_;
};

TEST_F(SecretKeySettings, KeyFileGivesTheKeyText) {
    std::wstring keyText;
    // No key file has been set yet, so this expects the built-in values; it relies on the
    // environment variable being unset.
    ASSERT_TRUE(SecretKeyText(L"acct", keyText));
    EXPECT_EQ(keyText,
              L"OlvexDoc"
              L"acct"
              L"v9#Lq2@Tz7!Rm4$Wk8%Hs1&Np5*");

    PutFile(folder_.File("key"), kGoodFile);
    ASSERT_TRUE(SetSecretKeyFile(folder_.WideFile("key")));
    ASSERT_TRUE(SecretKeyText(L"acct", keyText));
    EXPECT_EQ(keyText, L"TestWordacctAbc123!@#$%^&*()_+-=[]{};:,");

    // Read when set: a later change of the file needs another SetSecretKeyFile.
    PutFile(folder_.File("key"), "broken");
    // A file named by the host is not opened again for a request, so the broken content goes
    // unnoticed and the earlier values still apply.
    ASSERT_TRUE(SecretKeyText(L"acct", keyText));
    EXPECT_EQ(keyText, L"TestWordacctAbc123!@#$%^&*()_+-=[]{};:,");
}

// Writes under a key file, then changes the settings back and forth: the document opens only while
// the settings it was written with are in force.
TEST_F(SecretKeySettings, DocumentsFollowTheKeyFile) {
    const std::wstring doc = folder_.WideFile("doc.enc");
    const OptionMap secret = {{L"Secret", L"acct"}};
    const Json::Value value = ParseJsonText(L"{\"a\": \"b\"}");

    PutFile(folder_.File("key"), kGoodFile);
    ASSERT_TRUE(SetSecretKeyFile(folder_.WideFile("key")));
    WriteJsonDocument(value, doc, secret);
    EXPECT_EQ(ReadJsonDocument(doc, secret), value);
    // The same file is the "LocalSecret" document of the whole key text.
    EXPECT_EQ(ReadJsonDocument(doc, {{L"LocalSecret", L"TestWordacctAbc123!@#$%^&*()_+-=[]{};:,"}}), value);

    SetSecretKeyFile(L"");
    EXPECT_TRUE(ReadJsonDocument(doc, secret).isNull());  // the built-in settings are other values
    // Naming the file again loads the same values, and the failed read in between left the
    // document as it was.
    ASSERT_TRUE(SetSecretKeyFile(folder_.WideFile("key")));
    EXPECT_EQ(ReadJsonDocument(doc, secret), value);
}

// A named key file that cannot be used stops "Secret" documents instead of reading or writing them under
// other values.
TEST_F(SecretKeySettings, UnusableKeyFileStopsSecretDocuments) {
    const std::wstring doc = folder_.WideFile("doc.enc");
    const OptionMap secret = {{L"Secret", L"acct"}};
    const Json::Value value = ParseJsonText(L"{\"a\": \"b\"}");
    // Written before a key file is named, so that there is a valid document which the refused
    // writes below could damage.
    WriteJsonDocument(value, doc, secret);  // with the built-in settings
    const std::string before = FileBytes(folder_.File("doc.enc"));

    // Three ways for a key file to be unusable: it is absent, its text is malformed, or the path
    // leads to a folder. The empty name in the last row stands for the temporary folder itself.
    const struct {
        const char* name;
        const char* file;
        const char* content;  // null: the file is not made
    } cases[] = {
        {"missing key file", "absent", nullptr},
        {"malformed key file", "bad", "word=short\n"},
        {"a folder", "", nullptr},
    };
    for (const auto& c : cases) {
        if (c.content != nullptr)
            PutFile(folder_.File(c.file), c.content);
        // The call reports failure but still records that the host named a file. That is why the
        // calls below are refused instead of going on with the built-in values.
        EXPECT_FALSE(SetSecretKeyFile(folder_.WideFile(c.file))) << c.name;
        EXPECT_TRUE(ReadJsonDocument(doc, secret).isNull()) << c.name;
        // The write reports nothing, so the next line compares the file's bytes to show that the
        // old document was not replaced or emptied.
        WriteJsonDocument(ParseJsonText(L"[1]"), doc, secret);
        EXPECT_EQ(FileBytes(folder_.File("doc.enc")), before) << c.name;
        // Starts non-empty to show that a failed request clears the text, so a caller cannot go on
        // with an older key.
        std::wstring keyText = L"x";
        EXPECT_FALSE(SecretKeyText(L"acct", keyText)) << c.name;
        EXPECT_TRUE(keyText.empty()) << c.name;
        // "LocalSecret" does not depend on the settings.
        WriteJsonDocument(value, folder_.WideFile("local.enc"), {{L"LocalSecret", L"z"}});
        EXPECT_EQ(ReadJsonDocument(folder_.WideFile("local.enc"), {{L"LocalSecret", L"z"}}), value) << c.name;
    }
    // With the built-in settings back, the first document opens with its original value, which
    // also confirms that none of the refused writes reached it.
    SetSecretKeyFile(L"");
    EXPECT_EQ(ReadJsonDocument(doc, secret), value);
}

}  // namespace
}  // namespace Olvex::Utility
