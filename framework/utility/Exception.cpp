// The exception tree's names, printed forms and the once-built what() text.
#include "OlvexUtility/Exception.h"

#include <sstream>

#include "OlvexUtility/RecursiveLock.h"
#include "OlvexUtility/StringUtil.h"

namespace Olvex::Utility {
namespace {

// One lock for the texts of all exceptions of the module; it lives as long as the module.
CRecursiveLock& TextLock() {
    // The language runs this initialization once, even when several threads ask for the lock at
    // the same moment.
    static CRecursiveLock* lock = new CRecursiveLock;  // never destroyed: what() may run during exit
    return *lock;
}

}  // namespace

Exception::~Exception() = default;

std::wstring Exception::GetName() const {
    return L"Olvex::Exception";
}

void Exception::Print(std::wostream& out) const {
    if (file_ != nullptr && line_ > 0)
        out << file_ << L':' << line_ << L": ";
    out << GetName();
}

// The copy is made with new and belongs to the caller, who must delete it.
Exception* Exception::Clone() const {
    return new Exception(*this);
}

void Exception::Throw() const {
    // A throw uses the static type of its operand, so this line throws a plain Exception. Derived
    // classes need a Throw of their own or they would lose their type.
    throw *this;
}

const char* Exception::what() const noexcept {
    // The cached texts are filled on the first call, possibly from several threads, so the check
    // and the filling stay under the lock.
    CRecursiveLockGuard guard(TextLock());
    try {
        if (printed_.empty()) {
            std::wostringstream stream;
            Print(stream);
            printed_ = stream.str();
            what_ = WideToAnsiString(printed_);
        }
    } catch (...) {
        // Nothing may leave a noexcept function, or the program ends; a failure while building
        // gives an empty text instead.
        what_.clear();
    }
    // Points into this object, so the text must not be used after the exception is gone.
    return what_.c_str();
}

// Inside each expansion *this has the type Name, so the copy and the throw keep the full class. A
// new exception class needs a line in the list below.
#define OLVEX_DEFINE_EXCEPTION(Name, Text) \
    std::wstring Name::GetName() const {   \
        return Text;                       \
    }                                      \
    Exception* Name::Clone() const {       \
        return new Name(*this);            \
    }                                      \
    void Name::Throw() const {             \
        throw *this;                       \
    }

OLVEX_DEFINE_EXCEPTION(NullHandleException, L"Olvex::NullHandleException")
OLVEX_DEFINE_EXCEPTION(AESEncryptException, L"Olvex::AESEncryptException")
OLVEX_DEFINE_EXCEPTION(AESDecryptException, L"Olvex::AESDecryptException")
OLVEX_DEFINE_EXCEPTION(ThreadStartedException, L"Olvex::ThreadStartedException")
OLVEX_DEFINE_EXCEPTION(ThreadNotStartedException, L"Olvex::ThreadNotStartedException")
OLVEX_DEFINE_EXCEPTION(BadThreadControlException, L"Olvex::BadThreadControlException")
OLVEX_DEFINE_EXCEPTION(SyscallException, L"Olvex::SyscallException")
OLVEX_DEFINE_EXCEPTION(ThreadSyscallException, L"Olvex::ThreadSyscallException")

#undef OLVEX_DEFINE_EXCEPTION

void SyscallException::Print(std::wostream& out) const {
    // The qualified name calls the base version; without it this function would call itself
    // without end.
    Exception::Print(out);
    // Error 0 adds nothing; error 2 adds a second line, "syscall exception: 2".
    if (error_ != 0)
        out << L":\nsyscall exception: " << error_;
}

}  // namespace Olvex::Utility
