// The window system: handles, destruction, posting and sending across UI threads, timers on a test clock
// and the pump's retrieval order.
#include "port/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "port/Event.h"

namespace Olvex::Port {
namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kWork = WM_USER + 2;

// Runs `setup` on a thread of its own, which then pumps its messages until WM_QUIT. The constructor returns
// once `setup` has run.
class UiThread {
public:
    // Because this waits for setup, plain variables that setup writes, such as a window handle,
    // can be read by the test's thread afterwards without a lock.
    explicit UiThread(std::function<void()> setup)
        : thread_([this, setup] {
              // A window belongs to the thread that creates it, so setup has to run here, on the
              // thread whose queue the loop below reads.
              setup();
              ready_.Set();
              MSG msg;
              // GetMessageW gives 0 for WM_QUIT and -1 for a failure. Testing for more than 0 ends
              // the loop on both, where a plain truth test would spin on -1.
              while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                  DispatchMessageW(&msg);
          }) {
        ready_.Wait(kInfinite);
    }
    // The join blocks until the loop has ended, so a test must bring about a PostQuitMessage on
    // that thread before this object leaves its scope. The tests below do it by posting WM_CLOSE
    // to a window whose procedure passes through QuitOnDestroy.
    ~UiThread() { thread_.join(); }

private:
    // Declared before thread_ because members are constructed in declaration order: the thread may
    // set the event as soon as it starts, so the event must exist by then.
    Event ready_ = Event::Create(true, false);
    std::thread thread_;
};

// A procedure that ends its thread's loop when the window is closed.
LRESULT QuitOnDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_CLOSE falls through to DefWindowProcW, which destroys the window, and that sends
    // WM_DESTROY back here. PostQuitMessage acts on the calling thread, so the request lands in
    // the loop of the window's own thread.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Takes what is retrievable now and returns without waiting, so an empty result means that nothing
// was due. A zero min and max mean no range. Timers and a pending WM_QUIT are taken as well, not
// just posted messages.
std::vector<MSG> Drain(HWND filter = nullptr, UINT min = 0, UINT max = 0) {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageW(&msg, filter, min, max, PM_REMOVE))
        taken.push_back(msg);
    return taken;
}

