// Json::Reader: wide JSON text (RFC 8259 with comments) into a Json::Value, with error records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "OlvexUtility/Api.h"
#include "framework/json/Value.h"

namespace Json {

namespace detail {
// Where the reader carves the containers of a large document from: a slab of memory that it fills in
// the order it makes them (MemberMap.h).
struct OLVEX_API SlabCursor {
    SlabCursor() = default;
    SlabCursor(const SlabCursor&) = delete;
    SlabCursor& operator=(const SlabCursor&) = delete;
    ~SlabCursor() { retire(); }
    // Lets go of the current slab; the slab is freed with its last container.
    void retire() noexcept;

    char* start = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    std::uint64_t handed = 0;
};
}  // namespace detail

// Made for one parse (or several: each starts from scratch) by one thread. Syntax errors are recorded
// and make parse return false; nesting deeper than 1000 values throws RuntimeError
// "Exceeded stackLimit in readValue().". A failed parse leaves in the root what was read up to the error.
class OLVEX_API Reader {
public:
    enum TokenType {
        tokenEndOfStream = 0,
        tokenObjectBegin,
        tokenObjectEnd,
        tokenArrayBegin,
        tokenArrayEnd,
        tokenString,
        tokenNumber,
        tokenTrue,
        tokenFalse,
        tokenNull,
        tokenArraySeparator,
        tokenMemberSeparator,
        tokenComment,
        tokenError,
    };

    struct Token {
        TokenType type = tokenEndOfStream;
        const wchar_t* start = nullptr;
        const wchar_t* end = nullptr;
    };

    // One recorded error: the token it concerns (offsets from the start of the text), the message, and
    // where it was found (-1 when that is the token itself).
    struct ErrorInfo {
        TokenType tokenType = tokenError;
        std::ptrdiff_t tokenStart = 0;
        std::ptrdiff_t tokenEnd = 0;
        std::wstring message;
        std::ptrdiff_t extra = -1;
    };

    Reader() = default;

    // Reads one document from [begin, end). The comment flag has no effect: comments are always kept.
    bool parse(const wchar_t* begin, const wchar_t* end, Value& root, bool collectComments = true);
    // Reads the stream up to its end or its first U+FFFF character, then parses that text.
    bool parse(std::wistream& in, Value& root, bool collectComments = true);

    // The errors of the last parse, in the order they were found.
    const std::vector<ErrorInfo>& errors() const { return errors_; }

private:
    // `pending`: current is one of the pending values, whose string text the reader keeps until the
    // container is made.
    bool readValue(Value& current, bool pending = false);
    bool readObject(Value& current, const Token& open);
    bool readArray(Value& current, const Token& open);
    bool decodeNumber(const Token& token, Value& current);
    bool decodeDouble(const Token& token, Value& current);
    bool decodeString(const Token& token, const wchar_t*& text, std::size_t& length);
    bool decodeUnicodeCodePoint(const Token& token, const wchar_t*& current, const wchar_t* end,
                                unsigned& unicode);
    bool decodeUnicodeEscapeSequence(const Token& token, const wchar_t*& current, const wchar_t* end,
                                     unsigned& unicode);
    bool readToken(Token& token);
    // The token of a value: strings, numbers and brackets straight from their first character, the
    // rest through readTokenSkippingComments.
    void readValueToken(Token& token);
    bool matchWord(const wchar_t* word, std::ptrdiff_t length);
    // Scans a string's text from after its opening quotation mark to after its closing one (true) or
    // to the end of the text (false), noting what the text holds for decodeString and readValue.
    bool scanString();
    bool readTokenSkippingComments(Token& token);
    void skipSpaces();
    // Skips blanks and then the character c when it comes next: the expected separator or bracket
    // taken without reading a whole token. False leaves the position after the blanks.
    bool skipTo(wchar_t c);
    bool readComment();
    void addComment(const wchar_t* begin, const wchar_t* end, CommentPlace placement);
    bool addError(const std::wstring& message, const Token& token, const wchar_t* extra = nullptr);
    bool recoverFromError(TokenType skipUntil);
    bool addErrorAndRecover(const std::wstring& message, const Token& token, TokenType skipUntil);
    void setOffsets(Value& value, const wchar_t* start, const wchar_t* end) const {
        value.setOffsetStart(start - begin_);
        value.setOffsetLimit(end - begin_);
    }
    Value& pushPending();
    void growPending();
    Value& pendingAt(std::size_t i) { return pendingChunks_[i / kPendingChunk][i % kPendingChunk]; }
    void popPending(std::size_t base) noexcept;

