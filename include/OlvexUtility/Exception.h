// The utility library's exceptions: faults (an empty handle, a failing system call, thread misuse, AES
// failures), each carrying the source file and line of its throw.
#pragma once

#include <exception>
#include <ostream>
#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Utility {

// Prints as "file:line: name" (the prefix only when a file and a line above 0 are known). what() builds
// that text once per object, in the system code page, and never throws. The bases are virtual, so the
// most-derived class constructs Exception with the file and line.
class OLVEX_API Exception : public virtual std::exception {
public:
    Exception() noexcept = default;
    Exception(const wchar_t* file, int line) noexcept : file_(file), line_(line) {}
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    virtual std::wstring GetName() const;
    virtual void Print(std::wostream& out) const;
    virtual Exception* Clone() const;
    [[noreturn]] virtual void Throw() const;

    const char* what() const noexcept override;

    const wchar_t* File() const noexcept { return file_; }
    int Line() const noexcept { return line_; }

private:
    const wchar_t* file_ = nullptr;
    int line_ = 0;
    mutable std::wstring printed_;
    mutable std::string what_;
};

#define OLVEX_DECLARE_EXCEPTION(Name, Base)                                     \
    class OLVEX_API Name : public virtual Base {                                \
    public:                                                                     \
        Name(const wchar_t* file, int line) noexcept : Exception(file, line) {} \
        std::wstring GetName() const override;                                  \
        Exception* Clone() const override;                                      \
        [[noreturn]] void Throw() const override;                               \
    }

OLVEX_DECLARE_EXCEPTION(NullHandleException, Exception);
OLVEX_DECLARE_EXCEPTION(AESEncryptException, Exception);
OLVEX_DECLARE_EXCEPTION(AESDecryptException, Exception);
OLVEX_DECLARE_EXCEPTION(ThreadStartedException, Exception);
OLVEX_DECLARE_EXCEPTION(ThreadNotStartedException, Exception);
OLVEX_DECLARE_EXCEPTION(BadThreadControlException, Exception);

// Adds the system's error code; prints ":\nsyscall exception: <code>" after the name when it is not 0.
class OLVEX_API SyscallException : public virtual Exception {
public:
    SyscallException(const wchar_t* file, int line, int error) noexcept
        : Exception(file, line), error_(error) {}
    std::wstring GetName() const override;
    void Print(std::wostream& out) const override;
    Exception* Clone() const override;
    [[noreturn]] void Throw() const override;

    int Error() const noexcept { return error_; }

protected:
    // For derived classes: the virtual base Exception is constructed by the most-derived class.
    explicit SyscallException(int error) noexcept : error_(error) {}

private:
    int error_ = 0;
};

class OLVEX_API ThreadSyscallException : public virtual SyscallException {
public:
    ThreadSyscallException(const wchar_t* file, int line, int error) noexcept
        : Exception(file, line), SyscallException(error) {}
    std::wstring GetName() const override;
    Exception* Clone() const override;
    [[noreturn]] void Throw() const override;
};

#undef OLVEX_DECLARE_EXCEPTION

}  // namespace Olvex::Utility
