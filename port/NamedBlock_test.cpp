// Named blocks: found by name, made once, shared with another module, kept when that module unloads.
#include "port/NamedBlock.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "port/Module.h"
#include "port/Process.h"

namespace Olvex::Port {
namespace {

// Checks the registry through makers that count their calls in g_made and return addresses into
// g_objects, so that the address tells which maker won. Blocks last as long as the process, so
// each test uses names of its own, and the tests that check the count reset it first. The last
// test shares blocks with a helper library and checks that the library stays loaded after its
// handle is freed.
std::atomic<int> g_made{0};
int g_objects[4];

void* MakeFirst() {
    ++g_made;
    return &g_objects[0];
}
void* MakeSecond() {
    ++g_made;
    return &g_objects[1];
}
void* MakeNothing() {
    ++g_made;
    return nullptr;
}
void* MakeThrowing() {
    ++g_made;
    throw 1;
}

TEST(NamedBlock, IsMadeOnceAndFoundByName) {
    g_made = 0;
    // The name must still be new to the process here, since nothing removes a block.
    EXPECT_EQ(FindNamedBlock("once"), nullptr);
    EXPECT_EQ(FindOrCreateNamedBlock("once", &MakeFirst), &g_objects[0]);
    EXPECT_EQ(FindOrCreateNamedBlock("once", &MakeSecond), &g_objects[0]);
    EXPECT_EQ(FindNamedBlock("once"), &g_objects[0]);
    EXPECT_EQ(g_made.load(), 1);
}

TEST(NamedBlock, NamesAreExact) {
    EXPECT_EQ(FindOrCreateNamedBlock("FileCache1", &MakeFirst), &g_objects[0]);
    // FileCache1 is a prefix of this name, so a prefix match would wrongly give g_objects[0].
    EXPECT_EQ(FindOrCreateNamedBlock("FileCache12", &MakeSecond), &g_objects[1]);
    EXPECT_EQ(FindNamedBlock("filecache1"), nullptr);
}

TEST(NamedBlock, FailedMakeCreatesNothing) {
    struct Case {
        const char* name;
        void* (*make)();
    };
    const Case cases[] = {{.name = "null result", .make = &MakeNothing},
                          {.name = "throwing make", .make = &MakeThrowing},
                          {.name = "no maker", .make = nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindOrCreateNamedBlock(c.name, c.make), nullptr) << c.name;
        EXPECT_EQ(FindNamedBlock(c.name), nullptr) << c.name;
        // A later maker that succeeds is still asked.
        EXPECT_EQ(FindOrCreateNamedBlock(c.name, &MakeSecond), &g_objects[1]) << c.name;
    }
}

TEST(NamedBlock, ManyThreadsAskingGetOneBlock) {
    g_made = 0;
    constexpr int kThreads = 8;
    std::vector<void*> seen(kThreads);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Early threads wait here until all are started, so that their requests overlap.
            while (!go.load())
                std::this_thread::yield();
            // Either maker may win the race, so the checks below compare with seen[0] and not with
            // a fixed object.
            seen[i] = FindOrCreateNamedBlock("raced", i % 2 ? &MakeFirst : &MakeSecond);
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_made.load(), 1);
    for (void* address : seen)
        EXPECT_EQ(address, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}

// The helper module makes its block with its own maker and reports the address.
TEST(NamedBlock, AnotherModuleFindsTheSameBlockAndStaysLoaded) {
    const std::string exe = GetExecutablePath();
    const std::string path = exe.substr(0, exe.rfind('/')) + "/libport_named_block_module.so";
    ModuleHandle module = LoadModule(path);
    ASSERT_NE(module, nullptr) << dlerror();
    auto create = reinterpret_cast<void* (*)(const char*)>(FindExport(module, "ModuleFindOrCreate"));
    ASSERT_NE(create, nullptr);

    void* fromModule = create("made by the module");
    ASSERT_NE(fromModule, nullptr);
    // MakeFirst would give g_objects[0]; getting the module's own object shows that both modules
    // use one registry.
    EXPECT_EQ(FindOrCreateNamedBlock("made by the module", &MakeFirst), fromModule);

    EXPECT_EQ(FindOrCreateNamedBlock("made here", &MakeSecond), &g_objects[1]);
    EXPECT_EQ(create("made here"), &g_objects[1]);

    // The module made a block, so it may not go away with its last handle.
    FreeModule(module);
    // RTLD_NOLOAD gives a handle only if the library is still in memory. It also adds a reference,
    // which the dlclose below drops.
    void* still = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(still, nullptr);
    dlclose(still);
    EXPECT_EQ(FindNamedBlock("made by the module"), fromModule);
}

}  // namespace
}  // namespace Olvex::Port
