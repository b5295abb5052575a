/*
 * timerFactory makes a timer whose time() returns the seconds, as a double, that have passed on
 * the monotonic steady clock since that timer was constructed.
 */
#include "PixelToaster.h"

#include <chrono>

namespace PixelToaster {
namespace {

class SteadyTimer final : public TimerInterface {
public:
    double time() const override {
        return std::chrono::duration<double>(Clock::now() - m_origin).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    const Clock::time_point m_origin = Clock::now();
};

} // namespace

std::unique_ptr<TimerInterface> timerFactory() {
    return std::make_unique<SteadyTimer>();
}

} // namespace PixelToaster
