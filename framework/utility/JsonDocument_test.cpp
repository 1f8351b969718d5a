// JSON document files: every option set, the plain and encrypted file forms, what damaged or missing
// files read as, and the "Secret" key settings.
#include "framework/utility/JsonDocument.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <fstream>

#include <string>
#include <vector>

#include "OlvexUtility/Cipher.h"
#include "framework/json/Json.h"
#include "framework/utility/testing/TempFolder.h"

namespace Olvex::Utility {
namespace {

using testing::FileBytes;
using testing::PutFile;
using testing::TempFolder;

// The built-in "Secret" settings; documents written with them must stay readable in every release.
const std::wstring kBuiltInWord = L"OlvexDoc";
// The tests that join this into a key text hold only while no key file is in force, neither one
// set with SetSecretKeyFile nor one named by the environment variable.
const std::wstring kBuiltInPassphrase = L"v9#Lq2@Tz7!Rm4$Wk8%Hs1&Np5*";

// Each character becomes its low byte and a zero byte, so "{}" plus LF gives 7B 00 7D 00 0A 00.
// This is right only for ASCII: a character above 0xFF would lose its high byte. Texts with other
// characters go through WideToUtf16LE instead.
std::string AsciiUtf16LE(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c));
        bytes.push_back('\0');
    }
    return bytes;
}

// The expected file of an encrypted document, computed with the crypto library alone.
std::string ReferenceCipher(const std::string& plainUtf16LE, const std::wstring& asciiKeyText) {
    const std::string keyBytes = AsciiUtf16LE(asciiKeyText);
    unsigned char key[16];
    unsigned int keyLength = 0;
    // An MD5 digest is 16 bytes, just the size of an AES-128 key, so it is used as the key without
    // stretching or cutting.
    EVP_Digest(keyBytes.data(), keyBytes.size(), key, &keyLength, EVP_md5(), nullptr);
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // PKCS#7 adds 1 to 16 bytes, so one extra block is enough room for any input length.
    std::string out(plainUtf16LE.size() + 16, '\0');
    int n = 0, last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plainUtf16LE.data()),
                      static_cast<int>(plainUtf16LE.size()));
    // The padded last block goes right behind the n bytes that the update call gave out. For a
    // 6-byte text the update gives none (n = 0) and this call gives 16.
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
    EVP_CIPHER_CTX_free(context);
    // Cuts the spare room off: 6 bytes of plaintext reserve 22 bytes, of which 0 + 16 are kept.
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

// Has text outside ASCII, a number held as a string, an array of mixed types, an empty object and
// a surrogate pair written as two units, so a round trip that loses any of these shows up as a
// different styled text.
Json::Value Sample() {
    return ParseJsonText(
        L"{\"Data\": {\"SuspendStr\": \"\u505c\u724c\", \"Count\": \"12\"}, \"List\": [1, 2.5, true, null],"
        L" \"Emoji\": \"\xD83D\xDE00\", \"Empty\": {}}");
}

// Documents are compared by this text, so a read that failed shows as "null" and LF rather than as
// an empty string. It ends its lines with a bare LF; the CR LF of plain files comes in when they
// are written.
std::wstring Styled(const Json::Value& value) {
    return value.toStyledString();
}

struct OptionCase {
    const char* name;
    OptionMap options;
};

// Built once and shared by the tests that must hold for plain and encrypted documents alike. A new
// option set added here is picked up by all of them; the set with both keys takes the path where
// one option has to win over the other.
const std::vector<OptionCase>& AllOptionSets() {
    static const std::vector<OptionCase> cases = {
        {.name = "plain through the cache", .options = {}},
        {.name = "plain without the cache", .options = {{L"NoFileCache", L""}}},
        {.name = "Secret", .options = {{L"Secret", L"acct-1"}}},
        {.name = "LocalSecret", .options = {{L"LocalSecret", L"local key"}}},
        {.name = "Secret and LocalSecret",
         .options = {{L"Secret", L"acct-1"}, {L"LocalSecret", L"local key"}}},
        {.name = "Secret without the cache", .options = {{L"Secret", L""}, {L"NoFileCache", L"1"}}},
    };
    return cases;
}

