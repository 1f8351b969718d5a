// The compact and the styled writer, their scalar texts, and the text forms of Json::Value.
#include "framework/json/Writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <stdexcept>

#include "framework/json/MemberMap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Json {

namespace detail {

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
    if (this != &other) {
        clear();
        put(other.data(), other.size());
    }
    return *this;
}

TextBuffer::~TextBuffer() = default;

void TextBuffer::put(const wchar_t* text, std::size_t n) {
    wchar_t* w = room(n);
    if (n != 0)
        std::wmemcpy(w, text, n);
    p_ = w + n;
}

namespace {

// How far ahead of the writing the string is filled: small enough to stay in the cache until it is
// written over.
constexpr std::size_t kFillStep = 480;
// The longest text that take() copies rather than hands over.
constexpr std::size_t kCopyLimit = 8192;

}  // namespace

void TextBuffer::point(std::size_t used) {
    begin_ = text_.data();
    p_ = begin_ + used;
    end_ = begin_ + text_.size();
}

void TextBuffer::reserve(std::size_t n) {
    const std::size_t used = size();
    if (n <= text_.capacity() - used)
        return;
    if (n > text_.max_size() - used)
        throw std::length_error("JSON text too long");
    // Only the text written moves; should that fail, the buffer stays whole.
    text_.resize(used);
    point(used);
    text_.reserve(used + n);
    point(used);
}

void TextBuffer::grow(std::size_t n) {
    const std::size_t used = size();
    if (n > text_.max_size() - used)
        throw std::length_error("JSON text too long");
    const std::size_t wanted = used + n;
    if (wanted > text_.capacity()) {
        const std::size_t doubled =
            text_.capacity() > text_.max_size() / 2 ? text_.max_size() : text_.capacity() * 2;
        text_.resize(used);
        point(used);
        text_.reserve(std::max({wanted, doubled, std::size_t(256)}));
    }
    text_.resize(std::min(text_.capacity(), std::max(wanted, used + kFillStep)));
    point(used);
}

std::wstring TextBuffer::take() {
    const std::size_t used = size();
    if (used < kCopyLimit) {
        std::wstring out(begin_ ? begin_ : L"", used);
        clear();
        return out;
    }
    text_.resize(used);
    std::wstring out = std::move(text_);
    text_ = std::wstring();
    point(0);
    return out;
}

}  // namespace detail

namespace {

using detail::TextBuffer;
using detail::WriterAccess;

// 1 for a character that a JSON string must escape, else 0; without branches, so that short texts can
// test several characters at once.
inline unsigned escapedChar(wchar_t c) {
    const std::uint32_t u = static_cast<std::uint32_t>(c);
    return static_cast<unsigned>(u < 0x20) | static_cast<unsigned>(u == L'"') |
           static_cast<unsigned>(u == L'\\');
}

bool needsEscape(wchar_t c) {
    return escapedChar(c) != 0;
}

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4);

// needsEscape for four characters at once: all ones in the lane of each character to escape.
inline __m128i escapeHits(__m128i block) {
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i backslash = _mm_set1_epi32(L'\\');
    // Unsigned c < 0x20, as a signed comparison of the values with their top bit flipped.
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i below = _mm_set1_epi32(static_cast<int>(0x80000020u));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(block, quote), _mm_cmpeq_epi32(block, backslash)),
                        _mm_cmplt_epi32(_mm_xor_si128(block, flip), below));
}
#endif

// Copies [p, end) to w up to the first character that a JSON string must escape; returns that
// character's position, or end. w has room for end - p characters.
const wchar_t* copyPlain(const wchar_t* p, const wchar_t* end, wchar_t* w) {
#if defined(__SSE2__)
    for (; end - p >= 4; p += 4, w += 4) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = escapeHits(block);
        if (const int mask = _mm_movemask_ps(_mm_castsi128_ps(hit))) {
            const int n = std::countr_zero(static_cast<unsigned>(mask));
            for (int i = 0; i < n; ++i)
                w[i] = p[i];
            return p + n;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
    }
#endif
    for (; p != end; ++p, ++w) {
        if (needsEscape(*p))
            return p;
        *w = *p;
    }
    return end;
}