TEST(Window, HandlesAreNeverReused) {
    std::set<HWND> seen;
    // Each window goes before the next is created, which is the case in which a freed handle value
    // could come back. The set collapses duplicates, so a size of 200 proves 200 different values.
    for (int i = 0; i < 200; ++i) {
        HWND hwnd = CreateHeadlessWindow(nullptr);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_TRUE(IsWindow(hwnd));
        seen.insert(hwnd);
        ASSERT_TRUE(DestroyWindow(hwnd));
        EXPECT_FALSE(IsWindow(hwnd));
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_FALSE(IsWindow(nullptr));
}

TEST(Window, UserDataAndOwner) {
    int first = 0, second = 0;
    HWND hwnd = CreateHeadlessWindow(nullptr, &first);
    EXPECT_EQ(GetWindowUserData(hwnd), &first);
    EXPECT_TRUE(SetWindowUserData(hwnd, &second));
    EXPECT_EQ(GetWindowUserData(hwnd), &second);
    EXPECT_EQ(GetWindowThreadId(hwnd), GetCurrentThreadId());
    DestroyWindow(hwnd);
    // The last value stored was the address of `second`, so null here shows that a dead handle
    // finds no window rather than an old pointer.
    EXPECT_EQ(GetWindowUserData(hwnd), nullptr);
    EXPECT_FALSE(SetWindowUserData(hwnd, &first));
    EXPECT_EQ(GetWindowThreadId(hwnd), 0u);
}

TEST(Window, DestroySendsWmDestroyThenRemovesEverything) {
    std::vector<UINT> seen;
    bool aliveDuringDestroy = false;
    bool nestedDestroy = true;
    HWND hwnd = nullptr;
    hwnd = CreateHeadlessWindow([&](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(message);
        if (message == WM_DESTROY) {
            aliveDuringDestroy = IsWindow(self);
            // The window still exists at this moment, yet a second destruction from inside
            // WM_DESTROY is refused. Without that, a handler that destroys its own window would
            // recurse.
            nestedDestroy = DestroyWindow(self);
            PostMessageW(self, kWork, 9, 0);  // accepted, then dropped with the window
        }
        return 0;
    });
    HWND other = CreateHeadlessWindow(nullptr);
    // The two windows' messages are interleaved, 1 and 3 for the first and 2 for the other, so
    // removal has to pick by window and cannot just cut off one end of the queue.
    ASSERT_TRUE(PostMessageW(hwnd, kWork, 1, 0));
    ASSERT_TRUE(PostMessageW(other, kWork, 2, 0));
    ASSERT_TRUE(PostMessageW(hwnd, kWork, 3, 0));
    // Gives the KillTimer call further down a timer that really existed, so its failure shows that
    // the timer went with the window.
    ASSERT_EQ(SetTimer(hwnd, 1, 10), 1u);

    ASSERT_TRUE(DestroyWindow(hwnd));
    // The comparison is exact, so it also shows that creating the window called the procedure with
    // nothing and that the posted kWork messages were not delivered on the way out.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_TRUE(aliveDuringDestroy);
    EXPECT_FALSE(nestedDestroy) << "a window being destroyed is not destroyed twice";
    EXPECT_FALSE(IsWindow(hwnd));

    std::vector<MSG> left = Drain();
    ASSERT_EQ(left.size(), 1u) << "only the other window's message stays";
    EXPECT_EQ(left[0].hwnd, other);
    EXPECT_EQ(left[0].wParam, 2u);

    struct AfterDestroy {
        const char* label;
        bool ok;
    };
    // The calls run here, in this order, while the array is filled. The loop afterwards just
    // reports which of them wrongly succeeded.
    const AfterDestroy calls[] = {
        {.label = "destroy again", .ok = DestroyWindow(hwnd)},
        {.label = "post", .ok = PostMessageW(hwnd, kWork, 0, 0)},
        {.label = "send", .ok = SendMessageW(hwnd, kWork, 0, 0) != 0},
        {.label = "kill its timer", .ok = KillTimer(hwnd, 1)},
        {.label = "set a timer", .ok = SetTimer(hwnd, 2, 10) != 0},
    };
    for (const AfterDestroy& call : calls)
        EXPECT_FALSE(call.ok) << call.label;
    EXPECT_EQ(seen.size(), 2u) << "the procedure is not called after the window went";
    DestroyWindow(other);
}

TEST(Window, DefWindowProcDestroysOnClose) {
    HWND hwnd = CreateHeadlessWindow(nullptr);
    // The window was created with a null procedure, so the default handling answers. Its reply to
    // WM_CLOSE is to destroy the window before the send returns.
    EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    HWND kept = CreateHeadlessWindow(nullptr);
    // For a message it has no handling for, the default procedure returns 0 and leaves the window
    // alone, whatever the parameters.
    EXPECT_EQ(DefWindowProcW(kept, kWork, 1, 2), 0);
    EXPECT_TRUE(IsWindow(kept));
    DestroyWindow(kept);
}

TEST(Window, SameThreadSendIsADirectCall) {
    int depth = 0;
    HWND hwnd = CreateHeadlessWindow([&](HWND self, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // Destroying the window at the end sends further messages here. They are kept out of the
        // depth count.
        if (message != kWork)
            return 0;
        ++depth;
        // A nested send on the same thread runs at once, inside this call.
        return wParam == 0 ? 100 : SendMessageW(self, kWork, wParam - 1, 0) + 1;
    });
    // The calls run with wParam 3, 2, 1 and 0. The innermost returns 100 and the three above it
    // add 1 each, which gives 103 from 4 calls.
    EXPECT_EQ(SendMessageW(hwnd, kWork, 3, 0), 103);
    EXPECT_EQ(depth, 4);
    EXPECT_TRUE(Drain().empty()) << "a send queues nothing";
    DestroyWindow(hwnd);
}

TEST(Pump, PeekDrainsPostedMessagesInOrder) {
    std::vector<WPARAM> dispatched;
    // Returning twice wParam lets the test see that DispatchMessageW hands back the procedure's
    // own result.
    auto record = [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        dispatched.push_back(wParam);
        return static_cast<LRESULT>(wParam * 2);
    };
    HWND a = CreateHeadlessWindow(record);
    HWND b = CreateHeadlessWindow(record);
    // Odd numbers go to a and even ones to b. `i > 3` adds 1 to the message, so 1 to 3 are kWork
    // and 4 to 6 are kWork + 1, which lets the filters below tell messages apart by window and by
    // range.
    for (WPARAM i = 1; i <= 6; ++i)
        ASSERT_TRUE(PostMessageW(i % 2 ? a : b, kWork + (i > 3), i, 0));

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u) << "PM_NOREMOVE leaves the message";

    struct FilterCase {
        const char* label;
        HWND hwnd;
        UINT min;
        UINT max;
        WPARAM first;
    };
    // PM_NOREMOVE keeps the queue the same for each case. In the last one, message 2 is for b but
    // outside the range and message 4 meets both conditions, so 4 comes first.
    const FilterCase filters[] = {
        {.label = "no filter", .hwnd = nullptr, .min = 0, .max = 0, .first = 1},
        {.label = "window b", .hwnd = b, .min = 0, .max = 0, .first = 2},
        {.label = "range of the later ones", .hwnd = nullptr, .min = kWork + 1, .max = kWork + 1, .first = 4},
        {.label = "window b and later range", .hwnd = b, .min = kWork + 1, .max = kWork + 1, .first = 4},
    };
    for (const FilterCase& f : filters) {
        ASSERT_TRUE(PeekMessageW(&msg, f.hwnd, f.min, f.max, PM_NOREMOVE)) << f.label;
        EXPECT_EQ(msg.wParam, f.first) << f.label;
    }

    // Takes 1, 3 and 5 from between b's messages, which must keep their order: the later
    // unfiltered drain gives 2, 4 and 6.
    std::vector<MSG> fromA = Drain(a);
    ASSERT_EQ(fromA.size(), 3u);
    for (const MSG& m : fromA)
        DispatchMessageW(&m);
    for (const MSG& m : Drain())
        EXPECT_EQ(DispatchMessageW(&m), static_cast<LRESULT>(m.wParam * 2));
    EXPECT_EQ(dispatched, (std::vector<WPARAM>{1, 3, 5, 2, 4, 6}));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Pump, QuitComesAfterThePostedMessages) {
    HWND hwnd = CreateHeadlessWindow(nullptr);
    // The quit request is made before the post, yet the posted message is retrieved first. The
    // request is thus a state of the thread that is reported once posted messages are used up, not
    // an entry with a place in the queue.
    PostQuitMessage(3);
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageW(hwnd, kWork, 1, 0));

    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, kWork);
    // The one kWork message has been taken, so nothing matches this filter and the quit request
    // shows through. PM_NOREMOVE leaves the request for the GetMessageW below.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, kWork, kWork, PM_NOREMOVE)) << "a filter does not hide WM_QUIT";
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u) << "the last code counts";
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "one request, one WM_QUIT";

    // A drain that finds the quit request posts it again for the outer loop.
    PostQuitMessage(0);
    // PM_REMOVE uses up the quit request when it finds it. Without the new request inside the
    // loop, the GetMessageW after it would have nothing to return and would wait forever.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(0);
            break;
        }
    }
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    DestroyWindow(hwnd);
}

