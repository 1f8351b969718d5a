// The simulated log service: lines in memory and, optionally, in a file.
#include "host/services/LogService.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace {

// Turns each logging call into one record, kept in memory and, when a file is open, also written
// there as a line of text. The four logging methods fill in only the fields of their kind and hand
// the record to Add, the single place that stores it. Add has FileLine choose and join the fields,
// and each field is escaped first so that a TAB or line break inside it cannot pass for a
// separator. Escaping goes through the input once, so the backslashes it adds are not doubled
// again.
std::wstring Escaped(const std::wstring& field) {
    std::wstring out;
    out.reserve(field.size());
    for (wchar_t c : field) {
        switch (c) {
            case L'\\':
                out += L"\\\\";
                break;
            case L'\t':
                out += L"\\t";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\n':
                out += L"\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The kind decides which fields appear and in what order; for example, Operation8(1, 2, 3) gives
// "Trace", 1, 2 and 3 with TABs between them.
std::wstring FileLine(const LogLine& line) {
    std::vector<std::wstring> fields;
    switch (line.kind) {
        case LogLine::Kind::kWrite:
            fields = {L"Write",
                      std::to_wstring(line.loggerId),
                      std::to_wstring(line.logKind),
                      std::to_wstring(line.level),
                      line.module,
                      line.text,
                      line.detail};
            break;
        case LogLine::Kind::kModule:
            fields = {L"Module", std::to_wstring(line.level), line.module, line.text, line.detail};
            break;
        case LogLine::Kind::kEvent:
            fields = {
                L"Event",  std::to_wstring(line.code), JsonToFastString(line.record), line.text, line.detail,
                line.third};
            break;
        case LogLine::Kind::kTrace:
            fields = {L"Trace", std::to_wstring(line.trace[0]), std::to_wstring(line.trace[1]),
                      std::to_wstring(line.trace[2])};
            break;
    }
    std::wstring text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The separator goes before every field but the first, so the seven fields of a Write line
        // always have six TABs, and an empty field still holds its column.
        if (i > 0)
            text += L'\t';
        text += Escaped(fields[i]);
    }
    text += L'\n';
    return text;
}

}  // namespace

LogService::LogService(const std::wstring& filePath) : HostService(Interface::kLogServiceId) {
    // Append mode keeps what earlier runs wrote. A failed open leaves file_ null, which Add tests
    // before writing.
    if (!filePath.empty())
        file_ = std::fopen(Utility::WideToUtf8(filePath).c_str(), "ab");
}

// Takes no lock, so calls on other threads must have ended before the service is destroyed.
LogService::~LogService() {
    if (file_ != nullptr)
        std::fclose(file_);
}

// Returns a copy, so later calls to Add or Clear do not affect what the caller holds.
std::vector<LogLine> LogService::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::size_t LogService::LineCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

// Empties the memory only; lines already in the file stay there.
void LogService::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

void LogService::Add(LogLine line) {
    // One lock spans both the file write and the append, which keeps the two in the same order.
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != nullptr) {
        const std::string bytes = Utility::WideToUtf8(FileLine(line));
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        // Flushing per line hands it to the system before the call returns, so a later crash of
        // the process does not lose it.
        std::fflush(file_);
    }
    // The move must come last, because FileLine above still reads the record.
    lines_.push_back(std::move(line));
}

void LogService::Write(int loggerId, int kind, int level, const std::wstring& module,
                       const std::wstring& text, const std::wstring& detail) {
    LogLine line(LogLine::Kind::kWrite);
    line.loggerId = loggerId;
    line.logKind = kind;
    line.level = level;
    line.module = module;
    line.text = text;
    line.detail = detail;
    Add(std::move(line));
}

void LogService::WriteModuleLog(int level, const std::wstring& message, const std::wstring& text,
                                const std::wstring& module) {
    LogLine line(LogLine::Kind::kModule);
    line.level = level;
    line.module = module;
    // The message takes the text field and the text takes detail: level 2, message "m", text "t"
    // and module "x" are written as Module, 2, x, m, t.
    line.text = message;
    line.detail = text;
    Add(std::move(line));
}

void LogService::WriteEvent(int code, const Json::Value& record, const std::wstring& text,
                            const std::wstring& second, const std::wstring& third) {
    LogLine line(LogLine::Kind::kEvent);
    line.code = code;
    line.record = record;
    line.text = text;
    // The three texts go to text, detail and third, the order in which FileLine writes them after
    // the code and the record.
    line.detail = second;
    line.third = third;
    Add(std::move(line));
}

void LogService::Operation8(int first, int second, int third) {
    LogLine line(LogLine::Kind::kTrace);
    line.trace[0] = first;
    line.trace[1] = second;
    line.trace[2] = third;
    Add(std::move(line));
}

}  // namespace Olvex::Host
