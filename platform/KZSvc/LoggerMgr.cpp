// The logger manager: lines are queued by the callers and appended to their files by one writer thread.
#include "platform/KZSvc/LoggerMgr.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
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
        if (folder.empty() || name.empty())
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        paths_[id] = folder + L"/" + name + L".log";
        return true;
    }

    void Write(int id, int kind, int level, const std::wstring& module, const std::wstring& text,
               const std::wstring& detail) override {
        Line line{std::wstring(), Olvex::Port::GetLocalTime(), kind, level, module, text, detail};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto found = paths_.find(id);
            line.path = found != paths_.end()
                            ? found->second
                            : Olvex::Utility::GetModuleDir() + L"/Log/Logger" + std::to_wstring(id) + L".log";
            queue_.push_back(std::move(line));
            ++queued_;
        }
        wake_.notify_one();
    }

    void Flush() override {
        std::unique_lock<std::mutex> lock(mutex_);
        std::uint64_t target = queued_;
        written_changed_.wait(lock, [&] { return written_ >= target; });
    }

private:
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
        out += Olvex::Utility::WideToUtf8(line.module) + '\t';
        out += Olvex::Utility::WideToUtf8(line.text) + '\t';
        out += Olvex::Utility::WideToUtf8(line.detail) + '\n';
        return out;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_changed_;
    std::deque<Line> queue_;
    std::map<int, std::wstring> paths_;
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
