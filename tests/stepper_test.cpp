// The simulation stepper: single passes against a scripted clock (the
// catch-up, its one reading, the idle yield), the yields of every wait
// counted, the thread's start and stop,
// and the world lock's promise that a waiting renderer is held back by at
// most one step while the simulation runs flat out.

#include "Probes.h"
#include "SimulationStepper.h"

#include <cairomm/matrix.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

struct SimulationStepperProbe {
    static std::atomic<std::int32_t>& waitingRenderers(SimulationStepper& s) {
        return s.m_waitingRenderers;
    }
    static std::int32_t lockWord(const SimulationStepper& s) { return s.m_lockWord; }
};

namespace {

constexpr double kStep = 1.0 / 120.0;

// The shell's view of the default 1280 by 800 window.
const Cairo::Matrix kDefaultView(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);

// Gives its readings in turn, then repeats the last; counts the readings.
class ScriptedTimer final : public PixelToaster::TimerInterface {
public:
    ScriptedTimer(std::vector<double> readings, int& reads)
        : m_readings(std::move(readings)), m_reads(reads) {}
    double time() const override {
        const std::size_t i = static_cast<std::size_t>(m_reads);
        ++m_reads;
        return m_readings[i < m_readings.size() ? i : m_readings.size() - 1];
    }

private:
    std::vector<double> m_readings;
    int& m_reads;
};

// A second later at every reading: each pass finds about 120 steps due, so
// the simulation thread never idles, yet stops within one pass.
class RushingTimer final : public PixelToaster::TimerInterface {
public:
    double time() const override { return static_cast<double>(m_reads++); }

private:
    mutable std::atomic<std::uint64_t> m_reads{0};
};

// Runs its rescue on a thread of its own unless dismissed within seconds: a
// wait that never yields would otherwise spin for good, and the test would
// hang instead of failing.
class Watchdog {
public:
    Watchdog(double seconds, std::function<void()> rescue)
        : m_thread([this, seconds, rescue = std::move(rescue)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [this] { return m_dismissed; })) {
                  rescue();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    std::thread m_thread;
};

// What n steps add up to, one addition at a time as the stepper adds.
double afterSteps(std::uint64_t n, double step) {
    double t = 0.0;
    for (std::uint64_t i = 0; i < n; ++i) {
        t = t + step;
    }
    return t;
}

struct PassCase {
    const char* name;
    double stepLength;
    double reading;
    std::uint64_t steps;
    bool yielded;
};

std::ostream& operator<<(std::ostream& out, const PassCase& c) {
    return out << c.name;
}

// A step of 2^-9 s keeps the reading 2^-9 + 0.001 and its difference exact,
// so the lead after one step is the idle lag itself; with 1/120 no reading
// can do that.
constexpr double kBinaryStep = 1.0 / 512.0;

const PassCase kPasses[] = {
    {"FiveStepsThenYield", kStep, 0.045, 5, true},
    {"ExactlyOneStepAheadTakesNone", kStep, kStep, 0, true},
    {"StallCatchesUpWithoutCap", kStep, 1.004, 120, true},
    {"LeadOfExactlyTheIdleLagDoesNotYield", kStep, kIdleYieldLag, 0, false},
    {"LeadJustAboveTheIdleLagYields", kStep, std::nextafter(kIdleYieldLag, 1.0), 0, true},
    {"OneStepThenLeadOfExactlyTheIdleLag", kBinaryStep, kBinaryStep + kIdleYieldLag, 1, false},
    {"ClockAtZero", kStep, 0.0, 0, false},
    {"NotANumberTakesNoStepAndDoesNotYield", kStep, std::numeric_limits<double>::quiet_NaN(), 0,
     false},
};

// A started world driven by hand, without the simulation thread.
class DrivenWorld : public testing::Test {
protected:
    DrivenWorld() { world.start(); }
    ~DrivenWorld() override { world.stop(); }

    GameSys world{1280, 800, kDefaultView};
    int reads = 0;
    // The processor yields that the stepper asked for.
    std::atomic<int> yields{0};
    SimulationStepper::Yield countYields() {
        return [this] { ++yields; };
    }

