// Json::Value: construction, conversions, element and member access, comments, ordering; the storage of
// strings, objects and arrays; the library's exceptions.
#include "framework/json/Value.h"

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "framework/json/MemberMap.h"
#include "framework/json/Reader.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// With the address sanitizer on, slab memory that no container occupies is marked as poisoned. A
// stray access to a released container is then reported even though its slab is still allocated,
// which the sanitizer could not notice by itself.
#define OLVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define OLVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define OLVEX_POISON(p, n) ((void)(p), (void)(n))
#define OLVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Json {

// ---- Exceptions --------------------------------------------------------------------------------------

namespace {

// The messages are ASCII, which reads the same in every code page the system uses; anything else
// (only possible in a caller's own message) is shown as '?'.
std::string narrowMessage(const std::wstring& message) {
    std::string out;
    out.reserve(message.size());
    // The cast to unsigned matters where wchar_t is signed: a negative unit becomes a large number
    // and is shown as '?' instead of passing the comparison. A character stored as two units gives
    // two question marks.
    for (wchar_t c : message)
        out.push_back(static_cast<std::uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

// narrow_ is built from message_, not from the parameter, which has already been moved from. This
// relies on message_ being declared before narrow_ in the class, since members are initialised in
// declaration order.
Exception::Exception(std::wstring message) : message_(std::move(message)), narrow_(narrowMessage(message_)) {}
Exception::~Exception() noexcept = default;
// The narrow text is made in the constructor, so nothing is allocated here and the function can be
// noexcept. The pointer stays valid as long as the exception object does.
const char* Exception::what() const noexcept {
    return narrow_.c_str();
}

void throwRuntimeError(const std::wstring& message) {
    throw RuntimeError(message);
}
void throwLogicError(const std::wstring& message) {
    throw LogicError(message);
}

// ---- Storage -----------------------------------------------------------------------------------------

namespace detail {

// Cuts the text at its first NUL, so five characters "ab", NUL, "cd" are stored with length 2.
// Callers that already know there is no NUL use makeStringWithoutNul and save the search.
StringRep* makeString(const wchar_t* text, std::size_t length) {
    if (const wchar_t* nul = std::wmemchr(text, L'\0', length))
        length = static_cast<std::size_t>(nul - text);
    return makeStringWithoutNul(text, length);
}

// Puts the header, the characters and a closing NUL into one malloc block, which the caller owns.
// The length excludes the NUL. The limit is tested first, so the length fits the 32-bit field it
// is narrowed to below.
StringRep* makeStringWithoutNul(const wchar_t* text, std::size_t length) {
    if (length > 2147483642u)
        throwLogicError(L"in Json::Value::duplicateAndPrefixStringValue(): length too big for prefixing");
    auto* rep = static_cast<StringRep*>(std::malloc(sizeof(StringRep) + (length + 1) * sizeof(wchar_t)));
    if (rep == nullptr)
        throwRuntimeError(
            L"in Json::Value::duplicateAndPrefixStringValue(): Failed to allocate string value buffer");
    rep->length = static_cast<std::uint32_t>(length);
    std::wmemcpy(rep->text(), text, length);
    rep->text()[length] = L'\0';
    return rep;
}

// ---- Slabs: the containers of a long document read, carved one after another from 32 KiB blocks ------
//
// A slab counts its containers that are still alive, plus a hold of kSlabHeld for the reader that fills
// it; the reader gives up its hold less the number it handed out when it moves on. The slab is freed by
// whoever brings the count to zero, on whichever thread that is. Freed slabs are kept, up to a bound,
// for the next long document: given back to the C library, the memory of a whole document would be
// returned to the system and faulted in again by the next one.

namespace {

// Below the size at which freeing a chunk makes the C library sweep its lists of small chunks.
constexpr std::size_t kSlabBytes = std::size_t(32) * 1024;
// The count keeps a cache line of its own: containers are freed from any thread.
constexpr std::size_t kSlabHeader = 64;
// Larger containers are allocated alone, which costs little next to filling them; the limit keeps the
// size in 8-byte units within a byte.
constexpr std::size_t kSlabBlockLimit = 255 * 8;
// Far above the number of containers a slab can hold (at most 4088 units of 8 bytes follow its
// header), so the count cannot reach zero while the reader keeps its hold. With three containers
// handed out and one already released, the count is 2^48 - 1; retire takes off 2^48 - 3 and leaves
// 2, the containers still alive.
constexpr std::uint64_t kSlabHeld = std::uint64_t(1) << 48;
// The free slabs kept: 16 MiB, the containers of a document of several megabytes.
constexpr std::size_t kSlabsKept = 512;

// Sits at the very start of a slab, so that slabOf can find it from the offset stored with a
// container.
struct SlabHeader {
    std::atomic<std::uint64_t> live;
};

// The free slabs, linked through their first word. One list for the process: a slab is freed on the
// thread that lets go of its last container, which need not be a thread that reads documents.
class FreeSlabs {
public:
    // Returns a kept slab if there is one, else a fresh one from malloc, and null when that fails.
    // The result is raw memory without a header; allocateBlock constructs it. The lock is let go
    // before malloc is called, so other threads don't wait for the C library.
    void* take() noexcept {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (first_ != nullptr) {
                void* slab = first_;
                first_ = *static_cast<void**>(slab);
                --count_;
                return slab;
            }
        }
        return std::malloc(kSlabBytes);
    }
    // Takes ownership of a slab whose header has already been destroyed, because the link
    // overwrites the first word. The slab is poisoned while the lock is held: once the lock is
    // released another thread may take the slab and unpoison it, and a late poisoning would then
    // hit memory in use.
    void give(void* slab) noexcept {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (count_ < kSlabsKept) {
                *static_cast<void**>(slab) = first_;
                first_ = slab;
                ++count_;
                // The link stays readable, for the leak checker to follow.
                OLVEX_POISON(static_cast<char*>(slab) + sizeof(void*), kSlabBytes - sizeof(void*));
                return;
            }
        }
        std::free(slab);
    }
    std::size_t count() noexcept {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    void* first_ = nullptr;
    std::size_t count_ = 0;
};

// Never destroyed: containers of static values may be freed after every destructor of this file ran.
FreeSlabs& freeSlabs() {
    // The pointer is set once, at the first call, and concurrent first calls are serialised by the
    // language. The list itself is left on the heap at exit.
    static FreeSlabs* slabs = new FreeSlabs;
    return *slabs;
}

// The offset counts 8-byte units from the slab's start. The first container of a slab lies behind
// the 64-byte header and has offset 8; the largest possible offset is 4095, which fits the 16-bit
// field.
SlabHeader* slabOf(void* block, std::uint16_t offset) {
    return reinterpret_cast<SlabHeader*>(static_cast<char*>(block) - std::size_t(offset) * 8);
}

// fetch_sub returns the value before the subtraction, so equality with count means that the slab
// has just become empty and this caller must free it. In the other case the slab must not be
// touched again, as another thread may free it at once. The acquire and release ordering makes
// every thread's last writes to its containers visible before the slab is reused.
void dropSlabCount(SlabHeader* slab, std::uint64_t count) noexcept {
    if (slab->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        // The whole slab is made accessible before it changes hands, since the free list may pass
        // it on to the C library.
        OLVEX_UNPOISON(slab, kSlabBytes);
        slab->~SlabHeader();
        freeSlabs().give(slab);
    }
}

}  // namespace

// Reports the memory held by the free list, at most 512 * 32768 = 16777216 bytes. Slabs that still
// hold containers or are being filled don't count. It takes the list's lock, so the number may be
// outdated on return.
std::size_t keptSlabBytes() {
    return freeSlabs().count() * kSlabBytes;
}

// Gives memory for one container, from the reader's current slab when a cursor is passed and the
// size allows it, else from operator new. The caller must store place with the container, because
// releaseBlock needs it to tell the two origins apart: size 0 stands for operator new.
void* allocateBlock(std::size_t bytes, SlabCursor* slabs, SlabPlace& place) {
    place = {};
    // Rounding up to 8 keeps the next block aligned and lets size and offset be stored in units of
    // 8: 41 bytes become 48.
    bytes = (bytes + 7) & ~std::size_t(7);
    if (slabs == nullptr || bytes > kSlabBlockLimit)
        return ::operator new(bytes);
    // A retired cursor has three null pointers, so the room left is 0 and a slab is fetched here.
    // What remains at the end of a slab too full for this request stays unused.
    if (std::size_t(slabs->end - slabs->next) < bytes) {
        slabs->retire();
        // By now the old slab has been retired. If no new one can be had, the cursor is left empty
        // and this container comes from operator new; the next call tries for a slab again.
        void* memory = freeSlabs().take();
        if (memory == nullptr)
            return ::operator new(bytes);
        // A kept slab is poisoned but for its link; a fresh one from the C library not at all.
        OLVEX_UNPOISON(memory, kSlabHeader);
        OLVEX_POISON(static_cast<char*>(memory) + kSlabHeader, kSlabBytes - kSlabHeader);
        // The count starts with the reader's hold and isn't changed as blocks are handed out. The
        // cursor counts them in handed, a plain integer, which spares an atomic operation for each
        // container.
        new (memory) SlabHeader{kSlabHeld};
        slabs->start = static_cast<char*>(memory);
        slabs->next = slabs->start + kSlabHeader;
        slabs->end = slabs->start + kSlabBytes;
    }
    char* block = slabs->next;
    slabs->next += bytes;
    ++slabs->handed;
    OLVEX_UNPOISON(block, bytes);
    // A 48-byte block right behind the header gets size 6 and offset 8. The block limit of 2040
    // bytes gives 255 at most, so the narrowing loses nothing.
    place.size = static_cast<std::uint8_t>(bytes / 8);
    place.offset = static_cast<std::uint16_t>((block - slabs->start) / 8);
    return block;
}

// Frees a block from allocateBlock whose object has already been destroyed. The caller must have
// copied place out of that object beforehand. This may run on a different thread from the one that
// allocated the block.
void releaseBlock(void* block, SlabPlace place) noexcept {
    if (place.size == 0) {
        ::operator delete(block);
        return;
    }
    // Poisoning must come before the count is dropped. Afterwards the slab may already belong to
    // someone else, and this would poison their memory.
    OLVEX_POISON(block, std::size_t(place.size) * 8);
    dropSlabCount(slabOf(block, place.offset), 1);
}

// Ends the filling of the current slab. The difference turns the count into the number of
// containers still alive; if all of them have been released in the meantime, the slab is freed
// right here. On an empty cursor nothing happens, so a second call does no harm.
void SlabCursor::retire() noexcept {
    if (start == nullptr)
        return;
    dropSlabCount(reinterpret_cast<SlabHeader*>(start), kSlabHeld - handed);
    start = nullptr;
    next = nullptr;
    end = nullptr;
    handed = 0;
}

// Allocates the node and its name together, with room for a NUL that length doesn't include. A
// null name is accepted when length is 0, as nothing is copied then. The node must be freed with
// destroy.
ObjectNode* ObjectNode::create(const wchar_t* name, std::uint32_t length) {
    void* memory = ::operator new(sizeof(ObjectNode) + (std::size_t(length) + 1) * sizeof(wchar_t));
    auto* node = new (memory) ObjectNode();
    node->length = length;
    if (length)
        std::wmemcpy(node->name(), name, length);
    node->name()[length] = L'\0';
    return node;
}

void ObjectNode::destroy(ObjectNode* node) noexcept {
    // The flag is read before the destructor ends the node's life. A node inside its map's block
    // has no allocation of its own: its value is destroyed here, while the memory stays until the
    // map is freed.
    const bool inBlock = node->inBlock;
    node->~ObjectNode();
    if (!inBlock)
        ::operator delete(node);
}

// One block holds the map, then the pointers of inlineNodes members, then blockBytes that clone
// fills with nodes and texts. The place is kept in the map for its later release.
ObjectMap* ObjectMap::create(std::size_t inlineNodes, std::size_t blockBytes, SlabCursor* slabs) {
    SlabPlace place;
    void* memory =
        allocateBlock(sizeof(ObjectMap) + inlineNodes * sizeof(ObjectNode*) + blockBytes, slabs, place);
    auto* map = new (memory) ObjectMap(inlineNodes);
    map->setPlace(place);
    return map;
}

void ObjectMap::destroy(ObjectMap* map) noexcept {
    // The place is copied first, as the map's own field is gone once the destructor has run.
    const SlabPlace place = map->place();
    map->~ObjectMap();
    releaseBlock(map, place);
}

// When destroyTree frees a map it has already dealt with the nodes and emptied the list, so this
// loop has nothing to do then.
ObjectMap::~ObjectMap() {
    for (ObjectNode* node : nodes)
        ObjectNode::destroy(node);
}

// Returns the member's value, adding a null member when the key is missing. Nodes are kept sorted
// by compareKeys without duplicates, which the binary search depends on. A node isn't moved when
// others are added, so references to members remain valid.
Value& ObjectMap::resolve(const wchar_t* key, std::uint32_t length) {
    std::size_t i;
    // Members mostly arrive in key order (every stored document is written that way).
    if (nodes.empty() || compareKeys(nodes.back()->name(), nodes.back()->length, key, length) < 0) {
        i = nodes.size();
    } else {
        // With "a" and "c" present, the key "b" isn't beyond the last one; the search gives 1, the
        // node there is "c", and "b" goes in before it. A key equal to the last one also comes
        // this way and is found.
        i = lowerBound(key, length);
        if (i < nodes.size() && nodes[i]->length == length &&
            std::wmemcmp(nodes[i]->name(), key, length) == 0)
            return nodes[i]->value;
    }
    ObjectNode* node = ObjectNode::create(key, length);
    // The list may have to grow and can throw. The node isn't in it yet at that point, so nobody
    // else would free it.
    try {
        nodes.insert(i, node);
    } catch (...) {
        ObjectNode::destroy(node);
        throw;
    }
    return node->value;
}

void ObjectMap::clear() noexcept {
    for (ObjectNode* node : nodes)
        ObjectNode::destroy(node);
    nodes.clear();
}

namespace {
// Lets a half-built copy be held by a unique_ptr: if a later allocation throws, all that was
// copied so far is freed with the map.
struct TreeDeleter {
    void operator()(MapBase* map) const noexcept { destroyTree(map); }
};
}  // namespace

namespace {

// The bytes a copy of v keeps in its container's block: its text, when it is a string with one.
std::size_t blockBytesOf(const Value& v) {
    // Must agree with copyIntoBlock about which values put text into the block and how much they
    // take. The clone functions add up these sizes first and then fill the block without further
    // checks.
    if (v.type() != stringValue)
        return 0;
    std::uint32_t length;
    return WriterAccess::text(v, &length) ? StringRep::bytesInBlock(length) : 0;
}

}  // namespace

// Makes `to`, a fresh null in a container's block, a copy of `from`; a string's text goes to the block at
// `block`, which moves past it.
void copyIntoBlock(Value& to, const Value& from, char*& block) {
    // Numbers, containers and strings without text need no room in the block and are assigned the
    // ordinary way; a nested container gets an allocation of its own.
    if (from.kind_ != stringValue || from.payload_.string_ == nullptr) {
        to = from;
        return;
    }
    const StringRep* source = from.payload_.string_;
    auto* rep = reinterpret_cast<StringRep*>(block);
    rep->length = source->length;
    // The extra character is the closing NUL.
    copyChars(rep->text(), const_cast<StringRep*>(source)->text(), std::size_t(source->length) + 1);
    block += StringRep::bytesInBlock(source->length);
    to.kind_ = stringValue;
    // Marks the text as borrowed: it lies in the container's block, so releasePayload must not
    // free it. A value that leaves the container needs its own copy first.
    to.allocated_ = 0;
    to.payload_.string_ = rep;
    to.start_ = from.start_;
    to.limit_ = from.limit_;
    to.bigOffsets_ = from.bigOffsets_;
    // Comments come last because copying them can throw. By then the value is complete, and the
    // holder of the half-built map can dispose of it like a finished one.
    if (from.side_ != nullptr)
        to.copyComments(from);
}

ObjectMap* ObjectMap::clone() const {
    // The node pointers, the nodes with their names and the members' texts in the map's own
    // allocation: a small record is copied in one allocation.
    std::size_t total = 0;
    for (const ObjectNode* node : nodes)
        total += ObjectNode::bytesFor(node->length) + blockBytesOf(node->value);
    std::unique_ptr<ObjectMap, TreeDeleter> copy(ObjectMap::create(nodes.size(), total));
    char* block = copy->block();
    for (const ObjectNode* node : nodes) {
        // Each member takes up the node with its name, then its text if it has one. The block
        // pointer is moved past the node before the text is written behind it.
        auto* fresh = new (block) ObjectNode();
        fresh->inBlock = true;
        fresh->length = node->length;
        block += ObjectNode::bytesFor(node->length);
        copyChars(fresh->name(), node->name(), std::size_t(node->length) + 1);
        // The node joins the list before its value is copied, so that an exception in that copy
        // finds it in the map and frees what it holds. The map was created with room for this many
        // pointers.
        copy->nodes.push_back(fresh);
        copyIntoBlock(fresh->value, node->value, block);
    }
    return copy.release();
}

// Constructs each inline slot as a null marked absent. The mark separates a hole from a null that
// was stored: holes are skipped by iteration and not counted, stored nulls are.
ArrayMap::ArrayMap(std::uint32_t inline_) : MapBase(arrayValue), capacity(inline_) {
    inlineCapacity = inline_;
    Value* slots = inlineSlots();
    for (std::uint32_t i = 0; i < inline_; ++i) {
        new (slots + i) Value();
        slots[i].absent_ = 1;
    }
}

// Leaves the inline slots as raw memory. The caller must construct them before anything reads or
// destroys the map, since the destructor runs over all of them.
ArrayMap::ArrayMap(std::uint32_t inline_, Unfilled) : MapBase(arrayValue), capacity(inline_) {
    inlineCapacity = inline_;
}

ArrayMap* ArrayMap::createUnfilled(std::uint32_t inlineCapacity, std::size_t blockBytes, SlabCursor* slabs) {
    SlabPlace place;
    void* memory = allocateBlock(sizeof(ArrayMap) + std::size_t(inlineCapacity) * sizeof(Value) + blockBytes,
                                 slabs, place);
    auto* map = new (memory) ArrayMap(inlineCapacity, Unfilled{});
    map->setPlace(place);
    return map;
}

// Comes from operator new, never from a slab, and all its slots are ready for use. The elements'
// slots follow the map directly, and blockBytes for their texts follow the slots.
ArrayMap* ArrayMap::create(std::uint32_t inlineCapacity, std::size_t blockBytes) {
    void* memory =
        ::operator new(sizeof(ArrayMap) + std::size_t(inlineCapacity) * sizeof(Value) + blockBytes);
    return new (memory) ArrayMap(inlineCapacity);
}

void ArrayMap::destroy(ArrayMap* map) noexcept {
    const SlabPlace place = map->place();
    map->~ArrayMap();
    releaseBlock(map, place);
}

// Destroys slots whether filled or not, as absent ones are constructed values too. Chunk k holds 8
// shifted left by k slots: 8, 16, 32 and so on. The same formula is used in addChunk and growTo,
// and the three must stay alike.
ArrayMap::~ArrayMap() {
    Value* slots = inlineSlots();
    for (std::uint32_t i = 0; i < inlineCapacity; ++i)
        slots[i].~Value();
    if (spill == nullptr)
        return;
    for (std::size_t k = 0; k < spill->chunks.size(); ++k) {
        const std::size_t n = std::size_t(8) << k;
        for (std::size_t i = 0; i < n; ++i)
            spill->chunks[k][i].~Value();
        ::operator delete(spill->chunks[k]);
    }
    for (FarNode* node : spill->far)
        delete node;
    delete spill;
}

// The quick end of an array for destroyTree: the memory goes without a destructor call for each
// slot. It must not be called while a slot still owns a text, comments or a container, which would
// be leaked.
void ArrayMap::freeDrained(ArrayMap* map) noexcept {
    // Every slot was drained (absent slots are bare nulls), so no slot needs its destructor.
    if (Spill* spill = map->spill) {
        for (Value* chunk : spill->chunks)
            ::operator delete(chunk);
        for (FarNode* node : spill->far)
            delete node;
        delete spill;
    }
    releaseBlock(map, map->place());
}

// Adds the next chunk, twice as large as the one before, with all its slots absent. Existing slots
// stay where they are, so references to elements survive growth.
void ArrayMap::addChunk() {
    std::vector<Value*>& chunks = ensureSpill().chunks;
    const std::size_t n = std::size_t(8) << chunks.size();
    // Room for the pointer is made before the chunk is allocated, so that push_back below can't
    // throw and lose the chunk.
    chunks.reserve(chunks.size() + 1);
    auto* chunk = static_cast<Value*>(::operator new(n * sizeof(Value)));
    for (std::size_t i = 0; i < n; ++i) {
        new (chunk + i) Value();
        chunk[i].absent_ = 1;
    }
    chunks.push_back(chunk);
    capacity += n;
}

// Tries to extend the dense slots to cover i and returns false when the element should be held as
// a far node instead. With a capacity of 4 the limit is 72: element 71 is accepted here, element
// 72 is not.
bool ArrayMap::growTo(std::uint64_t i) {
    // Dense slots only grow near what is filled; an element far out is held on its own, so that writing
    // element 4000000000 doesn't allocate every slot before it.
    if (i >= 2 * capacity + 64)
        return false;
    // The resulting capacity is worked out before anything is allocated, so a refusal leaves the
    // array unchanged. From 4 slots, reaching element 71 takes chunks of 8, 16, 32 and 64 and ends
    // at 124.
    std::uint64_t c = capacity;
    for (std::size_t k = chunks().size(); c <= i; ++k)
        c += std::uint64_t(8) << k;
    // Slots must not grow over an existing far element. Lookups below capacity go to the slots
    // alone, so such an element could no longer be found. With a far element 100, growth to 124 is
    // refused and element 71 becomes a far node as well.
    if (c > kMaxDense || (!far().empty() && c > far().front()->index))
        return false;
    while (capacity <= i)
        addChunk();
    return true;
}

// A hint that adds slots but no elements: size and count don't change. It stops quietly at
// kMaxDense, and does nothing once there are far elements, so callers can't count on the capacity
// they asked for.
void ArrayMap::reserve(std::uint64_t n) {
    while (capacity < n && far().empty() && capacity + (std::uint64_t(8) << chunks().size()) <= kMaxDense)
        addChunk();
}

// Returns null both for a hole and for an index past the end, and creates nothing. Far nodes are
// sorted by index, which the binary search needs.
const Value* ArrayMap::get(ArrayIndex i) const {
    if (i < capacity) {
        const Value* s = slot(i);
        return s->absent_ ? nullptr : s;
    }
    const std::vector<FarNode*>& nodes = far();
    auto it = std::lower_bound(nodes.begin(), nodes.end(), i,
                               [](const FarNode* n, ArrayIndex x) { return n->index < x; });
    return it != nodes.end() && (*it)->index == i ? &(*it)->value : nullptr;
}

// Returns element i, creating it as null if it is absent. count is the number of elements present
// and size the highest index plus one: writing elements 0 and 5 into an empty array gives count 2
// and size 6.
Value& ArrayMap::resolve(ArrayIndex i) {
    if (i < capacity || growTo(i)) {
        Value* s = slot(i);
        if (s->absent_) {
            s->absent_ = 0;
            ++count;
            if (i >= size)
                size = std::uint64_t(i) + 1;
        }
        return *s;
    }
    std::vector<FarNode*>& far = ensureSpill().far;
    auto it = std::lower_bound(far.begin(), far.end(), i,
                               [](const FarNode* n, ArrayIndex x) { return n->index < x; });
    if (it != far.end() && (*it)->index == i)
        return (*it)->value;
    // The unique_ptr keeps the node until it is in the list, so it is freed if insert throws. It
    // lets go of the node only in the return statement.
    auto node = std::make_unique<FarNode>();
    node->index = i;
    far.insert(it, node.get());
    ++count;
    if (i >= size)
        size = std::uint64_t(i) + 1;
    return node.release()->value;
}

// Removes the element and leaves a hole; later elements keep their indexes. removeIndex does the
// shifting where that is wanted.
void ArrayMap::erase(ArrayIndex i) noexcept {
    if (i < capacity) {
        Value* s = slot(i);
        if (s->absent_)
            return;
        // Besides freeing the contents, this makes the slot a bare null again. Absent slots must
        // own nothing, because destroyTree doesn't visit those beyond size. reset doesn't set the
        // absent mark, so that follows separately.
        s->reset();
        s->absent_ = 1;
    } else {
        if (spill == nullptr)
            return;
        std::vector<FarNode*>& far = spill->far;
        auto it = std::lower_bound(far.begin(), far.end(), i,
                                   [](const FarNode* n, ArrayIndex x) { return n->index < x; });
        if (it == far.end() || (*it)->index != i)
            return;
        delete *it;
        far.erase(it);
    }
    --count;
    if (std::uint64_t(i) + 1 == size)
        recomputeSize();
}

// Called after the last element was erased. A far element lies beyond all slots, so the last of
// them decides if there is one. Otherwise the search goes down over the holes: with 0, 1 and 5
// present, erasing 5 gives size 2.
void ArrayMap::recomputeSize() noexcept {
    if (!far().empty()) {
        size = std::uint64_t(far().back()->index) + 1;
        return;
    }
    std::uint64_t i = std::min(size, capacity);
    while (i > 0 && slot(i - 1)->absent_)
        --i;
    size = i;
}

// Moves an iterator position on to the next element present. Positions below capacity are slots;
// from capacity on they number the far nodes, which have no holes and are left as they are. Past
// the last element the result is capacity, which equals the end position when there are no far
// nodes.
std::uint64_t ArrayMap::skipAbsent(std::uint64_t pos) const {
    while (pos < capacity) {
        if (pos >= size)
            return capacity;
        if (!slot(pos)->absent_)
            break;
        ++pos;
    }
    return pos;
}

// Removes the elements but keeps the chunks and the capacity, so refilling the array needs no new
// slots. Slots from size on are absent already and needn't be visited.
void ArrayMap::clear() noexcept {
    const std::uint64_t end = std::min(size, capacity);
    for (std::uint64_t i = 0; i < end; ++i) {
        Value* s = slot(i);
        if (!s->absent_) {
            s->reset();
            s->absent_ = 1;
        }
    }
    if (spill != nullptr) {
        for (FarNode* node : spill->far)
            delete node;
        spill->far.clear();
    }
    size = 0;
    count = 0;
}

ArrayMap* ArrayMap::clone() const {
    // The dense elements' texts go to the copy's own allocation, after its slots.
    const std::uint64_t end = std::min(size, capacity);
    std::size_t total = 0;
    for (std::uint64_t i = 0; i < end; ++i)
        total += blockBytesOf(*slot(i));
    std::unique_ptr<ArrayMap, TreeDeleter> copy(ArrayMap::create(static_cast<std::uint32_t>(end), total));
    char* block = copy->block();
    for (std::uint64_t i = 0; i < end; ++i) {
        const Value* s = slot(i);
        // Holes are left out, so they are holes in the copy too. resolve can't grow the array
        // here, as i is below the copy's capacity, and it brings count and size up to date.
        if (!s->absent_)
            copyIntoBlock(copy->resolve(static_cast<ArrayIndex>(i)), *s, block);
    }
    // The copy may keep these elements in slots instead. With 4 slots and far elements 71 and 100,
    // resolving 71 grows the copy to 124 slots, which then take 100 too. Indexes, count and order
    // of iteration are the same either way.
    for (const FarNode* node : far())
        copy->resolve(node->index) = node->value;
    return copy.release();
}

// Frees a container and all that is nested in it with a list instead of recursion, so deep nesting
// can't exhaust the stack. The list runs through the containers' own nextToFree fields and needs
// no memory, which lets the function be noexcept.
void destroyTree(MapBase* root) noexcept {
    root->nextToFree = nullptr;
    MapBase* list = root;
    // One pass over each container: a value's text and comments are freed and a nested container is
    // queued; the values' memory then goes with the container's, without their destructors.
    auto drain = [&list](Value& v) {
        switch (v.kind_) {
            case stringValue:
                // A borrowed text lies in the container's block and goes with it.
                if (v.allocated_ && v.payload_.string_ != nullptr)
                    freeString(v.payload_.string_);
                break;
            case arrayValue:
            case objectValue: {
                MapBase* child = v.payload_.map_;
                child->nextToFree = list;
                list = child;
                break;
            }
            default:
                break;
        }
        // The value's memory is freed with its container's, without a destructor: nothing more to reset.
        if (v.side_ != nullptr)
            v.releaseComments();
    };
    while (list != nullptr) {
        MapBase* map = list;
        // The container is taken off the list before its values are drained, since draining puts
        // nested containers at the front.
        list = map->nextToFree;
        if (map->kind == objectValue) {
            auto* object = static_cast<ObjectMap*>(map);
            for (ObjectNode* node : object->nodes) {
                drain(node->value);
                if (!node->inBlock)
                    ::operator delete(node);
            }
            // The nodes are gone already; without this the map's destructor would destroy them a
            // second time.
            object->nodes.clear();
            ObjectMap::destroy(object);
        } else {
            auto* array = static_cast<ArrayMap*>(map);
            // Slots beyond size are absent and own nothing, so they can be passed over.
            const std::uint64_t end = std::min(array->size, array->capacity);
            for (std::uint64_t i = 0; i < end; ++i)
                drain(*array->slot(i));
            for (FarNode* node : array->far()) {
                drain(node->value);
                node->value.kind_ = nullValue;  // far nodes are deleted whole, destructor included
            }
            ArrayMap::freeDrained(array);
        }
    }
}

}  // namespace detail

using detail::ArrayMap;
using detail::MapBase;
using detail::ObjectMap;
using detail::ObjectNode;
using detail::StringRep;

namespace {

// Comments are allocated with malloc to match the std::free calls in releaseComments and
// setComment. The NUL is not part of length.
wchar_t* duplicateComment(const wchar_t* text, std::size_t length) {
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (copy == nullptr)
        throwRuntimeError(L"in Json::Value::duplicateStringValue(): Failed to allocate string value buffer");
    std::wmemcpy(copy, text, length);
    copy[length] = L'\0';
    return copy;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------

constinit const Value Value::null{Value::NullTag{}};

// Gives the zero value of the kind. A string begins without any text, which asString turns into an
// empty string. A kind not listed here makes a null.
Value::Value(ValueType kind) : kind_(kind) {
    switch (kind) {
        case intValue:
        case uintValue:
            payload_.uint_ = 0;
            break;
        case realValue:
            payload_.real_ = 0.0;
            break;
        case stringValue:
            payload_.string_ = nullptr;
            break;
        case booleanValue:
            payload_.bool_ = false;
            break;
        case arrayValue:
            payload_.map_ = ArrayMap::create(ArrayMap::kDefaultInline);
            break;
        case objectValue:
            payload_.map_ = ObjectMap::create();
            break;
        default:
            kind_ = nullValue;
            payload_.uint_ = 0;
            break;
    }
}

Value::Value(const wchar_t* text) : kind_(stringValue) {
    // A null pointer gives a string value without text, the same as constructing from stringValue.
    // It is not equal to a value made from an empty text, which has one of length 0.
    if (text == nullptr) {
        payload_.string_ = nullptr;
        return;
    }
    payload_.string_ = detail::makeStringWithoutNul(text, std::wcslen(text));
    allocated_ = 1;
}

// A NUL inside the text ends it, unlike in keys, where the full length of the wstring counts.
Value::Value(const std::wstring& text) : kind_(stringValue) {
    payload_.string_ = detail::makeString(text.data(), text.size());
    allocated_ = 1;
}

// Makes a deep copy. The value is null until copyPayload has succeeded, so an exception there
// leaves nothing to free.
Value::Value(const Value& other)
    : start_(other.start_), limit_(other.limit_), kind_(nullValue), bigOffsets_(other.bigOffsets_) {
    payload_.uint_ = 0;
    copyPayload(other);
    if (other.side_ != nullptr) {
        // The destructor doesn't run for an object whose constructor throws, so the payload and
        // the comments copied so far have to be released by hand.
        try {
            copyComments(other);
        } catch (...) {
            releaseComments();
            releasePayload();
            throw;
        }
    }
}

// Expects that this value has no side record yet and that other has one. If it throws midway, the
// record holds the comments copied so far with null in the other slots, which releaseComments can
// handle.
void Value::copyComments(const Value& other) {
    side_ = new Side();
    side_->start = other.side_->start;
    side_->limit = other.side_->limit;
    for (int i = 0; i < numberOfCommentPlacement; ++i) {
        const CommentSlot& from = other.side_->slot[i];
        if (from.text != nullptr) {
            side_->slot[i].text = duplicateComment(from.text, from.length);
            side_->slot[i].length = from.length;
        }
    }
}

// Stores the offsets in the side record, creating it if needed, and sets the mark that says they
// are there. The record is shared with the comments, so freeing it loses the offsets too; that is
// why releaseComments clears the mark.
void Value::setBigOffsets(std::ptrdiff_t start, std::ptrdiff_t limit) {
    if (side_ == nullptr)
        side_ = new Side();
    side_->start = start;
    side_->limit = limit;
    bigOffsets_ = 1;
}

// Replaces a text that lies in a container's block by an allocation of the value's own. The block
// must still exist at this point, so this has to happen before the container is freed.
void Value::ownBorrowedText() noexcept {
    payload_.string_ = detail::makeStringWithoutNul(payload_.string_->text(), payload_.string_->length);
    allocated_ = 1;
}

// Returns the value to a null without comments or offsets, ready for reuse. The absent mark is
// left alone; ArrayMap sets it where a slot becomes a hole.
void Value::reset() noexcept {
    releasePayload();
    releaseComments();
    kind_ = nullValue;
    allocated_ = 0;
    payload_.uint_ = 0;
    clearOffsets();
}

Value::Value(Value&& other) noexcept
    : payload_(other.payload_),
      side_(other.side_),
      start_(other.start_),
      limit_(other.limit_),
      kind_(other.kind_),
      allocated_(other.allocated_),
      bigOffsets_(other.bigOffsets_) {
    // The source becomes a plain null without a side record, so its destructor won't free what
    // this value has taken over.
    other.kind_ = nullValue;
    other.allocated_ = 0;
    other.payload_.uint_ = 0;
    other.side_ = nullptr;
    other.clearOffsets();
    // The pointer taken over may lead into the block of the container that other lives in, which
    // this value can outlive.
    ownText();
}

Value::~Value() {
    releasePayload();
    releaseComments();
}

// Overwrites the payload without freeing it, so this value must not own one. Strings get an
// allocation of their own even if the source only borrows its text. kind_ is set last: if a copy
// throws, the value still has its old kind and isn't taken for a container.
void Value::copyPayload(const Value& other) {
    switch (other.kind_) {
        case stringValue:
            if (other.payload_.string_ != nullptr) {
                payload_.string_ = detail::makeStringWithoutNul(other.payload_.string_->text(),
                                                                other.payload_.string_->length);
                allocated_ = 1;
            } else {
                payload_.string_ = nullptr;
                allocated_ = 0;
            }
            break;
        case arrayValue:
            payload_.map_ = static_cast<const ArrayMap*>(other.payload_.map_)->clone();
            break;
        case objectValue:
            payload_.map_ = static_cast<const ObjectMap*>(other.payload_.map_)->clone();
            break;
        default:
            payload_ = other.payload_;
            break;
    }
    kind_ = other.kind_;
}

// Leaves a stale pointer behind. The caller has to set a new kind and payload afterwards, unless
// the value itself is ending.
void Value::releasePayload() noexcept {
    switch (kind_) {
        case stringValue:
            if (allocated_ && payload_.string_ != nullptr)
                detail::freeString(payload_.string_);
            break;
        case arrayValue:
        case objectValue:
            detail::destroyTree(payload_.map_);
            break;
        default:
            break;
    }
}

void Value::releaseComments() noexcept {
    if (side_ == nullptr)
        return;
    for (int i = 0; i < numberOfCommentPlacement; ++i)
        std::free(side_->slot[i].text);
    delete side_;
    side_ = nullptr;
    bigOffsets_ = 0;
}

// Exchanges everything, comments and offsets included, while swapContent leaves those with the
// value they belong to.
void Value::swap(Value& other) noexcept {
    swapContent(other);
    std::swap(side_, other.side_);
    std::swap(start_, other.start_);
    std::swap(limit_, other.limit_);
    const unsigned char big = bigOffsets_;
    bigOffsets_ = other.bigOffsets_;
    other.bigOffsets_ = big;
}

// Both texts are made independent first. A borrowed one would otherwise end up in a value outside
// its block and dangle when the container is freed. The functions that turn a null into a
// container use this, so comments already set on the null are kept.
void Value::swapContent(Value& other) noexcept {
    ownText();
    other.ownText();
    std::swap(payload_, other.payload_);
    std::swap(kind_, other.kind_);
    const unsigned char allocated = allocated_;
    allocated_ = other.allocated_;
    other.allocated_ = allocated;
}

// Doesn't test the kind; the callers must have done so. The map is returned as modifiable even
// from a const value.
ObjectMap& Value::objectMap() const {
    return *static_cast<ObjectMap*>(payload_.map_);
}
ArrayMap& Value::arrayMap() const {
    return *static_cast<ArrayMap*>(payload_.map_);
}

const wchar_t* Value::stringText(std::uint32_t* length) const {
    if (payload_.string_ == nullptr) {
        *length = 0;
        return nullptr;
    }
    *length = payload_.string_->length;
    return payload_.string_->text();
}

// ---- Kind tests and conversions ----------------------------------------------------------------------

namespace {

// The largest Int64 has no exact double and would round up to 2^63, which is already out of range.
// The tests therefore use 2^63 and 2^64 as exclusive upper limits.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// False for NaN, but true for an infinity, whose fractional part is 0. The callers' range tests
// exclude infinities before this is reached.
bool isIntegralReal(double d) {
    double integral;
    return std::modf(d, &integral) == 0.0;
}

}  // namespace

// Asks whether the value fits, not how it is stored: a real 3.0 and an unsigned 7 are Ints, a real
// 2.5 is not. Booleans and null aren't, although asInt converts them.
bool Value::isInt() const {
    switch (kind_) {
        case intValue:
            return payload_.int_ >= std::numeric_limits<Int>::min() &&
                   payload_.int_ <= std::numeric_limits<Int>::max();
        case uintValue:
            return payload_.uint_ <= UInt64(std::numeric_limits<Int>::max());
        case realValue:
            return payload_.real_ >= -2147483648.0 && payload_.real_ <= 2147483647.0 &&
                   isIntegralReal(payload_.real_);
        default:
            return false;
    }
}

bool Value::isUInt() const {
    switch (kind_) {
        case intValue:
            return payload_.int_ >= 0 && payload_.int_ <= Int64(std::numeric_limits<UInt>::max());
        case uintValue:
            return payload_.uint_ <= std::numeric_limits<UInt>::max();
        case realValue:
            return payload_.real_ >= 0.0 && payload_.real_ <= 4294967295.0 && isIntegralReal(payload_.real_);
        default:
            return false;
    }
}

bool Value::isInt64() const {
    switch (kind_) {
        case intValue:
            return true;
        case uintValue:
            return payload_.uint_ <= UInt64(std::numeric_limits<Int64>::max());
        case realValue:
            return payload_.real_ >= -kTwo63 && payload_.real_ < kTwo63 && isIntegralReal(payload_.real_);
        default:
            return false;
    }
}

bool Value::isUInt64() const {
    switch (kind_) {
        case intValue:
            return payload_.int_ >= 0;
        case uintValue:
            return true;
        case realValue:
            return payload_.real_ >= 0.0 && payload_.real_ < kTwo64 && isIntegralReal(payload_.real_);
        default:
            return false;
    }
}

// Neither test alone is enough: -5 fits just Int64 and a real 1e19 just UInt64. A real 3.5 fits
// neither.
bool Value::isIntegral() const {
    return isInt64() || isUInt64();
}

std::wstring Value::asString() const {
    wchar_t buffer[40];
    switch (kind_) {
        case nullValue:
            return std::wstring();
        case intValue:
            return std::wstring(buffer, detail::formatInt(payload_.int_, buffer));
        case uintValue:
            return std::wstring(buffer, detail::formatUInt(payload_.uint_, buffer));
        case realValue:
            // NaN and the infinities are given as words here and don't go through formatReal.
            if (std::isnan(payload_.real_))
                return L"nan";
            if (std::isinf(payload_.real_))
                return payload_.real_ < 0 ? L"-inf" : L"inf";
            return std::wstring(buffer, detail::formatReal(payload_.real_, buffer));
        case stringValue: {
            std::uint32_t length;
            const wchar_t* text = stringText(&length);
            return text ? std::wstring(text, length) : std::wstring();
        }
        case booleanValue:
            return payload_.bool_ ? L"true" : L"false";
        default:
            throwLogicError(L"Type is not convertible to string");
    }
}

Int Value::asInt() const {
    switch (kind_) {
        case nullValue:
            return 0;
        case intValue:
            if (!isInt())
                throwLogicError(L"LargestInt out of Int range");
            return static_cast<Int>(payload_.int_);
        case uintValue:
            if (payload_.uint_ > UInt64(std::numeric_limits<Int>::max()))
                throwLogicError(L"LargestUInt out of Int range");
            return static_cast<Int>(payload_.uint_);
        case realValue:
            // Written as a negated range test so that NaN, which fails every comparison, throws
            // too. The cast then drops the fraction: 2.9 gives 2 and -2.9 gives -2, although isInt
            // is false for both.
            if (!(payload_.real_ >= -2147483648.0 && payload_.real_ <= 2147483647.0))
                throwLogicError(L"double out of Int range");
            return static_cast<Int>(payload_.real_);
        case booleanValue:
            return payload_.bool_ ? 1 : 0;
        default:
            throwLogicError(L"Value is not convertible to Int.");
    }
}

Int64 Value::asInt64() const {
    switch (kind_) {
        case nullValue:
            return 0;
        case intValue:
            return payload_.int_;
        case uintValue:
            if (payload_.uint_ > UInt64(std::numeric_limits<Int64>::max()))
                throwLogicError(L"LargestUInt out of Int64 range");
            return static_cast<Int64>(payload_.uint_);
        case realValue:
            // Casting a double outside the target's range is undefined, so the test has to come
            // first. -2^63 is allowed, 2^63 is not.
            if (!(payload_.real_ >= -kTwo63 && payload_.real_ < kTwo63))
                throwLogicError(L"double out of Int64 range");
            return static_cast<Int64>(payload_.real_);
        case booleanValue:
            return payload_.bool_ ? 1 : 0;
        default:
            throwLogicError(L"Value is not convertible to Int64.");
    }
}

UInt64 Value::asUInt64() const {
    switch (kind_) {
        case nullValue:
            return 0;
        case intValue:
            if (payload_.int_ < 0)
                throwLogicError(L"LargestInt out of UInt64 range");
            return static_cast<UInt64>(payload_.int_);
        case uintValue:
            return payload_.uint_;
        case realValue:
            // The range is tested before the fraction is dropped, so -0.5 throws instead of
            // becoming 0.
            if (!(payload_.real_ >= 0.0 && payload_.real_ < kTwo64))
                throwLogicError(L"double out of UInt64 range");
            return static_cast<UInt64>(payload_.real_);
        case booleanValue:
            return payload_.bool_ ? 1 : 0;
        default:
            throwLogicError(L"Value is not convertible to UInt64.");
    }
}

double Value::asDouble() const {
    switch (kind_) {
        case nullValue:
            return 0.0;
        case intValue:
            // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(payload_.int_);
        case uintValue:
            return static_cast<double>(payload_.uint_);
        case realValue:
            return payload_.real_;
        case booleanValue:
            return payload_.bool_ ? 1.0 : 0.0;
        default:
            throwLogicError(L"Value is not convertible to double.");
    }
}

bool Value::asBool() const {
    switch (kind_) {
        case nullValue:
            return false;
        case intValue:
            return payload_.int_ != 0;
        case uintValue:
            return payload_.uint_ != 0;
        case realValue:
            return payload_.real_ != 0.0;
        case booleanValue:
            return payload_.bool_;
        // Strings come here as well; the text "true" isn't read as a boolean.
        default:
            throwLogicError(L"Value is not convertible to bool.");
    }
}

// ---- Elements and members ----------------------------------------------------------------------------

ArrayIndex Value::size() const {
    // Holes count: an array with elements 0 and 5 has size 6, while iterating over it meets two
    // elements.
    if (kind_ == arrayValue)
        return static_cast<ArrayIndex>(arrayMap().size);
    if (kind_ == objectValue)
        return static_cast<ArrayIndex>(objectMap().nodes.size());
    return 0;
}

// Speaks of containers: a string without characters or a zero is not empty in this sense, a null
// is.
bool Value::empty() const {
    if (kind_ == nullValue)
        return true;
    if (kind_ == arrayValue)
        return arrayMap().size == 0;
    if (kind_ == objectValue)
        return objectMap().nodes.empty();
    return false;
}

void Value::clear() {
    if (kind_ != nullValue && kind_ != arrayValue && kind_ != objectValue)
        throwLogicError(L"in Json::Value::clear(): requires complex value");
    // The offsets are dropped, but the comments and the kind remain: a cleared array is still an
    // array.
    clearOffsets();
    if (kind_ == arrayValue)
        arrayMap().clear();
    else if (kind_ == objectValue)
        objectMap().clear();
}

// A null becomes an array, and a missing element is created as null. Reading through a non-const
// value can therefore change it; the const overload doesn't.
Value& Value::operator[](ArrayIndex index) {
    if (kind_ == nullValue) {
        Value fresh(arrayValue);
        swapContent(fresh);
    } else if (kind_ != arrayValue) {
        throwLogicError(L"in Json::Value::operator[](ArrayIndex): requires arrayValue");
    }
    return arrayMap().resolve(index);
}

Value& Value::operator[](int index) {
    if (index < 0)
        throwLogicError(L"in Json::Value::operator[](int index): index cannot be negative");
    return (*this)[static_cast<ArrayIndex>(index)];
}

const Value& Value::operator[](ArrayIndex index) const {
    if (kind_ == nullValue)
        return null;
    if (kind_ != arrayValue)
        throwLogicError(L"in Json::Value::operator[](ArrayIndex)const: requires arrayValue");
    // A missing element gives the shared null object, so the result can't be told from a stored
    // null.
    const Value* found = arrayMap().get(index);
    return found ? *found : null;
}

const Value& Value::operator[](int index) const {
    if (index < 0)
        throwLogicError(L"in Json::Value::operator[](int index) const: index cannot be negative");
    return (*this)[static_cast<ArrayIndex>(index)];
}

Value& Value::operator[](const wchar_t* key) {
    if (key == nullptr)
        key = L"";
    return resolveReference(key, key + std::wcslen(key));
}

Value& Value::operator[](const std::wstring& key) {
    // The length is passed on, so a NUL within the key is part of it. The overload for a plain
    // pointer stops at the first NUL.
    return resolveReference(key.data(), key.data() + key.size());
}

const Value& Value::operator[](const wchar_t* key) const {
    if (key == nullptr)
        key = L"";
    const Value* found = find(key, key + std::wcslen(key));
    return found ? *found : null;
}

const Value& Value::operator[](const std::wstring& key) const {
    const Value* found = find(key.data(), key.data() + key.size());
    return found ? *found : null;
}

// The common end of the writing member accesses. A null turns into an object and keeps its
// comments; other kinds throw instead of losing their content.
Value& Value::resolveReference(const wchar_t* begin, const wchar_t* end) {
    if (kind_ == nullValue) {
        Value fresh(objectValue);
        swapContent(fresh);
    } else if (kind_ != objectValue) {
        throwLogicError(L"in Json::Value::resolveReference(key, end): requires objectValue");
    }
    return objectMap().resolve(begin, static_cast<std::uint32_t>(end - begin));
}

// Returns a pointer into the object, or null for a missing member. It is valid until that member
// is removed. A null value counts as an object without members.
const Value* Value::find(const wchar_t* begin, const wchar_t* end) const {
    if (kind_ == nullValue)
        return nullptr;
    if (kind_ != objectValue)
        throwLogicError(L"in Json::Value::find(key, end, found): requires objectValue or nullValue");
    const ObjectNode* node = objectMap().find(begin, static_cast<std::uint32_t>(end - begin));
    return node ? &node->value : nullptr;
}

Value Value::get(const wchar_t* key, const Value& defaultValue) const {
    if (key == nullptr)
        key = L"";
    return get(key, key + std::wcslen(key), defaultValue);
}

Value Value::get(const std::wstring& key, const Value& defaultValue) const {
    return get(key.data(), key.data() + key.size(), defaultValue);
}

Value Value::get(const wchar_t* begin, const wchar_t* end, const Value& defaultValue) const {
    const Value* found = find(begin, end);
    // Returns a deep copy in both cases, which is costly for large containers; find gives access
    // without copying.
    return found ? *found : defaultValue;
}

bool Value::isMember(const wchar_t* key) const {
    if (key == nullptr)
        key = L"";
    return find(key, key + std::wcslen(key)) != nullptr;
}

bool Value::isMember(const std::wstring& key) const {
    return find(key.data(), key.data() + key.size()) != nullptr;
}

bool Value::isMember(const wchar_t* begin, const wchar_t* end) const {
    return find(begin, end) != nullptr;
}

Value& Value::append(const Value& value) {
    // Copied first: the value may live inside this array.
    Value copy(value);
    return append(std::move(copy));
}

Value& Value::append(Value&& value) {
    if (kind_ == nullValue) {
        Value fresh(arrayValue);
        swapContent(fresh);
    } else if (kind_ != arrayValue) {
        throwLogicError(L"in Json::Value::operator[](ArrayIndex): requires arrayValue");
    }
    // The new element goes behind the highest index; holes before it aren't filled. Creating it
    // moves no other element, so value may still refer to one in this array when it is moved from
    // on the next line.
    Value& slot = arrayMap().resolve(static_cast<ArrayIndex>(arrayMap().size));
    slot = std::move(value);
    return slot;
}

bool Value::removeMember(const wchar_t* begin, const wchar_t* end, Value* removed) {
    if (kind_ != objectValue)
        return false;
    ObjectMap& map = objectMap();
    const auto length = static_cast<std::uint32_t>(end - begin);
    // lowerBound gives the place where the key would stand, not a match, so the key found there is
    // compared below.
    const std::size_t i = map.lowerBound(begin, length);
    if (i >= map.nodes.size() || map.nodes[i]->length != length ||
        std::wmemcmp(map.nodes[i]->name(), begin, length) != 0)
        return false;
    ObjectNode* node = map.nodes[i];
    // The value is moved out while its node still exists. This leaves the node a null, and the
    // caller's value doesn't depend on the map's block.
    if (removed != nullptr)
        *removed = std::move(node->value);
    // The node leaves the list first, so the map never refers to a destroyed node.
    map.nodes.erase(i);
    ObjectNode::destroy(node);
    return true;
}

Value Value::removeMember(const wchar_t* key) {
    if (key == nullptr)
        key = L"";
    return removeMember(std::wstring(key));
}

Value Value::removeMember(const std::wstring& key) {
    if (kind_ == nullValue)
        return Value();
    if (kind_ != objectValue)
        throwLogicError(L"in Json::Value::removeMember(): requires objectValue");
    // Stays null when there is no such member, which looks the same as removing a member that was
    // null.
    Value removed;
    removeMember(key.data(), key.data() + key.size(), &removed);
    return removed;
}

// Removes an element and shifts the later ones down by one, holes included. With 0, 1 and 3
// present, removing 0 leaves elements 0 and 2 and size 3. An index that is a hole or past the end
// changes nothing and returns false.
bool Value::removeIndex(ArrayIndex index, Value* removed) {
    if (kind_ != arrayValue)
        return false;
    ArrayMap& map = arrayMap();
    Value* element = const_cast<Value*>(map.get(index));
    if (element == nullptr)
        return false;
    if (removed != nullptr)
        *removed = std::move(*element);
    const std::uint64_t oldSize = map.size;
    for (std::uint64_t k = index; k + 1 < oldSize; ++k) {
        Value* next = const_cast<Value*>(map.get(static_cast<ArrayIndex>(k + 1)));
        if (next != nullptr)
            map.resolve(static_cast<ArrayIndex>(k)) = std::move(*next);
        else
            map.erase(static_cast<ArrayIndex>(k));
    }
    // The last position is left over after the shift. Erasing it also brings size down.
    map.erase(static_cast<ArrayIndex>(oldSize - 1));
    return true;
}

Value::Members Value::getMemberNames() const {
    if (kind_ == nullValue)
        return Members();
    if (kind_ != objectValue)
        throwLogicError(L"in Json::Value::getMemberNames(), value must be objectValue");
    Members names;
    names.reserve(objectMap().nodes.size());
    // The nodes are sorted, so the names come in key order and not in the order in which they were
    // added.
    for (const ObjectNode* node : objectMap().nodes)
        names.emplace_back(node->name(), node->length);
    return names;
}

Value::iterator Value::begin() {
    if (kind_ == objectValue)
        return iterator(payload_.map_, objectValue, 0);
    // Starts at the first element present. In an empty array this is the capacity, equal to the
    // end position.
    if (kind_ == arrayValue)
        return iterator(payload_.map_, arrayValue, arrayMap().skipAbsent(0));
    return iterator();
}

Value::iterator Value::end() {
    if (kind_ == objectValue)
        return iterator(payload_.map_, objectValue, objectMap().nodes.size());
    // The positions of the far nodes follow those of the slots. The end depends on capacity, so
    // iterators taken before the array grew must not be used afterwards.
    if (kind_ == arrayValue)
        return iterator(payload_.map_, arrayValue, arrayMap().capacity + arrayMap().far().size());
    return iterator();
}

Value::const_iterator Value::begin() const {
    return const_cast<Value*>(this)->begin();
}
Value::const_iterator Value::end() const {
    return const_cast<Value*>(this)->end();
}

template <bool Const>
typename ValueIteratorT<Const>::reference ValueIteratorT<Const>::operator*() const {
    if (kind_ == objectValue)
        return static_cast<ObjectMap*>(map_)->nodes[pos_]->value;
    auto* array = static_cast<ArrayMap*>(map_);
    if (pos_ < array->capacity)
        return *array->slot(pos_);
    // With a capacity of 4, position 6 is the far node number 2.
    return array->far()[pos_ - array->capacity]->value;
}

template <bool Const>
ValueIteratorT<Const>& ValueIteratorT<Const>::operator++() {
    ++pos_;
    // Stepping from the last slot gives capacity, the first far node or the end.
    if (kind_ == arrayValue)
        pos_ = static_cast<ArrayMap*>(map_)->skipAbsent(pos_);
    return *this;
}

template <bool Const>
Value ValueIteratorT<Const>::key() const {
    if (kind_ == objectValue) {
        const ObjectNode* node = static_cast<ObjectMap*>(map_)->nodes[pos_];
        // Goes through the constructor that cuts the text at a NUL; name and memberName give the
        // full key.
        return Value(std::wstring(node->name(), node->length));
    }
    return Value(index());
}

template <bool Const>
ArrayIndex ValueIteratorT<Const>::index() const {
    // An object's members have no index, so the largest ArrayIndex is returned for them.
    if (kind_ != arrayValue)
        return static_cast<ArrayIndex>(-1);
    auto* array = static_cast<ArrayMap*>(map_);
    if (pos_ < array->capacity)
        return static_cast<ArrayIndex>(pos_);
    return array->far()[pos_ - array->capacity]->index;
}

template <bool Const>
std::wstring ValueIteratorT<Const>::name() const {
    if (kind_ != objectValue)
        return std::wstring();
    const ObjectNode* node = static_cast<ObjectMap*>(map_)->nodes[pos_];
    return std::wstring(node->name(), node->length);
}

template <bool Const>
const wchar_t* ValueIteratorT<Const>::memberName(const wchar_t** end) const {
    if (kind_ != objectValue) {
        *end = nullptr;
        return nullptr;
    }
    // Both pointers lead into the node and are valid as long as the member exists. The end
    // excludes the closing NUL.
    const ObjectNode* node = static_cast<ObjectMap*>(map_)->nodes[pos_];
    *end = node->name() + node->length;
    return node->name();
}

// The iterator's members are defined in this source file, so both forms are instantiated here for
// other files to link with.
template class ValueIteratorT<true>;
template class ValueIteratorT<false>;

// Gives the text without copying it, valid until the value changes. When the result is false,
// begin and end are left as they were, which is also the case for a string without text.
bool Value::getString(const wchar_t** begin, const wchar_t** end) const {
    if (kind_ != stringValue || payload_.string_ == nullptr)
        return false;
    *begin = payload_.string_->text();
    *end = *begin + payload_.string_->length;
    return true;
}

// ---- Comments ----------------------------------------------------------------------------------------

void Value::setComment(const wchar_t* text, std::size_t length, CommentPlace placement) {
    if (placement < commentBefore || placement >= numberOfCommentPlacement)
        throwLogicError(L"assert json failed");
    if (side_ == nullptr)
        side_ = new Side();
    CommentSlot& slot = side_->slot[placement];
    // The old comment is dropped before the new text is tested, so a rejected text leaves this
    // placement without a comment.
    std::free(slot.text);
    slot.text = nullptr;
    slot.length = 0;
    if (text == nullptr)
        throwLogicError(L"assert json failed");
    if (length > 0 && text[0] != L'/')
        throwLogicError(L"in Json::Value::setComment(): Comments must start with /");
    // One line end at the close is dropped: four characters "//x" and a newline are stored as
    // three. Further ones before it stay.
    if (length > 0 && text[length - 1] == L'\n')
        --length;
    if (length == 0)
        return;
    slot.text = duplicateComment(text, length);
    slot.length = length;
}

void Value::setComment(const std::wstring& text, CommentPlace placement) {
    setComment(text.data(), text.size(), placement);
}

bool Value::hasComment(CommentPlace placement) const {
    return side_ != nullptr && placement >= commentBefore && placement < numberOfCommentPlacement &&
           side_->slot[placement].text != nullptr;
}

std::wstring Value::getComment(CommentPlace placement) const {
    if (!hasComment(placement))
        return std::wstring();
    return std::wstring(side_->slot[placement].text, side_->slot[placement].length);
}

// ---- Ordering ----------------------------------------------------------------------------------------

namespace {

int compareStrings(const Value& a, const Value& b) {
    std::uint32_t la, lb;
    const wchar_t* ta = detail::WriterAccess::text(a, &la);
    const wchar_t* tb = detail::WriterAccess::text(b, &lb);
    // A string without text comes before every string that has one, even an empty one, and equals
    // another without text.
    if (ta == nullptr || tb == nullptr)
        return ta == tb ? 0 : (ta == nullptr ? -1 : 1);
    return detail::compareKeys(ta, la, tb, lb);
}

}  // namespace

namespace {

template <typename T>
int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// One pass that gives the order, so that comparing nested containers visits each pair once.
int Value::compare(const Value& other) const {
    // Different kinds are ordered by kind alone, so a signed 1 and an unsigned 1 are not equal.
    if (kind_ != other.kind_)
        return kind_ < other.kind_ ? -1 : 1;
    switch (kind_) {
        case nullValue:
            return 0;
        case intValue:
            return threeWay(payload_.int_, other.payload_.int_);
        case uintValue:
            return threeWay(payload_.uint_, other.payload_.uint_);
        case realValue:
            return threeWay(payload_.real_, other.payload_.real_);
        case booleanValue:
            return threeWay(payload_.bool_, other.payload_.bool_);
        case stringValue:
            return compareStrings(*this, other);
        case objectValue: {
            const auto& a = objectMap().nodes;
            const auto& b = other.objectMap().nodes;
            // The number of members decides before any key does: an object with just "z" comes
            // before one with "a" and "b". Both lists are sorted, so equal objects match position
            // by position.
            if (a.size() != b.size())
                return a.size() < b.size() ? -1 : 1;
            for (std::size_t i = 0; i < a.size(); ++i) {
                const int keys = detail::compareKeys(a[i]->name(), a[i]->length, b[i]->name(), b[i]->length);
                if (keys != 0)
                    return keys;
                const Value& x = a[i]->value;
                const Value& y = b[i]->value;
                // Texts, the commonest members of records, without a call of their own.
                const int values =
                    x.kind_ == stringValue && y.kind_ == stringValue ? compareStrings(x, y) : x.compare(y);
                if (values != 0)
                    return values;
            }
            return 0;
        }
        default: {
            const ArrayMap& a = arrayMap();
            const ArrayMap& b = other.arrayMap();
            if (a.count != b.count)
                return a.count < b.count ? -1 : 1;
            // The counts are equal, so both iterators end together and one end test is enough.
            for (auto x = begin(), y = other.begin(), e = end(); x != e; ++x, ++y) {
                // Holes matter: an array whose single element is at index 1 comes after one whose
                // single element is at index 0, whatever their values.
                if (x.index() != y.index())
                    return x.index() < y.index() ? -1 : 1;
                const int values = (*x).compare(*y);
                if (values != 0)
                    return values;
            }
            return 0;
        }
    }
}

bool Value::operator<(const Value& other) const {
    return compare(other) < 0;
}

bool Value::operator==(const Value& other) const {
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
        case nullValue:
            return true;
        case intValue:
        case uintValue:
            // Serves both integer kinds. The kinds are known to be equal here, and equal bits mean
            // equal numbers in either reading.
            return payload_.int_ == other.payload_.int_;
        case realValue:
            return payload_.real_ == other.payload_.real_;
        case booleanValue:
            return payload_.bool_ == other.payload_.bool_;
        case stringValue:
            return compareStrings(*this, other) == 0;
        case objectValue: {
            const auto& a = objectMap().nodes;
            const auto& b = other.objectMap().nodes;
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                // Lengths go first: they are the cheapest test, and wmemcmp may only read as many
                // characters as both names have. The values, possibly whole trees, are compared
                // last.
                if (a[i]->length != b[i]->length ||
                    std::wmemcmp(a[i]->name(), b[i]->name(), a[i]->length) != 0 ||
                    !(a[i]->value == b[i]->value))
                    return false;
            }
            return true;
        }
        default: {
            if (arrayMap().count != other.arrayMap().count)
                return false;
            for (auto x = begin(), y = other.begin(), e = end(); x != e; ++x, ++y) {
                if (x.index() != y.index() || !(*x == *y))
                    return false;
            }
            return true;
        }
    }
}

}  // namespace Json
