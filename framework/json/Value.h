// Json::Value, the system's data carrier: eight kinds of value over UTF-16 text, objects ordered by the
// UTF-16LE bytes of their member names, sparse arrays, comments; and the library's exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "OlvexUtility/Api.h"

namespace Json {

using Int = std::int32_t;
using UInt = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using LargestInt = Int64;
using LargestUInt = UInt64;
using ArrayIndex = std::uint32_t;

// The numbers matter: values of different kinds order by them.
enum ValueType : unsigned char {
    nullValue = 0,
    intValue = 1,
    uintValue = 2,
    realValue = 3,
    stringValue = 4,
    booleanValue = 5,
    arrayValue = 6,
    objectValue = 7,
};

enum CommentPlace {
    commentBefore = 0,
    commentSameLine = 1,
    commentAfter = 2,
    numberOfCommentPlacement = 3,
};

// The library's exceptions carry a wide message; what() gives it in the system code page, held by the
// exception object so the pointer stays valid while the exception lives.
class OLVEX_API Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    ~Exception() noexcept override;
    const char* what() const noexcept override;
    const std::wstring& message() const noexcept { return message_; }

private:
    std::wstring message_;
    std::string narrow_;
};

// Resource failures and the reader's nesting limit.
class OLVEX_API RuntimeError : public Exception {
public:
    using Exception::Exception;
};

// Misuse: a wrong kind, a value out of range.
class OLVEX_API LogicError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] OLVEX_API void throwRuntimeError(const std::wstring& message);
[[noreturn]] OLVEX_API void throwLogicError(const std::wstring& message);

class Value;

namespace detail {
struct MapBase;
struct ObjectMap;
struct ArrayMap;
struct StringRep;
class ReaderAccess;
class WriterAccess;
void destroyTree(MapBase* map) noexcept;
void copyIntoBlock(Value& to, const Value& from, char*& block);
}  // namespace detail

// Iterates a value's entries in key order: array elements by index (missing elements of a sparse array
// are skipped), object members by name. Adding or removing entries invalidates iterators (not
// references to the entries).
template <bool Const>
class OLVEX_API ValueIteratorT {
public:
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Value&, Value&>;
    using pointer = std::conditional_t<Const, const Value*, Value*>;

    ValueIteratorT() = default;
    // A mutable iterator converts to a const one.
    template <bool C = Const, typename = std::enable_if_t<C>>
    ValueIteratorT(const ValueIteratorT<false>& other)
        : map_(other.map_), kind_(other.kind_), pos_(other.pos_) {}

    reference operator*() const;
    pointer operator->() const { return &**this; }
    ValueIteratorT& operator++();
    ValueIteratorT operator++(int) {
        ValueIteratorT copy = *this;
        ++*this;
        return copy;
    }
    bool operator==(const ValueIteratorT& other) const { return map_ == other.map_ && pos_ == other.pos_; }
    bool operator!=(const ValueIteratorT& other) const { return !(*this == other); }

    // The key: the index as a uintValue for arrays, the name as a stringValue for objects.
    Value key() const;
    // The element's index; (ArrayIndex)-1 for object members.
    ArrayIndex index() const;
    // The member's name (full length); empty for array elements.
    std::wstring name() const;
    // The bounds of the member's name; both null for array elements.
    const wchar_t* memberName(const wchar_t** end) const;

private:
    friend class Value;
    friend class ValueIteratorT<!Const>;
    ValueIteratorT(detail::MapBase* map, ValueType kind, std::uint64_t pos)
        : map_(map), kind_(kind), pos_(pos) {}

    detail::MapBase* map_ = nullptr;
    ValueType kind_ = nullValue;
    std::uint64_t pos_ = 0;
};

extern template class ValueIteratorT<true>;
extern template class ValueIteratorT<false>;

class OLVEX_API Value {
public:
    using Members = std::vector<std::wstring>;
    using iterator = ValueIteratorT<false>;
    using const_iterator = ValueIteratorT<true>;

    // A lookup key: an index, or borrowed name bounds (the caller's text, no copy).
    class MemberKey {
    public:
        explicit MemberKey(ArrayIndex index) : text_(nullptr), word_(index) {}
        MemberKey(const wchar_t* text, std::uint32_t length) : text_(text), word_(length) {}
        bool isIndex() const { return text_ == nullptr; }
        ArrayIndex index() const { return word_; }
        const wchar_t* text() const { return text_; }
        std::uint32_t length() const { return word_; }