TEST(JsonDocument, MissingDocumentReadsNullForEveryOptionSet) {
    TempFolder folder;
    for (const OptionCase& c : AllOptionSets()) {
        EXPECT_TRUE(ReadJsonDocument(folder.WideFile("none.json"), c.options).isNull()) << c.name;
        EXPECT_TRUE(ReadJsonDocument(L"", c.options).isNull()) << c.name;
    }
}

TEST(JsonDocument, RoundTripsForEveryOptionSet) {
    TempFolder folder;
    int i = 0;
    for (const OptionCase& c : AllOptionSets()) {
        // A file of its own for each set keeps one case from reading what another wrote, or a
        // stream the cache still holds for the same path.
        const std::wstring path = folder.WideFile("doc" + std::to_string(i++) + ".json");
        WriteJsonDocument(Sample(), path, c.options);
        EXPECT_EQ(Styled(ReadJsonDocument(path, c.options)), Styled(Sample())) << c.name;
        // Written again with another value: the new one reads back.
        WriteJsonDocument(Json::Value(Json::objectValue), path, c.options);
        // The second document is far shorter than the first, so this fails if the tail of the old
        // file is left behind or if the cache still hands out the old content.
        EXPECT_EQ(Styled(ReadJsonDocument(path, c.options)), L"{}\n") << c.name;
    }
}

TEST(JsonDocument, PlainFileIsUtf8WithCrLfAndNoByteOrderMark) {
    TempFolder folder;
    Json::Value value;
    value[L"Name"] = L"\u00fc\u4e2d\xD83D\xDE00";
    value[L"Size"] = 3;
    // The three characters of the name take 2, 3 and 4 bytes: U+00FC is C3 BC, U+4E2D is E4 B8 AD,
    // and the pair D83D DE00 is joined into F0 9F 98 80.
    const std::string expected =
        "{\r\n\t\"Name\" : \"\xC3\xBC\xE4\xB8\xAD\xF0\x9F\x98\x80\",\r\n\t\"Size\" : 3\r\n}\r\n";
    const OptionCase cases[] = {{.name = "through the cache", .options = {}},
                                {.name = "without the cache", .options = {{L"NoFileCache", L""}}}};
    int i = 0;
    for (const OptionCase& c : cases) {
        const std::string file = folder.File("plain" + std::to_string(i++) + ".json");
        // Widening the path byte by byte keeps it the same only while the temporary folder's name
        // is ASCII; Utf8ToWide is the general way.
        WriteJsonDocument(value, std::wstring(file.begin(), file.end()), c.options);
        EXPECT_EQ(FileBytes(file), expected) << c.name;
    }
}

// Takes units as numbers, so lone surrogates can stand next to letters. In a wide literal a hex
// escape runs on over any hex digits that follow it, so \xD83D followed by the letter a would be
// read as one longer number.
std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    for (unsigned u : units)
        text.push_back(static_cast<wchar_t>(u));
    return text;
}

