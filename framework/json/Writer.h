// The JSON writers: Json::FastWriter (compact, one line, for log lines and plain texts) and
// Json::StyledWriter (one TAB per level, right margin 74, comments; the text of stored documents).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OlvexUtility/Api.h"
#include "framework/json/Value.h"

namespace Json {

namespace detail {

// A wide text written through a pointer: room is made in large steps, so that each piece written costs
// a store rather than a call.
class OLVEX_API TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer& other) { *this = other; }
    TextBuffer& operator=(const TextBuffer& other);
    ~TextBuffer();

    // Room for n more characters; write them at the pointer returned, then commit.
    wchar_t* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n)
            grow(n);
        return p_;
    }
    void commit(wchar_t* to) { p_ = to; }
    void put(wchar_t c) {
        *room(1) = c;
        ++p_;
    }
    void put(const wchar_t* text, std::size_t n);
    // Memory for n more characters, made ready a step at a time as they are written.
    void reserve(std::size_t n);
    std::size_t size() const { return static_cast<std::size_t>(p_ - begin_); }
    bool empty() const { return p_ == begin_; }
    wchar_t back() const { return p_[-1]; }
    const wchar_t* data() const { return begin_; }
    void clear() { p_ = begin_; }
    // Drops what was written after the first n characters.
    void truncate(std::size_t n) { p_ = begin_ + n; }
    // The text written; the buffer is left empty. A short text is copied and the room kept for the
    // next; a long one is handed over whole.
    std::wstring take();

private:
    void grow(std::size_t n);
    void point(std::size_t used);
    // The text is written into the string that take() hands over. The string is filled out only a
    // step ahead of the writing, so that its filling stays in the cache, and a long text leaves
    // without being copied.
    std::wstring text_;
    wchar_t* begin_ = nullptr;
    wchar_t* p_ = nullptr;
    wchar_t* end_ = nullptr;
};

}  // namespace detail

class OLVEX_API Writer {
public:
    virtual ~Writer();
    virtual std::wstring write(const Value& root) = 0;
};

// A test of a member name, for a text that stops at the first name that passes it.
using NameTest = bool (*)(const wchar_t* begin, const wchar_t* end);

// Members in key order, no blanks, no comments; "\n" at the end unless omitEndingLineFeed() was called.
// A string without text writes as "", and a NaN or infinite real as null, so the text always reads back.
class OLVEX_API FastWriter : public Writer {
public:
    FastWriter() = default;
    ~FastWriter() override;

    // Members separated from their values by ": ".
    void enableYAMLCompatibility() { yamlCompatibilityEnabled_ = true; }
    // A null value writes nothing.
    void dropNullPlaceholders() { dropNullPlaceholders_ = true; }
    void omitEndingLineFeed() { omitEndingLineFeed_ = true; }

    std::wstring write(const Value& root) override;
    // The texts that write() gives of each value, with `separator` between each two, in one string.
    std::wstring writeJoined(std::initializer_list<const Value*> values, std::wstring_view separator);
    // writeJoined into `text`, unless a member name of the values, at any depth, passes `stop`: then
    // false, and `text` is left as it was.
    bool writeJoinedUnlessName(std::initializer_list<const Value*> values, std::wstring_view separator,
                               NameTest stop, std::wstring& text);

private:
    // The values and separators into document_; false when a name stopped it (kTestNames only).
    template <bool kTestNames>
    bool joinValues(std::initializer_list<const Value*> values, std::wstring_view separator);
    // With kTestNames, each member name is tested with stop_ first; one that passes ends the text with
    // stopped_ set.
    template <bool kTestNames>
    void writeValue(const Value& value);

    detail::TextBuffer document_;
    NameTest stop_ = nullptr;
    bool stopped_ = false;
    bool yamlCompatibilityEnabled_ = false;
    bool dropNullPlaceholders_ = false;
    bool omitEndingLineFeed_ = false;
};

// Objects with members and long arrays over several lines, one TAB per level; short arrays of scalars on
// one line; comments before, beside and after their values; a final "\n".
class OLVEX_API StyledWriter : public Writer {
public:
    StyledWriter() = default;
    ~StyledWriter() override;

    std::wstring write(const Value& root) override;

private:
    void writeValue(const Value& value);
    void writeArrayValue(const Value& value);
    bool writeOnOneLine(const detail::ArrayMap& array);
    void writeIndent();
    void writeWithIndent(const wchar_t* text, std::size_t length);
    void indent();
    void unindent();
    void writeCommentBeforeValue(const Value& root);
    void writeCommentAfterValueOnSameLine(const Value& root);

    detail::TextBuffer document_;
    std::wstring indentString_;
    unsigned rightMargin_ = 74;
    unsigned indentSize_ = 1;
};

// The compact texts (toFastString()) of the values, with `separator` between each two, made in one
// allocation.
OLVEX_API std::wstring joinFastStrings(std::initializer_list<const Value*> values,
                                       std::wstring_view separator);
// joinFastStrings into `text`, unless a member name of the values, at any depth, passes `stop`: then
// false, and `text` is left as it was. One pass over the values both tests and writes them.
OLVEX_API bool joinFastStringsUnlessName(std::initializer_list<const Value*> values,
                                         std::wstring_view separator, NameTest stop, std::wstring& text);

}  // namespace Json
