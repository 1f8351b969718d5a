// Reads the input as UTF-16LE units and parses it; when the parse succeeds, the compact text must parse
// again and give the same compact text, and the styled text must parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));

    Json::Value root;
    Json::Reader reader;
    bool ok;
    try {
        ok = reader.parse(text.data(), text.data() + text.size(), root);
    } catch (const Json::RuntimeError&) {
        return 0;  // nested deeper than the reader's limit
    }
    // Whatever the parse left must be usable, accepted or not.
    const std::wstring styled = root.toStyledString();
    Json::Value copy = root;
    if (!(copy == root))
        std::abort();
    if (!ok)
        return 0;

    const std::wstring compact = root.toFastString();
    Json::Value again;
    Json::Reader second;
    if (!second.parse(compact.data(), compact.data() + compact.size(), again))
        std::abort();
    if (again.toFastString() != compact)
        std::abort();
    // The styled text reads back too (it shows member names only up to a NUL, so it may differ).
    Json::Value fromStyled;
    if (!second.parse(styled.data(), styled.data() + styled.size(), fromStyled))
        std::abort();
    return 0;
}