// The platform's files hold each UTF-16 unit as one character; ours hold a pair as one 4-byte sequence.
// Both read as the same units, and a text with lone surrogates is written and read back unchanged.
TEST(JsonDocument, PlainDocumentsKeepEveryTextOfUnits) {
    TempFolder folder;
    // "Pair" holds its two surrogates as 3-byte sequences, ED A0 BD for D83D and ED B8 80 for
    // DE00, while "Four" holds the same character as one 4-byte sequence. "Lone" ends in a high
    // surrogate with no partner.
    const std::string platformBytes =
        "{\r\n\t\"Pair\" : \"\xED\xA0\xBD\xED\xB8\x80\",\r\n\t\"Lone\" : \"a\xED\xA0\xBD\",\r\n"
        "\t\"Four\" : \"\xF0\x9F\x98\x80\"\r\n}\r\n";
    // Members come out sorted by name, not in the order they were read. The two halves in "Pair"
    // are now one 4-byte sequence, while the surrogate in "Lone" has nothing to join with and
    // keeps its 3 bytes.
    const std::string ourBytes =
        "{\r\n\t\"Four\" : \"\xF0\x9F\x98\x80\",\r\n\t\"Lone\" : \"a\xED\xA0\xBD\",\r\n"
        "\t\"Pair\" : \"\xF0\x9F\x98\x80\"\r\n}\r\n";
    const OptionCase options[] = {{"cache", {}}, {"no cache", {{L"NoFileCache", L""}}}};
    int i = 0;
    for (const OptionCase& o : options) {
        const std::string file = folder.File("units" + std::to_string(i++) + ".json");
        const std::wstring path = Utf8ToWide(file);
        PutFile(file, platformBytes);
        Json::Value value = ReadJsonDocument(path, o.options);
        EXPECT_EQ(value[L"Pair"].asString(), Units({0xD83D, 0xDE00})) << o.name;
        EXPECT_EQ(value[L"Four"].asString(), Units({0xD83D, 0xDE00})) << o.name;
        EXPECT_EQ(value[L"Lone"].asString(), Units({'a', 0xD83D})) << o.name;

        WriteJsonDocument(value, path, o.options);
        EXPECT_EQ(FileBytes(file), ourBytes) << o.name;
        // Compares the values themselves, not their styled text, so the change of byte form on
        // disk must not show in the units.
        EXPECT_EQ(ReadJsonDocument(path, o.options), value) << o.name;

        // Lone and misordered surrogates in values and names survive a write and a read.
        Json::Value odd;
        // DE00 before D83D is a low half followed by a high half, which is no pair and must not be
        // joined; DBFF is a high half at the very end of the text. The member name starts with a
        // lone low half, so names are tested as well as values.
        odd[Units({0xDC00, 'k'})] = Units({0xDE00, 0xD83D, 'x', 0xDBFF});
        odd[L"end"] = Units({0xD800});
        WriteJsonDocument(odd, path, o.options);
        EXPECT_EQ(ReadJsonDocument(path, o.options), odd) << o.name;
    }
}

TEST(JsonDocument, PlainReadSkipsByteOrderMarkAndTakesBothLineEnds) {
    TempFolder folder;
    // The value of "a" holds an escaped line break, a backslash and the letter n in the file.
    // Turning line ends around must leave it alone, and all four forms must give the same value.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"CR LF", "{\r\n\t\"a\" : \"x\\ny\",\r\n\t\"b\" : [ 1, 2 ]\r\n}\r\n"},
        {"LF", "{\n\t\"a\" : \"x\\ny\",\n\t\"b\" : [ 1, 2 ]\n}\n"},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF{\r\n\"a\" : \"x\\ny\", \"b\" : [1,2]}"},
        {"byte-order mark and LF", "\xEF\xBB\xBF{\"a\":\"x\\ny\",\n\"b\":[1,2]}\n"},
    };
    const OptionCase options[] = {{.name = "cache", .options = {}},
                                  {.name = "no cache", .options = {{L"NoFileCache", L""}}}};
    int i = 0;
    for (const auto& f : files) {
        for (const OptionCase& o : options) {
            const std::string file = folder.File("in" + std::to_string(i++) + ".json");
            PutFile(file, f.bytes);
            const Json::Value value = ReadJsonDocument(std::wstring(file.begin(), file.end()), o.options);
            EXPECT_EQ(value.toFastString(), L"{\"a\":\"x\\ny\",\"b\":[1,2]}") << f.name << " / " << o.name;
        }
    }
}

