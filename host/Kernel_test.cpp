// The host's kernel object: objects and centres by id, configuration values from a file, the caching
// switch and the call counts.
#include "host/Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Olvex::Host {
namespace {

using Utility::Handle;
using Utility::Shared;

// Notes its own destruction.
class Probe : public Shared {
public:
    explicit Probe(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Probe() override {
        if (destroyed_)
            ++*destroyed_;
    }

private:
    // Not owned, and null when the test does not care. The counter has to outlive the probe, so
    // tests declare it before the kernel that holds the probe.
    std::atomic<int>* destroyed_;
};

// A file in a folder of its own, removed with the fixture.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("olvex-host-kernel-") + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::wstring Write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it. Binary mode keeps the bytes exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return Utility::Utf8ToWide(path.string());
    }

    std::filesystem::path dir_;
};

Json::Value Config(Kernel& kernel, const std::wstring& path, const Json::Value& defaultValue) {
    // Starts with a value that no test expects, so a GetConfigValue that failed to write its
    // output would show up as a mismatch.
    Json::Value value(L"untouched");
    kernel.GetConfigValue(value, path, defaultValue);
    return value;
}

TEST(HostKernel, QueryObjectAnswersWhatWasRegistered) {
    Handle<Kernel> kernel(new Kernel());
    Handle<Shared> first(new Probe());
    kernel->RegisterObject(L"Some.Object", first);

    Handle<Shared> found;
    kernel->QueryObject(found, L"Some.Object");
    EXPECT_EQ(found.get(), first.get());

    // An unknown id empties whatever the caller's handle held.
    kernel->QueryObject(found, L"some.object");
    // The id differs from the registered one only in case, so this also shows that ids are
    // case-sensitive.
    EXPECT_FALSE(found);
    // Filled again, since the query above emptied it and the next one needs something to clear.
    found = first;
    kernel->QueryObject(found, L"Other");
    EXPECT_FALSE(found);
}

TEST(HostKernel, ReplacingOrRemovingAnObjectReleasesIt) {
    std::atomic<int> destroyed{0};
    Handle<Kernel> kernel(new Kernel());
    // The temporary handle is gone after this statement, which leaves the kernel with the only
    // reference. From here on `destroyed` shows directly when the kernel lets go: 0 while
    // registered, 1 after the replacement, 2 after the removal.
    kernel->RegisterObject(L"X", Handle<Shared>(new Probe(&destroyed)));
    EXPECT_EQ(destroyed, 0);
    kernel->RegisterObject(L"X", Handle<Shared>(new Probe(&destroyed)));
    EXPECT_EQ(destroyed, 1);
    kernel->UnregisterObject(L"X");
    EXPECT_EQ(destroyed, 2);
    Handle<Shared> found;
    kernel->QueryObject(found, L"X");
    EXPECT_FALSE(found);

    kernel->RegisterObject(L"Y", Handle<Shared>(new Probe(&destroyed)));
    kernel->RegisterObject(L"Y", Handle<Shared>());  // an empty handle removes
    EXPECT_EQ(destroyed, 3);
}

TEST(HostKernel, MsgCentresAreSeparateFromObjects) {
    Handle<Kernel> kernel(new Kernel());
    Handle<Shared> centre(new Probe());
    kernel->SetMsgCenter(L"Olvex.MsgCenter.Normal", centre);

    Handle<Shared> found;
    kernel->QueryMsgCenter(found, L"Olvex.MsgCenter.Normal");
    EXPECT_EQ(found.get(), centre.get());
    // The same id is asked of the other table while `found` still holds the centre, so an empty
    // result proves both the separation and the clearing.
    kernel->QueryObject(found, L"Olvex.MsgCenter.Normal");
    EXPECT_FALSE(found);
    kernel->QueryMsgCenter(found, L"Olvex.MsgCenter.HighPerformance");
    EXPECT_FALSE(found);
}

TEST(HostKernel, ClearReleasesObjectsAndCentres) {
    std::atomic<int> destroyed{0};
    Handle<Kernel> kernel(new Kernel());
    kernel->RegisterObject(L"A", Handle<Shared>(new Probe(&destroyed)));
    kernel->SetMsgCenter(L"B", Handle<Shared>(new Probe(&destroyed)));
    kernel->Clear();
    // One probe sat in each table, so 2 means that both were emptied while the kernel itself still
    // lives.
    EXPECT_EQ(destroyed, 2);
}

TEST(HostKernel, CanCacheHandlesFollowsTheSwitch) {
    Handle<Kernel> kernel(new Kernel());
    EXPECT_TRUE(kernel->CanCacheHandles());
    kernel->SetCanCacheHandles(false);
    EXPECT_FALSE(kernel->CanCacheHandles());
    EXPECT_FALSE(kernel->CanCacheHandles());
    kernel->SetCanCacheHandles(true);
    EXPECT_TRUE(kernel->CanCacheHandles());
    // One call before the switch was turned off, two while it was off and one after; setting the
    // switch is not counted.
    EXPECT_EQ(kernel->Counts().canCacheHandles, 4u);
}

