// Json::Reader: tokens, values, objects, arrays, numbers, strings with their escapes, comments and
// error recovery, over a wide text held in memory.
#include "framework/json/Reader.h"

#include <locale.h>
#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>

#include "framework/json/MemberMap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Json {

namespace {

constexpr int kStackLimit = 1000;

bool containsNewLine(const wchar_t* begin, const wchar_t* end) {
    for (; begin < end; ++begin) {
        if (*begin == L'\n' || *begin == L'\r')
            return true;
    }
    return false;
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Characters that end a plain run in a string: the closing quotation mark, a backslash, or a NUL
// (a string holding a NUL is stored another way).
bool isStringStop(wchar_t c) {
    return c == L'"' || c == L'\\' || c == L'\0';
}

// The first quotation mark, backslash or NUL in [p, end), or end.
const wchar_t* findStringStop(const wchar_t* p, const wchar_t* end) {
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4);
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i backslash = _mm_set1_epi32(L'\\');
    const __m128i zero = _mm_setzero_si128();
    auto stops = [&](const wchar_t* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(block, quote), _mm_cmpeq_epi32(block, backslash)),
                         _mm_cmpeq_epi32(block, zero));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(hit)));
    };
    // Names and short values end within four characters; longer texts go eight a step, then four.
    if (end - p >= 4) {
        if (const unsigned mask = stops(p))
            return p + std::countr_zero(mask);
        p += 4;
    }
    for (; end - p >= 8; p += 8) {
        if (const unsigned mask = stops(p) | stops(p + 4) << 4)
            return p + std::countr_zero(mask);
    }
    if (end - p >= 4) {
        if (const unsigned mask = stops(p))
            return p + std::countr_zero(mask);
        p += 4;
    }
#endif
    for (; p != end; ++p) {
        if (isStringStop(*p))
            return p;
    }
    return end;
}

constexpr std::uint64_t kBlanks = (std::uint64_t(1) << L' ') | (std::uint64_t(1) << L'\t') |
                                  (std::uint64_t(1) << L'\r') | (std::uint64_t(1) << L'\n');

bool isBlank(wchar_t c) {
    return static_cast<std::uint32_t>(c) <= L' ' && (kBlanks >> c & 1) != 0;
}

// The first character in [p, end) that is not a blank, or end.
const wchar_t* skipBlanks(const wchar_t* p, const wchar_t* end) {
#if defined(__SSE2__)
    // Indentation comes in runs: four characters a step.
    const __m128i space = _mm_set1_epi32(L' ');
    const __m128i tab = _mm_set1_epi32(L'\t');
    const __m128i cr = _mm_set1_epi32(L'\r');
    const __m128i lf = _mm_set1_epi32(L'\n');
    for (; end - p >= 4; p += 4) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(block, space), _mm_cmpeq_epi32(block, tab)),
                         _mm_or_si128(_mm_cmpeq_epi32(block, cr), _mm_cmpeq_epi32(block, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(blank)));
        if (mask != 0xF)
            return p + std::countr_one(mask);
    }
#endif
    while (p != end && isBlank(*p))
        ++p;
    return p;
}

locale_t classicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

inline void Reader::skipSpaces() {
    if (current_ == end_ || !isBlank(*current_))
        return;
    // One blank alone (after a colon or comma) is the common case; longer runs are indentation.
    ++current_;
    if (current_ != end_ && isBlank(*current_))
        current_ = skipBlanks(current_ + 1, end_);
}

inline bool Reader::skipTo(wchar_t c) {
    skipSpaces();
    if (current_ == end_ || *current_ != c)
        return false;
    ++current_;
    return true;
}

inline Value& Reader::pushPending() {
    if (pendingSize_ == pendingChunks_.size() * kPendingChunk) [[unlikely]]
        growPending();
    Value& v = pendingAt(pendingSize_);
    ++pendingSize_;
    return v;
}

void Reader::growPending() {
    pendingChunks_.push_back(std::make_unique<Value[]>(kPendingChunk));
}

void Reader::growKeys() {
    keySpans_.resize(std::max<std::size_t>(64, keySpans_.size() * 2));
}

inline bool Reader::scanString() {
    bool escaped = false;
    bool nul = false;
    bool ok = false;
    const wchar_t* p = current_;
    for (;;) {
        p = findStringStop(p, end_);
        if (p == end_)
            break;
        const wchar_t s = *p++;
        if (s == L'"') {
            ok = true;
            break;
        }
        if (s == L'\\') {
            escaped = true;
            if (p != end_)
                ++p;
        } else {
            nul = true;
        }
    }
    current_ = p;
    stringEscaped_ = escaped;
    stringHasNul_ = nul;
    return ok;
}