    // Runs wait on a stepper whose clock is held at reading and whose third
    // yield calls release, as another thread would end the wait. A wait that
    // never yields is released by a watchdog instead; false then.
    bool releasedByTheThirdYield(double reading,
                                 const std::function<void(SimulationStepper&)>& release,
                                 const std::function<void(SimulationStepper&)>& wait) {
        SimulationStepper* self = nullptr;
        SimulationStepper stepper(
            &world, kStep, std::make_unique<ScriptedTimer>(std::vector<double>{reading}, reads),
            [this, &self, &release] {
                if (++yields == 3) {
                    release(*self);
                }
            });
        self = &stepper;
        bool rescued = false;
        {
            Watchdog watchdog(10.0, [&stepper, &release, &rescued] {
                rescued = true;
                release(stepper);
            });
            wait(stepper);
        }
        return !rescued;
    }
};

class StepperPassTest : public DrivenWorld, public testing::WithParamInterface<PassCase> {};

TEST_P(StepperPassTest, OneReadingCatchUpAndIdleYield) {
    const PassCase& c = GetParam();
    SimulationStepper stepper(
        &world, c.stepLength,
        std::make_unique<ScriptedTimer>(std::vector<double>{c.reading}, reads), countYields());

    const SimulationStepper::Pass pass = stepper.runPass();

    EXPECT_EQ(pass.steps, c.steps);
    EXPECT_EQ(pass.yielded, c.yielded);
    // Nobody else wants the lock: the idle yield is the only one.
    EXPECT_EQ(yields, c.yielded ? 1 : 0);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(stepper.simulatedTime(), afterSteps(c.steps, c.stepLength));
    if (c.steps > 0) {
        // The world was stepped from the time before each addition.
        EXPECT_EQ(GameSysProbe::time(world), afterSteps(c.steps - 1, c.stepLength));
    }
    EXPECT_EQ(SimulationStepperProbe::lockWord(stepper), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StepperPassTest, testing::ValuesIn(kPasses),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return info.param.name;
                         });

TEST_F(StepperPassTest, NextPassGoesOnFromTheSimulatedTime) {
    SimulationStepper stepper(
        &world, kStep, std::make_unique<ScriptedTimer>(std::vector<double>{0.045, 0.105}, reads));

    EXPECT_EQ(stepper.runPass().steps, 5u);
    EXPECT_EQ(stepper.runPass().steps, 7u);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(stepper.simulatedTime(), afterSteps(12, kStep));
}

// A renderer has announced itself: before its first step the simulation
// thread yields on every turn until the announcement is withdrawn.
TEST_F(DrivenWorld, WaitForRenderersYieldsOnEveryTurn) {
    SimulationStepper::Pass pass{};
    const bool yielded = releasedByTheThirdYield(
        0.045, [](SimulationStepper& s) { --SimulationStepperProbe::waitingRenderers(s); },
        [&pass](SimulationStepper& s) {
            ++SimulationStepperProbe::waitingRenderers(s);
            pass = s.runPass();
        });

    EXPECT_TRUE(yielded) << "the wait did not yield";
    EXPECT_EQ(pass.steps, 5u);
    // Three turns of the wait, then the idle yield after the catch-up.
    EXPECT_EQ(yields, 4);
}

struct SpinCase {
    const char* name;
    void (SimulationStepper::*acquire)();
};

std::ostream& operator<<(std::ostream& out, const SpinCase& c) {
    return out << c.name;
}

class LockSpin : public DrivenWorld, public testing::WithParamInterface<SpinCase> {};

// Either side spinning on a held lock yields on every turn until it is free.
TEST_P(LockSpin, YieldsOnEveryTurnWhileTheLockIsHeld) {
    std::int32_t lockWord = 0;
    std::int32_t waiting = -1;
    const bool yielded = releasedByTheThirdYield(
        0.0, [](SimulationStepper& s) { s.unlock(); },
        [&lockWord, &waiting](SimulationStepper& s) {
            s.lock();
            (s.*GetParam().acquire)();
            lockWord = SimulationStepperProbe::lockWord(s);
            waiting = SimulationStepperProbe::waitingRenderers(s);
            s.unlock();
        });

    EXPECT_TRUE(yielded) << "the spin did not yield";
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(lockWord, 1);
    EXPECT_EQ(waiting, 0);
}

const SpinCase kSpins[] = {
    {"Simulation", &SimulationStepper::lock},
    {"Renderer", &SimulationStepper::lockForDrawing},
};

INSTANTIATE_TEST_SUITE_P(Sides, LockSpin, testing::ValuesIn(kSpins),
                         [](const testing::TestParamInfo<SpinCase>& info) {
                             return info.param.name;
                         });

class StepperThreadTest : public testing::Test {
protected:
    GameSys world{1280, 800, kDefaultView};
};

TEST_F(StepperThreadTest, StopBeforeAnyStepTearsTheWorldDown) {
    int reads = 0;
    SimulationStepper stepper(&world, kStep,
                              std::make_unique<ScriptedTimer>(std::vector<double>{0.0}, reads));

    ASSERT_EQ(stepper.start(), 0);
    // Built on this thread before the thread existed; with the clock held at
    // 0 the thread never touches it.
    EXPECT_NE(GameSysProbe::space(world), nullptr);
    stepper.stop();

    EXPECT_EQ(stepper.simulatedTime(), 0.0);
    EXPECT_EQ(GameSysProbe::space(world), nullptr);
    EXPECT_TRUE(GameSysProbe::objects(world).empty());
}

TEST_F(StepperThreadTest, FrameWaitsForAtMostOneStepWhileTheSimulationRunsFlatOut) {
    SimulationStepper stepper(&world, kStep, std::make_unique<RushingTimer>());
    ASSERT_EQ(stepper.start(), 0);

    // A second renderer announces itself while this one holds the lock; from
    // this one's release to its acquisition the simulation may finish at most
    // the one step that had already passed the renderers' counter.
    std::atomic<int> requested{0};
    std::atomic<int> served{0};
    double seen = 0.0; // written and read under the world lock
    std::thread renderer([&] {
        for (int round = 1;; ++round) {
            int asked = requested;
            while (asked >= 0 && asked < round) {
                sched_yield();
                asked = requested;
            }
            if (asked < 0) {
                return;
            }
            stepper.lockForDrawing();
            seen = stepper.simulatedTime();
            stepper.unlock();
            served = round;
        }
    });

    // The rounds begin with the simulation under way.
    for (double t = 0.0; t == 0.0; sched_yield()) {
        stepper.lockForDrawing();
        t = stepper.simulatedTime();
        stepper.unlock();
    }
    constexpr int kRounds = 200;
    double previous = 0.0;
    for (int round = 1; round <= kRounds; ++round) {
        stepper.lockForDrawing();
        const double before = stepper.simulatedTime();
        EXPECT_GE(before, previous);
        // What a frame reads of the world, for ThreadSanitizer to check
        // against the steps.
        for (const auto& object : GameSysProbe::objects(world)) {
            EXPECT_TRUE(std::isfinite(cpBodyGetPosition(object->body()).x));
        }
        requested = round;
        while (SimulationStepperProbe::waitingRenderers(stepper) == 0) {
            sched_yield();
        }
        stepper.unlock();
        while (served < round) {
            sched_yield();
        }
        stepper.lockForDrawing();
        const auto steps = static_cast<std::uint64_t>(std::llround((seen - before) / kStep));
        previous = seen;
        stepper.unlock();
        EXPECT_LE(steps, 1u) << "round " << round;
    }
    requested = -1;
    renderer.join();
    stepper.stop();

    EXPECT_EQ(GameSysProbe::space(world), nullptr);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BLORVEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BLORVEN_SANITIZED 1
#endif
#endif

#ifndef BLORVEN_SANITIZED
// Caps the address space below a thread stack so that creating the thread
// fails, then stops; exits 0 when stop has torn the world down on this thread.
[[noreturn]] void startWithoutRoomForAThread(GameSys& world) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
        _exit(10);
    }
    std::fclose(statm);
    const rlim_t room = rlim_t{4} << 20; // below the 8 MiB default stack
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
    if (limit.rlim_cur > limit.rlim_max || setrlimit(RLIMIT_AS, &limit) != 0) {
        _exit(11);
    }
    SimulationStepper stepper(&world, kStep);
    if (stepper.start() == 0) {
        _exit(12);
    }
    stepper.stop();
    const bool tornDown =
        GameSysProbe::space(world) == nullptr && GameSysProbe::objects(world).empty();
    _exit(tornDown ? 0 : 13);
}
#endif

TEST_F(StepperThreadTest, FailedThreadCreationLeavesTheTeardownToStop) {
#ifdef BLORVEN_SANITIZED
    GTEST_SKIP() << "sanitizers need the address space this test takes away";
#else
    // A fresh process: no cached thread stack to reuse.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutRoomForAThread(world), testing::ExitedWithCode(0), "");
#endif
}

} // namespace
