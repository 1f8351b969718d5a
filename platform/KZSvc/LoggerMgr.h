// The logger manager of the client's service library (libKZSvc.so), which the engine loads by path at run
// time and reaches through the export "GetLoggerMgr".
#pragma once

#include <string>

#include "OlvexUtility/Api.h"

namespace KZSvc {

// Writes plain UTF-8 log files. Write only queues the line; a writer thread of the library appends it, so
// a caller never waits for the disk. Lines are flushed by Flush and when the process exits.
// Thread-safe: every operation may be called on any thread.
class OLVEX_API LoggerMgr {
public:
    // Logger `id` writes to "<folder>/<name>.log"; the folder is made when missing. A second call for the
    // same id moves the logger. False, and the logger stays as it was, when the folder or name is empty,
    // the folder has a ".." part, the name has a separator or is "." or "..", or either holds a NUL.
    virtual bool CreateLogger(int id, const std::wstring& folder, const std::wstring& name) = 0;

    // Appends one line "<local date time>\t<kind>\t<level>\t<module>\t<text>\t<detail>"; in the three
    // texts a backslash, CR, LF and TAB are written as \\, \r, \n and \t and the other control characters
    // as \xHH (\uHHHH above U+00FF), so one entry is always one line. A logger that was never created
    // writes to "<executable's folder>/Log/Logger<id>.log".
    virtual void Write(int id, int kind, int level, const std::wstring& module, const std::wstring& text,
                       const std::wstring& detail) = 0;

    // Returns once every line queued before the call is in its file.
    virtual void Flush() = 0;

protected:
    virtual ~LoggerMgr() = default;
};

// The type of the export "GetLoggerMgr": the process-wide manager, never released.
using GetLoggerMgrFn = LoggerMgr* (*)();

}  // namespace KZSvc
