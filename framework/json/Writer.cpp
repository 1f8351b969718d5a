// The compact and the styled writer, their scalar texts, and the text forms of Json::Value.
#include "framework/json/Writer.h"

#include <cmath>
#include <cwchar>

#include "framework/json/MemberMap.h"

namespace Json {

namespace {

using detail::WriterAccess;

// Appends text as a JSON string: quotation marks, and the escapes of the quotation mark, the backslash
// and the characters below 32 (NUL included, which only a member name can hold).
void appendQuoted(std::wstring& out, const wchar_t* text, std::size_t length) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    out += L'"';
    const wchar_t* run = text;
    const wchar_t* end = text + length;
    bool reserved = false;
    for (const wchar_t* p = text; p != end; ++p) {
        const wchar_t c = *p;
        if (c != L'"' && c != L'\\' && static_cast<std::uint32_t>(c) >= 0x20)
            continue;
        if (!reserved) {
            out.reserve(out.size() + 2 * length + 3);
            reserved = true;
        }
        out.append(run, p);
        run = p + 1;
        switch (c) {
            case L'"':
                out += L"\\\"";
                break;
            case L'\\':
                out += L"\\\\";
                break;
            case L'\b':
                out += L"\\b";
                break;
            case L'\f':
                out += L"\\f";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\t':
                out += L"\\t";
                break;
            default: {
                const wchar_t escape[6] = {L'\\', L'u', L'0', L'0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
                out.append(escape, 6);
                break;
            }
        }
    }
    out.append(run, end);
    out += L'"';
}

// The scalar text of null, a number or a boolean.
void appendScalar(std::wstring& out, const Value& value) {
    wchar_t buffer[48];
    int n = 0;
    switch (value.type()) {
        case intValue:
            n = detail::formatInt(WriterAccess::intValue(value), buffer);
            break;
        case uintValue:
            n = detail::formatUInt(WriterAccess::uintValue(value), buffer);
            break;
        case realValue: {
            const double d = WriterAccess::realValue(value);
            if (!std::isfinite(d)) {
                out += L"null";
                return;
            }
            n = detail::formatReal(d, buffer);
            break;
        }
        case booleanValue:
            out += WriterAccess::boolValue(value) ? L"true" : L"false";
            return;
        default:
            out += L"null";
            return;
    }
    out.append(buffer, static_cast<std::size_t>(n));
}

void appendString(std::wstring& out, const Value& value) {
    std::uint32_t length;
    const wchar_t* text = WriterAccess::text(value, &length);
    if (text == nullptr)
        out += L"\"\"";
    else
        appendQuoted(out, text, length);
}

}  // namespace

Writer::~Writer() = default;
FastWriter::~FastWriter() = default;
StyledWriter::~StyledWriter() = default;

// ---- FastWriter --------------------------------------------------------------------------------------

std::wstring FastWriter::write(const Value& root) {
    document_.clear();
    writeValue(root);
    if (!omitEndingLineFeed_)
        document_ += L'\n';
    std::wstring out;
    out.swap(document_);
    return out;
}

void FastWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case nullValue:
            if (!dropNullPlaceholders_)
                document_ += L"null";
            break;
        case stringValue:
            appendString(document_, value);
            break;
        case arrayValue: {
            const detail::ArrayMap& array = WriterAccess::array(value);
            document_ += L'[';
            std::size_t farCursor = 0;
            for (std::uint64_t i = 0; i < array.size; ++i) {
                if (i > 0)
                    document_ += L',';
                writeValue(array.elementOrNull(i, farCursor));
            }
            document_ += L']';
            break;
        }
        case objectValue: {
            const detail::ObjectMap& object = WriterAccess::object(value);
            document_ += L'{';
            bool first = true;
            for (const detail::ObjectNode* node : object.nodes) {
                if (!first)
                    document_ += L',';
                first = false;
                appendQuoted(document_, node->name(), node->length);
                document_ += yamlCompatibilityEnabled_ ? L": " : L":";
                writeValue(node->value);
            }
            document_ += L'}';
            break;
        }
        default:
            appendScalar(document_, value);
            break;
    }
}

// ---- StyledWriter ------------------------------------------------------------------------------------

std::wstring StyledWriter::write(const Value& root) {
    document_.clear();
    addChildValues_ = false;
    indentString_.clear();
    writeCommentBeforeValue(root);
    writeValue(root);
    writeCommentAfterValueOnSameLine(root);
    document_ += L'\n';
    std::wstring out;
    out.swap(document_);
    return out;
}

void StyledWriter::pushValue(const wchar_t* text, std::size_t length) {
    if (addChildValues_) {
        childValues_.emplace_back(childText_.size(), length);
        childText_.append(text, length);
    } else {
        document_.append(text, length);
    }
}

