#include "SimulationStepper.h"

#include <sched.h>
#include <utility>

namespace {

void* simulationThreadMain(void* stepper) {
    static_cast<SimulationStepper*>(stepper)->run();
    return nullptr;
}

} // namespace

SimulationStepper::SimulationStepper(GameSys* world, double stepLength)
    : SimulationStepper(world, stepLength, PixelToaster::timerFactory()) {}

SimulationStepper::SimulationStepper(GameSys* world, double stepLength,
                                     std::unique_ptr<PixelToaster::TimerInterface> timer,
                                     Yield yield)
    : m_world(world), m_stepLength(stepLength), m_simulatedTime(0.0), m_running(false),
      m_lockWord(0), m_waitingRenderers(0), m_thread(), m_timer(std::move(timer)),
      m_yield(yield ? std::move(yield) : [] { sched_yield(); }), m_threadStarted(false) {}

SimulationStepper::~SimulationStepper() {
    stop();
}

int SimulationStepper::start() {
    m_running = true;
    m_world->start();
    const int status = pthread_create(&m_thread, nullptr, simulationThreadMain, this);
    m_threadStarted = status == 0;
    return status;
}

void SimulationStepper::run() {
    while (m_running) {
        runPass();
    }
    m_world->stop();
}

SimulationStepper::Pass SimulationStepper::runPass() {
    const double now = m_timer->time();
    // No cap: after a stall the world catches up on this one reading.
    std::uint64_t steps = 0;
    while ((now - m_stepLength) > m_simulatedTime) {
        while (m_waitingRenderers > 0) {
            m_yield();
        }
        lock();
        m_world->step(m_simulatedTime, m_stepLength);
        m_simulatedTime = m_simulatedTime + m_stepLength;
        unlock();
        ++steps;
    }
    // Within the first millisecond after a step the next reading comes at
    // once; later ones give the processor away in between.
    const bool yielded = (now - m_simulatedTime) > kIdleYieldLag;
    if (yielded) {
        m_yield();
    }
    return {steps, yielded};
}

void SimulationStepper::stop() {
    const bool wasRunning = m_running.exchange(false);
    if (m_threadStarted) {
        pthread_join(m_thread, nullptr);
        m_threadStarted = false;
    } else if (wasRunning) {
        // Started, but the thread never existed to tear the world down.
        m_world->stop();
    }
}

void SimulationStepper::lock() {
    for (;;) {
        while (m_lockWord != 0) {
            m_yield();
        }
        std::int32_t expected = 0;
        // A lost race retries at once: the lock may be free again already.
        if (m_lockWord.compare_exchange_strong(expected, 1)) {
            return;
        }
    }
}

void SimulationStepper::lockForDrawing() {
    // The announcement keeps the simulation thread from starting new steps.
    ++m_waitingRenderers;
    lock();
    --m_waitingRenderers;
}

void SimulationStepper::unlock() {
    m_lockWord = 0;
}