// Takes the word at the current position when it is there; otherwise leaves the position as it is.
inline bool Reader::matchWord(const wchar_t* word, std::ptrdiff_t length) {
    if (end_ - current_ < length)
        return false;
    for (std::ptrdiff_t i = 1; i < length; ++i) {
        if (current_[i] != word[i])
            return false;
    }
    current_ += length;
    return true;
}

inline void Reader::readValueToken(Token& token) {
    skipSpaces();
    token.start = current_;
    const wchar_t c = current_ != end_ ? *current_ : L'\0';
    bool taken = true;
    switch (c) {
        case L'"':
            ++current_;
            token.type = scanString() ? tokenString : tokenError;
            break;
        case L'-':
        case L'0':
        case L'1':
        case L'2':
        case L'3':
        case L'4':
        case L'5':
        case L'6':
        case L'7':
        case L'8':
        case L'9':
            token.type = tokenNumber;
            scanNumber();
            break;
        case L'{':
            ++current_;
            token.type = tokenObjectBegin;
            break;
        case L'[':
            ++current_;
            token.type = tokenArrayBegin;
            break;
        case L't':
            token.type = tokenTrue;
            taken = matchWord(L"true", 4);
            break;
        case L'f':
            token.type = tokenFalse;
            taken = matchWord(L"false", 5);
            break;
        case L'n':
            token.type = tokenNull;
            taken = matchWord(L"null", 4);
            break;
        default:
            taken = false;
            break;
    }
    if (!taken) {
        readTokenSkippingComments(token);
        return;
    }
    token.end = current_;
}

bool Reader::parse(std::wistream& in, Value& root, bool collectComments) {
    document_.clear();
    std::getline(in, document_, static_cast<wchar_t>(0xFFFF));
    return parse(document_.data(), document_.data() + document_.size(), root, collectComments);
}

bool Reader::parse(const wchar_t* begin, const wchar_t* end, Value& root, bool /*collectComments*/) {
    begin_ = begin;
    end_ = end;
    current_ = begin;
    lastValueEnd_ = nullptr;
    lastValue_ = nullptr;
    newLineCheckedTo_ = nullptr;
    newLineSinceValue_ = false;
    errors_.clear();
    commentsBefore_.clear();
    depth_ = 0;
    collectComments_ = allowComments_;
    popPending(0);
    pendingTexts_.release({});
    for (ShapeCache& shape : shapes_)
        shape.valid = false;
    keyCount_ = 0;
    keyText_.clear();
    // A small document's few containers are not worth a slab; a slab is let go of when the parse ends,
    // so that a reader kept between parses keeps no memory of a document alive.
    useSlabs_ = end - begin >= kSlabDocument;
    struct LetGo {
        detail::SlabCursor& slabs;
        ~LetGo() { slabs.retire(); }
    } letGo{slabs_};

    const bool ok = readValue(root);
    Token token;
    readTokenSkippingComments(token);
    if (collectComments_ && !commentsBefore_.empty()) {
        root.setComment(commentsBefore_, commentAfter);
        commentsBefore_.clear();
    }
    return ok;
}

void Reader::PendingTexts::release(Mark m) noexcept {
    if (chunks_.empty())
        return;
    for (std::size_t i = m.chunk + 1; i <= current_; ++i)
        chunks_[i].used = 0;
    current_ = m.chunk;
    chunks_[current_].used = m.used;
    live_ = m.live;
}

detail::StringRep* Reader::PendingTexts::make(const wchar_t* text, std::size_t length) {
    if (length > 2147483642u)
        throwLogicError(L"in Json::Value::duplicateAndPrefixStringValue(): length too big for prefixing");
    const std::size_t bytes = detail::StringRep::bytesInBlock(static_cast<std::uint32_t>(length));
    if (chunks_.empty() || chunks_[current_].size - chunks_[current_].used < bytes) {
        // The chunks after the current one are empty; the first with room is taken, else a new one.
        std::size_t next = chunks_.empty() ? 0 : current_ + 1;
        while (next < chunks_.size() && chunks_[next].size < bytes)
            ++next;
        if (next == chunks_.size()) {
            constexpr std::size_t kChunkBytes = 64 * 1024;
            const std::size_t size = bytes > kChunkBytes ? bytes : kChunkBytes;
            Chunk chunk;
            chunk.words.reset(new std::uint64_t[size / 8]);
            chunk.size = size;
            chunks_.push_back(std::move(chunk));
        }
        current_ = next;
    }
    Chunk& chunk = chunks_[current_];
    auto* rep = reinterpret_cast<detail::StringRep*>(reinterpret_cast<char*>(chunk.words.get()) + chunk.used);
    chunk.used += bytes;
    live_ += bytes;
    rep->length = static_cast<std::uint32_t>(length);
    detail::copyChars(rep->text(), text, length);
    rep->text()[length] = L'\0';
    return rep;
}