TEST(Pump, BadFiltersAndMessages) {
    HWND gone = CreateHeadlessWindow(nullptr);
    DestroyWindow(gone);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, gone, 0, 0, PM_REMOVE));
    // GetMessageW reports a dead window or a null MSG as -1, apart from the 0 that means WM_QUIT.
    // PeekMessageW has just false for both failure and an empty queue.
    EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageW(nullptr), 0);
    // A message with a null window has no procedure to go to, so dispatching it gives 0. It is no
    // key message either, so there is nothing to translate.
    MSG toNothing{nullptr, kWork, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageW(&toNothing), 0);
    EXPECT_FALSE(TranslateMessage(&toNothing));
}

TEST(WindowThreads, OnlyTheOwnerThreadDestroysDispatchesAndSetsTimers) {
    int calls = 0;
    HWND hwnd = CreateHeadlessWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    // These start with the opposite of the expected results, so the checks cannot pass unless the
    // calls on the other thread really stored their answers.
    bool destroyed = true, timer = true;
    LRESULT dispatched = -1;
    std::thread([&] {
        destroyed = DestroyWindow(hwnd);
        timer = SetTimer(hwnd, 1, 100) != 0;
        // Built by hand because a posted message would go to the owner's queue, where this thread
        // could not retrieve it to dispatch it.
        MSG msg{hwnd, kWork, 0, 0, 0, {0, 0}};
        dispatched = DispatchMessageW(&msg);
    }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(timer);
    EXPECT_EQ(dispatched, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST(WindowThreads, PostsFromOtherThreadsArriveInOrderOnTheWindowsThread) {
    constexpr int kPosters = 3;
    constexpr int kEach = 500;
    std::mutex mutex;
    std::vector<std::pair<WPARAM, LPARAM>> received;
    std::atomic<ThreadId> uiThread{0};
    std::atomic<bool> foreignCall{false};
    HWND hwnd = nullptr;
    {
        UiThread ui([&] {
            // Stored before the window exists, so the procedure cannot compare against the initial
            // 0.
            uiThread = GetCurrentThreadId();
            hwnd =
                CreateHeadlessWindow([&](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                    if (GetCurrentThreadId() != uiThread)
                        foreignCall = true;
                    if (message == kWork) {
                        std::lock_guard<std::mutex> lock(mutex);
                        received.emplace_back(wParam, lParam);
                    }
                    return QuitOnDestroy(self, message, wParam, lParam);
                });
        });
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            // The poster number is copied because the loop changes `p` while the threads run. The
            // rest is captured by reference and outlives them, as they are joined before the scope
            // ends.
            posters.emplace_back([&, p] {
                for (int i = 0; i < kEach; ++i)
                    ASSERT_TRUE(PostMessageW(hwnd, kWork, p, i));
            });
        }
        // The close message may be posted only after the posters have finished. It then stands
        // behind their messages in the queue; posted earlier, it could destroy the window while
        // posts were still to come, and those would be refused.
        for (std::thread& t : posters)
            t.join();
        ASSERT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(foreignCall) << "the procedure runs only on the window's thread";
    ASSERT_EQ(received.size(), static_cast<size_t>(kPosters * kEach));
    // Holds the index expected next from each poster. Order is promised within one poster and not
    // between them: (0,0), (2,0), (0,1) would pass, while (0,1) before (0,0) would fail.
    std::vector<LPARAM> next(kPosters, 0);
    for (const auto& [poster, index] : received) {
        EXPECT_EQ(index, next[poster]) << "poster " << poster;
        // Continuing from the index that arrived, rather than counting up by one, reports a gap
        // once instead of at each later message.
        next[poster] = index + 1;
    }
}

TEST(WindowThreads, CrossThreadSendWaitsForTheResult) {
    std::atomic<ThreadId> handledOn{0};
    std::atomic<int> sideEffect{0};
    HWND hwnd = nullptr;
    ThreadId uiThread = 0;
    {
        UiThread ui([&] {
            uiThread = GetCurrentThreadId();
            hwnd =
                CreateHeadlessWindow([&](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                    if (message == kWork) {
                        handledOn = GetCurrentThreadId();
                        // Stored before the procedure returns, so a sender that continued too
                        // early could still see the previous value.
                        sideEffect = static_cast<int>(lParam);
                        return lParam * 2;
                    }
                    return QuitOnDestroy(self, message, wParam, lParam);
                });
        });
        // The expected results are 2, 42 and -8. The negative one checks that the sign survives
        // the way to the other thread and back.
        for (LPARAM value : {1, 21, -4}) {
            EXPECT_EQ(SendMessageW(hwnd, kWork, 0, value), value * 2);
            EXPECT_EQ(sideEffect.load(), value) << "the send returned after the procedure ran";
        }
        EXPECT_EQ(handledOn.load(), uiThread);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
}

// The sender queues its message for a window whose thread is busy; the window then goes before its
// thread looks at the queue. The sender must be released with 0 and the procedure must never see it.
TEST(WindowThreads, SendToAWindowThatGoesMeanwhileReturnsZero) {
    // The first round destroys the window explicitly. In the second the owner's function simply
    // returns, so the window goes because its thread ends.
    for (bool destroyExplicitly : {true, false}) {
        SCOPED_TRACE(destroyExplicitly ? "DestroyWindow" : "its thread ends");
        Event targetReady = Event::Create(true, false);
        Event goNow = Event::Create(true, false);
        Event senderReady = Event::Create(true, false);
        std::atomic<HWND> target{nullptr};
        std::atomic<HWND> senderWindow{nullptr};
        std::atomic<int> workSeen{0};
        // Starts at -1 so that the expected 0 has to come from SendMessageW itself.
        std::atomic<LRESULT> result{-1};

        std::thread owner([&] {
            target = CreateHeadlessWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                if (message == kWork)
                    ++workSeen;
                return 0;
            });
            targetReady.Set();
            // The owner blocks on the event and retrieves no messages, which keeps the sent kWork
            // waiting in its queue until the window goes.
            goNow.Wait(kInfinite);
            if (destroyExplicitly)
                DestroyWindow(target);
        });
        std::thread sender([&] {
            // This window exists so that the test can ping the sender: a thread waiting inside
            // SendMessageW still answers messages sent to its own windows, whereas one blocked on
            // an event does not.
            senderWindow = CreateHeadlessWindow(
                [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == kPing ? 1 : 0; });
            senderReady.Set();
            targetReady.Wait(kInfinite);
            result = SendMessageW(target, kWork, 0, 5);
        });
        senderReady.Wait(kInfinite);
        targetReady.Wait(kInfinite);
        // Answered only once the sender waits inside its send, that is, once its message is queued.
        ASSERT_EQ(SendMessageW(senderWindow, kPing, 0, 0), 1);
        // The owner may go on only now that the ping has been answered. Released sooner, it might
        // remove the window before the send began, and the test would cover a send to a dead
        // handle instead.
        goNow.Set();
        owner.join();
        sender.join();
        EXPECT_EQ(result.load(), 0);
        EXPECT_EQ(workSeen.load(), 0);
        EXPECT_FALSE(IsWindow(target));
        EXPECT_FALSE(IsWindow(senderWindow)) << "the sender's thread ended too";
    }
}

// Two UI threads sending to each other, each inside the other's procedure, ten levels deep.
TEST(WindowThreads, NestedSendsBetweenTwoUiThreadsDoNotDeadlock) {
    // Atomic because each handle is written by one thread and loaded inside a procedure on the
    // other.
    std::atomic<HWND> mine{nullptr}, theirs{nullptr};
    std::vector<ThreadId> handlers;  // in call order; each level runs while the one before waits
    std::mutex mutex;
    auto bounce = [&](std::atomic<HWND>& other, bool endsItsLoop) {
        // `endsItsLoop` is copied because the parameter is gone once bounce returns, while the
        // procedure lives on. `other` refers to a variable of the test, which outlives both
        // windows, and it is loaded at call time because `theirs` is still null when the first
        // window is created.
        return [&, endsItsLoop](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message != kWork) {
                // Just the UI thread's window may end its loop. The other one belongs to the
                // test's own thread, where a quit request would stay behind for later tests.
                return endsItsLoop ? QuitOnDestroy(self, message, wParam, lParam)
                                   : DefWindowProcW(self, message, wParam, lParam);
            }
            {
                // The lock must be released before the nested send. The next level runs on the
                // other thread and takes the same mutex while this one waits for it, so holding on
                // would deadlock.
                std::lock_guard<std::mutex> lock(mutex);
                handlers.push_back(GetCurrentThreadId());
            }
            return wParam == 0 ? 1 : SendMessageW(other.load(), kWork, wParam - 1, 0) + 1;
        };
    };
    mine = CreateHeadlessWindow(bounce(theirs, false));
    ThreadId uiThread = 0;
    {
        UiThread ui([&] {
            uiThread = GetCurrentThreadId();
            theirs = CreateHeadlessWindow(bounce(mine, true));
        });
        // The UI thread handles wParam 10, this thread 9, and so on down to 0 on the UI thread
        // again. That makes 11 calls, and the innermost 1 plus ten additions gives 11.
        EXPECT_EQ(SendMessageW(theirs, kWork, 10, 0), 11);
        PostMessageW(theirs, WM_CLOSE, 0, 0);
    }
    ASSERT_EQ(handlers.size(), 11u);
    for (size_t i = 0; i < handlers.size(); ++i) {
        EXPECT_EQ(handlers[i], i % 2 == 0 ? uiThread : GetCurrentThreadId()) << "level " << i;
    }
    DestroyWindow(mine);
}

TEST(WindowThreads, AThreadsWindowsGoWhenItEnds) {
    std::atomic<int> calls{0};
    HWND hwnd = nullptr;
    std::thread([&] {
        hwnd = CreateHeadlessWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
        // The thread ends without pumping, so this message must vanish with the window rather than
        // be delivered during cleanup.
        PostMessageW(hwnd, kWork, 0, 0);
    }).join();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, kWork, 0, 0));
    // The procedure would return at least 1 if it ran, so 0 shows that the send did not reach it.
    EXPECT_EQ(SendMessageW(hwnd, kWork, 0, 0), 0);
    EXPECT_EQ(calls.load(), 0) << "no procedure runs for a thread that is gone";
}

