// The code-page setting and the names of the code pages that iconv knows.
#include "port/CodePage.h"

#include <atomic>
#include <cstdlib>

namespace Olvex::Port {
namespace {

// Unset, non-numeric (strtoul gives 0) or unknown values all fall back to UTF-8.
unsigned FromEnvironment() {
    if (const char* text = std::getenv("OLVEX_CODEPAGE")) {
        unsigned long value = std::strtoul(text, nullptr, 10);
        if (value != 0 && CodePageCharset(static_cast<unsigned>(value)) != nullptr) {
            return static_cast<unsigned>(value);
        }
    }
    return kCodePageUtf8;
}

// The environment is read once, on first use; later changes to the variable have no effect.
std::atomic<unsigned>& Setting() {
    static std::atomic<unsigned> codePage{FromEnvironment()};
    return codePage;
}

}  // namespace

unsigned GetSystemCodePage() {
    return Setting().load();
}

void SetSystemCodePage(unsigned codePage) {
    // An unknown code page is ignored and the old setting stays, so the stored value always has a
    // charset name.
    if (CodePageCharset(codePage) != nullptr)
        Setting().store(codePage);
}

const char* CodePageCharset(unsigned codePage) {
    switch (codePage) {
        case 65001:
            return "UTF-8";
        case 936:
            return "GBK";
        case 54936:
            return "GB18030";
        case 950:
            return "BIG5";
        case 1252:
            return "CP1252";
        case 20127:
            return "ASCII";
        case 1200:
            return "UTF-16LE";
        // Null doubles as the validity test for both the environment value and SetSystemCodePage.
        default:
            return nullptr;
    }
}

}  // namespace Olvex::Port
