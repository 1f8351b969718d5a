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

// One object member: the value and its name, the name's characters stored right after the node. The
// reader puts all members of an object it read into one block owned by the map.
struct ObjectNode {
    Value value;
    std::uint32_t length = 0;
    bool inBlock = false;

    static std::size_t bytesFor(std::uint32_t length) {
        return (sizeof(ObjectNode) + (std::size_t(length) + 1) * sizeof(wchar_t) + 7) & ~std::size_t(7);
    }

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
    void* block = nullptr;  // the nodes the reader made, in one allocation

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

// Elements in dense slots (a run allocated with the map itself, then chunks of 8, 16, 32 ... that
// never move), with elements far beyond the filled part held one by one in index order. A slot with no
// element is marked absent; the size is the highest present index + 1.
struct ArrayMap : MapBase {
    // Slots in the map itself for an array made in code; the reader makes them exactly as many as read.
    static constexpr std::uint32_t kDefaultInline = 4;
    // Dense slots stop here; an array this large keeps further elements one by one.
    static constexpr std::uint64_t kMaxDense = std::uint64_t(1) << 30;

    static ArrayMap* create(std::uint32_t inlineCapacity);
    static void destroy(ArrayMap* map) noexcept;
    ArrayMap(const ArrayMap&) = delete;
    ArrayMap& operator=(const ArrayMap&) = delete;

    std::uint64_t size = 0;   // highest present index + 1
    std::uint64_t count = 0;  // present elements
    std::uint64_t capacity;   // dense slots [0, capacity)
    std::uint32_t inlineCapacity;
    std::vector<Value*> chunks;  // chunk k holds 8 << k slots
    std::vector<FarNode*> far;   // sorted by index, every index >= capacity

    Value* inlineSlots() const { return reinterpret_cast<Value*>(const_cast<ArrayMap*>(this) + 1); }
    Value* slot(std::uint64_t i) const {
        if (i < inlineCapacity)
            return inlineSlots() + i;
        const std::uint64_t j = i - inlineCapacity + 8;
        const int k = std::bit_width(j) - 4;
        return chunks[static_cast<std::size_t>(k)] + (j - (std::uint64_t(8) << k));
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
    explicit ArrayMap(std::uint32_t inlineCapacity);
    ~ArrayMap();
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
    // Gives v a number or boolean payload in place (the reader's values are mostly fresh nulls).
    static void setInt(Value& v, LargestInt x) noexcept {
        v.releasePayload();
        v.kind_ = intValue;
        v.allocated_ = 0;
        v.payload_.int_ = x;
    }
    static void setUInt(Value& v, LargestUInt x) noexcept {
        v.releasePayload();
        v.kind_ = uintValue;
        v.allocated_ = 0;
        v.payload_.uint_ = x;
    }
    static void setReal(Value& v, double x) noexcept {
        v.releasePayload();
        v.kind_ = realValue;
        v.allocated_ = 0;
        v.payload_.real_ = x;
    }
    static void setBool(Value& v, bool x) noexcept {
        v.releasePayload();
        v.kind_ = booleanValue;
        v.allocated_ = 0;
        v.payload_.bool_ = x;
    }
    static void setNull(Value& v) noexcept {
        v.releasePayload();
        v.kind_ = nullValue;
        v.allocated_ = 0;
        v.payload_.uint_ = 0;
    }
    static void setString(Value& v, StringRep* rep) noexcept {
        v.releasePayload();
        v.kind_ = stringValue;
        v.allocated_ = 1;
        v.payload_.string_ = rep;
    }
    static ObjectMap& makeObject(Value& v) {
        Value fresh(objectValue);
        v.swapContent(fresh);
        return *static_cast<ObjectMap*>(v.payload_.map_);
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
    // Makes v an array of exactly the n values that at(i) gives, taking their contents; a pointer to one
    // of them in lastValue follows it.
    template <typename At>
    static void setArray(Value& v, std::uint32_t n, At&& at, Value*& lastValue) {
        ArrayMap* map = ArrayMap::create(n);
        Value* slots = map->inlineSlots();
        for (std::uint32_t i = 0; i < n; ++i) {
            Value& source = at(i);
            slots[i].swap(source);
            slots[i].absent_ = 0;
            if (lastValue == &source)
                lastValue = &slots[i];
        }
        map->size = n;
        map->count = n;
        Value fresh;
        fresh.payload_.map_ = map;
        fresh.kind_ = arrayValue;
        v.swapContent(fresh);
    }
    // Gives the empty object v the n members named by keyAt(i) (text, length) with the values at(i), in
    // one block; names out of order are sorted and repeated names folded.
    template <typename At, typename KeyAt>
    static void setMembers(Value& v, std::size_t n, At&& at, KeyAt&& keyAt, Value*& lastValue) {
        if (n == 0)
            return;
        ObjectMap& map = *static_cast<ObjectMap*>(v.payload_.map_);
        std::size_t total = 0;
        for (std::size_t i = 0; i < n; ++i)
            total += ObjectNode::bytesFor(keyAt(i).second);
        map.nodes.reserve(n);
        char* block = static_cast<char*>(::operator new(total));
        map.block = block;
        bool sorted = true;
        for (std::size_t i = 0; i < n; ++i) {
            const auto [name, length] = keyAt(i);
            auto* node = new (block) ObjectNode();
            block += ObjectNode::bytesFor(length);
            node->inBlock = true;
            node->length = length;
            std::wmemcpy(node->name(), name, length);
            node->name()[length] = L'\0';
            Value& source = at(i);
            node->value.swap(source);
            if (lastValue == &source)
                lastValue = &node->value;
            if (!map.nodes.empty()) {
                const ObjectNode* previous = map.nodes.back();
                if (compareKeys(previous->name(), previous->length, node->name(), length) >= 0)
                    sorted = false;
            }
            map.nodes.push_back(node);
        }
        if (!sorted)
            sortAndFold(map, lastValue);
    }

private:
    // Sorts the members and folds repeated names into one member as if each later value had been read
    // into the earlier member: the last value wins, and a comment slot the last occurrence left empty
    // keeps the latest earlier comment.
    static void sortAndFold(ObjectMap& map, Value*& lastValue) noexcept;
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
