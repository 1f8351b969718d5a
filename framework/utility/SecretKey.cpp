// The "Secret" key settings: one set per process, found by every module through a named block, loaded
// from the key file that the host or the environment names, or built in.
#include "framework/utility/SecretKey.h"

#include <cstdlib>
#include <mutex>

#include "OlvexUtility/StringUtil.h"
#include "framework/utility/AtomicFile.h"
#include "framework/utility/DocumentCodec.h"
#include "framework/utility/JsonDocument.h"
#include "port/NamedBlock.h"
#include "port/Process.h"

namespace Olvex::Utility {
namespace {

// The built-in values; existing "Secret" documents were written with them, so they never change.
constexpr const wchar_t* kBuiltInWord = L"OlvexDoc";
constexpr const wchar_t* kBuiltInPassphrase = L"v9#Lq2@Tz7!Rm4$Wk8%Hs1&Np5*";

// Both lengths equal those of the built-in values, so the key text for a given value has the same
// length under any settings: 8 + the value + 27.
constexpr std::size_t kWordLength = 8;
constexpr std::size_t kPassphraseLength = 27;
// A key file is a few lines; anything larger is not one.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;
// Looked at only while the host has named no file; an empty value counts as unset.
constexpr const char* kEnvironmentVariable = "OLVEX_SECRET_KEY_FILE";

// The outcome of one attempt to load a key file. A failed attempt keeps its path with valid false,
// so the failure is remembered too and the file is not tried again on each call.
struct Loaded {
    std::string path;  // empty: nothing loaded yet
    bool valid = false;
    std::wstring word;
    std::wstring passphrase;
};

// The mutex guards both other members. Each module casts the shared block to this type, so the
// modules of one process must agree on its layout.
struct Settings {
    std::mutex mutex;
    bool hostSet = false;  // SetSecretKeyFile named a file
    Loaded loaded;
};

// The process id in the block's name keeps processes apart. The static pointer means that each
// module looks the block up once, and nothing here deletes it, so the reference stays usable until
// the process ends.
Settings& TheSettings() {
    static Settings* settings = static_cast<Settings*>(Port::FindOrCreateNamedBlock(
        "SecretKey" + std::to_string(Port::GetProcessId()), []() -> void* { return new Settings; }));
    if (settings == nullptr) {
        static Settings local;  // no registry (out of memory): this module keeps its own
        return local;
    }
    return *settings;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Leaves out the blank and DEL. A byte of 0x80 or above fails as well, whether char is signed
// (negative, below the blank) or unsigned (above 0x7F).
bool IsPrintableAscii(char c) {
    return c > ' ' && c < 0x7F;
}

template <typename Predicate>
bool AllOf(const std::string& text, std::size_t length, Predicate ok) {
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (!ok(c))
            return false;
    }
    return true;
}

// The path is recorded even when reading or parsing fails; SecretKeyText compares it to decide
// whether to load again.
Loaded LoadFile(const std::string& path) {
    Loaded loaded;
    loaded.path = path;
    std::string text;
    if (ReadWholeFile(path, text) && text.size() <= kMaxKeyFileSize)
        loaded.valid = ParseSecretKeyFile(text, loaded.word, loaded.passphrase);
    return loaded;
}

}  // namespace

// Collects into local strings and stores only after all checks, so a refused file leaves both
// outputs as they were. The two names may come in either order.
bool ParseSecretKeyFile(const std::string& text, std::wstring& word, std::wstring& passphrase) {
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    std::string foundWord, foundPassphrase;
    bool haveWord = false, havePassphrase = false;
    while (!rest.empty()) {
        std::string_view::size_type end = rest.find('\n');
        // Without a further line end, end is npos and the line takes all that is left, so the last
        // line needs no line end.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first '=' separates, so the passphrase may contain more of them. Blanks around
        // it are not trimmed and make the line fail.
        std::string_view::size_type eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        std::string_view name = line.substr(0, eq);
        std::string value(line.substr(eq + 1));
        // A repeated name fails its condition and ends in the last branch, where it is refused
        // like an unknown one.
        if (name == "word" && !haveWord) {
            haveWord = true;
            foundWord = value;
        } else if (name == "passphrase" && !havePassphrase) {
            havePassphrase = true;
            foundPassphrase = value;
        } else {
            return false;
        }
    }
    if (!haveWord || !havePassphrase)
        return false;
    if (!AllOf(foundWord, kWordLength, IsAsciiLetter))
        return false;
    if (!AllOf(foundPassphrase, kPassphraseLength, IsPrintableAscii))
        return false;
    word = Utf8ToWide(foundWord);
    passphrase = Utf8ToWide(foundPassphrase);
    return true;
}

// An empty path drops the host's choice and whatever was loaded, so the environment or the
// built-in values count again. An unusable file still counts as the host's choice: later key
// requests fail rather than fall back.
bool SetSecretKeyFile(const std::wstring& path) {
    Settings& settings = TheSettings();
    if (path.empty()) {
        std::lock_guard<std::mutex> guard(settings.mutex);
        settings.hostSet = false;
        settings.loaded = Loaded();
        return true;
    }
    // Read before the lock is taken, so a slow file does not hold up other threads asking for key
    // text.
    Loaded loaded = LoadFile(ToFileName(path));
    const bool valid = loaded.valid;
    std::lock_guard<std::mutex> guard(settings.mutex);
    settings.hostSet = true;
    settings.loaded = std::move(loaded);
    return valid;
}

// The order is the host's file, then the environment's, then the built-in values. keyText is
// cleared first, so it is empty on failure.
bool SecretKeyText(const std::wstring& value, std::wstring& keyText) {
    keyText.clear();
    Settings& settings = TheSettings();
    std::lock_guard<std::mutex> guard(settings.mutex);
    if (!settings.hostSet) {
        // Read on each call, so a changed variable takes effect at the next request.
        const char* named = std::getenv(kEnvironmentVariable);
        const std::string path = named != nullptr ? named : "";
        if (path.empty()) {
            keyText = std::wstring(kBuiltInWord) + value + kBuiltInPassphrase;
            return true;
        }
        // Loaded once per named file; naming another file loads that one.
        if (settings.loaded.path != path)
            settings.loaded = LoadFile(path);
    }
    // Holds for both sources: a named file that failed to load gives no key text.
    if (!settings.loaded.valid)
        return false;
    keyText = settings.loaded.word + value + settings.loaded.passphrase;
    return true;
}

}  // namespace Olvex::Utility