    // The texts of the pending string values, until their container copies them into its own
    // allocation (one allocation for an object or array and its strings). Used as a stack: a container
    // marks where its texts start and releases them when it is made. Chunks never move.
    class PendingTexts {
    public:
        struct Mark {
            std::size_t chunk = 0;
            std::size_t used = 0;
            std::size_t live = 0;
        };
        Mark mark() const { return chunks_.empty() ? Mark{} : Mark{current_, chunks_[current_].used, live_}; }
        void release(Mark m) noexcept;
        // The bytes that the texts made since the mark take in a block.
        std::size_t since(Mark m) const { return live_ - m.live; }
        // A text of `length` characters (no NUL among them) with its NUL after it.
        detail::StringRep* make(const wchar_t* text, std::size_t length);

    private:
        struct Chunk {
            std::unique_ptr<std::uint64_t[]> words;
            std::size_t size = 0;  // bytes
            std::size_t used = 0;
        };
        std::vector<Chunk> chunks_;
        std::size_t current_ = 0;
        std::size_t live_ = 0;
    };
    PendingTexts pendingTexts_;

    void finishArray(Value& current, std::size_t base, PendingTexts::Mark texts) noexcept;
    void finishObject(Value& current, std::size_t base, std::size_t keyBase, std::size_t textBase,
                      PendingTexts::Mark texts) noexcept;

    std::vector<ErrorInfo> errors_;
    std::wstring document_;
    const wchar_t* begin_ = nullptr;
    const wchar_t* end_ = nullptr;
    const wchar_t* current_ = nullptr;
    const wchar_t* lastValueEnd_ = nullptr;
    Value* lastValue_ = nullptr;
    // Whether a line break lies between the last value's end and newLineCheckedTo_.
    const wchar_t* newLineCheckedTo_ = nullptr;
    bool newLineSinceValue_ = false;
    std::wstring commentsBefore_;
    // Options, fixed: comments allowed, no strict root, no dropped null placeholders, no numeric names.
    bool allowComments_ = true;
    bool collectComments_ = true;
    int depth_ = 0;
    // What the last string token scanned holds: an escape, a NUL outside an escape.
    bool stringEscaped_ = false;
    bool stringHasNul_ = false;
    // Scratch text for strings with escapes, kept between strings to save allocations.
    std::wstring scratch_;
    // The elements and members of the containers being read, held until their container ends so that
    // it is made at its exact size in one go. Chunks never move, so the values being filled stay put.
    static constexpr std::size_t kPendingChunk = 256;
    std::vector<std::unique_ptr<Value[]>> pendingChunks_;
    std::size_t pendingSize_ = 0;
    // The names of the pending members. A name without escapes points into the text being read; a
    // decoded one is kept in keyText_ at an offset (its text pointer is null).
    struct PendingKey {
        const wchar_t* text;
        std::size_t offset;
        std::uint32_t length;
    };
    std::wstring keyText_;
    // Kept at its greatest size; keyCount_ entries are in use.
    std::vector<PendingKey> keySpans_;
    std::size_t keyCount_ = 0;
    void growKeys();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order_;
    // The member order of the last object read whose names came out of order and without repeats, one
    // for each member count modulo 4 (nested records of other shapes then keep theirs), so that records
    // of one shape (the same names in the same order) are put in order without a sort.
    struct ShapeCache {
        std::wstring names;
        std::vector<std::uint32_t> lengths;
        std::vector<std::uint32_t> order;
        bool valid = false;
    };
    ShapeCache shapes_[4];
    // What the tokenizer gathered from the last number token, so that it is decoded without a second
    // pass: the digits as one integer, the power of ten that applies to them, and whether the token
    // is a plain integer within its limit or a real simple enough for the quick decoder.
    struct ScannedNumber {
        UInt64 mantissa = 0;
        int exponent = 0;
        bool negative = false;
        bool integer = false;
        bool quickReal = false;
    };
    ScannedNumber number_;
    void scanNumber();
    // The containers of a large document come from slabs rather than one allocation each.
    static constexpr std::ptrdiff_t kSlabDocument = 16384;
    detail::SlabCursor slabs_;
    bool useSlabs_ = false;
};

}  // namespace Json