// Appends text as a JSON string: quotation marks, and the escapes of the quotation mark, the backslash
// and the characters below 32 (NUL included, which only a member name can hold). With stopAtNul the
// text ends at its first NUL.
void appendQuoted(TextBuffer& out, const wchar_t* text, std::size_t length, bool stopAtNul = false) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    const wchar_t* end = text + length;
    // Most texts need no escape: copied as they are scanned.
    wchar_t* start = out.room(length + 2);
    const wchar_t* first = copyPlain(text, end, start + 1);
    if (first != end && stopAtNul) {
        if (const wchar_t* nul = std::wmemchr(first, L'\0', static_cast<std::size_t>(end - first)))
            end = nul;
    }
    if (first == end) {
        const std::size_t n = static_cast<std::size_t>(end - text);
        start[0] = L'"';
        start[1 + n] = L'"';
        out.commit(start + n + 2);
        return;
    }
    // The rest is measured first, so that room is made once; the plain part copied stays.
    const std::size_t done = static_cast<std::size_t>(first - text);
    std::size_t total = static_cast<std::size_t>(end - first) + 1;
    for (const wchar_t* p = first; p != end; ++p) {
        const wchar_t c = *p;
        if (!needsEscape(c))
            continue;
        switch (c) {
            case L'"':
            case L'\\':
            case L'\b':
            case L'\f':
            case L'\n':
            case L'\r':
            case L'\t':
                total += 1;
                break;
            default:
                total += 5;
                break;
        }
    }
    out.commit(start + 1 + done);
    wchar_t* w = out.room(total);
    w[-1 - static_cast<std::ptrdiff_t>(done)] = L'"';
    for (const wchar_t* p = first; p != end; ++p) {
        const wchar_t c = *p;
        if (!needsEscape(c)) {
            *w++ = c;
            continue;
        }
        *w++ = L'\\';
        switch (c) {
            case L'"':
                *w++ = L'"';
                break;
            case L'\\':
                *w++ = L'\\';
                break;
            case L'\b':
                *w++ = L'b';
                break;
            case L'\f':
                *w++ = L'f';
                break;
            case L'\n':
                *w++ = L'n';
                break;
            case L'\r':
                *w++ = L'r';
                break;
            case L'\t':
                *w++ = L't';
                break;
            default:
                *w++ = L'u';
                *w++ = L'0';
                *w++ = L'0';
                *w++ = kHex[(c >> 4) & 0xF];
                *w++ = kHex[c & 0xF];
                break;
        }
    }
    *w++ = L'"';
    out.commit(w);
}

// Copies the n <= 16 characters of text to `to` and answers whether none of them must be escaped (with
// one, what was copied is to be dropped). The steps are the same whatever n is, so that texts of varying
// length cost no loop: blocks of four, the last one overlapping the one before it, and under four the
// first, middle and last character (which may be one and the same). Reads nothing outside the text.
[[gnu::always_inline]] inline bool copyShortUnescaped(wchar_t* to, const wchar_t* text, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 4) {
        const auto load = [](const wchar_t* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        const auto store = [](wchar_t* at, __m128i block) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block);
        };
        const __m128i last = load(text + n - 4);
        __m128i hit = escapeHits(last);
        if (n > 4) {
            const __m128i first = load(text);
            hit = _mm_or_si128(hit, escapeHits(first));
            store(to, first);
            if (n > 8) {
                const __m128i second = load(text + 4);
                hit = _mm_or_si128(hit, escapeHits(second));
                store(to + 4, second);
                if (n > 12) {
                    const __m128i third = load(text + 8);
                    hit = _mm_or_si128(hit, escapeHits(third));
                    store(to + 8, third);
                }
            }
        }
        store(to + n - 4, last);
        return _mm_movemask_epi8(hit) == 0;
    }
#else
    if (n >= 4) {
        unsigned escape = 0;
        for (std::size_t i = 0; i < n; ++i) {
            escape |= escapedChar(text[i]);
            to[i] = text[i];
        }
        return escape == 0;
    }
#endif
    if (n == 0)
        return true;
    const wchar_t first = text[0];
    const wchar_t middle = text[n / 2];
    const wchar_t last = text[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
    return (escapedChar(first) | escapedChar(middle) | escapedChar(last)) == 0;
}

// Writes `lead`, then the text in quotation marks, when the text is short and needs no escape, in one
// step: most member names and texts of records are a few plain characters. False, with nothing written,
// for any other text.
[[gnu::always_inline]] inline bool putShortPlain(TextBuffer& out, wchar_t lead, const wchar_t* text,
                                                 std::size_t length) {
    if (length > 16)
        return false;
    wchar_t* w = out.room(length + 3);
    w[0] = lead;
    w[1] = L'"';
    if (!copyShortUnescaped(w + 2, text, length))
        return false;
    w[2 + length] = L'"';
    out.commit(w + length + 3);
    return true;
}