// A syntax error, or nesting deeper than the reader allows, reads as what was read up to it; the reader's
// own form of that is ParseJsonText's.
TEST(JsonDocument, BrokenTextReadsAsThePartBeforeTheError) {
    TempFolder folder;
    // The brackets are balanced, so only the reader's depth limit can stop it, not a syntax error.
    const std::string deep = std::string(1500, '[') + std::string(1500, ']');
    const struct {
        const char* name;
        std::string text;
    } texts[] = {
        {"syntax error", "{\"a\" : 1, \"b\" : }"},
        {"truncated", "{\"a\" : [1, 2"},
        {"nested too deep", deep},
        {"nested too deep inside an object", "{\"x\": " + deep + "}"},
        {"not JSON", "hello"},
        {"empty", ""},
    };
    const OptionCase options[] = {{.name = "cache", .options = {}},
                                  {.name = "no cache", .options = {{L"NoFileCache", L""}}}};
    int i = 0;
    for (const auto& t : texts) {
        const std::wstring wide(t.text.begin(), t.text.end());
        // The parser itself supplies the expected value, so the test checks that the file paths
        // add or lose nothing, whatever the parser keeps of a broken text.
        const std::wstring expected = Styled(ParseJsonText(wide));
        for (const OptionCase& o : options) {
            const std::string file = folder.File("broken" + std::to_string(i++) + ".json");
            PutFile(file, t.text);
            // Declared outside the macro so that the result is still there to compare after the
            // no-throw check.
            Json::Value value;
            EXPECT_NO_THROW(value = ReadJsonDocument(std::wstring(file.begin(), file.end()), o.options))
                << t.name << " / " << o.name;
            EXPECT_EQ(Styled(value), expected) << t.name << " / " << o.name;
        }
        // The same text encrypted.
        const std::string file = folder.File("broken" + std::to_string(i++) + ".enc");
        std::wstring keyText = L"k";
        // An empty text is stored as an empty file, not as its ciphertext: padding would turn zero
        // bytes into a full block of 16. An empty file holds no block to decrypt, hence the null
        // expected below.
        PutFile(file, t.text.empty() ? std::string() : ReferenceCipher(AsciiUtf16LE(wide), keyText));
        Json::Value value;
        EXPECT_NO_THROW(value = ReadEncryptedJsonFile(std::wstring(file.begin(), file.end()), keyText))
            << t.name;
        EXPECT_EQ(Styled(value), t.text.empty() ? L"null\n" : expected) << t.name;
    }
}

// {} is the 3 characters {, }, LF: 6 bytes of plaintext, so one block of ciphertext.
TEST(JsonDocument, ReadTellsWhetherTheWholeFileWasRead) {
    TempFolder folder;
    const OptionMap plain;
    const OptionMap noCache = {{L"NoFileCache", L""}};
    const OptionMap secret = {{L"LocalSecret", L"k"}};
    const OptionMap otherSecret = {{L"LocalSecret", L"other"}};
    const std::string empty;
    const std::string whole = "{\"A\":{\"k\":\"v\"}}";
    // The comma after "v" stops the reader inside "A", so "B" is never reached. Writing back what
    // was read would drop "B", which is the loss that kPartly warns of.
    const std::string broken = "{\"A\":{\"k\":\"v\",}, \"B\":{\"keep\":\"me\"}}";
    const struct {
        const char* name;
        const std::string* bytes;      // null: no file
        const OptionMap* writtenWith;  // the bytes as an encrypted document's, when set
        const OptionMap* options;
        DocumentRead read;
    } cases[] = {
        {.name = "missing",
         .bytes = nullptr,
         .writtenWith = nullptr,
         .options = &plain,
         .read = DocumentRead::kNoFile},
        {.name = "missing, encrypted",
         .bytes = nullptr,
         .writtenWith = nullptr,
         .options = &secret,
         .read = DocumentRead::kNoFile},
        {.name = "empty",
         .bytes = &empty,
         .writtenWith = nullptr,
         .options = &plain,
         .read = DocumentRead::kNoFile},
        {.name = "whole",
         .bytes = &whole,
         .writtenWith = nullptr,
         .options = &plain,
         .read = DocumentRead::kWhole},
        {.name = "whole, no cache",
         .bytes = &whole,
         .writtenWith = nullptr,
         .options = &noCache,
         .read = DocumentRead::kWhole},
        {.name = "broken",
         .bytes = &broken,
         .writtenWith = nullptr,
         .options = &plain,
         .read = DocumentRead::kPartly},
        {.name = "broken, no cache",
         .bytes = &broken,
         .writtenWith = nullptr,
         .options = &noCache,
         .read = DocumentRead::kPartly},
        {.name = "encrypted",
         .bytes = &whole,
         .writtenWith = &secret,
         .options = &secret,
         .read = DocumentRead::kWhole},
        {.name = "encrypted, other key",
         .bytes = &whole,
         .writtenWith = &secret,
         .options = &otherSecret,
         .read = DocumentRead::kPartly},
        {.name = "plain read as encrypted",
         .bytes = &whole,
         .writtenWith = nullptr,
         .options = &secret,
         .read = DocumentRead::kPartly},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string file = folder.File("read" + std::to_string(i++) + ".json");
        const std::wstring path = Utf8ToWide(file);
        // Three ways to set up a case: a document encrypted with the options in writtenWith, the
        // raw bytes as they are, or no file at all when bytes is null.
        if (c.bytes != nullptr && c.writtenWith != nullptr)
            WriteJsonDocument(ParseJsonText(Utf8ToWide(*c.bytes)), path, *c.writtenWith);
        else if (c.bytes != nullptr)
            PutFile(file, *c.bytes);
        // Starts at kWhole, so a read that returns early without setting it fails every case that
        // expects another result.
        DocumentRead read = DocumentRead::kWhole;
        ReadJsonDocument(path, *c.options, read);
        EXPECT_EQ(read, c.read) << c.name;
    }

    // A folder in the document's place, or a pipe, cannot be read, but something is there.
    ASSERT_EQ(mkdir(folder.File("folder.json").c_str(), 0700), 0);
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. The read has to come back without waiting, or the test hangs.
    ASSERT_EQ(mkfifo(folder.File("pipe.json").c_str(), 0600), 0);
    for (const char* name : {"folder.json", "pipe.json"}) {
        for (const OptionMap* options : {&plain, &noCache, &secret}) {
            DocumentRead read = DocumentRead::kWhole;
            EXPECT_TRUE(ReadJsonDocument(Utf8ToWide(folder.File(name)), *options, read).isNull()) << name;
            EXPECT_EQ(read, DocumentRead::kPartly) << name;
        }
    }
}

