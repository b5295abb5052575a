/*
 * Runs the game: reads the window size, opens the display, and wraps a zeroed pixel buffer in a
 * cairo surface whose context carries the view transform. It then hands the world to a stepper
 * thread. The frame loop draws under the world lock and presents the buffer until the window
 * closes.
 */
#include "CommandLine.h"
#include "GameSys.h"
#include "PixelToaster.h"
#include "SimulationStepper.h"
#include "ViewTransform.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kWindowTitle = "BLORVEN - by Ysa Brell";
// The world's fixed step, seconds.
constexpr double kStepLength = 1.0 / 120.0;

} // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "%s\n", commandLine.error.c_str());
        // A refused command line exits with 2; failing to open the window or start the thread
        // exits with 1.
        return 2;
    }
    const std::int32_t width = commandLine.width;
    const std::int32_t height = commandLine.height;

    PixelToaster::Display display;
    if (!display.open(kWindowTitle, width, height, PixelToaster::Output::Default,
                      PixelToaster::Mode::TrueColor)) {
        std::fprintf(stderr, "blorven: cannot open the window: %s\n", display.error().c_str());
        return 1;
    }

    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(static_cast<std::int64_t>(width) * height), 0u);
    const int stride = Cairo::ImageSurface::format_stride_for_width(Cairo::FORMAT_ARGB32, width);
    Cairo::RefPtr<Cairo::ImageSurface> surface =
        Cairo::ImageSurface::create(reinterpret_cast<unsigned char*>(pixels.data()),
                                    Cairo::FORMAT_ARGB32, width, height, stride);
    Cairo::RefPtr<Cairo::Context> context = Cairo::Context::create(surface);
    applyViewTransform(context, width, height);
    // The matrix is read after the transform, so the world gets the same world-to-screen mapping
    // that the context draws with.
    Cairo::Matrix viewMatrix;
    context->get_matrix(viewMatrix);

    GameSys world(width, height, viewMatrix);
    display.setListener(&world);

    SimulationStepper stepper(&world, kStepLength);
    world.setWorldLock([&stepper] { stepper.lockForDrawing(); }, [&stepper] { stepper.unlock(); });
    const int status = stepper.start();
    if (status != 0) {
        std::fprintf(stderr, "blorven: cannot start the simulation thread: %s\n",
                     std::strerror(status));
        // No thread was created, so stop() tears the world down itself.
        stepper.stop();
        return 1;
    }

    while (display.isOpen()) {
        // The save and restore bring the view transform back after each draw.
        context->save();
        stepper.lockForDrawing();
        // Both times are read under the lock; now - t is how far the clock has run past the last
        // step.
        const double now = stepper.timer().time();
        const double t = stepper.simulatedTime();
        world.draw(context, t, now - t);
        stepper.unlock();
        context->restore();
        display.update(pixels.data());
    }

    // The rest goes in reverse order of creation as the locals end: timer,
    // world, context, surface, pixels, display.
    stepper.stop();
    return 0;
}
