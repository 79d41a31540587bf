// The headless event loop: virtual clock, timer order, posted messages, nested pumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/timer_queue.h"

using namespace kvr::platform;
using kvr::platform::headless::HeadlessLoop;

namespace {

// Logs each event as a string with the loop's clock at that moment, "t<id>@time" for timers and
// "m<id>@time" for messages. onTick lets a test act from inside a timer callback.
struct Recorder : EventHandler {
    HeadlessLoop* loop = nullptr;
    std::vector<std::string> seen;
    std::function<void(int)> onTick;
    void onTimer(int id) override {
        seen.push_back("t" + std::to_string(id) + "@" + std::to_string(loop->now()));
        if (onTick) onTick(id);
    }
    void onMessage(const PostedMessage& m) override {
        seen.push_back("m" + std::to_string(m.id) + "@" + std::to_string(loop->now()));
    }
    void onInput(const InputEvent&) override { seen.push_back("input"); }
    void onCloseRequest() override { seen.push_back("close"); }
};

}  // namespace

TEST(HeadlessLoop, TimersFireInDueOrderAsTheClockAdvances) {
    HeadlessLoop loop;
    Recorder r;
    r.loop = &loop;
    loop.setHandler(&r);
    // setTimer takes an id and a period; each timer first ticks one period after it is set.
    loop.setTimer(600, 500);
    loop.setTimer(4, 200);
    loop.setTimer(0, 500);  // same due time as 600, set later: ticks after it
    loop.advance(1000);
    // Equal due times tick in scheduling order. At 1000, timers 600 and 0 were rescheduled at 500,
    // but timer 4 only at 800, so it comes last.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"t4@200", "t4@400", "t600@500", "t0@500", "t4@600",
                                                "t4@800", "t600@1000", "t0@1000", "t4@1000"}));
    EXPECT_EQ(loop.now(), 1000u);
}

TEST(HeadlessLoop, PostedMessagesComeBeforeDueTimersAndInPostOrder) {
    HeadlessLoop loop;
    Recorder r;
    r.loop = &loop;
    loop.setHandler(&r);
    loop.setTimer(7, 0);
    // Only the id matters here; the other fields are zero or empty.
    loop.post({2248, 0, 0, {}});
    loop.post({2245, 0, 0, {}});
    loop.pump();
    ASSERT_GE(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[0], "m2248@0");
    EXPECT_EQ(r.seen[1], "m2245@0");
    EXPECT_EQ(r.seen[2], "t7@0");
}

TEST(HeadlessLoop, KilledAndRestartedTimers) {
    HeadlessLoop loop;
    Recorder r;
    r.loop = &loop;
    loop.setHandler(&r);
    // A one-shot timer kills itself; another restarts with a new period.
    r.onTick = [&](int id) {
        if (id == 999) loop.killTimer(999);
        if (id == 101) loop.setTimer(101, 300);
    };
    loop.setTimer(999, 100);
    loop.setTimer(101, 50);
    loop.advance(700);
    // Timer 101 restarts from each tick, so it ticks at 50, then 50 + 300 = 350 and 650. Timer 999
    // ticks once, at 100.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"t101@50", "t999@100", "t101@350", "t101@650"}));
    EXPECT_FALSE(loop.hasTimer(999));
    EXPECT_TRUE(loop.hasTimer(101));
}

TEST(HeadlessLoop, NestedPauseAdvancesTheClockAndRunsOtherTimers) {
    HeadlessLoop loop;
    Recorder r;
    r.loop = &loop;
    loop.setHandler(&r);
    bool paused = false;
    r.onTick = [&](int id) {
        if (id == 1 && !paused) {
            paused = true;
            loop.pumpFor(250);  // a script's Pause inside a timer handler
            r.seen.push_back("resumed@" + std::to_string(loop.now()));
        }
    };
    loop.setTimer(1, 100);
    loop.setTimer(2, 150);
    loop.advance(200);
    // The nested pause ran timer 2 and timer 1 again; the outer wait then ends at 350.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"t1@100", "t2@150", "t1@200", "t2@300", "t1@300",
                                                "resumed@350"}));
    EXPECT_EQ(loop.now(), 350u);
}

TEST(HeadlessLoop, QuitStopsDispatching) {
    HeadlessLoop loop;
    Recorder r;
    r.loop = &loop;
    loop.setHandler(&r);
    // The first timer tick quits; run returns that code and nothing after it is dispatched.
    r.onTick = [&](int) { loop.quit(5); };
    loop.setTimer(3, 10);
    loop.post({1, 0, 0, {}});
    EXPECT_EQ(loop.run(), 5);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"m1@0", "t3@10"}));
}

TEST(TimerQueue, LateTimerTicksOnceNotOncePerMissedPeriod) {
    TimerQueue q;
    // Timer 1 has period 10 and is set at time 0. At 105 many periods were missed, yet one tick is
    // taken, and the next falls at 105 + 10 = 115.
    q.set(1, 10, 0);
    EXPECT_EQ(q.takeDue(105), std::optional<int>(1));
    EXPECT_EQ(q.takeDue(105), std::nullopt);
    EXPECT_EQ(q.dueTime(1), std::optional<uint64_t>(115));
}
