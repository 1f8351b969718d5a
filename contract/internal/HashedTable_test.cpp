// The caches' hashed table and text helpers: every entry found again as the table grows, entries that
// share a hash told apart by their test, the case-folding hash and comparison against a plain fold, and
// the member search of small and large objects.
#include "contract/internal/HashedTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/internal/Members.h"
#include "framework/json/Value.h"

namespace Olvex::Contract::internal {
namespace {

// Checks the hashed table and its text helpers against simple references: growing vectors of
// texts, a letter-by-letter fold and JSON objects built on the spot. The table tests go through
// one lookup helper that takes the hash apart from the text, so a test can store many entries
// under one hash or ask with a hash that no entry has. The folding test runs fixed pairs through
// both comparisons and both hashes, and the last test tries member lookup on objects on either
// side of its switch from scanning to searching.
struct Entry {
    std::wstring text;
    int value;
};

const Entry* FindText(const HashedTable<Entry>& table, std::uint64_t hash, const std::wstring& text) {
    return table.Find(hash, [&text](const Entry& entry) { return entry.text == text; });
}

TEST(HashedTableTest, EntriesStayFoundAsTheTableGrows) {
    HashedTable<Entry> table;
    // Before the first Add there is no slot array, so Find must answer null before it computes a
    // mask from the size.
    EXPECT_EQ(FindText(table, HashText(L"x"), L"x"), nullptr);
    std::vector<std::wstring> texts;
    for (int i = 0; i < 5000; ++i) {
        texts.push_back(L"cu" + std::to_wstring(2400 + i));
        // Add does not look for duplicates; the texts run from cu2400 to cu7399, each once. Slots
        // start at 16 and double when the ninth entry would fill more than half, ending at 16384.
        table.Add(HashText(texts.back()), Entry{texts.back(), i});
        // The first entry, and the one just added, across every growth.
        ASSERT_NE(FindText(table, HashText(texts.front()), texts.front()), nullptr) << i;
        ASSERT_EQ(FindText(table, HashText(texts.back()), texts.back())->value, i);
    }
    EXPECT_EQ(table.Size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(FindText(table, HashText(texts[i]), texts[i])->value, i);
    EXPECT_EQ(FindText(table, HashText(L"cu9999"), L"cu9999"), nullptr);

    // Clear frees the slots too, so the next Add starts again from 16.
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(FindText(table, HashText(texts[0]), texts[0]), nullptr);
    table.Add(HashText(texts[0]), Entry{texts[0], 7});
    EXPECT_EQ(FindText(table, HashText(texts[0]), texts[0])->value, 7);
}

TEST(HashedTableTest, EntriesOfOneHashAreToldApartByTheirTest) {
    HashedTable<Entry> table;
    // Every entry under one hash: the probe walks past the others to the one whose test holds.
    for (int i = 0; i < 100; ++i)
        table.Add(42, Entry{std::to_wstring(i), i});
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(FindText(table, 42, std::to_wstring(i))->value, i);
    // A hundred entries leave 256 slots, of which 42 to 141 are taken; this search tests all of
    // them and ends at the empty slot 142.
    EXPECT_EQ(FindText(table, 42, L"100"), nullptr);
    // An entry with text 1 exists, but its stored hash is 42, so its test is not even run.
    EXPECT_EQ(FindText(table, 43, L"1"), nullptr);
}

std::wstring FoldAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

TEST(HashedTableTest, CaseFoldingOfTheHashAndTheComparison) {
    const struct Case {
        const wchar_t* a;
        const wchar_t* b;
    } cases[] = {
        {.a = L"cu2409", .b = L"CU2409"},
        {.a = L"m2409-C-3000", .b = L"M2409-c-3000"},
        {.a = L"", .b = L""},
        {.a = L"a", .b = L"b"},
        {.a = L"@", .b = L"`"},
        {.a = L"[", .b = L"{"},
        {.a = L"Z", .b = L"z"},
        {.a = L"\u0141", .b = L"\u0161"},
        {.a = L"沪铜", .b = L"沪铜"},
        {.a = L"abcd", .b = L"abcde"},
        {.a = L"SP m2409&m2501", .b = L"sp M2409&M2501"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.a << " / " << row.b);
        const bool same = FoldAscii(row.a) == FoldAscii(row.b);
        EXPECT_EQ(SameTextNoCaseAscii(row.a, row.b), same);
        // Checked in one direction only: '@' and '`' differ just in bit 5, so they share a folded
        // hash though the comparison tells them apart.
        if (same) {
            EXPECT_EQ(HashTextNoCaseAscii(row.a), HashTextNoCaseAscii(row.b));
        }
        EXPECT_EQ(SameText(row.a, row.b), std::wstring(row.a) == row.b);
        EXPECT_EQ(HashText(row.a) == HashText(row.b), std::wstring(row.a) == row.b);
    }
}

TEST(HashedTableTest, MembersOfSmallAndLargeObjectsAreFoundByName) {
    // Up to four members are compared one by one; from five on the lookup goes through the value's
    // own search.
    for (int members = 0; members <= 8; ++members) {
        SCOPED_TRACE(members);
        Json::Value object(Json::objectValue);
        for (int i = 0; i < members; ++i)
            object[L"m" + std::to_wstring(i)] = i;
        for (int i = 0; i < members; ++i) {
            const Json::Value* found = FindMember(object, L"m" + std::to_wstring(i));
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->asInt(), i);
        }
        // A prefix of a name, a name with one more character and the empty name must all miss.
        EXPECT_EQ(FindMember(object, L"m"), nullptr);
        EXPECT_EQ(FindMember(object, L"m00"), nullptr);
        EXPECT_EQ(FindMember(object, L""), nullptr);
    }
    EXPECT_EQ(FindMember(Json::Value(L"m0"), L"m0"), nullptr);
    EXPECT_EQ(FindMember(Json::Value(), L"m0"), nullptr);
}

}  // namespace
}  // namespace Olvex::Contract::internal