bool Reader::readValue(Value& current, bool pending) {
    if (depth_ >= kStackLimit)
        throwRuntimeError(L"Exceeded stackLimit in readValue().");
    ++depth_;
    Token token;
    readValueToken(token);
    if (collectComments_ && !commentsBefore_.empty()) {
        current.setComment(commentsBefore_, commentBefore);
        commentsBefore_.clear();
    }

    bool ok = true;
    switch (token.type) {
        case tokenObjectBegin:
            ok = readObject(current, token);
            break;
        case tokenArrayBegin:
            ok = readArray(current, token);
            break;
        case tokenNumber:
            ok = decodeNumber(token, current);
            break;
        case tokenString: {
            // Most strings hold neither an escape nor a NUL: one scan, and the text is taken as it stands.
            const wchar_t* body = token.start + 1;
            const wchar_t* bodyEnd = token.end - 1;
            const wchar_t* text = body;
            std::size_t length = static_cast<std::size_t>(bodyEnd - body);
            if (stringEscaped_ || stringHasNul_) {
                ok = decodeString(token, text, length);
                if (!ok)
                    break;
                if (const wchar_t* nul = std::wmemchr(text, L'\0', length))
                    length = static_cast<std::size_t>(nul - text);
            }
            if (pending)
                detail::ReaderAccess::setBorrowedString(current, pendingTexts_.make(text, length));
            else
                detail::ReaderAccess::setString(current, detail::makeStringWithoutNul(text, length));
            setOffsets(current, token.start, token.end);
            break;
        }
        case tokenTrue:
        case tokenFalse:
            detail::ReaderAccess::setBool(current, token.type == tokenTrue);
            setOffsets(current, token.start, token.end);
            break;
        case tokenNull:
            detail::ReaderAccess::setNull(current);
            setOffsets(current, token.start, token.end);
            break;
        default:
            setOffsets(current, token.start, token.end);
            return addError(L"Syntax error: value, object or array expected.", token);
    }
    lastValueEnd_ = current_;
    lastValue_ = &current;
    newLineCheckedTo_ = current_;
    newLineSinceValue_ = false;
    --depth_;
    return ok;
}

bool Reader::readObject(Value& current, const Token& open) {
    // The object is made when it ends, at its exact size; until then the members wait in the pending
    // values.
    current.setOffsetStart(open.start - begin_);

    // Makes the object of the members read however it ends, an exception included.
    struct Finisher {
        Reader& reader;
        Value& current;
        std::size_t base, keyBase, textBase;
        PendingTexts::Mark texts;
        ~Finisher() { reader.finishObject(current, base, keyBase, textBase, texts); }
    } finisher{*this, current, pendingSize_, keyCount_, keyText_.size(), pendingTexts_.mark()};

    bool lastNameEmpty = true;
    Token tokenName;
    for (;;) {
        skipSpaces();
        if (current_ != end_ && *current_ == L'"') {
            // A member name, the usual case, taken without the tokenizer's dispatch.
            tokenName.start = current_++;
            const bool closed = scanString();
            tokenName.end = current_;
            tokenName.type = closed ? tokenString : tokenError;
            if (!closed)
                break;
        } else {
            if (!readToken(tokenName))
                break;
            bool initialTokenOk = true;
            while (tokenName.type == tokenComment && initialTokenOk)
                initialTokenOk = readToken(tokenName);
            if (!initialTokenOk)
                break;
            if (tokenName.type == tokenObjectEnd && lastNameEmpty) {
                current.setOffsetLimit(current_ - begin_);
                return true;
            }
            if (tokenName.type != tokenString)
                break;
        }
        const wchar_t* name = tokenName.start + 1;
        std::size_t length = static_cast<std::size_t>(tokenName.end - tokenName.start - 2);
        const bool decoded = stringEscaped_;
        if (decoded && !decodeString(tokenName, name, length))
            return recoverFromError(tokenObjectEnd);
        lastNameEmpty = length == 0;

        if (!skipTo(L':')) {
            Token colon;
            readToken(colon);
            return addErrorAndRecover(L"Missing ':' after object member name", colon, tokenObjectEnd);
        }

        // A repeated name is folded into one member when the object ends; the last value wins. A
        // decoded name's text is kept before its entry is, so an entry never lacks its text.
        PendingKey key{name, 0, static_cast<std::uint32_t>(length)};
        if (decoded) {
            key = {nullptr, keyText_.size(), key.length};
            keyText_.append(name, length);
        }
        if (keyCount_ == keySpans_.size()) [[unlikely]]
            growKeys();
        keySpans_[keyCount_++] = key;
        if (!readValue(pushPending(), true))
            return recoverFromError(tokenObjectEnd);

        if (skipTo(L','))
            continue;
        if (skipTo(L'}')) {
            current.setOffsetLimit(current_ - begin_);
            return true;
        }
        Token comma;
        if (!readToken(comma) ||
            (comma.type != tokenObjectEnd && comma.type != tokenArraySeparator && comma.type != tokenComment))
            return addErrorAndRecover(L"Missing ',' or '}' in object declaration", comma, tokenObjectEnd);
        bool finalizeTokenOk = true;
        while (comma.type == tokenComment && finalizeTokenOk)
            finalizeTokenOk = readToken(comma);
        if (comma.type == tokenObjectEnd) {
            current.setOffsetLimit(current_ - begin_);
            return true;
        }
    }
    return addErrorAndRecover(L"Missing '}' or object member name", tokenName, tokenObjectEnd);
}