// Time stands still until a test moves it, so long periods take no real time and the exact
// millisecond at which a timer falls due can be checked.
class TestClock : public MessageClock {
public:
    std::uint64_t NowMs() const override { return now_.load(); }
    // The new time is stored before the notification goes out. The other way round, a woken waiter
    // could read the old time, find nothing due and go back to sleep.
    void Advance(std::uint64_t ms) {
        now_ += ms;
        NotifyMessageClockChanged();
    }

private:
    std::atomic<std::uint64_t> now_{1'000'000};
};

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is in place before a test sets its first timer, so due times and later
        // readings come from the same clock.
        SetMessageClock(clock_);
        hwnd_ = CreateHeadlessWindow(nullptr);
    }
    void TearDown() override {
        DestroyWindow(hwnd_);
        SetMessageClock(nullptr);
    }

    // The ids of the WM_TIMER messages that a drain takes now.
    std::vector<UINT_PTR> Fired() {
        std::vector<UINT_PTR> ids;
        // The drain does more than look: taking a timer message starts that timer's next period.
        // Other messages fail the checks below, so a test has to retrieve its posted messages
        // before calling this.
        for (const MSG& msg : Drain()) {
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
            EXPECT_EQ(msg.hwnd, hwnd_);
            EXPECT_EQ(msg.lParam, 0);
            ids.push_back(msg.wParam);
        }
        return ids;
    }

    std::shared_ptr<TestClock> clock_ = std::make_shared<TestClock>();
    HWND hwnd_ = nullptr;
};

