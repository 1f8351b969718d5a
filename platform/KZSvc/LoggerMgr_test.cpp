// The service library as the engine meets it: loaded by path, its manager taken from the export, lines
// written from several threads and read back from the files as UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "platform/KZSvc/LoggerMgr.h"
#include "port/Module.h"

namespace {

using Olvex::Utility::Utf8ToWide;

// The static handle loads the library on the first call and is reused afterwards, while the export
// is looked up again each time. A failed load or a missing export gives null, so the tests assert
// on the result before using it.
KZSvc::LoggerMgr* Manager() {
    static Olvex::Port::ModuleHandle module = Olvex::Port::LoadModule(KZSVC_PATH);
    if (module == nullptr)
        return nullptr;
    auto get = reinterpret_cast<KZSvc::GetLoggerMgrFn>(Olvex::Port::FindExport(module, "GetLoggerMgr"));
    return get ? get() : nullptr;
}

// Binary mode keeps the bytes as the writer put them. A file that can't be opened gives no lines,
// the same as an empty one, and the final newline adds no empty entry.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// mkdtemp fills in the X's of the local array, which is copied into the returned string. A failure
// gives an empty string.
std::string TempDir() {
    char pattern[] = "/tmp/olvex-kzsvc-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

TEST(LoggerMgr, ExportGivesOneManager) {
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(Manager(), Manager());
    Olvex::Port::ModuleHandle module = Olvex::Port::LoadModule(KZSVC_PATH);
    EXPECT_EQ(Olvex::Port::FindExport(module, "NoSuchExport"), nullptr);
}

TEST(LoggerMgr, LinesFromSeveralThreadsReachTheFileWhole) {
    KZSvc::LoggerMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    // Neither folder exists yet: the writer thread makes them when it opens the file for its first
    // line.
    std::string dir = TempDir() + "/Log/nested";
    EXPECT_FALSE(manager->CreateLogger(1000, L"", L"x"));
    ASSERT_TRUE(manager->CreateLogger(1000, Utf8ToWide(dir), L"host"));

    const std::wstring text = Utf8ToWide("委托 \xF0\x9F\x98\x80 ok");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                manager->Write(1000, 10, 14, L"交易引擎", text, std::to_wstring(t * 1000 + i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Flush waits only for lines queued before it is called, so the threads must be joined first.
    manager->Flush();

    std::vector<std::string> lines = ReadLines(dir + "/host.log");
    // The writer appends to existing files, so the exact count relies on the fresh temporary
    // folder.
    ASSERT_EQ(lines.size(), 1000u);
    int perThread[4] = {};
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 6u) << line;
        // "YYYY-MM-DD HH:MM:SS.mmm" is 10 + 1 + 8 + 1 + 3 = 23 characters.
        EXPECT_EQ(fields[0].size(), 23u) << "date and time with milliseconds";
        EXPECT_EQ(fields[1], "10");
        EXPECT_EQ(fields[2], "14");
        EXPECT_EQ(fields[3], "交易引擎");
        EXPECT_EQ(fields[4], "委托 \xF0\x9F\x98\x80 ok");
        // Each thread's lines come in the order it wrote them.
        const int thread = std::stoi(fields[5]) / 1000;
        // Must be an ASSERT: the value indexes perThread next.
        ASSERT_TRUE(thread >= 0 && thread < 4) << line;
        // perThread holds the index expected next from that thread. Threads may interleave freely,
        // but a lost, repeated or swapped line of one thread breaks its sequence.
        EXPECT_EQ(std::stoi(fields[5]) % 1000, perThread[thread]) << line;
        ++perThread[thread];
    }
    for (int count : perThread)
        EXPECT_EQ(count, 250);
}

TEST(LoggerMgr, UncreatedLoggerWritesBesideTheExecutable) {
    KZSvc::LoggerMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    std::string path = Olvex::Utility::WideToUtf8(Olvex::Utility::GetModuleDir()) + "/Log/Logger4242.log";
    // Clears what an earlier run appended. It has to come before the first Write to this id, since
    // the writer keeps a file open once it has opened it. The result is ignored because the file
    // may not exist.
    std::remove(path.c_str());
    manager->Write(4242, 10, 1, L"m", L"raw line", L"");
    manager->Flush();
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    // The detail is empty, so the line ends with the tab after the text. Splitting with getline
    // would yield five fields here, hence the search for a substring.
    EXPECT_NE(lines[0].find("\tm\traw line\t"), std::string::npos);
}

// Texts that hold line breaks, tabs, backslashes and other control characters cannot forge lines or
// fields: each entry is one line of six fields, and the escapes can be read back.
TEST(LoggerMgr, ControlCharactersInTextsAreEscaped) {
    KZSvc::LoggerMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    const std::string dir = TempDir() + "/Log";
    ASSERT_TRUE(manager->CreateLogger(1001, Utf8ToWide(dir), L"escaped"));
    struct Case {
        std::wstring text;
        std::string written;
    };
    // "back\\n slash" holds a real backslash followed by n. It is written with two backslashes and
    // so stays distinct from a line break, written with one. The NUL case passes its length, 5,
    // because the constructor without one would stop at the NUL.
    const Case cases[] = {
        {.text = L"plain 委托", .written = "plain 委托"},
        {.text = L"a\nb", .written = "a\\nb"},
        {.text = L"a\r\nfake\t1\t2", .written = "a\\r\\nfake\\t1\\t2"},
        {.text = L"back\\n slash", .written = "back\\\\n slash"},
        {.text = std::wstring(L"nul\0x", 5), .written = "nul\\x00x"},
        {.text = L"\x01\x1b[2J\x7f\x85", .written = "\\x01\\x1B[2J\\x7F\\x85"},
        {.text = L"line\u2028sep", .written = "line\\u2028sep"},
        {.text = L"trail\n", .written = "trail\\n"},
    };
    // The same text goes into module, text and detail, so the escaping of all three fields is
    // checked.
    for (const Case& c : cases)
        manager->Write(1001, 10, 14, c.text, c.text, c.text);
    manager->Flush();

    const std::vector<std::string> lines = ReadLines(dir + "/escaped.log");
    ASSERT_EQ(lines.size(), std::size(cases));
    // One thread wrote the cases and the queue keeps their order, so line i belongs to case i.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream split(lines[i]);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        // Fields 0 to 2 are the time, kind and level; the three texts follow.
        for (std::size_t f = 3; f < 6; ++f)
            EXPECT_EQ(fields[f], cases[i].written) << i;
    }
}

// A second CreateLogger moves the logger: a line written before the move stays in the old file even when it
// is still queued, and the lines after it go to the new one.
TEST(LoggerMgr, MovedLoggerTakesTheLinesWrittenAfterTheMove) {
    KZSvc::LoggerMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    const std::string root = TempDir();
    ASSERT_TRUE(manager->CreateLogger(3100, Utf8ToWide(root), L"before"));
    // There is no Flush before the move, so this line may still be queued when the path changes.
    // Write looks up the path before queueing and stores it in the line, which keeps it bound to
    // before.log.
    manager->Write(3100, 10, 1, L"m", L"first", L"");
    ASSERT_TRUE(manager->CreateLogger(3100, Utf8ToWide(root), L"after"));
    manager->Write(3100, 10, 1, L"m", L"second", L"");
    manager->Write(3100, 10, 1, L"m", L"third", L"");
    manager->Flush();
    const std::vector<std::string> before = ReadLines(root + "/before.log");
    const std::vector<std::string> after = ReadLines(root + "/after.log");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NE(before[0].find("\tfirst\t"), std::string::npos);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0].find("\tsecond\t"), std::string::npos);
    EXPECT_NE(after[1].find("\tthird\t"), std::string::npos);
}

