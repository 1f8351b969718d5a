// The os-release file and uname.
#include "port/SystemInfo.h"

#include <sys/utsname.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Olvex::Port {

namespace {

// Turns os-release text and uname's answer into names and numbers. File text goes through
// ParseOsRelease, which trims and unquotes each line into a map, and OsProductName picks the
// display name from that map. The kernel path is separate: GetKernelVersion copies uname's strings
// and has ParseKernelRelease read the numbers. The functions share no state, and missing text ends
// as an empty name or 0.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Strips one matching pair of quotes; text without a pair, or a lone quote character, comes back
// as it is.
std::string Unquote(const std::string& raw) {
    if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
        return raw.substr(1, raw.size() - 2);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        std::string value;
        const std::string inner = raw.substr(1, raw.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // The '\0' used after the last character matches no escape, so a trailing backslash is
            // kept. So is one before other characters: \$1 gives $1, but \n stays two characters.
            const char next = i + 1 < inner.size() ? inner[i + 1] : '\0';
            if (inner[i] == '\\' && (next == '"' || next == '\\' || next == '$' || next == '`')) {
                value += next;
                ++i;
            } else {
                value += inner[i];
            }
        }
        return value;
    }
    return raw;
}

// The decimal number at `pos`, which moves past it; -1 when there is none or it does not fit an int.
int ReadNumber(const std::string& text, std::size_t& pos) {
    long long value = 0;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        // Checked after each digit, so value cannot grow far enough to overflow long long. The
        // remaining digits are still skipped, to leave pos after the number.
        if (value > INT_MAX) {
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            return -1;
        }
        ++pos;
    }
    return pos == start ? -1 : static_cast<int>(value);
}

}  // namespace

std::map<std::string, std::string> ParseOsRelease(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        // Trimming comes before unquoting so that blanks inside quotes survive. Only the first '='
        // splits the line, so a value may contain more.
        values[Trim(trimmed.substr(0, equals))] = Unquote(Trim(trimmed.substr(equals + 1)));
    }
    return values;
}

std::string OsProductName(const std::map<std::string, std::string>& values) {
    auto value = [&values](const char* key) {
        auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    if (std::string pretty = value("PRETTY_NAME"); !pretty.empty())
        return pretty;
    std::string name = value("NAME");
    // VERSION alone names nothing, so without NAME the result is empty.
    if (name.empty())
        return name;
    if (std::string version = value("VERSION"); !version.empty())
        name += " " + version;
    return name;
}

std::string ReadOsProductName(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OsProductName(ParseOsRelease(text));
}

std::string ReadOsProductName() {
    std::string name = ReadOsProductName("/etc/os-release");
    // The second file is also tried when the first can be read but yields no name.
    return name.empty() ? ReadOsProductName("/usr/lib/os-release") : name;
}

void ParseKernelRelease(const std::string& release, int& major, int& minor) {
    major = 0;
    minor = 0;
    std::size_t pos = 0;
    const int first = ReadNumber(release, pos);
    // A missing or oversized first number leaves both at 0, even when a second follows, as in
    // 99999999999.2.
    if (first < 0)
        return;
    major = first;
    if (pos >= release.size() || release[pos] != '.')
        return;
    ++pos;
    const int second = ReadNumber(release, pos);
    if (second >= 0)
        minor = second;
}

bool GetKernelVersion(KernelVersion& version) {
    utsname names{};
    if (uname(&names) != 0)
        return false;
    version.name = names.sysname;
    version.release = names.release;
    ParseKernelRelease(version.release, version.major, version.minor);
    return true;
}

}  // namespace Olvex::Port