    private:
        const wchar_t* text_;
        std::uint32_t word_;
    };

    // One comment text, owned, with its length (a NUL inside is kept, so the text reads back);
    // null when the slot is empty.
    struct CommentSlot {
        wchar_t* text = nullptr;
        std::size_t length = 0;
    };

    using MemberMap = detail::MapBase;

    // The process-wide null value that const lookups return when they find nothing.
    static const Value null;

    Value(ValueType kind = nullValue);
    Value(Int value) : kind_(intValue) { payload_.int_ = value; }
    Value(UInt value) : kind_(uintValue) { payload_.uint_ = value; }
    Value(Int64 value) : kind_(intValue) { payload_.int_ = value; }
    Value(UInt64 value) : kind_(uintValue) { payload_.uint_ = value; }
    Value(double value) : kind_(realValue) { payload_.real_ = value; }
    // A null pointer gives a string value without text.
    Value(const wchar_t* text);
    Value(const std::wstring& text);
    Value(bool value) : kind_(booleanValue) { payload_.bool_ = value; }
    // Narrow text is not a JSON string here; without this it would silently become a boolean.
    Value(const char*) = delete;
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(Value other) noexcept {
        // A text borrowed from the container's block is simply dropped: `other` is a fresh value and
        // takes nothing of this one's that outlives it.
        if (kind_ == stringValue && !allocated_)
            payload_.string_ = nullptr;
        swap(other);
        return *this;
    }
    // Exchanges kind, payload, comments and offsets.
    void swap(Value& other) noexcept;
    // Exchanges kind and payload only; comments and offsets stay.
    void swapContent(Value& other) noexcept;

    ValueType type() const { return static_cast<ValueType>(kind_); }

    bool isNull() const { return kind_ == nullValue; }
    bool isBool() const { return kind_ == booleanValue; }
    bool isString() const { return kind_ == stringValue; }
    bool isArray() const { return kind_ == arrayValue; }
    bool isObject() const { return kind_ == objectValue; }
    bool isInt() const;
    bool isUInt() const;
    bool isInt64() const;
    bool isUInt64() const;
    bool isIntegral() const;

    std::wstring asString() const;
    Int asInt() const;
    Int64 asInt64() const;
    UInt64 asUInt64() const;
    double asDouble() const;
    bool asBool() const;

    // Arrays: highest index + 1; objects: number of members; other kinds 0.
    ArrayIndex size() const;
    bool empty() const;
    void clear();

    Value& operator[](ArrayIndex index);
    Value& operator[](int index);
    const Value& operator[](ArrayIndex index) const;
    const Value& operator[](int index) const;
    Value& operator[](const wchar_t* key);
    Value& operator[](const std::wstring& key);
    const Value& operator[](const wchar_t* key) const;
    const Value& operator[](const std::wstring& key) const;
    // The member named by [begin, end), created as null when missing.
    Value& resolveReference(const wchar_t* begin, const wchar_t* end);

    // The member named by [begin, end), or null. Never allocates.
    const Value* find(const wchar_t* begin, const wchar_t* end) const;
    Value get(const wchar_t* key, const Value& defaultValue) const;
    Value get(const std::wstring& key, const Value& defaultValue) const;
    Value get(const wchar_t* begin, const wchar_t* end, const Value& defaultValue) const;
    bool isMember(const wchar_t* key) const;
    bool isMember(const std::wstring& key) const;
    bool isMember(const wchar_t* begin, const wchar_t* end) const;

    // Stores at index size() and returns the new element.
    Value& append(const Value& value);
    Value& append(Value&& value);

    bool removeMember(const wchar_t* begin, const wchar_t* end, Value* removed);
    Value removeMember(const wchar_t* key);
    Value removeMember(const std::wstring& key);
    bool removeIndex(ArrayIndex index, Value* removed);

    Members getMemberNames() const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    // The bounds of a string value's text; false for other kinds and for a string without text.
    bool getString(const wchar_t** begin, const wchar_t** end) const;

    void setComment(const wchar_t* text, std::size_t length, CommentPlace placement);
    void setComment(const std::wstring& text, CommentPlace placement);
    bool hasComment(CommentPlace placement) const;
    std::wstring getComment(CommentPlace placement) const;

    std::wstring toStyledString() const;
    std::wstring toFastString() const;

