// The file cache under concurrent readers and writers: every read gives one whole document, and writers of
// different documents lose nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/json/Json.h"
#include "framework/utility/FileCache.h"
#include "framework/utility/JsonDocument.h"
#include "framework/utility/testing/TempFolder.h"

namespace {

using Olvex::Utility::testing::TempFolder;

// Threads write numbered documents while others read them, and each document read back is checked
// for being whole. Numbered() builds a value fully determined by its writer and number, so
// IsWhole() can rebuild the expected value from those two members and compare. The first test aims
// two writers and three readers at one file, with and without the "NoFileCache" option; the second
// gives each of four threads a file of its own.
Json::Value Numbered(int writer, int n) {
    Json::Value value;
    value[L"Writer"] = writer;
    value[L"N"] = n;
    // Large enough that a torn read would show.
    for (int i = 0; i < 50; ++i)
        value[L"Pad"].append(L"padding text " + std::to_wstring(writer));
    return value;
}

bool IsWhole(const Json::Value& value) {
    if (!value.isObject() || !value[L"Writer"].isInt() || !value[L"N"].isInt())
        return false;
    return value == Numbered(value[L"Writer"].asInt(), value[L"N"].asInt());
}

TEST(FileCacheConcurrency, ReadersSeeWholeDocumentsWhileWritersReplaceThem) {
    TempFolder folder;
    const std::wstring shared = folder.WideFile("shared.json");
    // Written before the threads start, so that no reader can find the file missing.
    Olvex::Utility::WriteJsonDocument(Numbered(0, 0), shared, {});
    constexpr int kWrites = 40;
    // Must equal the number of writer threads: the readers go on until it reaches 0.
    std::atomic<int> writersLeft{2};
    std::atomic<int> broken{0};
    std::vector<std::thread> threads;
    for (int w = 1; w <= 2; ++w) {
        threads.emplace_back([&, w] {
            // One writer through the cache, one around it.
            Olvex::Utility::OptionMap options;
            if (w == 2)
                options[L"NoFileCache"] = L"";
            for (int n = 1; n <= kWrites; ++n)
                Olvex::Utility::WriteJsonDocument(Numbered(w, n), shared, options);
            --writersLeft;
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&, r] {
            // Checks at least one document even when the writers have already finished.
            do {
                Json::Value value;
                // This reader opens the file itself only until another reader has cached a stream;
                // from then on ReadJsonDocument uses the cache despite the option.
                if (r == 2) {
                    value = Olvex::Utility::ReadJsonDocument(shared, {{L"NoFileCache", L""}});
                } else if (!CFileCache::Read(shared, value)) {
                    ++broken;
                }
                if (!IsWhole(value))
                    ++broken;
                // The result does not matter; the call adds contention on the read lock and the
                // map lock.
                CFileCache::Exists(shared);
            } while (writersLeft.load() > 0);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(broken.load(), 0);
    const Json::Value last = Olvex::Utility::ReadJsonDocument(shared, {});
    EXPECT_TRUE(IsWhole(last));
    // Both writers finish with N = 40, so the order of their last writes makes no difference.
    EXPECT_EQ(last[L"N"].asInt(), kWrites);
}

TEST(FileCacheConcurrency, WritersOfDifferentDocumentsLoseNothing) {
    TempFolder folder;
    constexpr int kThreads = 4;
    constexpr int kWrites = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::wstring path = folder.WideFile("doc" + std::to_string(t) + ".json");
            for (int n = 1; n <= kWrites; ++n) {
                Olvex::Utility::WriteJsonDocument(Numbered(t, n), path, {});
                Json::Value value;
                EXPECT_TRUE(CFileCache::Read(path, value));
                // No other thread touches this file, so the read must return exactly the document
                // just written.
                EXPECT_EQ(value, Numbered(t, n));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::wstring path = folder.WideFile("doc" + std::to_string(t) + ".json");
        EXPECT_EQ(Olvex::Utility::ReadJsonDocument(path, {{L"NoFileCache", L""}}), Numbered(t, kWrites));
    }
}

}  // namespace
