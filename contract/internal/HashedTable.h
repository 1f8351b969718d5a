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

// A hash of the text, continuing `seed`; with `kFoldAscii` ASCII letters count as lower case, so texts
// that differ only in ASCII case hash alike.
template <bool kFoldAscii>
std::uint64_t HashChars(std::wstring_view text, std::uint64_t seed) {
    const auto at = [&text](std::size_t i) -> std::uint64_t {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        if constexpr (kFoldAscii)
            c += static_cast<std::uint32_t>(c - L'A' < 26u) << 5;
        return c;
    };
    std::uint64_t hash = seed ^ (text.size() * kHashStep);
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4)
        hash =
            MixWords(hash ^ at(i) ^ (at(i + 1) << 32) ^ kHashSeed, at(i + 2) ^ (at(i + 3) << 32) ^ kHashStep);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    switch (text.size() - i) {
        case 3:
            high = at(i + 2);
            [[fallthrough]];
        case 2:
            low = at(i + 1) << 32;
            [[fallthrough]];
        case 1:
            low |= at(i);
            break;
        default:
            break;
    }
    return MixWords(hash ^ low ^ kHashSeed, high ^ kHashStep ^ text.size());
}

inline std::uint64_t HashText(std::wstring_view text, std::uint64_t seed = kHashSeed) {
    return HashChars<false>(text, seed);
}

inline std::uint64_t HashTextNoCaseAscii(std::wstring_view text, std::uint64_t seed = kHashSeed) {
    return HashChars<true>(text, seed);
}

// Equal texts without regard to ASCII case, the exact comparison first (callers mostly pass one case).
inline bool SameTextNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const std::uint32_t x = static_cast<std::uint32_t>(a[i]) | 0x20u;
        if (x != (static_cast<std::uint32_t>(b[i]) | 0x20u) || x - L'a' >= 26u)
            return false;
    }
    return true;
}

// Equal texts: short ones compared in place, longer ones by the library's comparison.
inline bool SameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    if (a.size() > 8)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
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