using Ids = std::vector<UINT_PTR>;

TEST_F(Timers, FireOncePerDuePeriodWithoutPilingUp) {
    // Set at 1,000,000, the timer is due at 1,900,000: one millisecond earlier gives nothing and
    // the exact moment counts as due.
    ASSERT_EQ(SetTimer(hwnd_, 1, 900000), 1u);
    EXPECT_EQ(Fired(), Ids{});
    clock_->Advance(899999);
    EXPECT_EQ(Fired(), Ids{});
    clock_->Advance(1);
    EXPECT_EQ(Fired(), Ids{1});
    EXPECT_EQ(Fired(), Ids{}) << "retrieving it started the next period";
    clock_->Advance(5 * 900000);
    EXPECT_EQ(Fired(), Ids{1}) << "five periods late is still one message";
    // The next period runs from the late retrieval at 6,400,000, not from the periods missed, so a
    // full 900,000 is needed before the timer fires again.
    clock_->Advance(900000);
    EXPECT_EQ(Fired(), Ids{1});
    EXPECT_TRUE(KillTimer(hwnd_, 1));
    EXPECT_FALSE(KillTimer(hwnd_, 1));
    clock_->Advance(900000);
    EXPECT_EQ(Fired(), Ids{});
}

TEST_F(Timers, EarliestDueFirstThenCreationOrder) {
    SetTimer(hwnd_, 7, 1000);
    SetTimer(hwnd_, 8, 300);
    SetTimer(hwnd_, 9, 1000);
    clock_->Advance(1000);
    // Timer 8 fell due at 300, the others at 1000, where creation order puts 7 before 9. Timer 8
    // appears once although three of its periods have passed, since its next one starts at
    // retrieval.
    EXPECT_EQ(Fired(), (Ids{8, 7, 9}));
}