void putWord(TextBuffer& out, const wchar_t* word, int n) {
    wchar_t* w = out.room(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        w[i] = word[i];
    out.commit(w + n);
}

// The scalar text of null, a number or a boolean.
void appendScalar(TextBuffer& out, const Value& value) {
    switch (value.type()) {
        case intValue: {
            wchar_t* w = out.room(24);
            out.commit(w + detail::formatInt(WriterAccess::intValue(value), w));
            return;
        }
        case uintValue: {
            wchar_t* w = out.room(24);
            out.commit(w + detail::formatUInt(WriterAccess::uintValue(value), w));
            return;
        }
        case realValue: {
            const double d = WriterAccess::realValue(value);
            if (!std::isfinite(d)) {
                putWord(out, L"null", 4);
                return;
            }
            wchar_t* w = out.room(40);
            out.commit(w + detail::formatReal(d, w));
            return;
        }
        case booleanValue:
            if (WriterAccess::boolValue(value))
                putWord(out, L"true", 4);
            else
                putWord(out, L"false", 5);
            return;
        default:
            putWord(out, L"null", 4);
            return;
    }
}

// A finite real after the first n characters of separator (two are read), in one step: the commonest
// element of long arrays. False, with nothing written, for any other value.
bool putReal(TextBuffer& out, const Value& value, const wchar_t* separator, int n) {
    if (value.type() != realValue)
        return false;
    const double d = WriterAccess::realValue(value);
    if (!std::isfinite(d))
        return false;
    wchar_t* w = out.room(42);
    w[0] = separator[0];
    w[1] = separator[1];
    w += n;
    out.commit(w + detail::formatReal(d, w));
    return true;
}

void appendString(TextBuffer& out, const Value& value) {
    std::uint32_t length;
    const wchar_t* text = WriterAccess::text(value, &length);
    if (text == nullptr)
        putWord(out, L"\"\"", 2);
    else
        appendQuoted(out, text, length);
}

// Room for the text of a value read from a document: about what its own text took, at most 16M
// characters (the offsets are only a hint; growing covers the rest).
void reserveFor(TextBuffer& out, const Value& root) {
    const std::ptrdiff_t span = root.getOffsetLimit() - root.getOffsetStart();
    if (span > 0)
        out.reserve(static_cast<std::size_t>(std::min<std::ptrdiff_t>(span, std::ptrdiff_t(1) << 23)) * 2 +
                    64);
}

}  // namespace

Writer::~Writer() = default;
FastWriter::~FastWriter() = default;
StyledWriter::~StyledWriter() = default;

// ---- FastWriter --------------------------------------------------------------------------------------

std::wstring FastWriter::write(const Value& root) {
    document_.clear();
    reserveFor(document_, root);
    writeValue<false>(root);
    if (!omitEndingLineFeed_)
        document_.put(L'\n');
    return document_.take();
}

template <bool kTestNames>
bool FastWriter::joinValues(std::initializer_list<const Value*> values, std::wstring_view separator) {
    document_.clear();
    stopped_ = false;
    bool first = true;
    for (const Value* value : values) {
        if (!first)
            document_.put(separator.data(), separator.size());
        first = false;
        writeValue<kTestNames>(*value);
        if (kTestNames && stopped_)
            return false;
        if (!omitEndingLineFeed_)
            document_.put(L'\n');
    }
    return true;
}

std::wstring FastWriter::writeJoined(std::initializer_list<const Value*> values,
                                     std::wstring_view separator) {
    joinValues<false>(values, separator);
    return document_.take();
}

bool FastWriter::writeJoinedUnlessName(std::initializer_list<const Value*> values,
                                       std::wstring_view separator, NameTest stop, std::wstring& text) {
    if (stop == nullptr) {
        text = writeJoined(values, separator);
        return true;
    }
    stop_ = stop;
    if (!joinValues<true>(values, separator))
        return false;
    text = document_.take();
    return true;
}