TEST(JsonDocument, KeptFileOutlivesTheReplacementOfTheOriginal) {
    TempFolder folder;
    const std::string original = folder.File("doc.json");
    const std::string kept = folder.File("doc.json.kept");
    PutFile(original, "old bytes");
    // Set explicitly because the mode of a new file depends on the process's umask. The kept file
    // must show the same bits, whether it is a hard link or a copy.
    ASSERT_EQ(chmod(original.c_str(), 0640), 0);
    EXPECT_EQ(KeepFileAs(Utf8ToWide(original), Utf8ToWide(kept)), KeepResult::kKept);
    // A hard link shares the old file's content, so it keeps the old bytes only because the write
    // renames a new file over the path. Writing into the existing file would change both names at
    // once.
    WriteJsonDocument(Sample(), Utf8ToWide(original), {});
    EXPECT_EQ(FileBytes(kept), "old bytes");
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A name already in use is never replaced.
    EXPECT_EQ(KeepFileAs(Utf8ToWide(original), Utf8ToWide(kept)), KeepResult::kNameTaken);
    EXPECT_EQ(FileBytes(kept), "old bytes");
    EXPECT_EQ(KeepFileAs(Utf8ToWide(folder.File("none.json")), Utf8ToWide(folder.File("none.kept"))),
              KeepResult::kNoFile);
    // A missing original must not leave an empty file at the new name.
    EXPECT_FALSE(std::ifstream(folder.File("none.kept")).good());

    // Through a symbolic link the file itself is kept, not the link.
    const std::string target = folder.File("target.json");
    const std::string link = folder.File("link.json");
    PutFile(target, "target bytes");
    // The link's target is relative and is looked up from the link's own folder. A kept link in
    // this folder would lead to target.json again instead of holding the bytes itself.
    ASSERT_EQ(symlink("target.json", link.c_str()), 0);
    EXPECT_EQ(KeepFileAs(Utf8ToWide(link), Utf8ToWide(folder.File("link.kept"))), KeepResult::kKept);
    WriteJsonDocument(Sample(), Utf8ToWide(link), {});
    EXPECT_EQ(FileBytes(folder.File("link.kept")), "target bytes");
}

