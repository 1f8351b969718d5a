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

    // Room for a text of `length` characters in a container's block, which stays 8-byte aligned.
    static std::size_t bytesInBlock(std::uint32_t length) {
        return (sizeof(StringRep) + (std::size_t(length) + 1) * sizeof(wchar_t) + 7) & ~std::size_t(7);
    }
};

// Makes the text of a string value from [text, text + length), cut at its first NUL.
StringRep* makeString(const wchar_t* text, std::size_t length);
// The same for a text known to hold no NUL.
StringRep* makeStringWithoutNul(const wchar_t* text, std::size_t length);
inline void freeString(StringRep* rep) {
    std::free(rep);
}

// Copies n characters; most names and texts of records are a few characters, below what a call to
// the library's copy is worth.
inline void copyChars(wchar_t* to, const wchar_t* from, std::size_t n) {
    if (n > 16) {
        std::wmemcpy(to, from, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// Whether n characters agree; the same reasoning as copyChars.
inline bool sameChars(const wchar_t* a, const wchar_t* b, std::size_t n) {
    if (n > 16)
        return std::wmemcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Order of member names: their UTF-16LE bytes compared as unsigned bytes, then the shorter first.
inline int compareKeys(const wchar_t* a, std::uint32_t la, const wchar_t* b, std::uint32_t lb) {
    static_assert(sizeof(wchar_t) == 4, "two characters to a 64-bit word");
    const std::uint32_t n = la < lb ? la : lb;
    std::uint32_t i = 0;
    // Equal leading characters are passed over two at a time; the pair that differs is ordered below.
    for (; i + 2 <= n; i += 2) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i) {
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

struct SlabCursor;

// Where a container's allocation lies in its slab, in 8-byte units: size 0 for one from the heap.
struct SlabPlace {
    std::uint8_t size = 0;
    std::uint16_t offset = 0;
};
// Memory for a container's allocation: from the reader's slab when it has one and the block is small
// enough, else from the heap.
void* allocateBlock(std::size_t bytes, SlabCursor* slabs, SlabPlace& place);
void releaseBlock(void* block, SlabPlace place) noexcept;
// The memory of the free slabs kept for the next long document.
OLVEX_API std::size_t keptSlabBytes();

// What arrays and objects share: their kind, and a link used to free nested containers without recursion.
struct MapBase {
    explicit MapBase(ValueType k) : kind(k) {}
    ValueType kind;
    // Where the container's allocation came from (allocateBlock), in the room before the next member.
    std::uint8_t slabSize = 0;
    std::uint16_t slabOffset = 0;
    SlabPlace place() const { return {slabSize, slabOffset}; }
    void setPlace(SlabPlace p) {
        slabSize = p.size;
        slabOffset = p.offset;
    }
    // Arrays: the slots in the map's own allocation (kept here, where the map has room to spare).
    std::uint32_t inlineCapacity = 0;
    MapBase* nextToFree = nullptr;
};
static_assert(sizeof(MapBase) == 16, "the slab place fits in what the map's fields leave unused");

// One object member: the value and its name, the name's characters stored right after the node. The
// reader puts all members of an object it read into one block owned by the map.
struct ObjectNode {
    Value value;
    std::uint32_t length = 0;
    bool inBlock = false;

    ObjectNode() = default;

    static std::size_t bytesFor(std::uint32_t length) {
        return (sizeof(ObjectNode) + (std::size_t(length) + 1) * sizeof(wchar_t) + 7) & ~std::size_t(7);
    }

    wchar_t* name() { return reinterpret_cast<wchar_t*>(this + 1); }
    const wchar_t* name() const { return reinterpret_cast<const wchar_t*>(this + 1); }
    static ObjectNode* create(const wchar_t* name, std::uint32_t length);
    static void destroy(ObjectNode* node) noexcept;
};

// The member node pointers of an object: in the map's own allocation for an object the reader made,
// on the heap once it grows.
class NodeList {
public:
    NodeList() = default;
    NodeList(ObjectNode** storage, std::size_t capacity) : data_(storage), capacity_(capacity) {}
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    ~NodeList() {
        if (owned_)
            ::operator delete(data_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    ObjectNode*& operator[](std::size_t i) { return data_[i]; }
    ObjectNode* operator[](std::size_t i) const { return data_[i]; }
    ObjectNode* back() const { return data_[size_ - 1]; }
    ObjectNode** begin() { return data_; }
    ObjectNode** end() { return data_ + size_; }
    ObjectNode* const* begin() const { return data_; }
    ObjectNode* const* end() const { return data_ + size_; }

    void reserve(std::size_t n) {
        if (n <= capacity_)
            return;
        auto* fresh = static_cast<ObjectNode**>(::operator new(n * sizeof(ObjectNode*)));
        if (size_ != 0)
            std::memcpy(fresh, data_, size_ * sizeof(ObjectNode*));
        if (owned_)
            ::operator delete(data_);
        data_ = fresh;
        capacity_ = n;
        owned_ = true;
    }
    void push_back(ObjectNode* node) {
        if (size_ == capacity_)
            reserve(capacity_ < 4 ? 4 : capacity_ * 2);
        data_[size_++] = node;
    }
    void insert(std::size_t i, ObjectNode* node) {
        if (size_ == capacity_)
            reserve(capacity_ < 4 ? 4 : capacity_ * 2);
        std::memmove(data_ + i + 1, data_ + i, (size_ - i) * sizeof(ObjectNode*));
        data_[i] = node;
        ++size_;
    }
    void erase(std::size_t i) noexcept {
        std::memmove(data_ + i, data_ + i + 1, (size_ - i - 1) * sizeof(ObjectNode*));
        --size_;
    }
    // Shrinks to n entries.
    void resize(std::size_t n) noexcept { size_ = n; }
    void clear() noexcept { size_ = 0; }

private:
    ObjectNode** data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool owned_ = false;
};

// Members sorted by name. Nodes never move, so references to member values stay valid while other
// members are added. An object the reader made holds its node pointers and its nodes in the same
// allocation as the map (the nodes marked inBlock).
struct ObjectMap : MapBase {
    static ObjectMap* create() { return create(0, 0); }
    // A map with room for `inlineNodes` node pointers and `blockBytes` of nodes after it.
    static ObjectMap* create(std::size_t inlineNodes, std::size_t blockBytes, SlabCursor* slabs = nullptr);
    static void destroy(ObjectMap* map) noexcept;
    ObjectMap(const ObjectMap&) = delete;
    ObjectMap& operator=(const ObjectMap&) = delete;

    NodeList nodes;
    // The room for nodes in the map's allocation.
    char* block() { return reinterpret_cast<char*>(this + 1) + inlineNodes_ * sizeof(ObjectNode*); }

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

private:
    ObjectMap(std::size_t inlineNodes)
        : MapBase(objectValue),
          nodes(reinterpret_cast<ObjectNode**>(this + 1), inlineNodes),
          inlineNodes_(inlineNodes) {}
    ~ObjectMap();
    std::size_t inlineNodes_;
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

    static ArrayMap* create(std::uint32_t inlineCapacity, std::size_t blockBytes = 0);
    // A map whose inlineCapacity slots are left unmade: the caller constructs every one of them.
    static ArrayMap* createUnfilled(std::uint32_t inlineCapacity, std::size_t blockBytes = 0,
                                    SlabCursor* slabs = nullptr);
    static void destroy(ArrayMap* map) noexcept;
    ArrayMap(const ArrayMap&) = delete;
    ArrayMap& operator=(const ArrayMap&) = delete;

    // What only an array grown past its own slots needs, apart so that small arrays stay small.
    struct Spill {
        std::vector<Value*> chunks;  // chunk k holds 8 << k slots
        std::vector<FarNode*> far;   // sorted by index, every index >= capacity
    };

    std::uint64_t size = 0;   // highest present index + 1
    std::uint64_t count = 0;  // present elements
    std::uint64_t capacity;   // dense slots [0, capacity)
    Spill* spill = nullptr;

    const std::vector<Value*>& chunks() const { return spill ? spill->chunks : kNoSpill.chunks; }
    const std::vector<FarNode*>& far() const { return spill ? spill->far : kNoSpill.far; }
    Spill& ensureSpill() {
        if (spill == nullptr)
            spill = new Spill();
        return *spill;
    }

    Value* inlineSlots() const { return reinterpret_cast<Value*>(const_cast<ArrayMap*>(this) + 1); }
    // The room after the map's own slots, where a copied array keeps its elements' texts.
    char* block() const { return reinterpret_cast<char*>(inlineSlots() + inlineCapacity); }
    Value* slot(std::uint64_t i) const {
        if (i < inlineCapacity)
            return inlineSlots() + i;
        const std::uint64_t j = i - inlineCapacity + 8;
        const int k = std::bit_width(j) - 4;
        return spill->chunks[static_cast<std::size_t>(k)] + (j - (std::uint64_t(8) << k));
    }
    const Value* get(ArrayIndex i) const;
    // Element i, or the null value for a missing one; for walking indexes in ascending order, with
    // farCursor starting at 0.
    const Value& elementOrNull(std::uint64_t i, std::size_t& farCursor) const {
        if (i < capacity) {
            const Value* s = slot(i);
            return s->absent_ ? Value::null : *s;
        }
        if (spill == nullptr)
            return Value::null;
        const std::vector<FarNode*>& nodes = spill->far;
        while (farCursor < nodes.size() && nodes[farCursor]->index < i)
            ++farCursor;
        if (farCursor < nodes.size() && nodes[farCursor]->index == i)
            return nodes[farCursor]->value;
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

    // Frees the map and its slots whose contents were released already.
    static void freeDrained(ArrayMap* map) noexcept;

private:
    static inline const Spill kNoSpill{};
    struct Unfilled {};
    explicit ArrayMap(std::uint32_t inlineCapacity);
    ArrayMap(std::uint32_t inlineCapacity, Unfilled);
    ~ArrayMap();
    bool growTo(std::uint64_t i);
    void addChunk();
};

// Frees a container and everything in it, level by level, so deep documents don't use the stack.
void destroyTree(MapBase* map) noexcept;

// The text of a real number: "%.17g", except that -0 keeps its sign as -0.0 so it reads back as a real.
// Needs room for 40 characters; returns the count written. Non-finite values are the caller's business.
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
    // A string whose text the reader keeps until the value's container is made, which then copies the
    // text into its own allocation.
    static void setBorrowedString(Value& v, StringRep* rep) noexcept {
        v.releasePayload();
        v.kind_ = stringValue;
        v.allocated_ = 0;
        v.payload_.string_ = rep;
    }
    static void reset(Value& v) noexcept { v.reset(); }
    // The bytes that takeIntoBlock puts in a block for v.
    static std::size_t blockBytes(const Value& v) noexcept {
        return v.kind_ == stringValue && !v.allocated_ && v.payload_.string_ != nullptr
                   ? StringRep::bytesInBlock(v.payload_.string_->length)
                   : 0;
    }
    // Moves from's contents into the raw memory at `to` (in a container's block) and leaves from a fresh
    // null; a borrowed text is copied to `block`, which moves past it.
    static Value* takeIntoBlock(void* to, Value& from, char*& block) noexcept {
        if (const std::size_t bytes = blockBytes(from)) {
            const StringRep* source = from.payload_.string_;
            auto* rep = reinterpret_cast<StringRep*>(block);
            rep->length = source->length;
            copyChars(rep->text(), const_cast<StringRep*>(source)->text(), std::size_t(source->length) + 1);
            block += bytes;
            from.payload_.string_ = rep;
        }
        return move(to, from);
    }
    // True when v holds nothing that needs releasing and reads as a fresh null.
    static bool isBare(const Value& v) noexcept {
        return v.kind_ == nullValue && v.side_ == nullptr && v.start_ == 0 && v.limit_ == 0 && !v.bigOffsets_;
    }
    // Moves from's contents into the raw memory at `to` and leaves from a fresh null. A borrowed text
    // moves as it is: the caller has made sure that it lives as long as `to`.
    static Value* move(void* to, Value& from) noexcept {
        Value* v = new (to) Value(Value::NullTag{});
        v->payload_ = from.payload_;
        v->kind_ = from.kind_;
        v->allocated_ = from.allocated_;
        v->side_ = from.side_;
        v->bigOffsets_ = from.bigOffsets_;
        v->start_ = from.start_;
        v->limit_ = from.limit_;
        from.kind_ = nullValue;
        from.allocated_ = 0;
        from.side_ = nullptr;
        from.bigOffsets_ = 0;
        from.start_ = 0;
        from.limit_ = 0;
        return v;
    }
    // Gives v the container in place; its comments and offsets stay.
    static void setContainer(Value& v, MapBase* map, ValueType kind) noexcept {
        v.releasePayload();
        v.kind_ = kind;
        v.allocated_ = 0;
        v.payload_.map_ = map;
    }
    static ObjectMap& makeObject(Value& v) {
        Value fresh(objectValue);
        v.swapContent(fresh);
        return *static_cast<ObjectMap*>(v.payload_.map_);
    }
    // Moves into `to` each comment that `from` has and `to` lacks.
    static void inheritComments(Value& to, Value& from) noexcept {
        if (from.side_ == nullptr)
            return;
        if (to.side_ == nullptr && !from.bigOffsets_) {
            std::swap(to.side_, from.side_);
            return;
        }
        if (to.side_ == nullptr) {
            // Offsets this large never come from a text in memory; without room the comments stay behind.
            to.side_ = new (std::nothrow) Value::Side();
            if (to.side_ == nullptr)
                return;
        }
        for (int i = 0; i < numberOfCommentPlacement; ++i) {
            if (to.side_->slot[i].text == nullptr)
                std::swap(to.side_->slot[i], from.side_->slot[i]);
        }
    }
    // Makes v an array of exactly the n values that at(i) gives, taking their contents; a pointer to one
    // of them in lastValue follows it. `textBytes`: at least what blockBytes gives for them all.
    template <typename At>
    static void setArray(Value& v, std::uint32_t n, At&& at, Value*& lastValue, std::size_t textBytes,
                         SlabCursor* slabs) {
        ArrayMap* map = ArrayMap::createUnfilled(n, textBytes, slabs);
        Value* slots = map->inlineSlots();
        char* block = map->block();
        for (std::uint32_t i = 0; i < n; ++i) {
            Value& source = at(i);
            if (textBytes != 0)
                takeIntoBlock(slots + i, source, block);
            else
                move(slots + i, source);
            if (lastValue == &source)
                lastValue = &slots[i];
        }
        map->size = n;
        map->count = n;
        setContainer(v, map, arrayValue);
    }
    // Makes v an object of the n members named by keyAt(i) (text, length) with the values at(i), all in
    // the map's allocation. Names out of order are sorted first; a repeated name gives one member as if
    // each later value had been read into the earlier member: the last value wins, and a comment slot
    // the last occurrence left empty keeps the latest earlier comment. The values of folded names stay
    // in place for the caller to release. `order` is scratch. `textBytes`: at least what blockBytes
    // gives for all the values.
    // `shape` remembers the member order of the last object whose names came out of order and without
    // repeats (names, lengths, order, valid): records of one shape are then put in order unsorted.
    template <typename At, typename KeyAt, typename Shape>
    static void setMembers(Value& v, std::size_t n, At&& at, KeyAt&& keyAt, Value*& lastValue,
                           std::vector<std::pair<std::uint64_t, std::uint32_t>>& order, Shape& shape,
                           std::size_t textBytes, SlabCursor* slabs) {
        auto less = [&](std::uint32_t x, std::uint32_t y) {
            const auto [a, la] = keyAt(x);
            const auto [b, lb] = keyAt(y);
            return compareKeys(a, la, b, lb) < 0;
        };
        bool sorted = true;
        for (std::size_t i = 1; i < n && sorted; ++i)
            sorted = less(static_cast<std::uint32_t>(i - 1), static_cast<std::uint32_t>(i));
        order.clear();
        bool known = false;
        if (!sorted && shape.valid && shape.lengths.size() == n) {
            known = true;
            std::size_t offset = 0;
            for (std::size_t i = 0; i < n && known; ++i) {
                const auto [name, length] = keyAt(static_cast<std::uint32_t>(i));
                known = length == shape.lengths[i] && sameChars(name, shape.names.data() + offset, length);
                offset += length;
            }
            if (known) {
                order.resize(n);
                for (std::size_t i = 0; i < n; ++i)
                    order[i].second = shape.order[i];
            }
        }
        if (!sorted && !known) {
            // Each entry carries the bytes of its name's first four characters as compared (zeros past
            // the end), so that most comparisons need not look at the names.
            order.resize(n);
            bool prefixesWork = true;
            for (std::size_t i = 0; i < n; ++i) {
                const auto [name, length] = keyAt(static_cast<std::uint32_t>(i));
                std::uint64_t prefix = 0;
                for (std::uint32_t k = 0; k < 4; ++k) {
                    const std::uint32_t c = k < length ? static_cast<std::uint32_t>(name[k]) : 0;
                    prefixesWork = prefixesWork && c <= 0xFFFF;
                    prefix = (prefix << 16) | ((c & 0xFF) << 8) | ((c >> 8) & 0xFF);
                }
                order[i] = {prefix, static_cast<std::uint32_t>(i)};
            }
            auto before = [&](const std::pair<std::uint64_t, std::uint32_t>& x,
                              const std::pair<std::uint64_t, std::uint32_t>& y) {
                if (prefixesWork && x.first != y.first)
                    return x.first < y.first;
                return less(x.second, y.second);
            };
            if (n <= 32) {
                // Records are small: an insertion sort, stable like the sort below.
                for (std::size_t i = 1; i < n; ++i) {
                    const auto x = order[i];
                    std::size_t j = i;
                    for (; j > 0 && before(x, order[j - 1]); --j)
                        order[j] = order[j - 1];
                    order[j] = x;
                }
            } else {
                std::stable_sort(order.begin(), order.end(), before);
            }
            // Fold each run of one name into its last entry, which stays in the order list.
            std::size_t out = 0;
            for (std::size_t i = 0; i < n;) {
                std::size_t j = i + 1;
                while (j < n && !before(order[i], order[j]))
                    ++j;
                const std::uint32_t survivor = order[j - 1].second;
                for (std::size_t k = j - 1; k-- > i;) {
                    inheritComments(at(survivor), at(order[k].second));
                    if (lastValue == &at(order[k].second))
                        lastValue = &at(survivor);
                }
                order[out++].second = survivor;
                i = j;
            }
            order.resize(out);
            // Remembered only without repeats, whose folding has effects beyond the order.
            shape.valid = out == n;
            if (shape.valid) {
                shape.names.clear();
                shape.lengths.resize(n);
                shape.order.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    const auto [name, length] = keyAt(static_cast<std::uint32_t>(i));
                    shape.names.append(name, length);
                    shape.lengths[i] = length;
                    shape.order[i] = order[i].second;
                }
            }
        }
        const std::size_t count = sorted ? n : order.size();
        auto entry = [&](std::size_t i) { return sorted ? static_cast<std::uint32_t>(i) : order[i].second; };
        std::size_t total = textBytes;
        for (std::size_t i = 0; i < count; ++i)
            total += ObjectNode::bytesFor(keyAt(entry(i)).second);
        ObjectMap* map = ObjectMap::create(count, total, slabs);
        char* block = map->block();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t e = entry(i);
            const auto [name, length] = keyAt(e);
            Value& source = at(e);
            auto* node = new (block) ObjectNode();
            node->inBlock = true;
            node->length = length;
            block += ObjectNode::bytesFor(length);
            takeIntoBlock(&node->value, source, block);
            copyChars(node->name(), name, length);
            node->name()[length] = L'\0';
            if (lastValue == &source)
                lastValue = &node->value;
            map->nodes.push_back(node);
        }
        setContainer(v, map, objectValue);
    }
};

class WriterAccess {
public:
    static const wchar_t* text(const Value& v, std::uint32_t* length) {
        if (v.payload_.string_ == nullptr) {
            *length = 0;
            return nullptr;
        }
        *length = v.payload_.string_->length;
        return v.payload_.string_->text();
    }
    static const ObjectMap& object(const Value& v) { return *static_cast<const ObjectMap*>(v.payload_.map_); }
    static const ArrayMap& array(const Value& v) { return *static_cast<const ArrayMap*>(v.payload_.map_); }
    static LargestInt intValue(const Value& v) { return v.payload_.int_; }
    static LargestUInt uintValue(const Value& v) { return v.payload_.uint_; }
    static double realValue(const Value& v) { return v.payload_.real_; }
    static bool boolValue(const Value& v) { return v.payload_.bool_; }
    static bool hasAnyComment(const Value& v) { return v.side_ != nullptr && anyComment(v); }
    // The comment's text and length; null when the slot is empty.
    static const wchar_t* comment(const Value& v, CommentPlace p, std::size_t* length) {
        if (v.side_ == nullptr || v.side_->slot[p].text == nullptr)
            return nullptr;
        *length = v.side_->slot[p].length;
        return v.side_->slot[p].text;
    }

private:
    static bool anyComment(const Value& v) {
        return v.side_->slot[0].text || v.side_->slot[1].text || v.side_->slot[2].text;
    }
};

}  // namespace Json::detail