    // -1 when this is less, 1 when the other is less, else 0.
    int compare(const Value& other) const;
    bool operator<(const Value& other) const;
    bool operator<=(const Value& other) const { return !(other < *this); }
    bool operator>(const Value& other) const { return other < *this; }
    bool operator>=(const Value& other) const { return !(*this < other); }
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Offsets, in characters, of the value's text in the document it was read from; 0 when built in code.
    std::ptrdiff_t getOffsetStart() const { return bigOffsets_ ? side_->start : std::ptrdiff_t(start_); }
    std::ptrdiff_t getOffsetLimit() const { return bigOffsets_ ? side_->limit : std::ptrdiff_t(limit_); }
    void setOffsetStart(std::ptrdiff_t start) {
        if (!bigOffsets_ && fitsSmall(start))
            start_ = static_cast<std::uint32_t>(start);
        else
            setBigOffsets(start, getOffsetLimit());
    }
    void setOffsetLimit(std::ptrdiff_t limit) {
        if (!bigOffsets_ && fitsSmall(limit))
            limit_ = static_cast<std::uint32_t>(limit);
        else
            setBigOffsets(getOffsetStart(), limit);
    }

private:
    friend class detail::ReaderAccess;
    friend class detail::WriterAccess;
    friend struct detail::ArrayMap;
    friend struct detail::ObjectMap;
    friend void detail::destroyTree(detail::MapBase* map) noexcept;
    friend void detail::copyIntoBlock(Value& to, const Value& from, char*& block);
    template <bool>
    friend class ValueIteratorT;

    struct NullTag {};
    constexpr explicit Value(NullTag)
        : payload_{}, kind_(nullValue), allocated_(0), absent_(0), bigOffsets_(0), spare_(0) {}

    // Comments, and offsets too large for the value itself: made when a value first needs them.
    struct Side {
        CommentSlot slot[numberOfCommentPlacement];
        std::ptrdiff_t start = 0;
        std::ptrdiff_t limit = 0;
    };
    static bool fitsSmall(std::ptrdiff_t offset) {
        return offset >= 0 && offset <= std::ptrdiff_t(UINT32_MAX);
    }
    void setBigOffsets(std::ptrdiff_t start, std::ptrdiff_t limit);
    void clearOffsets() noexcept {
        start_ = 0;
        limit_ = 0;
        bigOffsets_ = 0;
    }

    void releasePayload() noexcept;
    // Frees the comments and the side block.
    void releaseComments() noexcept;
    // Back to a fresh null: payload, comments and offsets released.
    void reset() noexcept;
    void copyPayload(const Value& other);
    // Copies other's side block (comments and large offsets) into this value, which has none.
    void copyComments(const Value& other);
    // A string text that lives in the block of the container holding the value becomes the value's
    // own, before the value's contents leave that place. Running out of memory here ends the process,
    // as it would in any move that must not fail.
    void ownText() noexcept {
        if (kind_ == stringValue && !allocated_ && payload_.string_ != nullptr)
            ownBorrowedText();
    }
    void ownBorrowedText() noexcept;
    detail::ObjectMap& objectMap() const;
    detail::ArrayMap& arrayMap() const;
    const wchar_t* stringText(std::uint32_t* length) const;
    const Value* findMember(const wchar_t* text, std::uint32_t length) const;

    union Payload {
        LargestInt int_;
        LargestUInt uint_;
        double real_;
        bool bool_;
        detail::StringRep* string_;
        detail::MapBase* map_;
    } payload_;
    Side* side_ = nullptr;
    // The offsets, unless bigOffsets_ puts them in the side block.
    std::uint32_t start_ = 0;
    std::uint32_t limit_ = 0;
    unsigned char kind_;
    // Set when the string text is owned. A string with text and without it borrows its text from the
    // block of the container it sits in (a copied container puts its members' texts there), and owns it
    // before it moves elsewhere.
    unsigned char allocated_ : 1 = 0;
    // Internal to sparse arrays: the slot holds no element.
    unsigned char absent_ : 1 = 0;
    unsigned char bigOffsets_ : 1 = 0;
    // Completes the byte, so that making a value writes whole bytes: a fresh container's memory is then
    // written without being read first.
    unsigned char spare_ : 5 = 0;
};

static_assert(sizeof(Value) == 32, "values are kept small: documents hold many of them");

inline void swap(Value& a, Value& b) noexcept {
    a.swap(b);
}

}  // namespace Json
