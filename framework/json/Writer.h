// The JSON writers: Json::FastWriter (compact, one line, for log lines and plain texts) and
// Json::StyledWriter (one TAB per level, right margin 74, comments; the text of stored documents).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "OlvexUtility/Api.h"
#include "framework/json/Value.h"

namespace Json {

class OLVEX_API Writer {
public:
    virtual ~Writer();
    virtual std::wstring write(const Value& root) = 0;
};

// Members in key order, no blanks, no comments; "\n" at the end unless omitEndingLineFeed() was called.
// A string without text writes as "", and a NaN or infinite real as null, so the text always reads back.
class OLVEX_API FastWriter : public Writer {
public:
    FastWriter() = default;
    ~FastWriter() override;

    // Members separated from their values by ": ".
    void enableYAMLCompatibility() { yamlCompatibilityEnabled_ = true; }
    // A null value writes nothing.
    void dropNullPlaceholders() { dropNullPlaceholders_ = true; }
    void omitEndingLineFeed() { omitEndingLineFeed_ = true; }

    std::wstring write(const Value& root) override;

private:
    void writeValue(const Value& value);

    std::wstring document_;
    bool yamlCompatibilityEnabled_ = false;
    bool dropNullPlaceholders_ = false;
    bool omitEndingLineFeed_ = false;
};

// Objects with members and long arrays over several lines, one TAB per level; short arrays of scalars on
// one line; comments before, beside and after their values; a final "\n".
class OLVEX_API StyledWriter : public Writer {
public:
    StyledWriter() = default;
    ~StyledWriter() override;

    std::wstring write(const Value& root) override;

private:
    void writeValue(const Value& value);
    void writeArrayValue(const Value& value);
    bool isMultilineArray(const Value& value);
    void pushValue(const wchar_t* text, std::size_t length);
    void writeIndent();
    void writeWithIndent(const wchar_t* text, std::size_t length);
    void indent();
    void unindent();
    void writeCommentBeforeValue(const Value& root);
    void writeCommentAfterValueOnSameLine(const Value& root);

    // The element texts of the array being measured, kept in one buffer as (offset, length) spans.
    std::wstring childText_;
    std::vector<std::pair<std::size_t, std::size_t>> childValues_;
    std::wstring document_;
    std::wstring indentString_;
    unsigned rightMargin_ = 74;
    unsigned indentSize_ = 1;
    bool addChildValues_ = false;
    // Scratch for scalar texts.
    std::wstring scalar_;
};

}  // namespace Json