TEST(HostKernel, CountsEachOperationAndResets) {
    Handle<Kernel> kernel(new Kernel());
    Handle<Shared> out;
    Json::Value value;
    // Nothing is registered under these ids. The kernel counts a call before it looks the id up,
    // so misses count like hits.
    kernel->QueryObject(out, L"a");
    kernel->QueryObject(out, L"b");
    kernel->QueryMsgCenter(out, L"c");
    kernel->GetConfigValue(value, L"jpath://x", Json::Value());
    kernel->GetConfigValue(value, L"jpath://y", Json::Value());
    kernel->GetConfigValue(value, L"jpath://z", Json::Value());
    kernel->CanCacheHandles();

    KernelCounts counts = kernel->Counts();
    EXPECT_EQ(counts.queryObject, 2u);
    EXPECT_EQ(counts.queryMsgCenter, 1u);
    EXPECT_EQ(counts.getConfigValue, 3u);
    EXPECT_EQ(counts.canCacheHandles, 1u);

    kernel->ResetCounts();
    counts = kernel->Counts();
    // The counts are unsigned and cannot cancel each other out, so a sum of zero means that each
    // one was reset.
    EXPECT_EQ(counts.queryObject + counts.queryMsgCenter + counts.getConfigValue + counts.canCacheHandles,
              0u);
}

TEST(HostKernel, WithoutAFileEveryPathGivesTheDefault) {
    Handle<Kernel> kernel(new Kernel());
    // A new kernel's configuration is an object without members, so the lookup misses and the
    // default is copied out.
    EXPECT_EQ(Config(*kernel, L"jpath://CfgB/Olvex/System/Global/FullScreen", Json::Value(7)),
              Json::Value(7));
    EXPECT_TRUE(Config(*kernel, L"jpath://a", Json::Value()).isNull());
}

TEST_F(ConfigFile, ValuesComeFromTheFileByTheirFullPathText) {
    Handle<Kernel> kernel(new Kernel());
    // The text opens with a byte-order mark and has non-ASCII characters in both a value and a
    // member name, so the mark's removal and the UTF-8 conversion are checked together. The bytes
    // E4 BA A4, for example, must come back as U+4EA4.
    const std::wstring path = Write("cfg.json",
                                    "\xEF\xBB\xBF{\n"
                                    "  \"jpath://CfgB/Olvex/System/Global/FullScreen\": true,\n"
                                    "  \"jpath://CfgB/Olvex/Trade/ExchangeMap/SHFE\": {\"Option\": 1},\n"
                                    "  \"jpath://CfgB/Text\": \"\xE4\xBA\xA4\xE6\x98\x93\",\n"
                                    "  \"jpath://CfgB/\xE4\xBA\xA4\": 5,\n"
                                    "  \"jpath://CfgB/Null\": null\n"
                                    "}\n");
    ASSERT_TRUE(kernel->LoadConfigFile(path));

    Json::Value exchange(Json::objectValue);
    exchange[L"Option"] = 1;
    // Equal to no value in the file, so a default can be told apart from a stored value and from a
    // stored null.
    const Json::Value fallback(L"default");
    struct Case {
        const wchar_t* path;
        Json::Value expected;
    };
    // Member names are flat keys, not a tree to walk down: asking for ExchangeMap, the parent part
    // of a stored path, gives the fallback just as an unrelated text does.
    const Case cases[] = {
        {.path = L"jpath://CfgB/Olvex/System/Global/FullScreen", .expected = Json::Value(true)},
        {.path = L"jpath://CfgB/Olvex/Trade/ExchangeMap/SHFE", .expected = exchange},
        {.path = L"jpath://CfgB/Text", .expected = Json::Value(L"\u4EA4\u6613")},
        {.path = L"jpath://CfgB/\u4EA4", .expected = Json::Value(5)},
        // A member whose value is null is there: null, not the default.
        {.path = L"jpath://CfgB/Null", .expected = Json::Value()},
        // Only exactly the same text finds a value.
        {.path = L"jpath://cfgb/Olvex/System/Global/FullScreen", .expected = fallback},
        {.path = L"jpath://CfgB/Olvex/System/Global/FullScreen/", .expected = fallback},
        {.path = L"CfgB/Olvex/System/Global/FullScreen", .expected = fallback},
        {.path = L"jpath://CfgB/Olvex/Trade/ExchangeMap", .expected = fallback},
        {.path = L"", .expected = fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.path));
        EXPECT_EQ(Config(*kernel, c.path, fallback), c.expected);
    }
}

TEST_F(ConfigFile, AFileThatCannotBeUsedLeavesTheConfigurationAsItWas) {
    Handle<Kernel> kernel(new Kernel());
    // Loaded first so that each failed load below has a value it could wrongly drop.
    ASSERT_TRUE(kernel->LoadConfigFile(Write("good.json", "{\"jpath://a\": 1}")));

    struct Case {
        const char* name;
        const char* bytes;  // null: no file at all
    };
    // The cases fail at different steps: the missing file at opening, the broken one in the
    // parser. An array or a lone number is refused because the root has to be an object.
    const Case cases[] = {
        {.name = "missing.json", .bytes = nullptr}, {.name = "broken.json", .bytes = "{\"jpath://a\": "},
        {.name = "array.json", .bytes = "[1, 2]"},  {.name = "number.json", .bytes = "3"},
        {.name = "empty.json", .bytes = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path =
            c.bytes ? Write(c.name, c.bytes) : Utility::Utf8ToWide((dir_ / c.name).string());
        EXPECT_FALSE(kernel->LoadConfigFile(path));
        // Checked after each case, so a failure names the file that disturbed the configuration.
        // The null default would give null, not 1, if the member were lost.
        EXPECT_EQ(Config(*kernel, L"jpath://a", Json::Value()), Json::Value(1));
    }

    // A good file replaces the whole configuration.
    ASSERT_TRUE(kernel->LoadConfigFile(Write("other.json", "{\"jpath://b\": 2}")));
    // The old member is gone although the new file never mentions it: loading swaps the whole
    // configuration and merges nothing.
    EXPECT_TRUE(Config(*kernel, L"jpath://a", Json::Value()).isNull());
    EXPECT_EQ(Config(*kernel, L"jpath://b", Json::Value()), Json::Value(2));
}

}  // namespace
}  // namespace Olvex::Host