TEST(JsonDocument, EncryptedEmptyObjectIsOneKnownBlock) {
    TempFolder folder;
    // The length is given because the text has zero bytes in it; without it the string would end
    // after the first byte. Padding then adds 10 bytes to these 6 to fill the block.
    const std::string plain("\x7B\x00\x7D\x00\x0A\x00", 6);
    const struct {
        const char* name;
        OptionMap options;
        std::wstring keyText;
    } cases[] = {
        {"LocalSecret", {{L"LocalSecret", L"pw"}}, L"pw"},
        {"Secret", {{L"Secret", L"pw"}}, kBuiltInWord + L"pw" + kBuiltInPassphrase},
        {"Secret with an empty value", {{L"Secret", L""}}, kBuiltInWord + kBuiltInPassphrase},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string file = folder.File("empty" + std::to_string(i++) + ".enc");
        WriteJsonDocument(Json::Value(Json::objectValue), std::wstring(file.begin(), file.end()), c.options);
        const std::string bytes = FileBytes(file);
        EXPECT_EQ(bytes.size(), 16u) << c.name;
        EXPECT_EQ(bytes, ReferenceCipher(plain, c.keyText)) << c.name;
    }
}

TEST(JsonDocument, EncryptedFileHoldsOnlyTheCiphertextOfTheUtf16Text) {
    TempFolder folder;
    const std::string file = folder.File("sample.enc");
    const std::wstring path(file.begin(), file.end());
    ASSERT_TRUE(WriteEncryptedJsonFile(Sample(), path, L"key text"));
    const std::wstring styled = Styled(Sample());
    const std::string bytes = FileBytes(file);
    // Two bytes a unit, rounded down to whole blocks, plus one block for the padded end. 3 units
    // are 6 bytes and give 0 + 16 = 16; 8 units are 16 bytes and give 16 + 16 = 32, as a text that
    // fills its blocks still gets a block of padding.
    EXPECT_EQ(bytes.size(), ((2 * styled.size()) >> 4 << 4) + 16);
    // The sample has characters outside ASCII, so its bytes come from WideToUtf16LE; the ASCII key
    // text can still go through the reference helper.
    EXPECT_EQ(bytes, ReferenceCipher(WideToUtf16LE(styled), L"key text"));
}

TEST(JsonDocument, EncryptedWriteOverALongerFileLeavesExactlyTheNewCiphertext) {
    TempFolder folder;
    const std::string file = folder.File("shrink.enc");
    const std::wstring path(file.begin(), file.end());
    // Longer than the new ciphertext by far. Bytes left over from it would be decrypted as further
    // blocks and spoil the padding at the end.
    PutFile(file, std::string(5000, 'x'));
    ASSERT_TRUE(WriteEncryptedJsonFile(Json::Value(Json::objectValue), path, L"k"));
    EXPECT_EQ(FileBytes(file).size(), 16u);
    EXPECT_EQ(Styled(ReadEncryptedJsonFile(path, L"k")), L"{}\n");
}

TEST(JsonDocument, EncryptedDocumentNeedsItsOwnKey) {
    TempFolder folder;
    const std::wstring path = folder.WideFile("keyed.enc");
    const OptionMap both = {{L"Secret", L"a"}, {L"LocalSecret", L"b"}};
    // With both options given the document is encrypted under the "Secret" key text and
    // "LocalSecret" has no part in it, which the cases below check from both sides.
    WriteJsonDocument(Sample(), path, both);
    const struct {
        const char* name;
        OptionMap options;
        bool readable;
    } cases[] = {
        {"Secret decides when both are given", {{L"Secret", L"a"}}, true},
        {"both again", both, true},
        {"LocalSecret of the other option", {{L"LocalSecret", L"b"}}, false},
        {"LocalSecret with the Secret's value", {{L"LocalSecret", L"a"}}, false},
        {"Secret with another value", {{L"Secret", L"b"}}, false},
        {"read as plain", {{L"NoFileCache", L""}}, false},
    };
    for (const auto& c : cases) {
        const Json::Value value = ReadJsonDocument(path, c.options);
        if (c.readable) {
            EXPECT_EQ(Styled(value), Styled(Sample())) << c.name;
        } else {
            // Only a difference is asked for, since reading ciphertext as plain text need not give
            // null; it gives whatever the parser makes of the bytes.
            EXPECT_NE(Styled(value), Styled(Sample())) << c.name;
        }
    }
    // The key texts of "Secret" and "LocalSecret" differ, so a wrong-option read gives null.
    EXPECT_TRUE(ReadJsonDocument(path, {{L"LocalSecret", L"a"}}).isNull());
}

