// Internal storage of Json::Value: string texts, object members and array elements. Not part of the
// library's interface; the reader and the writers use it for speed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>
#include <vector>

#include "framework/json/Value.h"

namespace Json::detail {

// A string value's text: its length (up to the first NUL) in front, the characters and a NUL after it.
struct StringRep {
    std::uint32_t length;
    wchar_t* text() { return reinterpret_cast<wchar_t*>(this + 1); }
};

// Makes the text of a string value from [text, text + length), cut at its first NUL.
StringRep* makeString(const wchar_t* text, std::size_t length);
inline void freeString(StringRep* rep) {
    std::free(rep);
}

// Order of member names: their UTF-16LE bytes compared as unsigned bytes, then the shorter first.
inline int compareKeys(const wchar_t* a, std::uint32_t la, const wchar_t* b, std::uint32_t lb) {
    const std::uint32_t n = la < lb ? la : lb;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(a[i]);
        const std::uint32_t y = static_cast<std::uint32_t>(b[i]);
        if (x != y) {
            // Low byte first, then the high byte; whatever lies above 16 bits last, so the order stays total.
            const std::uint32_t sx = ((x & 0xFF) << 24) | ((x & 0xFF00) << 8) | (x >> 16);
            const std::uint32_t sy = ((y & 0xFF) << 24) | ((y & 0xFF00) << 8) | (y >> 16);
            return sx < sy ? -1 : 1;
        }
    }
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// What arrays and objects share: their kind, and a link used to free nested containers without recursion.
struct MapBase {
    explicit MapBase(ValueType k) : kind(k) {}
    ValueType kind;
    MapBase* nextToFree = nullptr;
};

// One object member: the value and its name, the name's characters stored right after the node.
struct ObjectNode {
    Value value;
    std::uint32_t length = 0;

    wchar_t* name() { return reinterpret_cast<wchar_t*>(this + 1); }
    const wchar_t* name() const { return reinterpret_cast<const wchar_t*>(this + 1); }
    static ObjectNode* create(const wchar_t* name, std::uint32_t length);
    static void destroy(ObjectNode* node) noexcept;
};

// Members sorted by name. Nodes never move, so references to member values stay valid while other
// members are added.
struct ObjectMap : MapBase {
    ObjectMap() : MapBase(objectValue) {}
    ~ObjectMap();
    std::vector<ObjectNode*> nodes;

