// The reference count and the handle: copies, conversions, assignment, no-delete and the guarded
// dereference.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/Handle"

namespace Olvex::Utility {
namespace {

// Interfaces as the platform shapes them: each derives virtually from Shared.
class IFirst : public virtual Shared {
public:
    virtual int First() = 0;
};
class ISecond : public virtual Shared {
public:
    virtual int Second() = 0;
};
// No class here implements this interface, so a cast to it has to fail.
class INotImplemented : public virtual Shared {
public:
    virtual int Missing() = 0;
};

// Implements two interfaces; counts its destructions in a counter that outlives it.
class Object : public IFirst, public ISecond {
public:
    explicit Object(int* destroyed) : destroyed_(destroyed) {}
    ~Object() override { ++*destroyed_; }
    int First() override { return 1; }
    int Second() override { return 2; }

    // Lets one object own another, so that releasing the outer one can release the inner one.
    Handle<Object> child;

private:
    // Copying an Object copies this pointer too, so the copy's destruction lands in the same
    // counter.
    int* destroyed_;
};

// A further level of virtual inheritance above an implemented interface.
class Derived : public Object {
public:
    using Object::Object;
};

TEST(Handle, IsTwoMachineWords) {
    EXPECT_EQ(sizeof(Handle<IFirst>), 2 * sizeof(void*));
    EXPECT_EQ(sizeof(Handle<Shared>), 2 * sizeof(void*));
}

TEST(Handle, NullPointerGivesAnEmptyHandle) {
    Handle<IFirst> fromNull(static_cast<IFirst*>(nullptr));
    Handle<IFirst> byDefault;
    EXPECT_FALSE(fromNull);
    EXPECT_FALSE(byDefault);
    EXPECT_EQ(fromNull.get(), nullptr);
    // Converting an empty handle gives another empty one; it does not throw.
    Handle<ISecond> converted(fromNull);
    EXPECT_FALSE(converted);
}

// Follows the count through nested scopes: 0 for the bare object, 1 with first, 2 with second, 3
// once third is assigned. The inner scope gives back two, the outer one the last.
TEST(Handle, CopiesCountAndTheLastReleaseDestroysOnce) {
    int destroyed = 0;
    auto* object = new Object(&destroyed);
    EXPECT_EQ(object->GetRef(), 0) << "a new object has no holders";
    {
        Handle<Object> first(object);
        EXPECT_EQ(object->GetRef(), 1);
        {
            Handle<Object> second(first);
            EXPECT_EQ(object->GetRef(), 2);
            Handle<Object> third;
            third = second;
            EXPECT_EQ(object->GetRef(), 3);
        }
        EXPECT_EQ(object->GetRef(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// The named handles stay alive to the end of the scope, so the expected count is a running total:
// a successful conversion adds 1, a failed one nothing.
TEST(Handle, ConversionsCastAtRunTime) {
    int destroyed = 0;
    {
        Handle<Object> object(new Derived(&destroyed));
        // A raw pointer to the virtual base, which adds no reference.
        Shared* shared = object.get();

        Handle<IFirst> first(object);  // up-cast
        EXPECT_EQ(first->First(), 1);
        EXPECT_EQ(object->GetRef(), 2);

        Handle<ISecond> second(first);  // cross-cast between the two interfaces
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Second(), 2);
        EXPECT_EQ(object->GetRef(), 3);

        Handle<Shared> base(second);
        EXPECT_EQ(base.get(), shared) << "one Shared part, whichever interface led there";
        EXPECT_EQ(object->GetRef(), 4);

        Handle<Derived> down(base);  // down-cast from the shared base
        ASSERT_TRUE(down);
        EXPECT_EQ(down.get(), object.get());
        EXPECT_EQ(object->GetRef(), 5);

        Handle<INotImplemented> missing(base);
        EXPECT_FALSE(missing) << "a failed cast gives an empty handle";
        EXPECT_EQ(object->GetRef(), 5) << "and leaves the source's reference alone";
        EXPECT_TRUE(base);

        Handle<ISecond> fromPointer(shared);  // converting from a raw pointer of another type
        EXPECT_TRUE(fromPointer);
        EXPECT_EQ(object->GetRef(), 6);
        Handle<INotImplemented> missingFromPointer(shared);
        EXPECT_FALSE(missingFromPointer);

        Handle<ISecond> assigned;
        assigned = first;  // converting assignment
        EXPECT_EQ(assigned.get(), second.get());
        EXPECT_EQ(object->GetRef(), 7);
        // The empty handle converts to an empty ISecond handle, and the reference that assigned
        // held is given back: 7 becomes 6.
        assigned = Handle<INotImplemented>();
        EXPECT_FALSE(assigned);
        EXPECT_EQ(object->GetRef(), 6);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Handle, AssignmentOfTheSamePointerChangesNothing) {
    int destroyed = 0;
    {
        Handle<Object> a(new Object(&destroyed));
        Handle<Object> b(a);
        ASSERT_EQ(a->GetRef(), 2);

        Handle<Object>& alias = a;
        a = alias;  // self-assignment
        EXPECT_EQ(a->GetRef(), 2);
        a = b;  // another handle with the same pointer
        EXPECT_EQ(a->GetRef(), 2);
        a = a.get();  // the same raw pointer
        EXPECT_EQ(a->GetRef(), 2);
        // asFirst and back are the third and fourth holders, hence the 4 below.
        Handle<IFirst> asFirst(a);
        Handle<Object> back(asFirst);
        a = back;  // the same object reached through another interface
        EXPECT_EQ(a->GetRef(), 4);
        EXPECT_EQ(destroyed, 0);

        Handle<Object> only(new Object(&destroyed));
        // The temporary raises the count to 2, and its end brings it back to 1, so the count must
        // not touch 0 on the way.
        only = Handle<Object>(only.get());  // the sole holder replaced by a handle to the same object
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(only->GetRef(), 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(Handle, AssignmentTakesTheNewReferenceFirst) {
    // The new object is held only by the old one: releasing the old first would free the new.
    int destroyed = 0;
    Handle<Object> handle(new Object(&destroyed));
    // This field is the child's only reference, so the child dies with its parent unless another
    // handle takes hold first.
    handle->child = new Object(&destroyed);
    handle = handle->child;
    // Only the parent died. Its destructor dropped the child field, which leaves handle as the
    // child's sole holder.
    EXPECT_EQ(destroyed, 1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetRef(), 1);
    EXPECT_EQ(handle->First(), 1);
    handle = Handle<Object>();
    EXPECT_EQ(destroyed, 2);
}

TEST(Handle, NoDeleteKeepsTheObjectAtZero) {
    int destroyed = 0;
    auto* object = new Object(&destroyed);
    // Has to be set before the handle goes, because DecRef looks at the flag in the release that
    // reaches 0.
    object->SetNoDelete(true);
    { Handle<Object> h(object); }
    EXPECT_EQ(destroyed, 0) << "the count reached 0 but the object stays";
    EXPECT_EQ(object->GetRef(), 0);
    {
        Handle<IFirst> later(object);
        EXPECT_EQ(object->GetRef(), 1);
    }
    EXPECT_EQ(destroyed, 0);
    // Clearing the flag frees nothing by itself. The object waits for the next release that
    // reaches 0, so one more handle has to come and go.
    object->SetNoDelete(false);
    { Handle<Object> last(object); }
    EXPECT_EQ(destroyed, 1) << "with the flag cleared the last release frees it";
}

TEST(Handle, EmptyDereferenceThrowsNullHandleException) {
    Handle<IFirst> empty;
    EXPECT_NO_THROW({ EXPECT_FALSE(static_cast<bool>(empty)); });
    try {
        empty->First();
        FAIL() << "no exception";
    } catch (const NullHandleException& e) {
        // Stops the test here on null, because building a std::wstring from a null pointer is
        // undefined.
        ASSERT_NE(e.File(), nullptr);
        EXPECT_EQ(std::wstring(e.File()), L"include/OlvexUtility/Handle");
        // File and line are the fixed ones that ThrowNullHandle passes, not the place of the
        // dereference.
        EXPECT_EQ(e.Line(), 36);
        EXPECT_STREQ(e.what(), "include/OlvexUtility/Handle:36: Olvex::NullHandleException");
    }
    EXPECT_THROW(*empty, NullHandleException);
    EXPECT_THROW(ThrowNullHandle(), NullHandleException);
    Handle<INotImplemented> failedCast(Handle<Shared>(nullptr));
    // Expects the base type, so code that catches only Exception also sees an empty dereference.
    EXPECT_THROW(failedCast->Missing(), Exception);
}

TEST(Shared, CopyIsANewObjectWithoutHolders) {
    int destroyed = 0;
    Handle<Object> original(new Object(&destroyed));
    {
        // The count belongs to one object and is not copied: the copy starts at 0 although the
        // original has a holder. The copy lives on the stack, so it must not be given to a handle,
        // whose last release would delete it.
        Object copy(*original);
        EXPECT_EQ(copy.GetRef(), 0);
        EXPECT_EQ(original->GetRef(), 1);
        // Assignment likewise leaves the target's own count alone.
        copy = *original;
        EXPECT_EQ(copy.GetRef(), 0);
    }
    EXPECT_EQ(destroyed, 1) << "only the copy";
    EXPECT_EQ(original->GetRef(), 1);
}

}  // namespace
}  // namespace Olvex::Utility

namespace Olvex::Utility {
namespace {

TEST(Handle, HandlesOfTwoInterfacesOfOneObjectAreEqual) {
    int destroyed = 0;
    Handle<IFirst> first(new Object(&destroyed));
    Handle<ISecond> second(first);
    ASSERT_TRUE(second);
    // The interfaces are separate base parts at different addresses, so equality cannot rest on
    // comparing the two interface pointers as they are.
    EXPECT_NE(static_cast<const void*>(first.get()), static_cast<const void*>(second.get()));
    EXPECT_TRUE(first == second);
    // Same class and same contents, but another object: equality is about identity.
    Handle<ISecond> other(new Object(&destroyed));
    EXPECT_FALSE(first == other);
    EXPECT_TRUE(Handle<IFirst>() == Handle<ISecond>());
    EXPECT_FALSE(first == Handle<ISecond>());
}

}  // namespace
}  // namespace Olvex::Utility