TEST_F(Timers, SettingAnIdAgainRestartsIt) {
    SetTimer(hwnd_, 1, 1000);
    clock_->Advance(600);
    // Moves the due time from 1000 to 1600 after the start. At 1200 the old setting would have
    // fired; the new one waits for the further 400.
    SetTimer(hwnd_, 1, 1000);
    clock_->Advance(600);
    EXPECT_EQ(Fired(), Ids{});
    clock_->Advance(400);
    EXPECT_EQ(Fired(), Ids{1});
}

TEST_F(Timers, ShortPeriodsCountAsTenMilliseconds) {
    // A period of 0 is accepted and raised to 10, as the checks at 9 and 10 milliseconds show.
    SetTimer(hwnd_, 3, 0);
    clock_->Advance(9);
    EXPECT_EQ(Fired(), Ids{});
    clock_->Advance(1);
    EXPECT_EQ(Fired(), Ids{3});
}

TEST_F(Timers, RefusedTimers) {
    HWND gone = CreateHeadlessWindow(nullptr);
    DestroyWindow(gone);
    // SetTimer answers with the timer's id, as the first timer test checks, so an id of 0 could
    // not be told from a refusal.
    EXPECT_EQ(SetTimer(hwnd_, 0, 100), 0u) << "id 0";
    EXPECT_EQ(SetTimer(gone, 1, 100), 0u) << "no window";
    EXPECT_EQ(SetTimer(nullptr, 1, 100), 0u) << "no window";
    EXPECT_FALSE(KillTimer(hwnd_, 5)) << "never set";
}