    // Index of the first node whose name is not less than the key.
    std::size_t lowerBound(const wchar_t* key, std::uint32_t length) const {
        std::size_t lo = 0, hi = nodes.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (compareKeys(nodes[mid]->name(), nodes[mid]->length, key, length) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    ObjectNode* find(const wchar_t* key, std::uint32_t length) const {
        const std::size_t i = lowerBound(key, length);
        if (i < nodes.size() && nodes[i]->length == length &&
            std::wmemcmp(nodes[i]->name(), key, length) == 0)
            return nodes[i];
        return nullptr;
    }
    Value& resolve(const wchar_t* key, std::uint32_t length);
    void clear() noexcept;
    ObjectMap* clone() const;
};

// An element beyond the dense slots of a sparse array.
struct FarNode {
    Value value;
    ArrayIndex index = 0;
};

// Elements in dense slots (four in the map itself, then chunks of 8, 16, 32 ... that never move), with
// elements far beyond the filled part held one by one in index order. A slot with no element is marked
// absent; the size is the highest present index + 1.
struct ArrayMap : MapBase {
    static constexpr std::uint32_t kInline = 4;
    // Dense slots stop here; an array this large keeps further elements one by one.
    static constexpr std::uint64_t kMaxDense = std::uint64_t(1) << 30;

    ArrayMap();
    ~ArrayMap();
    ArrayMap(const ArrayMap&) = delete;
    ArrayMap& operator=(const ArrayMap&) = delete;

    std::uint64_t size = 0;   // highest present index + 1
    std::uint64_t count = 0;  // present elements
    std::uint64_t capacity = kInline;
    std::vector<Value*> chunks;  // chunk k (from 1) at chunks[k - 1], holding 4 << k slots
    std::vector<FarNode*> far;   // sorted by index, every index >= capacity
    Value inlineSlots[kInline];

    Value* slot(std::uint64_t i) const {
        if (i < kInline)
            return const_cast<Value*>(inlineSlots + i);
        const std::uint64_t j = i + kInline;
        const int k = std::bit_width(j) - 3;
        return chunks[k - 1] + (j - (std::uint64_t(1) << (k + 2)));
    }
    const Value* get(ArrayIndex i) const;
    // Element i, or the null value for a missing one; for walking indexes in ascending order, with
    // farCursor starting at 0.
    const Value& elementOrNull(std::uint64_t i, std::size_t& farCursor) const {
        if (i < capacity) {
            const Value* s = slot(i);
            return s->absent_ ? Value::null : *s;
        }
        while (farCursor < far.size() && far[farCursor]->index < i)
            ++farCursor;
        if (farCursor < far.size() && far[farCursor]->index == i)
            return far[farCursor]->value;
        return Value::null;
    }
    Value& resolve(ArrayIndex i);
    void erase(ArrayIndex i) noexcept;
    void reserve(std::uint64_t n);
    void clear() noexcept;
    ArrayMap* clone() const;
    void recomputeSize() noexcept;
    // The first iteration position at or after pos that holds an element: dense slots come first, then
    // the far elements at positions capacity, capacity + 1 ...
    std::uint64_t skipAbsent(std::uint64_t pos) const;

private:
    bool growTo(std::uint64_t i);
    void addChunk();
};

// Frees a container and everything in it, level by level, so deep documents don't use the stack.
void destroyTree(MapBase* map) noexcept;

// The text of a real number: "%.17g", except that -0 keeps its sign as -0.0 so it reads back as a real.
// Writes at most 32 characters; returns the count. Non-finite values are the caller's business.
int formatReal(double value, wchar_t* out);
// Decimal digits of an integer; writes at most 21 characters; returns the count.
int formatInt(LargestInt value, wchar_t* out);
int formatUInt(LargestUInt value, wchar_t* out);

// Access for the reader and the writers to what the public interface keeps private.
class ReaderAccess {
public:
    static void setString(Value& v, StringRep* rep) noexcept {
        Value fresh;
        fresh.kind_ = stringValue;
        fresh.allocated_ = 1;
        fresh.payload_.string_ = rep;
        v.swapContent(fresh);
    }
    static ObjectMap& makeObject(Value& v) {
        Value fresh(objectValue);
        v.swapContent(fresh);
        return *static_cast<ObjectMap*>(v.payload_.map_);
    }
    // Appends a member without looking for its name; the reader keeps the order (or sorts at the end).
    static Value& appendMember(ObjectMap& map, const wchar_t* name, std::uint32_t length) {
        ObjectNode* node = ObjectNode::create(name, length);
        try {
            map.nodes.push_back(node);
        } catch (...) {
            ObjectNode::destroy(node);
            throw;
        }
        return node->value;
    }
    // Moves into `to` each comment that `from` has and `to` lacks.
    static void inheritComments(Value& to, Value& from) noexcept {
        if (from.comments_ == nullptr)
            return;
        if (to.comments_ == nullptr) {
            std::swap(to.comments_, from.comments_);
            return;
        }
        for (int i = 0; i < numberOfCommentPlacement; ++i) {
            if (to.comments_[i].text == nullptr)
                std::swap(to.comments_[i], from.comments_[i]);
        }
    }
    static ArrayMap& makeArray(Value& v) {
        Value fresh(arrayValue);
        v.swapContent(fresh);
        return *static_cast<ArrayMap*>(v.payload_.map_);
    }
};

class WriterAccess {
public:
    static const wchar_t* text(const Value& v, std::uint32_t* length) { return v.stringText(length); }
    static const ObjectMap& object(const Value& v) { return *static_cast<const ObjectMap*>(v.payload_.map_); }
    static const ArrayMap& array(const Value& v) { return *static_cast<const ArrayMap*>(v.payload_.map_); }
    static LargestInt intValue(const Value& v) { return v.payload_.int_; }
    static LargestUInt uintValue(const Value& v) { return v.payload_.uint_; }
    static double realValue(const Value& v) { return v.payload_.real_; }
    static bool boolValue(const Value& v) { return v.payload_.bool_; }
    static bool hasAnyComment(const Value& v) { return v.comments_ != nullptr && anyComment(v); }
    // The comment's text and length; null when the slot is empty.
    static const wchar_t* comment(const Value& v, CommentPlace p, std::size_t* length) {
        if (v.comments_ == nullptr || v.comments_[p].text == nullptr)
            return nullptr;
        *length = v.comments_[p].length;
        return v.comments_[p].text;
    }

private:
    static bool anyComment(const Value& v) {
        return v.comments_[0].text || v.comments_[1].text || v.comments_[2].text;
    }
};

}  // namespace Json::detail
