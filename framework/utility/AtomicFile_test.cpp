// Whole-file replacement: a document write stopped at every step (a crash, a torn write, a power loss, a
// full disk) leaves the old document or the new one, never a cut or empty one.
#include "framework/utility/AtomicFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/json/Json.h"
#include "framework/utility/FileCache.h"
#include "framework/utility/JsonDocument.h"
#include "framework/utility/testing/FaultyFileSystem.h"
#include "framework/utility/testing/TempFolder.h"
#include "port/Process.h"

namespace Olvex::Utility {
namespace {

using testing::FaultyFileSystem;
using testing::FileBytes;
using testing::PutFile;
using testing::TempFolder;
using Fault = FaultyFileSystem::Fault;

// Installs the double for one scope.
class Installed {
public:
    // SetFileSystemForTesting hands back the double or null that was installed before, and the
    // destructor puts it back, so scopes may nest. The double must outlive this object; the tests
    // declare it first, so that it is destroyed last.
    explicit Installed(FileSystem* fs) : previous_(SetFileSystemForTesting(fs)) {}
    ~Installed() { SetFileSystemForTesting(previous_); }

private:
    FileSystem* previous_;
};

// Names beginning with a dot are listed too, so a temporary file left by ReplaceFile shows up. The
// order of readdir is unspecified, hence the sort. A folder that cannot be opened gives an empty
// list, the same as an empty folder.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const Json::Value& OldDocument() {
    static const Json::Value value = ParseJsonText(L"{\"Data\": {\"Key\": \"old value\"}}");
    return value;
}

// Differs from OldDocument in value and length, so a read tells which of the two is in place. It
// must stay long enough to need several capped writes, or there would be no step at which to stop
// between two of them.
const Json::Value& NewDocument() {
    static const Json::Value value = ParseJsonText(
        L"{\"Data\": {\"Key\": \"new value\", \"More\": \"\u65b0\u7684\u503c\"}, \"List\": [1, 2, 3, 4, 5, "
        L"6]}");
    return value;
}

struct WriteCase {
    const char* name;
    OptionMap options;
};

// The options select the write form, and the name labels failures. The interruption test runs all
// of these; the cache test takes just the two plain ones.
const WriteCase kWriteCases[] = {
    {.name = "plain through the cache", .options = {}},
    {.name = "plain without the cache", .options = {{L"NoFileCache", L""}}},
    {.name = "Secret", .options = {{L"Secret", L"acct"}}},
    {.name = "LocalSecret", .options = {{L"LocalSecret", L"k"}}},
};

TEST(ReplaceFile, StepsComeInASafeOrder) {
    TempFolder folder;
    FaultyFileSystem fs;
    // A cap of 7 bytes makes ReplaceFile go on after short writes: 30 bytes go out as 7 + 7 + 7 +
    // 7 + 2, which are the five writes expected below.
    fs.SetMaxWrite(7);
    Installed installed(&fs);
    fs.Arm(Fault::kNone, -1);
    EXPECT_EQ(ReplaceFile(folder.File("a"), std::string(30, 'x')), ReplaceResult::kDurable);
    // The data must be synced before the rename, or after a power loss the document's name could
    // lead to unwritten content. The folder comes last because its sync is what makes the rename
    // itself last.
    const std::vector<std::string> expected = {"create", "write", "write", "write",  "write",
                                               "write",  "sync",  "close", "rename", "syncfolder"};
    EXPECT_EQ(fs.Log(), expected);
    EXPECT_EQ(FileBytes(folder.File("a")), std::string(30, 'x'));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a"});
}

// Every write form, stopped at every step of its run by every kind of fault, over an old document and
// over no document.
TEST(ReplaceFile, InterruptedDocumentWriteLeavesOldOrNew) {
    TempFolder folder;
    FaultyFileSystem fs;
    // Splits each document into several writes, so that a fault can also strike between two of
    // them; the count of at least three is asserted below.
    fs.SetMaxWrite(40);
    int serial = 0;
    for (const WriteCase& c : kWriteCases) {
        // A clean run counts the steps.
        int steps = 0;
        int renameStep = 0;
        int lastWriteStep = 0;
        {
            // The serial number gives each counting run a path of its own, so no run replaces an
            // earlier one's file.
            const std::wstring path = folder.WideFile("count" + std::to_string(serial++));
            Installed installed(&fs);
            fs.Arm(Fault::kNone, -1);
            WriteJsonDocument(NewDocument(), path, c.options);
            steps = fs.Steps();
            const std::vector<std::string>& log = fs.Log();
            renameStep = static_cast<int>(std::find(log.begin(), log.end(), "rename") - log.begin());
            // The base of a reverse iterator points one past the element found, hence the minus 1.
            // In a log of create, five writes, sync, close, rename and syncfolder, the last write
            // has index 5 and the rename index 8.
            lastWriteStep =
                static_cast<int>(std::find(log.rbegin(), log.rend(), "write").base() - log.begin()) - 1;
            ASSERT_LT(renameStep, steps) << c.name;
            ASSERT_GE(std::count(log.begin(), log.end(), "write"), 3) << c.name;
        }
        for (Fault fault : {Fault::kCrash, Fault::kTornWrite, Fault::kPowerLoss,
                            Fault::kPowerLossKeepingRenames, Fault::kDiskFull}) {
            for (bool withOld : {true, false}) {
                // Steps count from 0, so step == steps lies past the last one and stands for a run
                // in which the fault comes too late to hit anything.
                for (int step = 0; step <= steps; ++step) {
                    const std::string label = std::string(c.name) + ", fault " +
                                              std::to_string(static_cast<int>(fault)) + ", step " +
                                              std::to_string(step) + (withOld ? ", over old" : ", new file");
                    // A new folder for each run: a simulated crash can leave a temporary file with
                    // this process's id, which ReplaceFile never sweeps up, and it would spoil the
                    // listings of later runs.
                    TempFolder run;
                    const std::string file = run.File("doc.json");
                    // Widens char by char, which is right only while the path is pure ASCII.
                    const std::wstring path(file.begin(), file.end());
                    // Written before the double is installed, so the old document is complete
                    // whatever fault is armed later.
                    if (withOld)
                        WriteJsonDocument(OldDocument(), path, c.options);
                    const std::string oldBytes = FileBytes(file);
                    {
                        // The scope ends right after the write, so the retry further down goes to
                        // the real file system.
                        Installed installed(&fs);
                        fs.Arm(fault, step);
                        WriteJsonDocument(NewDocument(), path, c.options);
                    }
                    const std::string bytes = FileBytes(file);
                    OptionMap direct = c.options;
                    // Bypasses the cache, so the checks judge what is on the disk and not a copy
                    // in memory.
                    direct[L"NoFileCache"] = L"";
                    const Json::Value read = ReadJsonDocument(path, direct);
                    // Unchanged bytes must still read as the old document, or be absent if there
                    // was none; anything else must read as the complete new one. A cut or empty
                    // file fits neither branch.
                    if (bytes == oldBytes) {
                        if (withOld) {
                            EXPECT_EQ(read, OldDocument()) << label;
                        } else {
                            EXPECT_EQ(bytes, "<missing>") << label;
                        }
                    } else {
                        EXPECT_EQ(read, NewDocument()) << label;
                    }
                    EXPECT_FALSE(read.isNull() && withOld) << label;
                    // Once the rename happened the new document stands, unless the power went before the
                    // folder was synced; a full disk after the last write changes nothing.
                    if (step > renameStep && fault != Fault::kPowerLoss) {
                        EXPECT_EQ(read, NewDocument()) << label;
                    }
                    if (step > lastWriteStep && fault == Fault::kDiskFull) {
                        EXPECT_EQ(read, NewDocument()) << label;
                    }
                    // Only here does the process live on after the fault, so only here can the
                    // removal of the temporary file be demanded. A fault after the last write
                    // still leaves doc.json, which is why the expected listing depends on the
                    // bytes found.
                    if (fault == Fault::kDiskFull && step < steps) {
                        // A failed write cleans up after itself, and the next one succeeds.
                        EXPECT_EQ(FolderEntries(run.Path()), bytes == "<missing>"
                                                                 ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{"doc.json"})
                            << label;
                        WriteJsonDocument(NewDocument(), path, c.options);
                        EXPECT_EQ(ReadJsonDocument(path, direct), NewDocument()) << label;
                    }
                }
            }
        }
    }
}

// The cache keeps serving the old document when a write of it fails, and the new one when it succeeds.
TEST(ReplaceFile, CacheFollowsOnlyAWriteThatHappened) {
    TempFolder folder;
    FaultyFileSystem fs;
    const std::wstring path = folder.WideFile("cached.json");
    WriteJsonDocument(OldDocument(), path, {});
    Json::Value value;
    ASSERT_TRUE(CFileCache::Read(path, value));
    for (const WriteCase& c : kWriteCases) {
        if (c.options.count(L"Secret") || c.options.count(L"LocalSecret"))
            continue;
        {
            Installed installed(&fs);
            // Step 0 is the creation of the temporary file, so the write fails before any data
            // goes out.
            fs.Arm(Fault::kDiskFull, 0);
            WriteJsonDocument(NewDocument(), path, c.options);
        }
        EXPECT_TRUE(CFileCache::Read(path, value)) << c.name;
        EXPECT_EQ(value, OldDocument()) << c.name;
        WriteJsonDocument(NewDocument(), path, c.options);
        EXPECT_TRUE(CFileCache::Read(path, value)) << c.name;
        EXPECT_EQ(value, NewDocument()) << c.name;
        // The next case again expects the old document after its failed write, so it is put back
        // here.
        WriteJsonDocument(OldDocument(), path, {});
    }
}

TEST(ReplaceFile, KeepsPermissionsAndFollowsLinks) {
    TempFolder folder;
    const std::string file = folder.File("perm");
    PutFile(file, "old");
    // 0640 differs from what a new file would get: the default 0666 under a umask of 022 gives
    // 0644, so the check below would notice bits that were not carried over.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(ReplaceFile(file, "new"), ReplaceResult::kDurable);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FileBytes(file), "new");

    const std::string target = folder.File("target");
    const std::string link = folder.File("link");
    PutFile(target, "old");
    // The link text is relative, so ResolveLinks has to join it to the link's own folder, not to
    // the working directory.
    ASSERT_EQ(symlink("target", link.c_str()), 0);
    EXPECT_EQ(ReplaceFile(link, "through the link"), ReplaceResult::kDurable);
    struct stat lst;
    // lstat looks at the link itself. Had the rename gone to the link's path, a regular file would
    // stand here and the target would still hold the old text.
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(FileBytes(target), "through the link");
}

TEST(ReplaceFile, DocumentsKeepTheModeOfTheFileTheyReplace) {
    // The umask can only be read by setting it, so it is changed for a moment and put back at
    // once. With 022 the plain forms expect 0644 for a new file.
    const mode_t mask = umask(022);
    umask(mask);
    const struct {
        const char* name;
        OptionMap options;
        unsigned newMode;
    } cases[] = {
        {.name = "plain through the cache", .options = {}, .newMode = 0666u & ~mask},
        {.name = "plain without the cache", .options = {{L"NoFileCache", L""}}, .newMode = 0666u & ~mask},
        {.name = "Secret", .options = {{L"Secret", L"acct"}}, .newMode = 0600},
        {.name = "LocalSecret", .options = {{L"LocalSecret", L"k"}}, .newMode = 0600},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string file = folder.File("doc.json");
        const std::wstring path = Utf8ToWide(file);
        struct stat st;
        WriteJsonDocument(OldDocument(), path, c.options);
        ASSERT_EQ(stat(file.c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.newMode) << c.name;

        // For the secret forms 0640 and 0604 are wider than their own 0600, so this shows that the
        // bits of the replaced file win over the mode meant for new ones.
        for (unsigned kept : {0640u, 0604u, 0600u}) {
            ASSERT_EQ(chmod(file.c_str(), kept), 0);
            WriteJsonDocument(NewDocument(), path, c.options);
            ASSERT_EQ(stat(file.c_str(), &st), 0) << c.name;
            EXPECT_EQ(st.st_mode & 07777, kept) << c.name;
            EXPECT_EQ(ReadJsonDocument(path, c.options), NewDocument()) << c.name;
        }
    }
}

// A process id that no process has: a child that has exited and been reaped.
unsigned long ExitedProcessId() {
    const pid_t child = fork();
    // _exit skips the exit handlers and stream buffers that the child copied from the test
    // process.
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is reaped, an exited child still holds its pid and a kill with signal 0 succeeds,
    // so its files would count as those of a live writer.
    waitpid(child, &status, 0);
    return static_cast<unsigned long>(child);
}

TEST(ReplaceFile, RemovesTemporaryFilesOfWritersNoLongerRunning) {
    TempFolder folder;
    const std::string dead = std::to_string(ExitedProcessId());
    const std::string self = std::to_string(Port::GetProcessId());
    // Process 1 runs as long as the system does; whose it is does not matter.
    const std::vector<std::string> abandoned = {".doc.json.~" + dead + "-0", ".other.json.~" + dead + "-17"};
    // Process 1 stays because the probe either succeeds or fails with EPERM, not ESRCH. The
    // malformed names fail in TempNameWriter: no dash, nothing or a letter after it, no leading
    // dot, a pid of 0, and a pid of 11 digits where 10 are the limit.
    const std::vector<std::string> kept = {
        ".doc.json.~" + self + "-3",  // a writer of this process may be busy with it
        ".doc.json.~1-0",             // a live process
        ".doc.json.~" + dead,         // not a name of ours
        ".doc.json.~" + dead + "-",
        ".doc.json.~" + dead + "-x",
        "doc.json.~" + dead + "-0",
        ".doc.json.~0-0",
        ".doc.json.~99999999999-0",
        "doc.json",
    };
    for (const std::string& name : abandoned)
        PutFile(folder.File(name), "left behind");
    for (const std::string& name : kept)
        PutFile(folder.File(name), "keep");
    // A folder of that form is not a file of ours either.
    const std::string folderName = ".dir.~" + dead + "-1";
    // Its name is well formed and its pid is dead, so only the regular-file check in the sweep
    // spares it.
    ASSERT_EQ(mkdir(folder.File(folderName).c_str(), 0700), 0);

    // The sweep covers the folder, not just the document being written, so the leftover of
    // other.json has to go as well.
    ASSERT_EQ(ReplaceFile(folder.File("doc.json"), "new"), ReplaceResult::kDurable);
    // "doc.json" is already among the kept names, so the list also proves that the write left no
    // temporary file of its own.
    std::vector<std::string> expected = kept;
    expected.push_back(folderName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(folder.Path()), expected);
    EXPECT_EQ(FileBytes(folder.File("doc.json")), "new");
    // If the counter reaches 3 in this write, exclusive creation fails with EEXIST and ReplaceFile
    // takes the next number, leaving this file's content alone.
    EXPECT_EQ(FileBytes(folder.File(".doc.json.~" + self + "-3")), "keep");
}

TEST(ReplaceFile, RefusesWhatIsNoFileName) {
    TempFolder folder;
    // The first two are refused before anything is touched. The folder fails at the rename, since
    // a file cannot take a directory's place, and the missing folder fails when the temporary file
    // is created.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"empty", ""},
        {"ends in a separator", folder.Path() + "/"},
        {"a folder", folder.Path()},
        {"missing folder", folder.File("none/x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFile(c.path, "x"), ReplaceResult::kNotWritten) << c.name;
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST(ReplaceFile, LongNamesStillGetATemporaryFile) {
    TempFolder folder;
    // 250 characters fit the usual limit of 255, but the dot, the mark, the pid and the counter
    // would push the temporary name past it. Cut to 200, the base leaves room for them.
    const std::string file = folder.File(std::string(250, 'n'));
    EXPECT_EQ(ReplaceFile(file, "long"), ReplaceResult::kDurable);
    EXPECT_EQ(FileBytes(file), "long");
}

}  // namespace
}  // namespace Olvex::Utility