TEST_F(Timers, PostedMessagesComeFirstAndPeekCanLeaveATimer) {
    SetTimer(hwnd_, 1, 100);
    clock_->Advance(100);
    // Posted after the timer has fallen due and still retrieved before it: the kind of message
    // decides, not its age.
    PostMessageW(hwnd_, kWork, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kWork);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // The message carries the clock's time cut to the 32 bits of a DWORD, so the expected value is
    // cut in the same way.
    EXPECT_EQ(msg.time, static_cast<DWORD>(clock_->NowMs()));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, kWork, kWork, PM_REMOVE)) << "outside the filter's range";
    // Neither the peek with PM_NOREMOVE nor the filtered one started a new period, so the timer is
    // still due here.
    EXPECT_EQ(Fired(), Ids{1});
}

TEST_F(Timers, ATimerWakesAWaitingGetMessageWhenTheClockMoves) {
    Event timerSet = Event::Create(true, false);
    std::atomic<UINT> got{0};
    std::atomic<UINT_PTR> id{0};
    std::thread ui([&] {
        HWND hwnd = CreateHeadlessWindow(nullptr);
        // Fifteen minutes: only the clock's notification can end this wait in a test's time.
        SetTimer(hwnd, 4, 900000);
        timerSet.Set();
        MSG msg;
        // Either order of the two threads works. If the clock moves before this call, the timer is
        // already due; if it moves during the wait, the notification wakes the thread to look
        // again.
        if (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            got = msg.message;
            id = msg.wParam;
        }
        DestroyWindow(hwnd);
    });
    // The timer has to be set before the clock moves. Otherwise its fifteen minutes would count
    // from the new time, and the join below would wait forever.
    timerSet.Wait(kInfinite);
    clock_->Advance(900000);
    ui.join();
    EXPECT_EQ(got.load(), static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(id.load(), 4u);
}

}  // namespace
}  // namespace Olvex::Port