bool Reader::readArray(Value& current, const Token& open) {
    current.setOffsetStart(open.start - begin_);
    struct Finisher {
        Reader& reader;
        Value& current;
        std::size_t base;
        PendingTexts::Mark texts;
        ~Finisher() { reader.finishArray(current, base, texts); }
    } finisher{*this, current, pendingSize_, pendingTexts_.mark()};

    skipSpaces();
    if (current_ != end_ && *current_ == L']') {
        ++current_;
        current.setOffsetLimit(current_ - begin_);
        return true;
    }
    for (;;) {
        if (!readValue(pushPending(), true))
            return recoverFromError(tokenArrayEnd);
        if (skipTo(L','))
            continue;
        if (skipTo(L']'))
            break;
        Token token;
        readTokenSkippingComments(token);
        if (token.type != tokenArraySeparator && token.type != tokenArrayEnd)
            return addErrorAndRecover(L"Missing ',' or ']' in array declaration", token, tokenArrayEnd);
        if (token.type == tokenArrayEnd)
            break;
    }
    current.setOffsetLimit(current_ - begin_);
    return true;
}

void Reader::popPending(std::size_t base) noexcept {
    // A chunk's values lie side by side: each run is checked without finding its chunk again.
    for (std::size_t i = base; i < pendingSize_;) {
        const std::size_t runEnd = std::min(pendingSize_, (i / kPendingChunk + 1) * kPendingChunk);
        Value* v = &pendingAt(i);
        for (Value* const stop = v + (runEnd - i); v != stop; ++v) {
            if (!detail::ReaderAccess::isBare(*v))
                detail::ReaderAccess::reset(*v);
        }
        i = runEnd;
    }
    pendingSize_ = base;
}

void Reader::finishArray(Value& current, std::size_t base, PendingTexts::Mark texts) noexcept {
    const std::size_t n = pendingSize_ - base;
    try {
        detail::ReaderAccess::setArray(
            current, static_cast<std::uint32_t>(n),
            [&](std::size_t i) -> Value& { return pendingAt(base + i); }, lastValue_,
            pendingTexts_.since(texts), useSlabs_ ? &slabs_ : nullptr);
        // Every element was moved out, leaving fresh nulls.
        pendingSize_ = base;
    } catch (...) {
        // Out of memory: the elements read are dropped.
        popPending(base);
    }
    pendingTexts_.release(texts);
}

void Reader::finishObject(Value& current, std::size_t base, std::size_t keyBase, std::size_t textBase,
                          PendingTexts::Mark texts) noexcept {
    const std::size_t n = keyCount_ - keyBase;
    try {
        detail::ReaderAccess::setMembers(
            current, n, [&](std::size_t i) -> Value& { return pendingAt(base + i); },
            [&](std::size_t i) {
                const PendingKey& key = keySpans_[keyBase + i];
                return std::make_pair(key.text ? key.text : keyText_.data() + key.offset, key.length);
            },
            lastValue_, order_, shapes_[n % 4], pendingTexts_.since(texts), useSlabs_ ? &slabs_ : nullptr);
    } catch (...) {
        // Out of memory: the members read are dropped, and the value is left an empty object if that
        // can be had.
        try {
            detail::ReaderAccess::makeObject(current);
        } catch (...) {
        }
    }
    popPending(base);
    pendingTexts_.release(texts);
    keyCount_ = keyBase;
    keyText_.resize(textBase);
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether the integer of the digits [p, end) passes the largest magnitude of its sign.
bool integerOverflows(const wchar_t* p, const wchar_t* end, bool negative) {
    const UInt64 limit = negative ? UInt64(1) << 63 : std::numeric_limits<UInt64>::max();
    const UInt64 threshold = limit / 10;
    const unsigned lastDigitLimit = static_cast<unsigned>(limit % 10);
    UInt64 value = 0;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - L'0');
        if (value > threshold || (value == threshold && digit > lastDigitLimit))
            return true;
        value = value * 10 + digit;
    }
    return false;
}