TEST(JsonDocument, DamagedEncryptedFileReadsNull) {
    TempFolder folder;
    // The text is 10 characters, 20 bytes, so the ciphertext is two blocks. Cut to 17 bytes it is
    // one block and a single byte of the next. A changed byte in the last block scrambles that
    // whole block when decrypted, the padding included.
    const std::string good = ReferenceCipher(AsciiUtf16LE(L"{\"a\" : 1}\n"), L"k");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not whole blocks", good.substr(0, 17)},
        {"last block damaged", good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 0x5A)},
        {"one byte", "x"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string file = folder.File("damaged" + std::to_string(i++) + ".enc");
        PutFile(file, c.bytes);
        EXPECT_TRUE(
            ReadJsonDocument(std::wstring(file.begin(), file.end()), {{L"LocalSecret", L"k"}}).isNull())
            << c.name;
    }
}

TEST(JsonDocument, WritesCreateNoFolder) {
    TempFolder folder;
    int i = 0;
    for (const OptionCase& c : AllOptionSets()) {
        const std::string file = folder.File("missing" + std::to_string(i++) + "/doc.json");
        WriteJsonDocument(Sample(), std::wstring(file.begin(), file.end()), c.options);
        // FileBytes gives this marker for a file that is not there, so it cannot be mistaken for
        // an empty file.
        EXPECT_EQ(FileBytes(file), "<missing>") << c.name;
    }
    // WriteJsonDocument reports nothing, so the failure result can be checked only through the
    // function that returns it.
    EXPECT_FALSE(WriteEncryptedJsonFile(Sample(), folder.WideFile("no/such.enc"), L"k"));
    EXPECT_FALSE(WriteEncryptedJsonFile(Sample(), L"", L"k"));
    EXPECT_TRUE(ReadEncryptedJsonFile(L"", L"k").isNull());
}

TEST(JsonDocument, BackslashesSeparateFolders) {
    TempFolder folder;
    const std::string sub = folder.File("TradeCfg");
    ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
    const std::wstring path =
        std::wstring(folder.Path().begin(), folder.Path().end()) + L"\\TradeCfg\\a.json";
    WriteJsonDocument(Sample(), path, {{L"NoFileCache", L""}});
    // On POSIX systems a backslash is an ordinary character in a file name. Without the conversion
    // the document would land next to the folder, under one long name, and not inside it.
    EXPECT_NE(FileBytes(sub + "/a.json"), "<missing>");
    // Written without the cache and read through it, so both ways must turn the backslashes into
    // the same path.
    EXPECT_EQ(Styled(ReadJsonDocument(path, {})), Styled(Sample()));
}

TEST(JsonDocument, WriteIntoAFolderPathFailsQuietly) {
    TempFolder folder;
    const std::string sub = folder.File("dir.json");
    ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
    for (const OptionCase& c : AllOptionSets()) {
        // A file cannot be renamed over a folder, so the replacement fails at its last step at the
        // latest, and the caller must notice nothing.
        EXPECT_NO_THROW(WriteJsonDocument(Sample(), std::wstring(sub.begin(), sub.end()), c.options))
            << c.name;
        EXPECT_TRUE(ReadJsonDocument(std::wstring(sub.begin(), sub.end()), c.options).isNull()) << c.name;
    }
}

}  // namespace
}  // namespace Olvex::Utility