void StyledWriter::writeValue(const Value& value) {
    switch (value.type()) {
        case stringValue:
            scalar_.clear();
            appendString(scalar_, value);
            pushValue(scalar_.data(), scalar_.size());
            break;
        case arrayValue:
            writeArrayValue(value);
            break;
        case objectValue: {
            const detail::ObjectMap& object = WriterAccess::object(value);
            if (object.nodes.empty()) {
                pushValue(L"{}", 2);
                break;
            }
            writeWithIndent(L"{", 1);
            indent();
            const std::size_t count = object.nodes.size();
            for (std::size_t i = 0; i < count; ++i) {
                const detail::ObjectNode* node = object.nodes[i];
                const Value& child = node->value;
                writeCommentBeforeValue(child);
                // Styled text shows a name up to its first NUL.
                const wchar_t* nul = std::wmemchr(node->name(), L'\0', node->length);
                const std::size_t nameLength =
                    nul ? static_cast<std::size_t>(nul - node->name()) : node->length;
                writeIndent();
                appendQuoted(document_, node->name(), nameLength);
                document_ += L" : ";
                writeValue(child);
                if (i + 1 < count)
                    document_ += L',';
                writeCommentAfterValueOnSameLine(child);
            }
            unindent();
            writeWithIndent(L"}", 1);
            break;
        }
        default:
            scalar_.clear();
            appendScalar(scalar_, value);
            pushValue(scalar_.data(), scalar_.size());
            break;
    }
}

void StyledWriter::writeArrayValue(const Value& value) {
    const detail::ArrayMap& array = WriterAccess::array(value);
    const std::uint64_t size = array.size;
    if (size == 0) {
        pushValue(L"[]", 2);
        return;
    }
    const bool multiline = isMultilineArray(value);
    std::size_t farCursor = 0;
    if (multiline) {
        writeWithIndent(L"[", 1);
        indent();
        const bool hasChildValue = !childValues_.empty();
        for (std::uint64_t i = 0; i < size; ++i) {
            const Value& child = array.elementOrNull(i, farCursor);
            writeCommentBeforeValue(child);
            if (hasChildValue) {
                const auto [offset, length] = childValues_[i];
                writeWithIndent(childText_.data() + offset, length);
            } else {
                writeIndent();
                writeValue(child);
            }
            if (i + 1 < size)
                document_ += L',';
            writeCommentAfterValueOnSameLine(child);
        }
        unindent();
        writeWithIndent(L"]", 1);
    } else {
        document_ += L"[ ";
        for (std::uint64_t i = 0; i < size; ++i) {
            if (i > 0)
                document_ += L", ";
            const auto [offset, length] = childValues_[i];
            document_.append(childText_.data() + offset, length);
        }
        document_ += L" ]";
    }
}

bool StyledWriter::isMultilineArray(const Value& value) {
    const detail::ArrayMap& array = WriterAccess::array(value);
    const std::uint64_t size = array.size;
    bool multiline = size * 3 >= rightMargin_;
    childValues_.clear();
    childText_.clear();
    std::size_t farCursor = 0;
    for (std::uint64_t i = 0; i < size && !multiline; ++i) {
        const Value& child = array.elementOrNull(i, farCursor);
        multiline = (child.isArray() || child.isObject()) && child.size() > 0;
    }
    if (!multiline) {
        childValues_.reserve(size);
        addChildValues_ = true;
        std::uint64_t lineLength = 4 + (size - 1) * 2;
        farCursor = 0;
        for (std::uint64_t i = 0; i < size; ++i) {
            const Value& child = array.elementOrNull(i, farCursor);
            if (WriterAccess::hasAnyComment(child))
                multiline = true;
            writeValue(child);
            lineLength += childValues_[i].second;
        }
        addChildValues_ = false;
        multiline = multiline || lineLength >= rightMargin_;
    }
    return multiline;
}

void StyledWriter::writeIndent() {
    if (!document_.empty()) {
        const wchar_t last = document_.back();
        if (last == L'\t')
            return;
        if (last != L'\n')
            document_ += L'\n';
    }
    document_ += indentString_;
}

void StyledWriter::writeWithIndent(const wchar_t* text, std::size_t length) {
    writeIndent();
    document_.append(text, length);
}

void StyledWriter::indent() {
    indentString_.append(indentSize_, L'\t');
}

void StyledWriter::unindent() {
    indentString_.resize(indentString_.size() - indentSize_);
}

void StyledWriter::writeCommentBeforeValue(const Value& root) {
    std::size_t length;
    const wchar_t* comment = WriterAccess::comment(root, commentBefore, &length);
    if (comment == nullptr)
        return;
    document_ += L'\n';
    writeIndent();
    for (std::size_t i = 0; i < length; ++i) {
        document_ += comment[i];
        // Each further line of the comment keeps the indentation.
        if (comment[i] == L'\n' && i + 1 < length && comment[i + 1] == L'/')
            writeIndent();
    }
    document_ += L'\n';
}

void StyledWriter::writeCommentAfterValueOnSameLine(const Value& root) {
    std::size_t length;
    if (const wchar_t* comment = WriterAccess::comment(root, commentSameLine, &length)) {
        document_ += L' ';
        document_.append(comment, length);
        // A line comment ending in a TAB would pass for an indented line, and the next line would be
        // written into the comment.
        if (document_.back() == L'\t')
            document_ += L'\n';
    }
    if (const wchar_t* comment = WriterAccess::comment(root, commentAfter, &length)) {
        document_ += L'\n';
        document_.append(comment, length);
        document_ += L'\n';
    }
}

// ---- Text forms of a value ---------------------------------------------------------------------------

std::wstring Value::toStyledString() const {
    StyledWriter writer;
    return writer.write(*this);
}

std::wstring Value::toFastString() const {
    FastWriter writer;
    writer.omitEndingLineFeed();
    return writer.write(*this);
}

}  // namespace Json
