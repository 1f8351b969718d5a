// CPostPool: keys, taking, the wrap after the last key, and the guard that holds the post-order mutex.
#include "framework/kernel/PostPool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Builds the two-element array that msg_item_s describes: the text first, then a null value for
// the second parameter.
msg_item_s Item(int id, const wchar_t* text) {
    msg_item_s item;
    item.msgId = id;
    item.data = Json::Value(Json::arrayValue);
    item.data.append(Json::Value(text));
    item.data.append(Json::Value());
    return item;
}

TEST(PostPool, KeysStartAtOneAndItemsAreTakenOnce) {
    CPostPool<msg_item_s> pool;
    // The returned guard is a temporary that dies at the end of this statement, which frees the
    // post-order mutex. Kept in a named variable, it would block the next Add on this same thread.
    std::uint32_t first = pool.Add(Item(10, L"a")).Key();
    std::uint32_t second = pool.Add(Item(11, L"b")).Key();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);

    msg_item_s out;
    ASSERT_TRUE(pool.Take(second, out));
    EXPECT_EQ(out.msgId, 11);
    EXPECT_EQ(out.data, Item(11, L"b").data);
    EXPECT_FALSE(pool.Take(second, out)) << "taken already";
    ASSERT_TRUE(pool.Take(first, out));
    EXPECT_EQ(out.msgId, 10);
}

TEST(PostPool, KeysThatWereNeverGivenOutAreNotFound) {
    CPostPool<msg_item_s> pool;
    (void)pool.Add(Item(1, L"x"));
    msg_item_s out;
    out.msgId = -7;
    // The keys lie around the one valid key, 1: below it, the next one not yet given out, the last
    // possible key, and kNoKey, which Take refuses before it locks.
    for (std::uint32_t key : {0u, 2u, 0x7FFFFFFFu, CPostPool<msg_item_s>::kNoKey}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(pool.Take(key, out));
        EXPECT_EQ(out.msgId, -7) << "the out item is left alone";
    }
}

TEST(PostPool, TheAddAfterTheLastKeyEmptiesThePoolAndStartsAgainAtOne) {
    CPostPool<msg_item_s> pool;
    std::uint32_t early = pool.Add(Item(1, L"early")).Key();
    // Sets the counter to 2147483646. The next Add is still below kLastKey, so it gives 2147483647
    // without emptying the map; the one after finds the counter at kLastKey, clears and gives 1.
    pool.SetLastKeyForTest(CPostPool<msg_item_s>::kLastKey - 1);
    std::uint32_t last = pool.Add(Item(2, L"last")).Key();
    EXPECT_EQ(last, 2147483647u);

    std::uint32_t wrapped = pool.Add(Item(3, L"wrapped")).Key();
    EXPECT_EQ(wrapped, 1u);
    msg_item_s out;
    EXPECT_FALSE(pool.Take(last, out)) << "items not yet taken are dropped at the wrap";
    ASSERT_TRUE(pool.Take(wrapped, out));
    EXPECT_EQ(out.msgId, 3) << "key 1 now names the new item, not the early one of key " << early;
    EXPECT_EQ(pool.Add(Item(4, L"next")).Key(), 2u);
}

TEST(PostPool, AKeyInUseIsReplacedByANewItemOfThatKey) {
    CPostPool<msg_item_s> pool;
    (void)pool.Add(Item(1, L"old"));  // key 1, never taken
    // Puts the counter back while the item of key 1 is still stored, so the next Add meets an
    // occupied key. A plain map insert would keep the old item.
    pool.SetLastKeyForTest(0);
    EXPECT_EQ(pool.Add(Item(2, L"new")).Key(), 1u);
    msg_item_s out;
    ASSERT_TRUE(pool.Take(1, out));
    EXPECT_EQ(out.msgId, 2);
    EXPECT_FALSE(pool.Take(1, out));
}

TEST(PostPool, TheGuardHoldsThePostOrderUntilUnlockedOrGone) {
    CPostPool<std::wstring> pool;
    {
        auto added = pool.Add(L"a");
        added.Unlock();
        added.Unlock();  // a second unlock does nothing
        // With the mutex still held, this Add would never return.
        EXPECT_EQ(pool.Add(L"b").Key(), 2u);
    }
    try {
        auto added = pool.Add(L"c");
        // Thrown while `added` still owns the mutex, so that only the guard's destruction during
        // unwinding can release it.
        throw std::runtime_error("between adding and posting");
    } catch (const std::runtime_error&) {
    }
    // Keys so far are a=1, b=2, c=3. The item of key 3 was stored before the throw, so it can
    // still be taken below.
    EXPECT_EQ(pool.Add(L"d").Key(), 4u) << "the exception did not leave the mutex locked";
    std::wstring out;
    ASSERT_TRUE(pool.Take(3, out));
    EXPECT_EQ(out, L"c");
}

TEST(PostPool, HoldsItemsOfAnyCopyableType) {
    CPostPool<Json::Value> pool;
    std::uint32_t key = pool.Add(Json::Value(42)).Key();
    Json::Value out;
    ASSERT_TRUE(pool.Take(key, out));
    EXPECT_EQ(out.asInt(), 42);
}

}  // namespace