// A name or folder that could place the file outside its folder is refused; the logger is not created
// (or stays where it was), and nothing is written there.
TEST(LoggerMgr, NamesAndFoldersThatClimbOutAreRefused) {
    KZSvc::LoggerMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    const std::string root = TempDir();
    const std::wstring log = Utf8ToWide(root + "/Log");
    struct Case {
        std::wstring folder;
        std::wstring name;
        bool created;
    };
    // Any ".." part is refused, wherever the path would end up. Dots within a name are fine, as in
    // "host.v2", and a backslash counts as a separator here too. The NUL case gives its full
    // length, 9, so that the part after the NUL reaches the check.
    const Case cases[] = {
        {.folder = log, .name = L"host", .created = true},
        {.folder = log, .name = L"host.v2", .created = true},
        {.folder = log + L"/nested", .name = L"host", .created = true},
        {.folder = log, .name = L"../outside", .created = false},
        {.folder = log, .name = L"..", .created = false},
        {.folder = log, .name = L".", .created = false},
        {.folder = log, .name = Utf8ToWide(root + "/absolute"), .created = false},
        {.folder = log, .name = L"sub/name", .created = false},
        {.folder = log, .name = L"..\\outside", .created = false},
        {.folder = log, .name = std::wstring(L"cut\0/../x", 9), .created = false},
        {.folder = log + L"/..", .name = L"host", .created = false},
        {.folder = log + L"/../..", .name = L"host", .created = false},
        {.folder = log + L"/x/../../y", .name = L"host", .created = false},
        {.folder = L"..", .name = L"host", .created = false},
        {.folder = L"", .name = L"host", .created = false},
        {.folder = log, .name = L"", .created = false},
    };
    // Each case gets an id of its own, from 2001 up, apart from those of the other tests, which
    // share the one manager.
    int id = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(Olvex::Utility::WideToUtf8(c.folder) + " | " + Olvex::Utility::WideToUtf8(c.name));
        EXPECT_EQ(manager->CreateLogger(++id, c.folder, c.name), c.created);
    }
    // A refused call leaves a logger that was created before where it was.
    ASSERT_TRUE(manager->CreateLogger(3000, log, L"kept"));
    EXPECT_FALSE(manager->CreateLogger(3000, log, L"../moved"));
    manager->Write(3000, 10, 1, L"m", L"t", L"d");
    manager->Flush();
    EXPECT_EQ(ReadLines(root + "/Log/kept.log").size(), 1u);
    // root/moved.log is where "../moved" would lead from the Log folder. No lines also covers a
    // file that was never made.
    EXPECT_TRUE(ReadLines(root + "/moved.log").empty());
}

}  // namespace