constexpr UInt64 kPowersOfTen[] = {1,           10,           100,           1000,           10000,
                                   100000,      1000000,      10000000,      100000000,      1000000000,
                                   10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000};

// The value of eight digits, one a byte, the first in the lowest byte.
UInt64 eightDigits(UInt64 bytes) {
    bytes = (bytes * 2561) >> 8 & 0x00FF00FF00FF00FF;
    bytes = (bytes * 6553601) >> 16 & 0x0000FFFF0000FFFF;
    return (bytes * 42949672960001) >> 32;
}

#if defined(__SSE2__)
// The common numbers, all within the sixteen characters at p: up to eight digits, alone or followed
// by a point and more digits, both runs read from one narrowing and their values taken side by side.
// Gives the digits' value in order, where the integer digits end and where the fraction's do (null
// without a point); false when the text has another shape.
bool scanShortNumber(const wchar_t* p, const wchar_t* end, UInt64& value, const wchar_t*& integerEnd,
                     const wchar_t*& fractionEnd) {
    if (end - p < 16)
        return false;
    const __m128i zeroChar = _mm_set1_epi16(L'0');
    const __m128i nine = _mm_set1_epi16(9);
    const __m128i zero = _mm_setzero_si128();
    auto load = [p](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    const __m128i low = _mm_sub_epi16(_mm_packs_epi32(load(0), load(4)), zeroChar);
    const __m128i high = _mm_sub_epi16(_mm_packs_epi32(load(8), load(12)), zeroChar);
    const __m128i otherLow = _mm_or_si128(_mm_cmplt_epi16(low, zero), _mm_cmpgt_epi16(low, nine));
    const __m128i otherHigh = _mm_or_si128(_mm_cmplt_epi16(high, zero), _mm_cmpgt_epi16(high, nine));
    // Bit k: character k is not a digit.
    const unsigned other = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(otherLow, otherHigh)));
    const unsigned point = static_cast<unsigned>(std::countr_zero(other | 0x10000u));
    if (point == 0 || point > 8)
        return false;
    const __m128i bytes = _mm_packus_epi16(low, high);
    const UInt64 first = static_cast<UInt64>(_mm_cvtsi128_si64(bytes));
    const UInt64 integerPart = eightDigits(first << (8 * (8 - point)));
    if (p[point] != L'.') {
        value = integerPart;
        integerEnd = p + point;
        fractionEnd = nullptr;
        return true;
    }
    const unsigned fraction = static_cast<unsigned>(std::countr_zero(other >> (point + 1) | 0x10000u));
    if (fraction == 0 || point + 1 + fraction >= 16)
        return false;
    const UInt64 second = static_cast<UInt64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    // The fraction's eight bytes from where it starts (byte 2 to 9), then each run at the top of its
    // word.
    const unsigned start = point + 1;
    const UInt64 fractionBytes =
        start < 8 ? first >> (8 * start) | second << (64 - 8 * start) : second >> (8 * (start - 8));
    UInt64 fractionPart;
    if (fraction <= 8) {
        fractionPart = eightDigits(fractionBytes << (8 * (8 - fraction)));
    } else {
        // Eight digits, then the rest (at most five), which start at byte `start` of the second word.
        const unsigned rest = fraction - 8;
        fractionPart = eightDigits(fractionBytes) * kPowersOfTen[rest] +
                       eightDigits(second >> (8 * start) << (8 * (8 - rest)));
    }
    value = integerPart * kPowersOfTen[fraction] + fractionPart;
    integerEnd = p + point;
    fractionEnd = p + start + fraction;
    return true;
}
#endif

// Gathers the run of digits at p into value (value * 10 + digit for each, wrapping as that does) and
// returns where the run ends.
const wchar_t* scanDigits(const wchar_t* p, const wchar_t* end, UInt64& value) {
#if defined(__SSE2__)
    // Eight characters a step: narrowed to bytes (saturating, so no other character turns into a
    // digit), the leading digits counted, and their value taken in three multiplications.
    const __m128i zeroChar = _mm_set1_epi16(L'0');
    const __m128i nine = _mm_set1_epi16(9);
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
        const __m128i digits = _mm_sub_epi16(_mm_packs_epi32(low, high), zeroChar);
        const __m128i other = _mm_or_si128(_mm_cmplt_epi16(digits, zero), _mm_cmpgt_epi16(digits, nine));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(other)) | 0x10000u;
        const unsigned n = static_cast<unsigned>(std::countr_zero(mask)) / 2;
        if (n == 0)
            return p;
        // Byte i holds the i-th character's digit; the first n move to the top, zeros below them.
        const UInt64 bytes = static_cast<UInt64>(_mm_cvtsi128_si64(_mm_packus_epi16(digits, digits)));
        value = value * kPowersOfTen[n] + eightDigits(bytes << (8 * (8 - n)));
        p += n;
        if (n < 8)
            return p;
    }
