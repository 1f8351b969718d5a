// The service library as the engine meets it: loaded by path, its manager taken from the export, lines
// written from several threads and read back from the files as UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "platform/KZSvc/LoggerMgr.h"
#include "port/Module.h"

namespace {

using Olvex::Utility::Utf8ToWide;

KZSvc::LoggerMgr* Manager() {
    static Olvex::Port::ModuleHandle module = Olvex::Port::LoadModule(KZSVC_PATH);
    if (module == nullptr)
        return nullptr;
    auto get = reinterpret_cast<KZSvc::GetLoggerMgrFn>(Olvex::Port::FindExport(module, "GetLoggerMgr"));
    return get ? get() : nullptr;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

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
    std::string dir = TempDir() + "/Log/nested";
    EXPECT_FALSE(manager->CreateLogger(1000, L"", L"x"));
    ASSERT_TRUE(manager->CreateLogger(1000, Utf8ToWide(dir), L"host"));

    const std::wstring text = Utf8ToWide("委托 \xF0\x9F\x98\x80 ok");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                manager->Write(1000, 10, 14, L"交易引擎", text, std::to_wstring(t));
        });
    }
    for (auto& thread : threads)
        thread.join();
    manager->Flush();

    std::vector<std::string> lines = ReadLines(dir + "/host.log");
    ASSERT_EQ(lines.size(), 1000u);
    int perThread[4] = {};
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 6u) << line;
        EXPECT_EQ(fields[0].size(), 23u) << "date and time with milliseconds";
        EXPECT_EQ(fields[1], "10");
        EXPECT_EQ(fields[2], "14");
        EXPECT_EQ(fields[3], "交易引擎");
        EXPECT_EQ(fields[4], "委托 \xF0\x9F\x98\x80 ok");
        ++perThread[std::stoi(fields[5])];
    }
    for (int count : perThread)
        EXPECT_EQ(count, 250);
}

TEST(LoggerMgr, UncreatedLoggerWritesBesideTheExecutable) {
    KZSvc::LoggerMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    std::string path = Olvex::Utility::WideToUtf8(Olvex::Utility::GetModuleDir()) + "/Log/Logger4242.log";
    std::remove(path.c_str());
    manager->Write(4242, 10, 1, L"m", L"raw line", L"");
    manager->Flush();
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\tm\traw line\t"), std::string::npos);
}

}  // namespace
