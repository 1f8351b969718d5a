// The exception tree: names, printed texts, the once-built what() text, clones and re-throws.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/StringUtil.h"
#include "port/CodePage.h"

namespace Olvex::Utility {
namespace {

// The tests walk a table of factories, one for each exception class listed in it, and compare the
// objects they make with the class name stored beside each factory. Kinds() builds the table once,
// and the naming, cloning and throwing tests loop over it, so a class added there is covered by
// all three. Printed() runs Print on a wide stream, to set its text against the narrow one from
// what(). CountingException counts its Print calls and can make them fail, which shows when what()
// builds its text and what it returns on failure. The factories give raw owning pointers, and the
// tests put them into a unique_ptr at once.
struct Kind {
    const char* name;
    std::function<Exception*(const wchar_t* file, int line)> make;
};

// The two syscall classes take a third argument, given as 0 because code 0 adds no suffix. Their
// text then has the plain "file:line: name" form that EveryClassNamesItself expects from each
// entry.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {.name = "Olvex::Exception",
         .make = [](const wchar_t* f, int l) -> Exception* { return new Exception(f, l); }},
        {.name = "Olvex::NullHandleException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new NullHandleException(f, l); }},
        {.name = "Olvex::AESEncryptException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new AESEncryptException(f, l); }},
        {.name = "Olvex::AESDecryptException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new AESDecryptException(f, l); }},
        {.name = "Olvex::ThreadStartedException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new ThreadStartedException(f, l); }},
        {.name = "Olvex::ThreadNotStartedException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new ThreadNotStartedException(f, l); }},
        {.name = "Olvex::BadThreadControlException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new BadThreadControlException(f, l); }},
        {.name = "Olvex::SyscallException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new SyscallException(f, l, 0); }},
        {.name = "Olvex::ThreadSyscallException",
         .make = [](const wchar_t* f, int l) -> Exception* { return new ThreadSyscallException(f, l, 0); }},
    };
    return kinds;
}

std::wstring Printed(const Exception& e) {
    std::wostringstream out;
    e.Print(out);
    return out.str();
}

TEST(Exception, EveryClassNamesItself) {
    for (const auto& kind : Kinds()) {
        std::unique_ptr<Exception> e(kind.make(L"AES", 85));
        std::string name = kind.name;
        // Widening the name one char at a time is enough only because the class names are ASCII.
        EXPECT_EQ(e->GetName(), std::wstring(name.begin(), name.end()));
        EXPECT_EQ(std::string(e->what()), "AES:85: " + name);
        EXPECT_EQ(std::wstring(e->File()), L"AES");
        EXPECT_EQ(e->Line(), 85);
    }
}

TEST(Exception, PrintedTexts) {
    struct Case {
        const char* name;
        std::function<Exception*()> make;
        std::string text;
    };
    const std::vector<Case> cases = {
        {.name = "file and line",
         .make = [] { return new AESDecryptException(L"AES", 146); },
         .text = "AES:146: Olvex::AESDecryptException"},
        {.name = "null file: name only",
         .make = [] { return new AESDecryptException(nullptr, 146); },
         .text = "Olvex::AESDecryptException"},
        {.name = "line 0: name only",
         .make = [] { return new BadThreadControlException(L"OlvexThread", 0); },
         .text = "Olvex::BadThreadControlException"},
        {.name = "negative line: name only",
         .make = [] { return new ThreadStartedException(L"OlvexThread", -4); },
         .text = "Olvex::ThreadStartedException"},
        {.name = "syscall code 0: no suffix",
         .make = [] { return new ThreadSyscallException(L"OlvexThread", 120, 0); },
         .text = "OlvexThread:120: Olvex::ThreadSyscallException"},
        {.name = "syscall code 6",
         .make = [] { return new ThreadSyscallException(L"OlvexThread", 120, 6); },
         .text = "OlvexThread:120: Olvex::ThreadSyscallException:\nsyscall exception: 6"},
        {.name = "syscall code without file",
         .make = [] { return new SyscallException(nullptr, 0, 6); },
         .text = "Olvex::SyscallException:\nsyscall exception: 6"},
        {.name = "negative syscall code",
         .make = [] { return new SyscallException(L"f", 1, -2); },
         .text = "f:1: Olvex::SyscallException:\nsyscall exception: -2"},
        {.name = "default root", .make = [] { return new Exception; }, .text = "Olvex::Exception"},
        {.name = "non-ASCII file in the system code page",
         .make = [] { return new Exception(L"\u6a21\u5757", 7); },
         .text = "\xE6\xA8\xA1\xE5\x9D\x97:7: Olvex::Exception"},
    };
    // what() gives text in the system code page, and the last case expects the UTF-8 bytes of
    // U+6A21 and U+5757, so the table holds only under this code page.
    ASSERT_EQ(Port::GetSystemCodePage(), Port::kCodePageUtf8);
    for (const auto& c : cases) {
        std::unique_ptr<Exception> e(c.make());
        // The narrow and the wide text must agree; the wide one is converted to UTF-8 so that one
        // expected string serves both.
        EXPECT_EQ(std::string(e->what()), c.text) << c.name;
        EXPECT_EQ(WideToUtf8(Printed(*e)), c.text) << c.name;
    }
    EXPECT_EQ(Printed(ThreadSyscallException(L"OlvexThread", 120, 6)),
              L"OlvexThread:120: Olvex::ThreadSyscallException:\nsyscall exception: 6");
}

TEST(Exception, DefaultRootHasNoFileOrLine) {
    Exception e;
    EXPECT_EQ(e.File(), nullptr);
    EXPECT_EQ(e.Line(), 0);
}

// Counts how often the text is printed, and can fail while printing.
class CountingException : public virtual Exception {
public:
    // Exception is a virtual base, so the most derived class constructs it. A class derived from
    // this one would have to pass file and line to Exception itself, as this initialiser would
    // then be skipped.
    CountingException(const wchar_t* file, int line, bool fail) : Exception(file, line), fail_(fail) {}
    std::wstring GetName() const override { return L"Counting"; }
    // The count goes up before the possible throw, so a failed attempt is counted too. The base
    // Print takes the name from the virtual GetName, hence "x.cpp:3: Counting".
    void Print(std::wostream& out) const override {
        ++prints;
        if (fail_)
            throw std::runtime_error("print failed");
        Exception::Print(out);
    }
    // Mutable because Print is const. The count is copied with the object, so a copy starts from
    // its source's number.
    mutable int prints = 0;

private:
    bool fail_;
};

TEST(ExceptionWhat, BuiltOnce) {
    CountingException e(L"x.cpp", 3, false);
    const char* first = e.what();
    const char* second = e.what();
    // With two const char pointers EXPECT_EQ compares addresses, not characters, so this shows
    // that the same buffer came back.
    EXPECT_EQ(first, second) << "the same cached text";
    EXPECT_STREQ(first, "x.cpp:3: Counting");
    EXPECT_EQ(e.prints, 1) << "the second call does not print again";

    auto original = std::make_unique<CountingException>(L"z.cpp", 5, false);
    original->what();
    CountingException copy(*original);
    // The original goes away before the copy is asked, so the copy's text has to be its own and
    // not a pointer into the original.
    original.reset();
    EXPECT_STREQ(copy.what(), "z.cpp:5: Counting");
    // The copy took over a count of 1 from the original; a further print would have made it 2.
    EXPECT_EQ(copy.prints, 1) << "a copy made after what() carries the text";

    CountingException early(L"y.cpp", 4, false);
    // Copied before either object has a text, so each one has to build its own.
    CountingException copyBefore(early);
    EXPECT_STREQ(copyBefore.what(), "y.cpp:4: Counting");
    EXPECT_STREQ(early.what(), "y.cpp:4: Counting");
}

TEST(ExceptionWhat, FailureGivesTheEmptyText) {
    CountingException e(L"x.cpp", 3, true);
    // Starts as null so that the checks below can tell a returned empty string from no result at
    // all.
    const char* text = nullptr;
    EXPECT_NO_THROW(text = e.what());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
}

TEST(Exception, CloneKeepsTheDynamicTypeAndTheCode) {
    ThreadSyscallException original(L"OlvexThread", 77, 6);
    std::unique_ptr<Exception> clone(original.Clone());
    // A clone sliced to a base class would give null here.
    auto* typed = dynamic_cast<ThreadSyscallException*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetName(), L"Olvex::ThreadSyscallException");
    EXPECT_EQ(typed->Error(), 6);
    EXPECT_EQ(typed->Line(), 77);
    // Compares the pointers: the clone refers to the same file text as its source.
    EXPECT_EQ(typed->File(), original.File());
    EXPECT_STREQ(clone->what(), "OlvexThread:77: Olvex::ThreadSyscallException:\nsyscall exception: 6");

    for (const auto& kind : Kinds()) {
        std::unique_ptr<Exception> e(kind.make(L"f", 1));
        std::unique_ptr<Exception> c(e->Clone());
        const Exception& copy = *c;
        const Exception& source = *e;
        // typeid of a reference to a polymorphic object gives the dynamic type, so the check sees
        // the real class behind each Exception reference.
        EXPECT_EQ(typeid(copy), typeid(source)) << kind.name;
        EXPECT_STREQ(c->what(), e->what()) << kind.name;
    }
}

TEST(Exception, ThrowKeepsTheDynamicTypeAndTheCode) {
    std::unique_ptr<Exception> e(new ThreadSyscallException(L"OlvexThread", 9, 6));
    try {
        // A throw that sliced the object to a base would pass the first handler by and end in the
        // catch-all, which reports the failure.
        e->Throw();
    } catch (const ThreadSyscallException& caught) {
        EXPECT_EQ(caught.Error(), 6);
        EXPECT_EQ(caught.Line(), 9);
    } catch (...) {
        ADD_FAILURE() << "wrong type";
    }

    for (const auto& kind : Kinds()) {
        std::unique_ptr<Exception> thrown(kind.make(L"f", 2));
        try {
            thrown->Throw();
        } catch (const Exception& caught) {
            const Exception& source = *thrown;
            EXPECT_EQ(typeid(caught), typeid(source)) << kind.name;
            EXPECT_EQ(caught.GetName(), thrown->GetName());
        }
        // Through the standard base as well.
        try {
            // The same object throws a second time, so Throw must leave its source usable. This
            // handler matches only while std::exception is an unambiguous base of each class.
            thrown->Throw();
        } catch (const std::exception& caught) {
            EXPECT_STREQ(caught.what(), thrown->what()) << kind.name;
        }
    }
}

TEST(Exception, SyscallFamilyCatchesTheThreadVariant) {
    try {
        // The temporary is destroyed as the stack unwinds; the handler works on the exception
        // object, which lives until the handler ends.
        ThreadSyscallException(L"OlvexThread", 5, 6).Throw();
    } catch (const SyscallException& e) {
        EXPECT_EQ(e.Error(), 6);
        EXPECT_EQ(e.GetName(), L"Olvex::ThreadSyscallException");
    }
}

}  // namespace
}  // namespace Olvex::Utility
