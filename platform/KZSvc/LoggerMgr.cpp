// The logger manager: lines are queued by the callers and appended to their files by one writer thread.
// A caller holds the queue's lock only to push its line, made in full beforehand; the loggers' paths have
// a read-mostly lock of their own.
#include "platform/KZSvc/LoggerMgr.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "OlvexUtility/StringUtil.h"
#include "port/LocalTime.h"

namespace KZSvc {
namespace {

struct Line {
    std::wstring path;
    Olvex::Port::LocalTime time;
    int kind;
    int level;
    std::wstring module;
    std::wstring text;
    std::wstring detail;
};

// True when a part of `path` between separators is "..", so that the path can climb out of its folder.
bool ClimbsUp(const std::wstring& path) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = path.size();
        if (path.compare(start, end - start, L"..") == 0)
            return true;
        if (end == path.size())
            return false;
        start = end + 1;
    }
}

// A folder to put log files in: not empty, no ".." part, no NUL (which would cut the path short).
bool IsLogFolder(const std::wstring& folder) {
    return !folder.empty() && !ClimbsUp(folder) && folder.find(L'\0') == std::wstring::npos;
}

// A logger name is a file name inside the folder: no separator (so neither an absolute path nor a
// subfolder), not "." or "..", no NUL.
bool IsLoggerName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"/\\") == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

bool NeedsEscape(wchar_t c) {
    return c < 0x20 || c == L'\\' || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A field of a log line: CR, LF, TAB and backslash become \r, \n, \t and \\, the other control characters
// (and the Unicode line and paragraph separators) \xHH or \uHHHH, so that no text of a caller can end a
// field or a line.
std::wstring EscapeField(const std::wstring& field) {
    std::size_t first = 0;
    while (first < field.size() && !NeedsEscape(field[first]))
        ++first;
    if (first == field.size())
        return field;
    std::wstring out(field, 0, first);
    for (std::size_t i = first; i < field.size(); ++i) {
        const wchar_t c = field[i];
        switch (c) {
            case L'\\':
                out += L"\\\\";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\t':
                out += L"\\t";
                break;
            default:
                if (NeedsEscape(c)) {
                    wchar_t code[8];
                    std::swprintf(code, 8, c > 0xFF ? L"\\u%04X" : L"\\x%02X", static_cast<unsigned>(c));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

class Manager final : public LoggerMgr {
public:
    Manager() : writer_([this] { Run(); }) {}

    ~Manager() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        writer_.join();
        for (auto& [path, file] : files_)
            std::fclose(file);
    }

    bool CreateLogger(int id, const std::wstring& folder, const std::wstring& name) override {
        if (!IsLogFolder(folder) || !IsLoggerName(name))
            return false;
        std::wstring path = folder + L"/" + name + L".log";
        std::unique_lock<std::shared_mutex> lock(pathsMutex_);
        paths_[id].swap(path);
        return true;
    }

    void Write(int id, int kind, int level, const std::wstring& module, const std::wstring& text,
               const std::wstring& detail) override {
        Line line{std::wstring(), Olvex::Port::GetLocalTime(), kind, level, module, text, detail};
        line.path = PathOf(id);
        bool wasEmpty;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wasEmpty = queue_.empty();
            queue_.push_back(std::move(line));
            ++queued_;
        }
        // The writer sleeps only on an empty queue (it tests that under the lock before it waits), so a
        // line behind others needs no wake.
        if (wasEmpty)
            wake_.notify_one();
    }

    void Flush() override {
        std::unique_lock<std::mutex> lock(mutex_);
        std::uint64_t target = queued_;
        written_changed_.wait(lock, [&] { return written_ >= target; });
    }

private:
    std::wstring PathOf(int id) {
        {
            std::shared_lock<std::shared_mutex> lock(pathsMutex_);
            auto found = paths_.find(id);
            if (found != paths_.end())
                return found->second;
        }
        return Olvex::Utility::GetModuleDir() + L"/Log/Logger" + std::to_wstring(id) + L".log";
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty() && stopping_)
                return;
            std::deque<Line> batch;
            batch.swap(queue_);
            lock.unlock();
            std::map<std::wstring, std::FILE*> touched;
            for (const Line& line : batch) {
                if (std::FILE* file = Open(line.path)) {
                    std::string bytes = Format(line);
                    std::fwrite(bytes.data(), 1, bytes.size(), file);
                    touched[line.path] = file;
                }
            }
            for (auto& [path, file] : touched)
                std::fflush(file);
            lock.lock();
            written_ += batch.size();
            written_changed_.notify_all();
        }
    }

    // Only the writer thread opens and writes files.
    std::FILE* Open(const std::wstring& path) {
        auto found = files_.find(path);
        if (found != files_.end())
            return found->second;
        Olvex::Utility::CreateDirectories(Olvex::Utility::GetParentDir(path));
        std::FILE* file = std::fopen(Olvex::Utility::WideToUtf8(path).c_str(), "ab");
        if (file != nullptr)
            files_.emplace(path, file);
        return file;
    }

    static std::string Format(const Line& line) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", line.time.year,
                      line.time.month, line.time.day, line.time.hour, line.time.minute, line.time.second,
                      line.time.milliseconds);
        std::string out = stamp;
        out += '\t' + std::to_string(line.kind) + '\t' + std::to_string(line.level) + '\t';
        out += Olvex::Utility::WideToUtf8(EscapeField(line.module)) + '\t';
        out += Olvex::Utility::WideToUtf8(EscapeField(line.text)) + '\t';
        out += Olvex::Utility::WideToUtf8(EscapeField(line.detail)) + '\n';
        return out;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_changed_;
    std::deque<Line> queue_;
    std::shared_mutex pathsMutex_;
    std::map<int, std::wstring> paths_;  // under pathsMutex_
    std::uint64_t queued_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::map<std::wstring, std::FILE*> files_;  // writer thread only
    std::thread writer_;                        // last: it starts running in the constructor
};

}  // namespace
}  // namespace KZSvc

// The library's one export. The manager lives until the process exits (or the library is unloaded),
// when its destructor writes out what is still queued.
extern "C" OLVEX_API KZSvc::LoggerMgr* GetLoggerMgr() {
    static KZSvc::Manager manager;
    return &manager;
}
