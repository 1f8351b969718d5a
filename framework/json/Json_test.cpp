// Tests across the library: a document at the reader's nesting limit is read, copied, compared,
// written and destroyed without overflowing the stack, also on threads with small stacks.
#include "framework/json/Json.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <thread>

namespace {

using Json::Value;

// Runs one document at the nesting limit through parsing, copying, comparing, writing and
// destroying, on the main thread, on a worker and on a thread with a chosen stack size. The text
// built here alternates objects and arrays around a single number, closing them in reverse order:
// depth 3 gives {"k":[1]}. Results come back through a bool that the test checks after the thread
// has been joined.
std::wstring deepText(int depth) {
    std::wstring text;
    for (int i = 0; i < depth - 1; ++i)
        text += (i % 2) ? L"[" : L"{\"k\":";
    text += L"1";
    for (int i = depth - 2; i >= 0; --i)
        text += (i % 2) ? L"]" : L"}";
    return text;
}

// Everything the library does with a document at the nesting limit.
void exerciseDeepDocument(bool& ok) {
    const std::wstring text = deepText(1000);
    Json::Reader reader;
    Value root;
    ok = reader.parse(text.data(), text.data() + text.size(), root);
    Value copy(root);
    // Equality, order and compare are separate calls that must agree on two equal values.
    ok = ok && copy == root && !(copy < root) && copy.compare(root) == 0;
    const std::wstring compact = copy.toFastString();
    // Holds because deepText writes no spaces and gives objects one member, so neither layout nor
    // member order can differ.
    ok = ok && compact == text;
    const std::wstring styled = root.toStyledString();
    Value again;
    ok = ok && reader.parse(styled.data(), styled.data() + styled.size(), again) && again == root;
    ok = ok && ParseJsonText(compact) == root;
}

void runOnStack(std::size_t stackBytes, const std::function<void()>& body) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    // The job is a heap copy that the new thread deletes once it has run.
    auto* job = new std::function<void()>(body);
    auto start = [](void* arg) -> void* {
        auto* f = static_cast<std::function<void()>*>(arg);
        (*f)();
        delete f;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, start, job), 0);
    // Joining before returning is what lets the body capture the caller's locals by reference.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(JsonDeepDocuments, AtTheLimitOnTheMainThread) {
    bool ok = false;
    exerciseDeepDocument(ok);
    EXPECT_TRUE(ok);
}

TEST(JsonDeepDocuments, AtTheLimitOnAWorkerThread) {
    bool ok = false;
    std::thread worker([&] { exerciseDeepDocument(ok); });
    worker.join();
    EXPECT_TRUE(ok);
}

// AddressSanitizer's frames are several times larger; the reader then needs a few megabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSmallStack = std::size_t(4) << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if because a compiler without __has_feature could not parse the call in a
// joint condition.
constexpr std::size_t kSmallStack = std::size_t(4) << 20;
#else
constexpr std::size_t kSmallStack = std::size_t(1) << 20;
#endif
#else
constexpr std::size_t kSmallStack = std::size_t(1) << 20;
#endif

TEST(JsonDeepDocuments, AtTheLimitOnASmallStack) {
    bool ok = false;
    runOnStack(kSmallStack, [&] { exerciseDeepDocument(ok); });
    EXPECT_TRUE(ok);
}

TEST(JsonDeepDocuments, DestroyingAnyDepthUsesNoStack) {
    bool done = false;
    // 256 KiB for 200000 levels is little more than one byte a level, so freeing with a call per
    // level would overflow.
    runOnStack(256 << 10, [&] {
        Value root;
        Value* current = &root;
        for (int i = 0; i < 200000; ++i)
            current = (i % 2) ? &(*current)[0] : &(*current)[L"k"];
        *current = 1;
        // Dropping the root releases the whole chain here, inside the small stack.
        root = Value();
        done = root.isNull();
    });
    EXPECT_TRUE(done);
}

}  // namespace
