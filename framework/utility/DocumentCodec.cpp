// Encoding and decoding of plain and encrypted document bytes.
#include "framework/utility/DocumentCodec.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "OlvexUtility/Cipher.h"
#include "OlvexUtility/Exception.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/json/Reader.h"

namespace Olvex::Utility {
namespace {

// Turns JSON values into stored bytes and back, and reads the files that hold them. The plain form
// goes through UTF-8 with CR LF line ends; the encrypted form goes through UTF-16LE and AES, with
// the 16-byte MD5 digest of the key text as the key, which selects AES-128. Both sides of the
// encrypted form derive the key here, so a change to it makes existing documents unreadable. The
// file functions build on each other: one opens and checks, one reads a descriptor, and one joins
// the two and closes.
std::vector<unsigned char> KeyOf(const std::wstring& keyText) {
    const std::string bytes = WideToUtf16LE(keyText);
    return Md5Digest(bytes.data(), bytes.size());
}

}  // namespace

std::string EncodePlainDocument(const Json::Value& value) {
    const std::string text = WideToStoredUtf8(value.toStyledString());
    std::string bytes;
    // Room for one added CR per 16 bytes; text with shorter lines only makes the string grow.
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // The CR is added even when the text already has one before the LF. Parsing drops just the
        // CR next to the LF, so CR CR LF reads back as the original CR LF.
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

bool ParsePlainDocument(std::string_view bytes, Json::Value& root) {
    // substr cuts the count to what is there, so input shorter than three bytes compares unequal
    // without an error.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR that no LF follows, the last byte included, stays in the text.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    std::wstring wide = StoredUtf8ToWide(text);
    const std::wstring::size_type stop = wide.find(static_cast<wchar_t>(0xFFFF));
    if (stop != std::wstring::npos)
        wide.resize(stop);
    Json::Reader reader;
    try {
        return reader.parse(wide.data(), wide.data() + wide.size(), root);
    } catch (const Json::Exception&) {
        return false;
    }
}

std::string EncryptDocument(const Json::Value& value, const std::wstring& keyText) {
    const std::string plain = WideToUtf16LE(value.toStyledString());
    // The cipher takes an int count, so a larger size would be cut by the casts below. The
    // exception is the one the cipher throws for a length it refuses, so callers handle one type.
    if (plain.size() > static_cast<std::size_t>(INT_MAX))
        throw AESEncryptException(L"AES", AES::kLineEncryptEmpty);
    AES aes(KeyOf(keyText));
    int size = 0;
    // Asks only for the padded size: 10 bytes of text give 16, and the second call then fills a
    // string of that size.
    aes.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()), nullptr, static_cast<int>(plain.size()),
                &size);
    std::string cipher(static_cast<std::size_t>(size), '\0');
    aes.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                reinterpret_cast<unsigned char*>(cipher.data()), static_cast<int>(plain.size()), &size);
    return cipher;
}

Json::Value DecryptDocument(std::string_view cipher, const std::wstring& keyText) {
    // Room for a whole last block; the cipher's own limit is an int count.
    if (cipher.size() > static_cast<std::size_t>(INT_MAX) - 16)
        return Json::Value();
    // Rounded up to whole blocks, so 17 bytes get 32 and damaged input still has room for a full
    // last block.
    std::vector<unsigned char> buffer((cipher.size() + 15) / 16 * 16);
    std::wstring text;
    try {
        AES aes(KeyOf(keyText));
        int length = 0;
        aes.Decrypt(reinterpret_cast<const unsigned char*>(cipher.data()), buffer.data(),
                    static_cast<int>(cipher.size()), &length);
        // A nonzero length cuts off the padding; a length of 0 passes on the whole buffer.
        const std::size_t used = length != 0 ? static_cast<std::size_t>(length) : buffer.size();
        text = Utf16LEToWide(buffer.data(), used);
    } catch (const AESDecryptException&) {
        return Json::Value();
    }
    return ParseJsonText(text);
}

int OpenRegularFile(const std::string& name) {
    if (name.empty())
        return -1;
    // Non-blocking so that opening a pipe does not wait for a writer; it is refused just below.
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // Checks the open descriptor and not the name, so the answer holds for the very file that is
    // read later. On success the caller owns the descriptor and must close it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadFrom(int fd, std::string& bytes) {
    bytes.clear();
    char chunk[65536];
    for (off_t offset = 0;;) {
        // pread takes its own offset, so reading starts at the beginning wherever the descriptor
        // stands and leaves that position alone. A short read is normal: 100000 bytes may come as
        // 65536 and 34464, and only a count of 0 means the end.
        ssize_t n = pread(fd, chunk, sizeof chunk, offset);
        if (n == 0)
            return true;
        if (n < 0) {
            // A signal interrupted the call before any data came, so the same offset is tried
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        offset += n;
    }
}

bool ReadWholeFile(const std::string& name, std::string& bytes) {
    // Cleared before opening, so a file that cannot be opened leaves no old content behind.
    bytes.clear();
    int fd = OpenRegularFile(name);
    if (fd < 0)
        return false;
    const bool ok = ReadFrom(fd, bytes);
    close(fd);
    return ok;
}

}  // namespace Olvex::Utility