template <bool kTestNames>
void FastWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case nullValue:
            if (!dropNullPlaceholders_)
                putWord(document_, L"null", 4);
            break;
        case stringValue:
            appendString(document_, value);
            break;
        case arrayValue: {
            const detail::ArrayMap& array = WriterAccess::array(value);
            document_.put(L'[');
            std::size_t farCursor = 0;
            for (std::uint64_t i = 0; i < array.size; ++i) {
                const Value& child = array.elementOrNull(i, farCursor);
                if (putReal(document_, child, L",", i > 0))
                    continue;
                if (i > 0)
                    document_.put(L',');
                writeValue<kTestNames>(child);
                if (kTestNames && stopped_)
                    return;
            }
            document_.put(L']');
            break;
        }
        case objectValue: {
            const detail::ObjectMap& object = WriterAccess::object(value);
            // The opening brace, then each comma, goes with the name after it.
            wchar_t lead = L'{';
            for (const detail::ObjectNode* node : object.nodes) {
                if (kTestNames && stop_(node->name(), node->name() + node->length)) {
                    stopped_ = true;
                    return;
                }
                if (!putShortPlain(document_, lead, node->name(), node->length)) {
                    document_.put(lead);
                    appendQuoted(document_, node->name(), node->length);
                }
                lead = L',';
                const Value& child = node->value;
                if (yamlCompatibilityEnabled_) {
                    putWord(document_, L": ", 2);
                    writeValue<kTestNames>(child);
                    if (kTestNames && stopped_)
                        return;
                    continue;
                }
                // A short plain text or an integer goes with its colon, without a call for the value.
                if (child.type() == stringValue) {
                    std::uint32_t length;
                    const wchar_t* text = WriterAccess::text(child, &length);
                    if (text != nullptr && putShortPlain(document_, L':', text, length))
                        continue;
                } else if (child.type() == intValue || child.type() == uintValue) {
                    wchar_t* w = document_.room(25);
                    *w = L':';
                    const int n = child.type() == intValue
                                      ? detail::formatInt(WriterAccess::intValue(child), w + 1)
                                      : detail::formatUInt(WriterAccess::uintValue(child), w + 1);
                    document_.commit(w + 1 + n);
                    continue;
                }
                document_.put(L':');
                writeValue<kTestNames>(child);
                if (kTestNames && stopped_)
                    return;
            }
            if (lead == L'{')
                document_.put(L'{');
            document_.put(L'}');
            break;
        }
        default:
            appendScalar(document_, value);
            break;
    }
}

// ---- StyledWriter ------------------------------------------------------------------------------------

std::wstring StyledWriter::write(const Value& root) {
    document_.clear();
    reserveFor(document_, root);
    indentString_.clear();
    writeCommentBeforeValue(root);
    writeValue(root);
    writeCommentAfterValueOnSameLine(root);
    document_.put(L'\n');
    return document_.take();
}

void StyledWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case stringValue:
            appendString(document_, value);
            break;
        case arrayValue:
            writeArrayValue(value);
            break;
        case objectValue: {
            const detail::ObjectMap& object = WriterAccess::object(value);
            if (object.nodes.empty()) {
                putWord(document_, L"{}", 2);
                break;
            }
            writeWithIndent(L"{", 1);
            indent();
            const std::size_t count = object.nodes.size();
            for (std::size_t i = 0; i < count; ++i) {
                const detail::ObjectNode* node = object.nodes[i];
                const Value& child = node->value;
                const bool commented = WriterAccess::hasAnyComment(child);
                if (commented)
                    writeCommentBeforeValue(child);
                writeIndent();
                // Styled text shows a name up to its first NUL.
                appendQuoted(document_, node->name(), node->length, true);
                putWord(document_, L" : ", 3);
                writeValue(child);
                if (i + 1 < count)
                    document_.put(L',');
                if (commented)
                    writeCommentAfterValueOnSameLine(child);
            }
            unindent();
            writeWithIndent(L"}", 1);
            break;
        }
        default:
            appendScalar(document_, value);
            break;
    }
}

void StyledWriter::writeArrayValue(const Value& value) {
    const detail::ArrayMap& array = WriterAccess::array(value);
    const std::uint64_t size = array.size;
    if (size == 0) {
        putWord(document_, L"[]", 2);
        return;
    }
    if (writeOnOneLine(array))
        return;
    writeWithIndent(L"[", 1);
    indent();
    std::size_t farCursor = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        const Value& child = array.elementOrNull(i, farCursor);
        const bool commented = WriterAccess::hasAnyComment(child);
        if (commented)
            writeCommentBeforeValue(child);
        writeIndent();
        writeValue(child);
        if (i + 1 < size)
            document_.put(L',');
        if (commented)
            writeCommentAfterValueOnSameLine(child);
    }
    unindent();
    writeWithIndent(L"]", 1);
}

