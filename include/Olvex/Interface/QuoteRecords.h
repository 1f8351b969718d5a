// The records of the platform's quote and option services that travel through the interfaces: a
// contract's quote information, an option's record and the caller's 960-byte quote snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Olvex/Interface/ContractKey.h"

// The quote service's record of a contract. This system reads the display name and the price scale.
struct StockInfo {
    // For example 沪铜2305; the name of a main contract holds 主力 after its product's name.
    std::wstring Name;
    // Prices of the quote snapshot are in units of 1 / PriceScale.
    int PriceScale = 1;
};

// The options data service's record of an option.
struct OptionInfo {
    // The key of the contract the option is written on. It stays the first member.
    ContractKey Underlying;
};

// One book level of the snapshot: 32 bytes, the bid price first and the ask price 16 bytes later.
struct QuoteLevel {
    std::int32_t BidPrice;
    std::uint8_t Reserved0[12];
    std::int32_t AskPrice;
    std::uint8_t Reserved1[12];
};

// The caller's quote record, which the quote service fills in one piece. Prices are signed 32-bit
// integers in units of one over the price scale; 0 is no price, INT32_MIN the empty value. Only the
// named fields are read by this system; the rest of the layout is the quote service's.
struct QuoteSnapshot {
    std::uint8_t Reserved0[4];
    std::int32_t SecondFallbackPrice;  // byte 4
    std::uint8_t Reserved1[16];
    std::int32_t LimitUpPrice;    // byte 24
    std::int32_t LimitDownPrice;  // byte 28
    std::uint8_t Reserved2[12];
    std::int32_t LastPrice;  // byte 44, the first fallback price
    std::uint8_t Reserved3[112];
    QuoteLevel Levels[5];  // byte 160: level k (1 to 5) at 160 + 32 (k - 1)
    std::uint8_t Reserved4[640];
};

static_assert(sizeof(QuoteLevel) == 32);
static_assert(sizeof(QuoteSnapshot) == 960);
static_assert(offsetof(QuoteSnapshot, SecondFallbackPrice) == 4);
static_assert(offsetof(QuoteSnapshot, LimitUpPrice) == 24);
static_assert(offsetof(QuoteSnapshot, LimitDownPrice) == 28);
static_assert(offsetof(QuoteSnapshot, LastPrice) == 44);
static_assert(offsetof(QuoteSnapshot, Levels) == 160);
static_assert(offsetof(QuoteSnapshot, Levels) + offsetof(QuoteLevel, AskPrice) == 176);
