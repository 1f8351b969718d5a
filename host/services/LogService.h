// The simulated log service "Olvex.Platform.Service.Log": keeps every line it is given, in order, for
// tests and the host, and optionally appends each line to a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/Settings.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// One call of the service, with the arguments of its operation (the others stay empty or 0).
struct LogLine {
    enum class Kind { kWrite, kModule, kEvent, kTrace };
    explicit LogLine(Kind k) : kind(k) {}
    Kind kind;
    int loggerId = 0;          // Write
    int logKind = 0;           // Write
    int level = 0;             // Write, WriteModuleLog
    int code = 0;              // WriteEvent
    std::wstring module;       // Write, WriteModuleLog
    std::wstring text;         // Write, WriteModuleLog (message), WriteEvent
    std::wstring detail;       // Write; WriteModuleLog's text; WriteEvent's second text
    std::wstring third;        // WriteEvent's third text
    Json::Value record;        // WriteEvent
    int trace[3] = {0, 0, 0};  // Operation8
};

// The file, when one is named, gets one UTF-8 line per call, its fields separated by TABs:
//   Write   <logger id> <kind> <level> <module> <text> <detail>
//   Module  <level> <module> <message> <text>
//   Event   <code> <record, compact JSON> <text> <second> <third>
//   Trace   <first> <second> <third>
// with backslash, TAB, CR and LF inside a field written as \\, \t, \r and \n. A file that cannot be opened
// leaves the service keeping lines in memory only (FileOpen says so). Every operation may run on any
// thread; lines keep the order in which the calls took the service's lock, in memory and in the file.
class LogService final : public HostService, public Interface::LogServiceI {
public:
    // `filePath` (UTF-8 in wide text) is appended to; empty: memory only.
    explicit LogService(const std::wstring& filePath = std::wstring());
    ~LogService() override;

    bool FileOpen() const { return file_ != nullptr; }
    std::vector<LogLine> Lines() const;
    std::size_t LineCount() const;
    void Clear();

    void Write(int loggerId, int kind, int level, const std::wstring& module, const std::wstring& text,
               const std::wstring& detail) override;
    void WriteModuleLog(int level, const std::wstring& message, const std::wstring& text,
                        const std::wstring& module) override;
    void WriteEvent(int code, const Json::Value& record, const std::wstring& text, const std::wstring& second,
                    const std::wstring& third) override;
    void Operation8(int first, int second, int third) override;

private:
    void Add(LogLine line);

    std::FILE* file_ = nullptr;  // set in the constructor only
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace Olvex::Host