// A short array of scalars and empty containers, none with a comment, goes on one line when the line
// "[ a, b ]" stays under the margin. The line is written in place and taken back when it turns out
// too long, so the elements are written once in the usual case.
bool StyledWriter::writeOnOneLine(const detail::ArrayMap& array) {
    const std::uint64_t size = array.size;
    if (size * 3 >= rightMargin_)
        return false;
    std::size_t farCursor = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        const Value& child = array.elementOrNull(i, farCursor);
        if (((child.isArray() || child.isObject()) && child.size() > 0) || WriterAccess::hasAnyComment(child))
            return false;
    }
    const std::size_t start = document_.size();
    putWord(document_, L"[ ", 2);
    farCursor = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        const Value& child = array.elementOrNull(i, farCursor);
        if (putReal(document_, child, L", ", i > 0 ? 2 : 0))
            continue;
        if (i > 0)
            putWord(document_, L", ", 2);
        writeValue(child);
    }
    putWord(document_, L" ]", 2);
    if (document_.size() - start < rightMargin_)
        return true;
    document_.truncate(start);
    return false;
}

void StyledWriter::writeIndent() {
    if (!document_.empty()) {
        const wchar_t last = document_.back();
        if (last == L'\t')
            return;
        if (last != L'\n')
            document_.put(L'\n');
    }
    // The indentation is TABs only.
    const std::size_t n = indentString_.size();
    wchar_t* w = document_.room(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = L'\t';
    document_.commit(w + n);
}

void StyledWriter::writeWithIndent(const wchar_t* text, std::size_t length) {
    writeIndent();
    document_.put(text, length);
}

void StyledWriter::indent() {
    indentString_.append(indentSize_, L'\t');
}

void StyledWriter::unindent() {
    indentString_.resize(indentString_.size() - indentSize_);
}

void StyledWriter::writeCommentBeforeValue(const Value& root) {
    std::size_t length;
    const wchar_t* comment = WriterAccess::comment(root, commentBefore, &length);
    if (comment == nullptr)
        return;
    document_.put(L'\n');
    writeIndent();
    for (std::size_t i = 0; i < length; ++i) {
        document_.put(comment[i]);
        // Each further line of the comment keeps the indentation.
        if (comment[i] == L'\n' && i + 1 < length && comment[i + 1] == L'/')
            writeIndent();
    }
    document_.put(L'\n');
}

void StyledWriter::writeCommentAfterValueOnSameLine(const Value& root) {
    std::size_t length;
    if (const wchar_t* comment = WriterAccess::comment(root, commentSameLine, &length)) {
        document_.put(L' ');
        document_.put(comment, length);
        // A line comment ending in a TAB would pass for an indented line, and the next line would be
        // written into the comment.
        if (document_.back() == L'\t')
            document_.put(L'\n');
    }
    if (const wchar_t* comment = WriterAccess::comment(root, commentAfter, &length)) {
        document_.put(L'\n');
        document_.put(comment, length);
        document_.put(L'\n');
    }
}

// ---- Text forms of a value ---------------------------------------------------------------------------

std::wstring Value::toStyledString() const {
    StyledWriter writer;
    return writer.write(*this);
}

namespace {

// Set when this thread's writer is gone; it has no destructor of its own, so it still reads true while
// the thread's other objects are destroyed.
thread_local bool t_threadWriterGone = false;

// The writer of a thread's compact texts, which keeps its room from one text to the next: a short text
// then costs the one allocation of the string handed back. Nothing the writer calls writes another text,
// so one writer a thread is enough.
struct ThreadWriter {
    ThreadWriter() { writer.omitEndingLineFeed(); }
    ~ThreadWriter() { t_threadWriterGone = true; }
    FastWriter writer;
};

// This thread's writer; null once it is gone.
FastWriter* threadWriter() {
    if (t_threadWriterGone)
        return nullptr;
    thread_local ThreadWriter own;
    return &own.writer;
}

// `write` with this thread's writer, or with a writer of its own once the thread's is gone.
template <class Write>
auto withCompactWriter(Write&& write) {
    if (FastWriter* own = threadWriter())
        return write(*own);
    FastWriter writer;
    writer.omitEndingLineFeed();
    return write(writer);
}

}  // namespace

std::wstring Value::toFastString() const {
    return withCompactWriter([this](FastWriter& writer) { return writer.write(*this); });
}

std::wstring joinFastStrings(std::initializer_list<const Value*> values, std::wstring_view separator) {
    return withCompactWriter([&](FastWriter& writer) { return writer.writeJoined(values, separator); });
}

bool joinFastStringsUnlessName(std::initializer_list<const Value*> values, std::wstring_view separator,
                               NameTest stop, std::wstring& text) {
    return withCompactWriter(
        [&](FastWriter& writer) { return writer.writeJoinedUnlessName(values, separator, stop, text); });
}

}  // namespace Json
