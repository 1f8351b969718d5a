// Reads the input as a plain document file. Whatever it gives must store and read back: the stored bytes
// parse, a second store is stable, and the encrypted form decrypts to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "OlvexUtility/Exception.h"
#include "framework/json/Json.h"
#include "framework/utility/DocumentCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Olvex::Utility;
    Json::Value root;
    const bool ok = ParsePlainDocument(std::string_view(reinterpret_cast<const char*>(data), size), root);
    if (!ok)
        return 0;

    // The first store may change what the styled text cannot hold (names cut at a NUL); from the second
    // on, storing is stable, and every text (lone surrogates too) reads back as it was stored.
    const std::string first = EncodePlainDocument(root);
    Json::Value second;
    if (!ParsePlainDocument(first, second))
        std::abort();
    const std::string secondBytes = EncodePlainDocument(second);
    Json::Value third;
    if (!ParsePlainDocument(secondBytes, third))
        std::abort();
    if (EncodePlainDocument(third) != secondBytes || !(third == second))
        std::abort();

    std::string cipher;
    try {
        cipher = EncryptDocument(second, L"fuzz key");
    } catch (const AESEncryptException&) {
        std::abort();  // a styled text is never empty
    }
    const Json::Value decrypted = DecryptDocument(cipher, L"fuzz key");
    if (decrypted.toStyledString() != ParseJsonText(second.toStyledString()).toStyledString())
        std::abort();
    return 0;
}
