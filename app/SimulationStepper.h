#pragma once

#include "GameSys.h"
#include "PixelToaster.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>

// A pass yields the processor once when the clock leads the simulated time
// by more than this, seconds.
constexpr double kIdleYieldLag = 0.001;

// Steps the world at a fixed step on a thread of its own, in step with its
// timer, and holds the world lock: a yielding spin lock on which a waiting
// renderer is held back by at most one step.
class SimulationStepper {
public:
    // What one pass of the simulation thread did.
    struct Pass {
        std::uint64_t steps;
        bool yielded;
    };

    // Gives the processor away for one turn of a wait.
    using Yield = std::function<void()>;

    // The timer counts from here; nothing starts yet.
    SimulationStepper(GameSys* world, double stepLength);
    // The same with a timer of the caller's, for a scripted clock, and a
    // yield of the caller's to watch the waits; sched_yield when empty.
    SimulationStepper(GameSys* world, double stepLength,
                      std::unique_ptr<PixelToaster::TimerInterface> timer, Yield yield = {});
    // Stops first if stop was not called.
    ~SimulationStepper();
    SimulationStepper(const SimulationStepper&) = delete;
    SimulationStepper& operator=(const SimulationStepper&) = delete;

    // Builds the world on this thread, then starts the simulation thread;
    // returns the thread creation's status (0 on success).
    int start();
    // The simulation thread's body: passes until stopped, then the world's
    // teardown.
    void run();
    // One reading of the timer, the catch-up to it and the idle yield.
    Pass runPass();
    // Clears the run flag and joins the thread, which tears the world down.
    // Without a thread (its creation failed) the world is torn down here.
    void stop();

    // The simulation thread's side of the world lock.
    void lock();
    // The renderer's side: announced first, so it waits for at most one step.
    void lockForDrawing();
    void unlock();

    // Read only under the world lock while the simulation thread runs.
    double simulatedTime() const { return m_simulatedTime; }
    const PixelToaster::TimerInterface& timer() const { return *m_timer; }

private:
    GameSys* m_world;
    double m_stepLength;
    double m_simulatedTime;
    std::atomic<bool> m_running;
    std::atomic<std::int32_t> m_lockWord;
    std::atomic<std::int32_t> m_waitingRenderers;
    pthread_t m_thread;
    std::unique_ptr<PixelToaster::TimerInterface> m_timer;
    Yield m_yield;

    // Whether m_thread names a thread still to be joined.
    bool m_threadStarted;

    friend struct SimulationStepperProbe;
};
