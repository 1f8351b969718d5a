// The hashed tables of the contract service's caches: text hashes that read two characters per step, and
// a table of entries found by a hash and a test, whose hits cost one slot and one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Olvex::Contract::internal {

// The 64-bit halves of the 128-bit product, folded: the mixing step of the hashes.
inline std::uint64_t MixWords(std::uint64_t a, std::uint64_t b) {
    __extension__ typedef unsigned __int128 Wide;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline constexpr std::uint64_t kHashSeed = 0xA0761D6478BD642Full;
inline constexpr std::uint64_t kHashStep = 0xE7037ED1A0B428DBull;

static_assert(sizeof(wchar_t) == 4, "two characters to a 64-bit word");

// Two characters from `text` as one word, the first in the low half.
inline std::uint64_t TwoChars(const wchar_t* text) {
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

inline std::uint64_t OneChar(const wchar_t* text) {
    return static_cast<std::uint32_t>(*text);
}

// A hash of the text, continuing `seed`. With `kFoldAscii` every character is hashed with bit 5 set, so
// texts that differ only in ASCII case hash alike (so do a few other pairs, such as '@' and '`', which
// only costs a shared slot now and then).
template <bool kFoldAscii>
std::uint64_t HashChars(std::wstring_view text, std::uint64_t seed) {
    constexpr std::uint64_t kFold = kFoldAscii ? 0x0000002000000020ull : 0;
    const wchar_t* at = text.data();
    std::size_t left = text.size();
    std::uint64_t hash = seed ^ (left * kHashStep);
    for (; left >= 4; at += 4, left -= 4)
        hash = MixWords(hash ^ (TwoChars(at) | kFold) ^ kHashSeed, (TwoChars(at + 2) | kFold) ^ kHashStep);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (left >= 2) {
        low = TwoChars(at) | kFold;
        if (left == 3)
            high = OneChar(at + 2) | kFold;
    } else if (left == 1) {
        low = OneChar(at) | kFold;
    }
    return MixWords(hash ^ low ^ kHashSeed, high ^ kHashStep ^ text.size());
}

inline std::uint64_t HashText(std::wstring_view text, std::uint64_t seed = kHashSeed) {
    return HashChars<false>(text, seed);
}

inline std::uint64_t HashTextNoCaseAscii(std::wstring_view text, std::uint64_t seed = kHashSeed) {
    return HashChars<true>(text, seed);
}

// Equal texts, compared two characters at a time.
inline bool SameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 2 <= a.size(); i += 2) {
        if (TwoChars(a.data() + i) != TwoChars(b.data() + i))
            return false;
    }
    return i == a.size() || a[i] == b[i];
}

// Equal texts without regard to ASCII case: the exact comparison first, which is the common case
// (callers mostly pass one case), then character by character.
inline bool SameTextNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    if (SameText(a, b))
        return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const std::uint32_t x = static_cast<std::uint32_t>(a[i]) | 0x20u;
        if (x != (static_cast<std::uint32_t>(b[i]) | 0x20u) || x - L'a' >= 26u)
            return false;
    }
    return true;
}

// The text is the name: a comparison of known length, which the compiler does in place.
template <std::size_t N>
bool IsName(std::wstring_view text, const wchar_t (&name)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), name, (N - 1) * sizeof(wchar_t)) == 0;
}

// Entries found by a 64-bit hash and a test of the entry: open addressing with linear probing over a
// power-of-two slot array kept at most half full; the entries in one vector in the order they came.
// Entries are only added, or all dropped at once, so no slot is ever vacated. Adding may move the
// entries: no pointer to one is kept across an Add. Not thread-safe: its owner's lock guards it.
template <class Entry>
class HashedTable {
public:
    // The entry whose hash is `hash` and for which `matches(entry)` holds; null when there is none.
    template <class Matches>
    const Entry* Find(std::uint64_t hash, Matches&& matches) const {
        if (slots_.empty())
            return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Spread(hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.index == kNoEntry)
                return nullptr;
            if (slot.hash == hash && matches(entries_[slot.index]))
                return &entries_[slot.index];
        }
    }
    template <class Matches>
    Entry* Find(std::uint64_t hash, Matches&& matches) {
        return const_cast<Entry*>(std::as_const(*this).Find(hash, std::forward<Matches>(matches)));
    }

    // Adds an entry that no entry of the table matches.
    Entry& Add(std::uint64_t hash, Entry entry) {
        if ((entries_.size() + 1) * 2 > slots_.size())
            Grow();
        entries_.push_back(std::move(entry));
        Place(hash, static_cast<std::uint32_t>(entries_.size() - 1));
        return entries_.back();
    }

    std::size_t Size() const { return entries_.size(); }

    // Drops every entry and the memory of both arrays.
    void Clear() {
        std::vector<Slot>().swap(slots_);
        std::vector<Entry>().swap(entries_);
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    static constexpr std::uint32_t kNoEntry = ~std::uint32_t(0);
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t index = kNoEntry;
    };

    // The low bits pick the slot: every bit of the hash takes part in them.
    static std::size_t Spread(std::uint64_t hash) { return static_cast<std::size_t>(hash ^ (hash >> 29)); }

    void Place(std::uint64_t hash, std::uint32_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Spread(hash) & mask;
        while (slots_[i].index != kNoEntry)
            i = (i + 1) & mask;
        slots_[i] = Slot{hash, index};
    }

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.index != kNoEntry)
                Place(slot.hash, slot.index);
        }
    }

    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
};

}  // namespace Olvex::Contract::internal