#endif
    for (; p != end && isDigit(*p); ++p)
        value = value * 10 + static_cast<unsigned>(*p - L'0');
    return p;
}

// Digits in [p, end), leading zeros not counted.
std::ptrdiff_t significantDigits(const wchar_t* p, const wchar_t* end) {
    while (p != end && *p == L'0')
        ++p;
    return end - p;
}

}  // namespace

// Takes the token -?digits(.digits)?([eE][+-]?digits)? and gathers its value on the way. A real is
// left to the quick decoder only when it has digits in every part, at most 19 significant digits
// making at most 2^53, and a power of ten within 10^22: one correctly rounded multiplication or
// division then gives the nearest double, as the full decoder does.
void Reader::scanNumber() {
    ScannedNumber n;
    const wchar_t* p = current_;
    n.negative = *p == L'-';
    if (n.negative)
        ++p;
    UInt64 mantissa = 0;
    const wchar_t* first = p;
    const wchar_t* point = nullptr;
    const wchar_t* fractionEnd = nullptr;
    const wchar_t* integerEnd = nullptr;
#if defined(__SSE2__)
    const bool shortNumber = scanShortNumber(p, end_, mantissa, integerEnd, fractionEnd);
#else
    const bool shortNumber = false;
#endif
    if (shortNumber) {
        p = integerEnd;
        point = fractionEnd != nullptr ? p : nullptr;
    } else {
        p = scanDigits(p, end_, mantissa);
        if (p != end_ && *p == L'.') {
            point = p;
            fractionEnd = scanDigits(p + 1, end_, mantissa);
        }
    }
    bool wellFormed = p != first;
    // Eighteen digits never pass the limit; longer runs are checked digit by digit.
    n.integer = p - first <= 18 || !integerOverflows(first, p, n.negative);
    std::ptrdiff_t significant = significantDigits(first, p);
    if (point != nullptr) {
        n.integer = false;
        first = point + 1;
        p = fractionEnd;
        // Zeros after the point count once a digit other than zero came before them.
        significant = significant != 0 ? significant + (p - first) : significantDigits(first, p);
        n.exponent = -static_cast<int>(p - first);
        wellFormed = wellFormed && p != first;
    }
    if (p != end_ && (*p == L'e' || *p == L'E')) {
        n.integer = false;
        ++p;
        const bool negativeExponent = p != end_ && *p == L'-';
        if (p != end_ && (*p == L'+' || *p == L'-'))
            ++p;
        first = p;
        int e = 0;
        for (; p != end_ && isDigit(*p); ++p) {
            if (e < 100000)
                e = e * 10 + (*p - L'0');
        }
        wellFormed = wellFormed && p != first;
        n.exponent += negativeExponent ? -e : e;
    }
    current_ = p;
    n.mantissa = mantissa;
    n.quickReal = !n.integer && wellFormed && significant <= 19 &&
                  (mantissa == 0 || (mantissa <= (UInt64(1) << 53) && n.exponent >= -22 && n.exponent <= 22));
    number_ = n;
}

bool Reader::decodeNumber(const Token& token, Value& current) {
    const ScannedNumber& n = number_;
    if (n.integer) {
        if (n.negative)
            detail::ReaderAccess::setInt(current, static_cast<Int64>(~n.mantissa + 1));
        else if (n.mantissa <= UInt64(std::numeric_limits<Int>::max()))
            detail::ReaderAccess::setInt(current, static_cast<Int64>(n.mantissa));
        else
            detail::ReaderAccess::setUInt(current, n.mantissa);
    } else if (n.quickReal) {
        double value = 0.0;
        if (n.mantissa != 0) {
            value = static_cast<double>(n.mantissa);
            value = n.exponent < 0 ? value / kExactPowers[-n.exponent] : value * kExactPowers[n.exponent];
        }
        detail::ReaderAccess::setReal(current, n.negative ? -value : value);
    } else {
        return decodeDouble(token, current);
    }
    setOffsets(current, token.start, token.end);
    return true;
}

