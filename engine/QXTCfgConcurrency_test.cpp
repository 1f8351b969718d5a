// The configuration store under concurrent writers: writers of different keys of one file, and of
// different accounts, lose nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "engine/QXTCfg.h"
#include "framework/json/Json.h"
#include "framework/utility/testing/TempFolder.h"

namespace {

using Olvex::Utility::testing::TempFolder;
namespace Utility = Olvex::Utility;

// 6 threads with 25 keys each make 150 keys in the shared file.
constexpr int kThreads = 6;
constexpr int kKeysPerThread = 25;

// The letters keep the numbers apart: thread 1, index 12 gives "t1k12" and thread 11, index 2
// gives "t11k2".
std::wstring KeyOf(int thread, int index) {
    return L"t" + std::to_wstring(thread) + L"k" + std::to_wstring(index);
}

// Reads the file itself and not the store, whose cache would hide a value that never reached the
// disk.
Json::Value OnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ParseJsonText(Utility::Utf8ToWide(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
}

// Half the threads write at once, the other half defer and save; readers run beside them.
TEST(QXTCfgConcurrencyTest, WritersOfDifferentKeysOfOneFileLoseNothing) {
    TempFolder folder;
    const std::wstring path = folder.WideFile("shared.json");
    CQXTCfg store;
    // Opened once, before any thread starts, so all threads work on the same file object.
    store.Open(path.c_str(), 2, L"A");

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop changes its own t while the threads run.
        threads.emplace_back([&store, t] {
            // Threads 0, 2 and 4 write at once; 1, 3 and 5 defer.
            const int mode = t % 2 == 0 ? CFG_WRITE_NOW : CFG_WRITE_ON_SAVE;
            for (int i = 0; i < kKeysPerThread; ++i) {
                const std::wstring key = KeyOf(t, i);
                // Thread 2, index 7 writes 2007. An index stays below 1000, so no two threads
                // write the same number.
                store.SetInt(L"D", key.c_str(), t * 1000 + i, 2, mode, L"A");
                // Save names no key and covers the whole file, so it may run between other
                // threads' deferred writes.
                if (mode == CFG_WRITE_ON_SAVE)
                    store.Save(2, L"A");
                wchar_t buffer[16];
                store.GetString(L"D", key.c_str(), L"", buffer, 16, 2, L"A");
                // No other thread writes this key, so its value must be readable straight after
                // the write.
                EXPECT_EQ(Utility::WStringToInt(buffer), t * 1000 + i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const Json::Value document = OnDisk(folder.File("shared.json"));
    ASSERT_TRUE(document[L"D"].isObject());
    // The count catches lost and stray keys; the loop below checks the values, which SetInt stores
    // as text, such as "2007".
    EXPECT_EQ(document[L"D"].size(), static_cast<Json::ArrayIndex>(kThreads * kKeysPerThread));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeysPerThread; ++i)
            EXPECT_EQ(document[L"D"][KeyOf(t, i)], Json::Value(std::to_wstring(t * 1000 + i)));
}

TEST(QXTCfgConcurrencyTest, WritersOfDifferentAccountsLoseNothing) {
    TempFolder folder;
    CQXTCfg store;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens an account of its own, so the entries into the store's account map
        // compete as well as the writes.
        threads.emplace_back([&store, &folder, t] {
            const std::wstring account = L"acct" + std::to_wstring(t);
            const std::wstring path = folder.WideFile("acct" + std::to_string(t) + ".json");
            store.Open(path.c_str(), 3, account.c_str());
            for (int i = 0; i < kKeysPerThread; ++i)
                store.SetInt(L"D", KeyOf(t, i).c_str(), i, 3, CFG_WRITE_NOW, account.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        const Json::Value document = OnDisk(folder.File("acct" + std::to_string(t) + ".json"));
        ASSERT_TRUE(document[L"D"].isObject()) << t;
        EXPECT_EQ(document[L"D"].size(), static_cast<Json::ArrayIndex>(kKeysPerThread));
        const std::wstring account = L"acct" + std::to_wstring(t);
        // Asks the store as well as the disk. No writer stores -1, so getting it would mean the
        // last key, index 24, is missing.
        EXPECT_EQ(store.GetInt(L"D", KeyOf(t, kKeysPerThread - 1).c_str(), -1, 3, account.c_str()),
                  kKeysPerThread - 1);
    }
}

}  // namespace
