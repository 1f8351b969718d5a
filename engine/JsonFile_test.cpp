// The configuration files: reads through the cache and the document, the three write modes, removal by
// key and by section, saves, and the private-profile form of the base class.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "engine/JsonFile.h"
#include "engine/UtcClock.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"

namespace {

using Olvex::Utility::testing::TempFolder;
namespace Utility = Olvex::Utility;

using Json::testing::J;

// Runs CJsonFile and CIniFile against real files in a temporary folder and compares what the
// object answers with the bytes left on the disk. A text or integer read is answered from the
// cache first, then from the loaded document, then from the caller's default, and its result stays
// in the cache. A test that wants an answer untouched by earlier reads therefore builds a new
// object instead of using the shared one. The tests put a file in place before they call SetPath,
// and call SetPath again to have another document taken up. Writes differ by mode: at once, at the
// next Save, or into the cache alone.
class JsonFileTest : public ::testing::Test {
protected:
    // The folder member is declared before path and so is already constructed when this
    // initialiser asks it for a name. Members are built in the order of their declaration, so
    // moving path above folder would break this.
    JsonFileTest() : path(folder.WideFile("account.json")) {}

    // Puts a document on the disk behind the file cache's back.
    void WriteRaw(const std::string& text) {
        // Binary mode keeps line ends as the test gives them, and truncation stops a shorter text
        // from leaving the tail of a longer one. The stream closes at the end of the function, so
        // the text is on the disk when the caller goes on.
        std::ofstream out(folder.File("account.json"), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A file that cannot be opened yields an empty string, the same as an empty file, so a test
    // that must tell the two apart has to look at the folder. Binary mode leaves CR LF visible.
    std::string RawText() const {
        std::ifstream in(folder.File("account.json"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The document now on the disk; null when there is no file.
    Json::Value OnDisk() const { return J(Utility::Utf8ToWide(RawText())); }

    // The result is taken up to the first zero character, so this relies on GetString ending its
    // text inside the buffer. The '#' fill means that a zero found there was written by the call
    // and was not left over from the setup.
    std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue = L"dflt",
                      int bufferLen = 64) {
        std::vector<wchar_t> buffer(static_cast<size_t>(bufferLen) + 1, L'#');
        file.GetString(section, key, defaultValue, buffer.data(), bufferLen);
        return buffer.data();
    }

    TempFolder folder;
    std::wstring path;
    CJsonFile file;
};

// Null, array and object values count as absent and give the default, and so does a section that
// is itself no object, such as Flat. A value that exists but is no number gives 0 and not the
// default: true reads as the text "true" and as the integer 0, while 2.5 is cut to 2.
TEST_F(JsonFileTest, ReadsTextsNumbersAndBooleansOfTheDocument) {
    WriteRaw(R"({"Data": {"S": "text", "I": 12, "R": 2.5, "B": true, "N": null, "A": [1], "O": {}},
                "Flat": "x"})");
    file.SetPath(path.c_str());
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        std::wstring text;
        int number;
    };
    const std::vector<Case> cases = {
        {.section = L"Data", .key = L"S", .text = L"text", .number = 0},
        {.section = L"Data", .key = L"I", .text = L"12", .number = 12},
        {.section = L"Data", .key = L"R", .text = L"2.5", .number = 2},
        {.section = L"Data", .key = L"B", .text = L"true", .number = 0},
        {.section = L"Data", .key = L"N", .text = L"dflt", .number = 7},
        {.section = L"Data", .key = L"A", .text = L"dflt", .number = 7},
        {.section = L"Data", .key = L"O", .text = L"dflt", .number = 7},
        {.section = L"Data", .key = L"none", .text = L"dflt", .number = 7},
        {.section = L"Flat", .key = L"x", .text = L"dflt", .number = 7},
        {.section = L"Gone", .key = L"S", .text = L"dflt", .number = 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(std::wstring(c.section) + L"." + c.key));
        // GetInt and GetString need separate objects, because GetInt caches the text of its
        // result. With one object, key S would be cached as "0" by the first call and the second
        // would return "0" instead of "text".
        CJsonFile fresh;
        fresh.SetPath(path.c_str());
        EXPECT_EQ(fresh.GetInt(c.section, c.key, 7), c.number);
        std::vector<wchar_t> buffer(64);
        CJsonFile other;
        other.SetPath(path.c_str());
        other.GetString(c.section, c.key, L"dflt", buffer.data(), 64);
        EXPECT_EQ(std::wstring(buffer.data()), c.text);
    }
}

// Conversion skips leading blanks, takes a sign and stops at the first character that is no digit,
// so " -3x" gives -3. A text without digits gives 0 and not the default 5, since the key does
// exist. A number too large for an int is held at the largest one, 2147483647.
TEST_F(JsonFileTest, IntegersOfStoredTexts) {
    WriteRaw(R"({"D": {"abc": "abc", "twelve": "12", "neg": " -3x", "big": "99999999999"}})");
    file.SetPath(path.c_str());
    EXPECT_EQ(file.GetInt(L"D", L"abc", 5), 0);
    EXPECT_EQ(file.GetInt(L"D", L"twelve", 5), 12);
    EXPECT_EQ(file.GetInt(L"D", L"neg", 5), -3);
    EXPECT_EQ(file.GetInt(L"D", L"big", 5), 2147483647);
    // The result's text is what the cache keeps.
    EXPECT_EQ(Read(L"D", L"neg"), L"-3");
}

TEST_F(JsonFileTest, MissingFileGivesAndCachesDefaults) {
    file.SetPath(path.c_str());
    EXPECT_EQ(file.GetInt(L"D", L"i", 9), 9);
    EXPECT_EQ(Read(L"D", L"s", L"first"), L"first");
    // The value 1 is a marker: it has to be replaced by the default [2], which shows that the call
    // assigns its output even when there is no file.
    Json::Value out = J(L"1");
    file.GetJson(L"D", L"j", J(L"[2]"), out);
    EXPECT_EQ(out, J(L"[2]"));

    // Both defaults were cached: other defaults do not replace them.
    EXPECT_EQ(file.GetInt(L"D", L"i", 1), 9);
    EXPECT_EQ(Read(L"D", L"s", L"second"), L"first");
    std::wstring cached;
    EXPECT_TRUE(file.FindCached(L"D", L"i", cached));
    EXPECT_EQ(cached, L"9");
    // GetJson handed out its default above but left nothing in the cache, unlike GetInt and
    // GetString.
    EXPECT_FALSE(file.FindCached(L"D", L"j", cached));
}

// The first read settles the answer for a missing key as well as for one that was found. Key t is
// cached as "dflt", so it stays "dflt" after the file has gained a real t, just as s stays "old".
TEST_F(JsonFileTest, CachedTextOutlivesChangesOnDisk) {
    WriteRaw(R"({"D": {"s": "old"}})");
    file.SetPath(path.c_str());
    EXPECT_EQ(Read(L"D", L"s"), L"old");
    EXPECT_EQ(Read(L"D", L"t"), L"dflt");
    WriteRaw(R"({"D": {"s": "new", "t": "there"}})");
    EXPECT_EQ(Read(L"D", L"s"), L"old");
    EXPECT_EQ(Read(L"D", L"t"), L"dflt");
}

// The length includes the terminator, so a buffer of 4 takes three characters of "abcdefgh" and a
// buffer of 3 takes two of "123456". The cut text is what gets cached, which means that the first
// caller's buffer size decides what later callers with room for 64 receive.
TEST_F(JsonFileTest, LongTextIsCutAndTheCutTextCached) {
    WriteRaw(R"({"D": {"s": "abcdefgh"}})");
    file.SetPath(path.c_str());
    EXPECT_EQ(Read(L"D", L"s", L"", 4), L"abc");
    EXPECT_EQ(Read(L"D", L"s", L"", 64), L"abc");
    EXPECT_EQ(Read(L"D", L"d", L"123456", 3), L"12");
    EXPECT_EQ(Read(L"D", L"d", L"", 64), L"12");
}

// A null buffer or a length of zero ends the call before anything is cached. An ordinary miss
// would have cached "dflt", and that would then hide the defaults of later callers.
TEST_F(JsonFileTest, NoBufferIsLeftAlone) {
    file.SetPath(path.c_str());
    file.GetString(L"D", L"s", L"dflt", nullptr, 10);
    wchar_t buffer[4] = L"xyz";
    file.GetString(L"D", L"s", L"dflt", buffer, 0);
    EXPECT_EQ(std::wstring(buffer), L"xyz");
    std::wstring cached;
    EXPECT_FALSE(file.FindCached(L"D", L"s", cached));
}

TEST_F(JsonFileTest, GetJsonReadsTheDocumentOnly) {
    WriteRaw(R"({"D": {"j": {"a": [1, 2]}, "n": null}, "S": 3})");
    file.SetPath(path.c_str());
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        std::wstring expected;
    };
    // The expected texts are JSON, which is why the default appears with its quotes. A stored null
    // is treated like a missing key, and a section that holds a number, such as S, like a missing
    // section.
    const std::vector<Case> cases = {
        {.section = L"D", .key = L"j", .expected = LR"({"a": [1, 2]})"},
        {.section = L"D", .key = L"n", .expected = L"\"dflt\""},
        {.section = L"D", .key = L"x", .expected = L"\"dflt\""},
        {.section = L"S", .key = L"x", .expected = L"\"dflt\""},
        {.section = L"X", .key = L"x", .expected = L"\"dflt\""},
    };
    for (const Case& c : cases) {
        Json::Value out;
        file.GetJson(c.section, c.key, Json::Value(L"dflt"), out);
        EXPECT_EQ(out, J(c.expected)) << Utility::WideToUtf8(c.key);
    }
    // A cached text is not a stored value.
    file.SetString(L"D", L"x", L"cached", 0);
    Json::Value out;
    file.GetJson(L"D", L"x", Json::Value(L"dflt"), out);
    EXPECT_EQ(out, Json::Value(L"dflt"));
}

// What each write mode does to the cache, the file, and the file after a save.
TEST_F(JsonFileTest, WriteModes) {
    struct Case {
        int mode;
        bool onDiskAtOnce;
        bool onDiskAfterSave;
    };
    // Modes other than the two named constants, a negative one included, change the cache and
    // nothing else: even a later Save leaves the value out of the file.
    const std::vector<Case> cases = {
        {.mode = CFG_WRITE_NOW, .onDiskAtOnce = true, .onDiskAfterSave = true},
        {.mode = CFG_WRITE_ON_SAVE, .onDiskAtOnce = false, .onDiskAfterSave = true},
        {.mode = 0, .onDiskAtOnce = false, .onDiskAfterSave = false},
        {.mode = 1, .onDiskAtOnce = false, .onDiskAfterSave = false},
        {.mode = 4, .onDiskAtOnce = false, .onDiskAfterSave = false},
        {.mode = -1, .onDiskAtOnce = false, .onDiskAfterSave = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The file is put back for each mode, since the write of one case would otherwise show up
        // as a member s in the checks of the next.
        WriteRaw(R"({"Keep": {"k": "v"}, "D": {"old": "1"}})");
        CJsonFile target;
        target.SetPath(path.c_str());
        target.SetString(L"D", L"s", L"written", c.mode);
        std::vector<wchar_t> buffer(32);
        target.GetString(L"D", L"s", L"dflt", buffer.data(), 32);
        // The new value is readable at once in every mode listed, whether or not it has reached
        // the disk.
        EXPECT_EQ(std::wstring(buffer.data()), L"written");
        EXPECT_EQ(OnDisk()[L"D"].isMember(L"s"), c.onDiskAtOnce);
        target.Save();
        const Json::Value saved = OnDisk();
        EXPECT_EQ(saved[L"D"].isMember(L"s"), c.onDiskAfterSave);
        // A save writes the whole loaded document.
        EXPECT_EQ(saved[L"Keep"], J(LR"({"k": "v"})"));
        EXPECT_EQ(saved[L"D"][L"old"], Json::Value(L"1"));
    }
}

// The second call writes the whole document, yet the value set with mode 0 does not go along with
// it, because that value lives in the cache and not in the document. It remains readable through
// the same object.
TEST_F(JsonFileTest, CachedOnlyValueNeverReachesTheFile) {
    WriteRaw(R"({"D": {}})");
    file.SetPath(path.c_str());
    file.SetString(L"D", L"mine", L"only here", 0);
    file.SetString(L"D", L"other", L"now", CFG_WRITE_NOW);
    EXPECT_EQ(OnDisk(), J(LR"({"D": {"other": "now"}})"));
    EXPECT_EQ(Read(L"D", L"mine"), L"only here");
}

// SetInt stores the JSON string "-42" and not a JSON number. A reader of the file that expects a
// number type has to allow for that.
TEST_F(JsonFileTest, IntegersAreStoredAsDecimalText) {
    file.SetPath(path.c_str());
    file.SetInt(L"D", L"i", -42, CFG_WRITE_NOW);
    EXPECT_EQ(OnDisk(), J(LR"({"D": {"i": "-42"}})"));
    EXPECT_EQ(file.GetInt(L"D", L"i", 0), -42);
}

// A write needs an object at the root and another at the section. Whatever else stands there is
// replaced: an array, a bare number or unparsable text at the root, and the string "flat" at the
// section D. What was replaced is not merged into the new object.
TEST_F(JsonFileTest, WriteNowMakesObjectsOfWhatIsNone) {
    for (const std::string& stored : {std::string("[1, 2]"), std::string(R"({"D": "flat"})"),
                                      std::string("7"), std::string("not json")}) {
        SCOPED_TRACE(stored);
        WriteRaw(stored);
        CJsonFile target;
        target.SetPath(path.c_str());
        target.SetString(L"D", L"k", L"v", CFG_WRITE_NOW);
        EXPECT_EQ(OnDisk()[L"D"], J(LR"({"k": "v"})"));
    }
}

// This compares the exact bytes, so a change of indentation, of the blanks around the colon or of
// the line ends fails here. Nested braces open on a line of their own, lines end in CR LF with one
// after the last brace, and characters outside ASCII are written as UTF-8 and not as escapes.
TEST_F(JsonFileTest, DocumentIsPlainStyledTextWithCrLf) {
    file.SetPath(path.c_str());
    file.SetString(L"数据", L"键", L"值", CFG_WRITE_NOW);
    const std::string text = RawText();
    EXPECT_EQ(text, "{\r\n\t\"数据\" : \r\n\t{\r\n\t\t\"键\" : \"值\"\r\n\t}\r\n}\r\n");
}

TEST_F(JsonFileTest, SaveKeepsDeferredEntriesForEverySave) {
    file.SetPath(path.c_str());
    file.SetString(L"D", L"later", L"1", CFG_WRITE_ON_SAVE);
    file.Save();
    EXPECT_EQ(OnDisk(), J(LR"({"D": {"later": "1"}})"));
    // Another document at the same path; the deferred entry is applied to it as well.
    WriteRaw(R"({"E": {"e": "x"}})");
    // Setting the same path again makes the object take up the new document; without this call the
    // save would write the one loaded earlier. The entry survives its first save, so the result
    // holds both D.later and E.e.
    file.SetPath(path.c_str());
    file.Save();
    EXPECT_EQ(OnDisk(), J(LR"({"D": {"later": "1"}, "E": {"e": "x"}})"));
}

// A later write or removal of a key in any mode drops its deferred entry, so no save puts back an older
// value.
TEST_F(JsonFileTest, LaterChangeOfAKeyDropsItsDeferredEntry) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each receives the object it is to change.
        void (*change)(CJsonFile&);
        std::wstring expected;  // the document after the save
    };
    // In the cache-only case the file keeps "disk": the new value is not meant for the file, and
    // the older deferred "old" must not come back either. The two removals use mode 0 and still
    // show after the save, because a removal changes the loaded document whatever its mode.
    const std::vector<Case> cases = {
        {.name = "write now",
         .change = [](CJsonFile& f) { f.SetString(L"D", L"k", L"new", CFG_WRITE_NOW); },
         .expected = LR"({"D": {"k": "new", "other": "o"}})"},
        {.name = "cache only",
         .change = [](CJsonFile& f) { f.SetString(L"D", L"k", L"new", 0); },
         .expected = LR"({"D": {"k": "disk", "other": "o"}})"},
        {.name = "deferred again",
         .change = [](CJsonFile& f) { f.SetString(L"D", L"k", L"new", CFG_WRITE_ON_SAVE); },
         .expected = LR"({"D": {"k": "new", "other": "o"}})"},
        {.name = "remove key",
         .change = [](CJsonFile& f) { f.Remove(L"D", L"k", 0); },
         .expected = LR"({"D": {"other": "o"}})"},
        {.name = "remove section",
         .change = [](CJsonFile& f) { f.Remove(L"D", L"", 0); },
         .expected = LR"({})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(R"({"D": {"k": "disk", "other": "o"}})");
        CJsonFile target;
        target.SetPath(path.c_str());
        target.SetString(L"D", L"k", L"old", CFG_WRITE_ON_SAVE);
        // This second deferred entry shows how far a change reaches. A change of k leaves it in
        // force, while removing the section has to drop it too, or the save would create D again
        // and the expected document would not be empty.
        target.SetString(L"D", L"other", L"o", CFG_WRITE_ON_SAVE);
        c.change(target);
        // Only the write-now case has written anything yet.
        const bool writtenNow = std::string(c.name) == "write now";
        EXPECT_EQ(OnDisk()[L"D"][L"k"], Json::Value(writtenNow ? L"new" : L"disk"));
        target.Save();
        EXPECT_EQ(OnDisk(), J(c.expected));
    }
}

TEST_F(JsonFileTest, RemoveByKeyAndBySection) {
    struct Case {
        const wchar_t* key;
        int mode;
        std::wstring onDisk;  // right after the removal
    };
    const std::wstring before = LR"({"D": {"a": "1", "b": "2"}, "E": {"e": "3"}})";
    // An empty key and a null key both stand for the whole section. The mode decides when the file
    // changes, not whether the removal takes place, so the cases with CFG_WRITE_ON_SAVE and 0 find
    // the file as it was at first. Removing a key that does not exist changes nothing.
    const std::vector<Case> cases = {
        {.key = L"a", .mode = CFG_WRITE_NOW, .onDisk = LR"({"D": {"b": "2"}, "E": {"e": "3"}})"},
        {.key = L"", .mode = CFG_WRITE_NOW, .onDisk = LR"({"E": {"e": "3"}})"},
        {.key = nullptr, .mode = CFG_WRITE_NOW, .onDisk = LR"({"E": {"e": "3"}})"},
        {.key = L"a", .mode = CFG_WRITE_ON_SAVE, .onDisk = before},
        {.key = L"", .mode = 0, .onDisk = before},
        {.key = L"missing", .mode = CFG_WRITE_NOW, .onDisk = before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(CfgText(c.key)) + " mode " + std::to_string(c.mode));
        WriteRaw(Utility::WideToUtf8(before));
        CJsonFile target;
        target.SetPath(path.c_str());
        std::vector<wchar_t> buffer(16);
        // These two reads put a and b into the cache, so that the FindCached checks below show
        // entries being dropped and not merely entries that were never there.
        target.GetString(L"D", L"a", L"", buffer.data(), 16);
        target.GetString(L"D", L"b", L"", buffer.data(), 16);
        target.Remove(L"D", c.key, c.mode);
        EXPECT_EQ(OnDisk(), J(c.onDisk));

        // CfgText turns a null key into an empty text, which lets one test cover both forms of a
        // section removal.
        const bool sectionGone = CfgText(c.key).empty();
        const bool aGone = sectionGone || CfgText(c.key) == L"a";
        std::wstring cached;
        EXPECT_EQ(target.FindCached(L"D", L"a", cached), !aGone);
        EXPECT_EQ(target.FindCached(L"D", L"b", cached), !sectionGone);
        // The removal reached the loaded document: the reads give the default now.
        target.GetString(L"D", L"a", L"dflt", buffer.data(), 16);
        EXPECT_EQ(std::wstring(buffer.data()), aGone ? L"dflt" : L"1");
        // A later write-now writes the document without what was removed.
        target.SetString(L"E", L"f", L"4", CFG_WRITE_NOW);
        EXPECT_EQ(OnDisk()[L"D"].isMember(L"a"), !aGone);
        EXPECT_EQ(OnDisk().isMember(L"D"), !sectionGone);
    }
}

TEST_F(JsonFileTest, OpeningAnotherPathKeepsCacheAndDeferredEntries) {
    WriteRaw(R"({"D": {"s": "first"}})");
    file.SetPath(path.c_str());
    EXPECT_EQ(Read(L"D", L"s"), L"first");
    file.SetString(L"D", L"later", L"x", CFG_WRITE_ON_SAVE);

    const std::wstring second = folder.WideFile("second.json");
    {
        // The inner block closes the stream, so the text is on the disk before SetPath is given
        // this file.
        std::ofstream out(folder.File("second.json"), std::ios::binary);
        out << R"({"D": {"s": "second", "t": "two"}})";
    }
    file.SetPath(second.c_str());
    // The cache goes by section and key and not by path, so s still answers "first" from the
    // earlier file. Key t was not read before and comes from the second file.
    EXPECT_EQ(Read(L"D", L"s"), L"first");
    EXPECT_EQ(Read(L"D", L"t"), L"two");
    file.Save();
    std::ifstream in(folder.File("second.json"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The deferred entry lands in the file that is open at the time of the save. The stale cached
    // "first" does not: s remains "second" on the disk, because a save writes the document and not
    // the cache.
    EXPECT_EQ(J(Utility::Utf8ToWide(text)), J(LR"({"D": {"later": "x", "s": "second", "t": "two"}})"));
}

// No path is set, so none of the writes has a file to go to, yet they still change the document in
// memory. GetJson shows this for the deferred d, since it does not look at the cache. The file
// account.json is not created by any of it.
TEST_F(JsonFileTest, FileWithoutPathKeepsChangesInMemory) {
    file.SetString(L"D", L"k", L"v", CFG_WRITE_NOW);
    file.SetString(L"D", L"d", L"w", CFG_WRITE_ON_SAVE);
    file.Save();
    file.Remove(L"D", L"x", CFG_WRITE_NOW);
    EXPECT_EQ(Read(L"D", L"k"), L"v");
    Json::Value out;
    file.GetJson(L"D", L"d", Json::Value(), out);
    EXPECT_EQ(out, Json::Value(L"w"));
    EXPECT_EQ(RawText(), "");
}

// ---- The private-profile form -------------------------------------------------------------------------

TEST_F(JsonFileTest, IniFormReadsWritesAndDefers) {
    const std::wstring iniPath = folder.WideFile("plain.ini");
    {
        std::ofstream out(folder.File("plain.ini"), std::ios::binary);
        out << "; note\r\n[Main]\r\nName = value one\r\nCount=12\r\n\r\n[Other]\r\nName=other\r\n";
    }
    CIniFile ini;
    ini.SetPath(iniPath.c_str());
    std::vector<wchar_t> buffer(32);
    // Section and key are found without regard to case, and the blanks around the equals sign are
    // not part of the value.
    ini.GetString(L"main", L"NAME", L"dflt", buffer.data(), 32);
    EXPECT_EQ(std::wstring(buffer.data()), L"value one");
    EXPECT_EQ(ini.GetInt(L"Main", L"Count", 0), 12);
    EXPECT_EQ(ini.GetInt(L"Main", L"None", 5), 5);

    // The three immediate writes cover replacing a value, adding a key to an existing section and
    // starting a new section. Other.Name is read back further down to show that its neighbours
    // survive.
    ini.SetString(L"Main", L"Count", L"13", CFG_WRITE_NOW);
    ini.SetString(L"Other", L"New", L"n", CFG_WRITE_NOW);
    ini.SetString(L"Fresh", L"Key", L"k", CFG_WRITE_NOW);
    ini.SetInt(L"Main", L"Later", 7, CFG_WRITE_ON_SAVE);
    ini.SetString(L"Main", L"Cached", L"c", 0);

    // A second object has to get its answers from the file, whereas ini could answer from what it
    // remembers of its own writes.
    CIniFile reader;
    reader.SetPath(iniPath.c_str());
    EXPECT_EQ(reader.GetInt(L"Main", L"Count", 0), 13);
    // The default -1 marks a key that is not in the file: Later is still waiting for the save.
    EXPECT_EQ(reader.GetInt(L"Main", L"Later", -1), -1);
    reader.GetString(L"Other", L"New", L"", buffer.data(), 32);
    EXPECT_EQ(std::wstring(buffer.data()), L"n");
    reader.GetString(L"Other", L"Name", L"", buffer.data(), 32);
    EXPECT_EQ(std::wstring(buffer.data()), L"other");
    reader.GetString(L"Fresh", L"Key", L"", buffer.data(), 32);
    EXPECT_EQ(std::wstring(buffer.data()), L"k");

    ini.Save();
    // A new object is used so that the answer cannot be the -1 that reader gave for Later before
    // the save.
    CIniFile afterSave;
    afterSave.SetPath(iniPath.c_str());
    EXPECT_EQ(afterSave.GetInt(L"Main", L"Later", -1), 7);
    EXPECT_EQ(afterSave.GetInt(L"Main", L"Cached", -1), -1);
}

}  // namespace

namespace {

// 2026-01-01 11:50:45 UTC.
std::int64_t KeptClock() {
    // Midnight of that day is 1767225600, and the 42645 seconds beyond it are 11 hours, 50 minutes
    // and 45 seconds. The same moment is spelled out in kKeptName, so the two have to change
    // together.
    return 1767268245;
}

// Fixes the engine's clock for the length of a test, because the name of a kept copy contains the
// time. The destructor hands the clock back, so tests that run later do not see the fixed moment.
class UnreadFileTest : public JsonFileTest {
protected:
    UnreadFileTest() { Olvex::Engine::SetUtcSource(&KeptClock); }
    ~UnreadFileTest() override { Olvex::Engine::SetUtcSource(nullptr); }

    std::string Bytes(const std::string& name) const {
        std::ifstream in(folder.File(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Directory iteration has no promised order, so the names are sorted before they are compared.
    // Listing the whole folder also brings to light a copy that should not have been made.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The notice is compared word for word and ends in the full path of the copy, so the text here
    // and the engine's text have to be changed together.
    std::wstring KeptNotice(const std::string& name) const {
        return L"配置文件未能完整读取，写入前已将原文件另存为 " + folder.WideFile(name);
    }
};

// The comma before the first closing brace makes this invalid JSON. Section B stands after that
// point, which makes it the part that a partial read loses.
const std::string kBrokenText = R"({"A":{"k":"v",}, "B":{"keep":"me"}})";
const std::string kKeptName = "account.json.unreadable-20260101T115045";

// Every way of writing the document over a file that was read only in part first keeps the original.
TEST_F(UnreadFileTest, FirstWriteKeepsTheOriginalBesideIt) {
    const struct {
        const char* name;
        void (*write)(CJsonFile&);
    } writers[] = {
        {.name = "write now", .write = [](CJsonFile& f) { f.SetString(L"A", L"k2", L"x", CFG_WRITE_NOW); }},
        {.name = "integer now", .write = [](CJsonFile& f) { f.SetInt(L"A", L"k2", 7, CFG_WRITE_NOW); }},
        {.name = "save",
         .write =
             [](CJsonFile& f) {
                 // The deferred set does not write the file, so in this case it is the Save that
                 // has to make the copy.
                 f.SetString(L"A", L"k2", L"x", CFG_WRITE_ON_SAVE);
                 f.Save();
             }},
        {.name = "remove now", .write = [](CJsonFile& f) { f.Remove(L"A", L"k", CFG_WRITE_NOW); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // Each round needs the plain name free; with the copy of the previous round still there,
        // the engine would choose a numbered name. In the first round there is nothing to remove,
        // which is no error.
        std::filesystem::remove(folder.File(kKeptName));
        WriteRaw(kBrokenText);
        CJsonFile target;
        target.SetPath(path.c_str());
        w.write(target);
        EXPECT_EQ(Bytes(kKeptName), kBrokenText);
        // Taking the notices also empties the list, so the check after the second write sees new
        // ones alone.
        EXPECT_EQ(target.TakeNotices(), std::vector<std::wstring>{KeptNotice(kKeptName)});
        EXPECT_TRUE(OnDisk().isObject());
        // Later writes of the same file keep nothing more: the original is safe already.
        target.SetString(L"A", L"k3", L"y", CFG_WRITE_NOW);
        EXPECT_EQ(OnDisk()[L"A"][L"k3"], Json::Value(L"y"));
        EXPECT_TRUE(target.TakeNotices().empty());
        EXPECT_EQ(Names(), (std::vector<std::string>{"account.json", kKeptName}));
    }
}

// A missing file and an empty one count as read in full, since neither holds anything that a write
// could destroy. The folder must then contain the one file and the list of notices must be empty.
TEST_F(UnreadFileTest, FileReadWholeOrMissingIsWrittenWithoutACopy) {
    const struct {
        const char* name;
        const char* text;  // null: no file
    } files[] = {
        {.name = "whole", .text = R"({"A":{"k":"v"}, "B":{"keep":"me"}})"},
        {.name = "missing", .text = nullptr},
        {.name = "empty", .text = ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::filesystem::remove(folder.File("account.json"));
        if (f.text != nullptr)
            WriteRaw(f.text);
        CJsonFile target;
        target.SetPath(path.c_str());
        target.SetString(L"A", L"k2", L"x", CFG_WRITE_NOW);
        EXPECT_EQ(OnDisk()[L"A"][L"k2"], Json::Value(L"x"));
        EXPECT_TRUE(target.TakeNotices().empty());
        EXPECT_EQ(Names(), std::vector<std::string>{"account.json"});
    }
}

TEST_F(UnreadFileTest, TakenNamesGetANumberAndNoNameLeftMeansNoWrite) {
    WriteRaw(kBrokenText);
    {
        // The plain name now belongs to another file, whose content must survive. Numbering starts
        // at 2, so the copy goes to the name ending in "-2".
        std::ofstream taken(folder.File(kKeptName));
        taken << "someone else's";
    }
    CJsonFile target;
    target.SetPath(path.c_str());
    target.SetString(L"A", L"k2", L"x", CFG_WRITE_NOW);
    EXPECT_EQ(Bytes(kKeptName), "someone else's");
    EXPECT_EQ(Bytes(kKeptName + "-2"), kBrokenText);
    EXPECT_EQ(target.TakeNotices(), std::vector<std::wstring>{KeptNotice(kKeptName + "-2")});

    // With every name taken the original cannot be kept, so it is not written over; a later write tries
    // again.
    WriteRaw(kBrokenText);
    CJsonFile blocked;
    blocked.SetPath(path.c_str());
    // The plain name and "-2" are in use since the first half of the test, so filling 3 to 100
    // leaves the engine no name it is willing to try.
    for (int i = 3; i <= 100; ++i)
        std::ofstream(folder.File(kKeptName + "-" + std::to_string(i))) << "taken";
    blocked.SetString(L"A", L"k2", L"x", CFG_WRITE_NOW);
    EXPECT_EQ(RawText(), kBrokenText);
    EXPECT_EQ(blocked.TakeNotices(),
              std::vector<std::wstring>{L"配置文件未能完整读取，原文件无法另存，未写入 " + path});
    // With one number free again, the retry finds "-50" and makes the copy. The refused write was
    // not lost: k2 stayed in the loaded document, so a plain Save is enough to bring it to the
    // disk.
    std::filesystem::remove(folder.File(kKeptName + "-50"));
    blocked.Save();
    EXPECT_EQ(Bytes(kKeptName + "-50"), kBrokenText);
    EXPECT_EQ(OnDisk()[L"A"][L"k2"], Json::Value(L"x"));
    EXPECT_EQ(OnDisk()[L"B"], Json::Value()) << "what was never read cannot be written back";
}

}  // namespace