bool Reader::decodeDouble(const Token& token, Value& current) {
    // The tokenizer lets only digits, '-', '+', '.', 'e' and 'E' into a number, so narrowing is exact.
    const std::size_t length = static_cast<std::size_t>(token.end - token.start);
    char small[64];
    std::string large;
    char* text = small;
    if (length >= sizeof(small)) {
        large.resize(length);
        text = large.data();
    }
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(token.start[i]);

    double value = 0.0;
    auto result = std::from_chars(text, text + length, value);
    bool ok = result.ec == std::errc() && result.ptr == text + length;
    if (!ok && result.ec == std::errc::result_out_of_range && result.ptr == text + length) {
        // Too small gives zero or the nearest tiny value; too large is not a number.
        std::string terminated(text, length);
        value = strtod_l(terminated.c_str(), nullptr, classicLocale());
        ok = std::isfinite(value);
    }
    if (!ok)
        return addError(L"'" + std::wstring(token.start, token.end) + L"' is not a number.", token);
    detail::ReaderAccess::setReal(current, value);
    setOffsets(current, token.start, token.end);
    return true;
}

bool Reader::decodeString(const Token& token, const wchar_t*& text, std::size_t& length) {
    const wchar_t* current = token.start + 1;
    const wchar_t* end = token.end - 1;
    // Most strings hold no escape: they are taken from the text as they stand.
    if (!stringEscaped_) {
        text = current;
        length = static_cast<std::size_t>(end - current);
        return true;
    }
    std::wstring& out = scratch_;
    out.clear();
    while (current != end) {
        const wchar_t* run = current;
        while (current != end && *current != L'\\')
            ++current;
        out.append(run, current);
        if (current == end)
            break;
        ++current;
        if (current == end)
            return addError(L"Empty escape sequence in string", token, current);
        const wchar_t escape = *current++;
        switch (escape) {
            case L'"':
                out += L'"';
                break;
            case L'/':
                out += L'/';
                break;
            case L'\\':
                out += L'\\';
                break;
            case L'b':
                out += L'\b';
                break;
            case L'f':
                out += L'\f';
                break;
            case L'n':
                out += L'\n';
                break;
            case L'r':
                out += L'\r';
                break;
            case L't':
                out += L'\t';
                break;
            case L'u': {
                unsigned unicode;
                if (!decodeUnicodeCodePoint(token, current, end, unicode))
                    return false;
                if (unicode >= 0x10000) {
                    unicode -= 0x10000;
                    out += static_cast<wchar_t>(0xD800 + (unicode >> 10));
                    out += static_cast<wchar_t>(0xDC00 + (unicode & 0x3FF));
                } else {
                    out += static_cast<wchar_t>(unicode);
                }
                break;
            }
            default:
                return addError(L"Bad escape sequence in string", token, current);
        }
    }
    text = out.data();
    length = out.size();
    return true;
}

bool Reader::decodeUnicodeCodePoint(const Token& token, const wchar_t*& current, const wchar_t* end,
                                    unsigned& unicode) {
    if (!decodeUnicodeEscapeSequence(token, current, end, unicode))
        return false;
    if (unicode >= 0xD800 && unicode <= 0xDBFF) {
        if (end - current < 6)
            return addError(L"additional six characters expected to parse unicode surrogate pair.", token,
                            current);
        if (current[0] != L'\\' || current[1] != L'u')
            return addError(
                L"expecting another \\u token to begin the second half of a unicode surrogate pair", token,
                current);
        current += 2;
        unsigned second;
        if (!decodeUnicodeEscapeSequence(token, current, end, second))
            return false;
        unicode = 0x10000 + ((unicode & 0x3FF) << 10) + (second & 0x3FF);
    }
    return true;
}

bool Reader::decodeUnicodeEscapeSequence(const Token& token, const wchar_t*& current, const wchar_t* end,
                                         unsigned& unicode) {
    if (end - current < 4)
        return addError(L"Bad unicode escape sequence in string: four digits expected.", token, current);
    unicode = 0;
    for (int i = 0; i < 4; ++i) {
        const wchar_t c = *current++;
        unicode *= 16;
        if (c >= L'0' && c <= L'9')
            unicode += static_cast<unsigned>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            unicode += static_cast<unsigned>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            unicode += static_cast<unsigned>(c - L'A' + 10);
        else
            return addError(L"Bad unicode escape sequence in string: hexadecimal digit expected.", token,
                            current);
    }
    return true;
}

bool Reader::readToken(Token& token) {
    skipSpaces();
    token.start = current_;
    if (current_ == end_ || *current_ == L'\0') {
        token.type = tokenEndOfStream;
        token.end = current_;
        return true;
    }
    const wchar_t c = *current_++;
    bool ok = true;
    auto match = [this](const wchar_t* rest, std::ptrdiff_t n) {
        if (end_ - current_ < n || std::wmemcmp(current_, rest, static_cast<std::size_t>(n)) != 0)
            return false;
        current_ += n;
        return true;
    };
    switch (c) {
        case L'{':
            token.type = tokenObjectBegin;
            break;
        case L'}':
            token.type = tokenObjectEnd;
            break;
        case L'[':
            token.type = tokenArrayBegin;
            break;
        case L']':
            token.type = tokenArrayEnd;
            break;
        case L',':
            token.type = tokenArraySeparator;
            break;
        case L':':
            token.type = tokenMemberSeparator;
            break;
        case L'"':
            token.type = tokenString;
            ok = scanString();
            break;
        case L'/':
            token.type = tokenComment;
            ok = readComment();
            break;
        case L'-':
        case L'0':
        case L'1':
        case L'2':
        case L'3':
        case L'4':
        case L'5':
        case L'6':
        case L'7':
        case L'8':
        case L'9':
            token.type = tokenNumber;
            --current_;
            scanNumber();
            break;
        case L't':
            token.type = tokenTrue;
            ok = match(L"rue", 3);
            break;
        case L'f':
            token.type = tokenFalse;
            ok = match(L"alse", 4);
            break;
        case L'n':
            token.type = tokenNull;
            ok = match(L"ull", 3);
            break;
        default:
            ok = false;
            break;
    }
    if (!ok)
        token.type = tokenError;
    token.end = current_;
    return ok;
}

bool Reader::readTokenSkippingComments(Token& token) {
    bool ok = readToken(token);
    while (ok && token.type == tokenComment)
        ok = readToken(token);
    return ok;
}

bool Reader::readComment() {
    const wchar_t* commentBegin = current_ - 1;
    if (current_ == end_)
        return false;
    const wchar_t kind = *current_++;
    if (kind == L'*') {
        bool closed = false;
        while (end_ - current_ >= 2) {
            if (current_[0] == L'*' && current_[1] == L'/') {
                current_ += 2;
                closed = true;
                break;
            }
            ++current_;
        }
        if (!closed) {
            current_ = end_;
            return false;
        }
    } else if (kind == L'/') {
        while (current_ != end_) {
            const wchar_t c = *current_++;
            if (c == L'\n')
                break;
            if (c == L'\r') {
                if (current_ != end_ && *current_ == L'\n')
                    ++current_;
                break;
            }
        }
    } else {
        return false;
    }
    if (collectComments_) {
        // Only the text not looked at since the last value is scanned for a line break, so a line of
        // many comments costs one pass over it.
        if (lastValueEnd_ != nullptr && !newLineSinceValue_) {
            newLineSinceValue_ = containsNewLine(newLineCheckedTo_, commentBegin);
            newLineCheckedTo_ = commentBegin;
        }
        CommentPlace placement = commentBefore;
        if (lastValueEnd_ != nullptr && lastValue_ != nullptr && !newLineSinceValue_ &&
            (kind != L'*' || !containsNewLine(commentBegin, current_)))
            placement = commentSameLine;
        addComment(commentBegin, current_, placement);
    }
    return true;
}

void Reader::addComment(const wchar_t* begin, const wchar_t* end, CommentPlace placement) {
    std::wstring normalized;
    normalized.reserve(static_cast<std::size_t>(end - begin));
    for (const wchar_t* p = begin; p != end; ++p) {
        if (*p == L'\r') {
            if (p + 1 != end && p[1] == L'\n')
                ++p;
            normalized += L'\n';
        } else {
            normalized += *p;
        }
    }
    if (placement == commentSameLine)
        lastValue_->setComment(normalized, commentSameLine);
    else
        commentsBefore_ += normalized;
}

bool Reader::addError(const std::wstring& message, const Token& token, const wchar_t* extra) {
    ErrorInfo info;
    info.tokenType = token.type;
    info.tokenStart = token.start - begin_;
    info.tokenEnd = token.end - begin_;
    info.message = message;
    info.extra = extra ? extra - begin_ : -1;
    errors_.push_back(std::move(info));
    return false;
}

bool Reader::recoverFromError(TokenType skipUntil) {
    const std::size_t errorCount = errors_.size();
    Token skip;
    for (;;) {
        readToken(skip);
        if (skip.type == skipUntil || skip.type == tokenEndOfStream)
            break;
    }
    errors_.resize(errorCount);
    return false;
}

bool Reader::addErrorAndRecover(const std::wstring& message, const Token& token, TokenType skipUntil) {
    addError(message, token);
    return recoverFromError(skipUntil);
}

}  // namespace Json
