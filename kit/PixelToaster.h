#pragma once

// The framebuffer kit: one window that shows a 32-bit pixel buffer, the
// keyboard and mouse events of that window, and a high-resolution timer.
// This header is free of any window system so that the game links it without
// one; the SDL2 backend lives in Display.cpp alone.

#include <cstdint>
#include <memory>
#include <string>

namespace PixelToaster {

// Key codes reported to the listener. Printable keys carry their ASCII code
// (letters in upper case); the rest have codes of their own.
struct Key {
    enum Code : std::int32_t {
        Undefined = 0,
        Backspace = 8,
        Tab = 9,
        Enter = 10,
        Escape = 27,
        Space = 32,
        Left = 37,
        Up = 38,
        Right = 39,
        Down = 40,
        Delete = 127,
    };
};

// The latest state of the mouse: button flags, then the pointer position in
// buffer pixels, origin at the top-left corner, y growing downward.
struct MouseState {
    bool left;
    bool middle;
    bool right;
    float x;
    float y;
};

enum class Output : std::int32_t { Default = 0, Windowed = 1, Fullscreen = 2 };
enum class Mode : std::int32_t { TrueColor = 0, FloatingPoint = 1 };

class DisplayInterface;

// Receives the events of a display, always on the thread that calls
// DisplayInterface::update, from inside that call. Every callback has a
// default, so a listener overrides only what it needs.
class Listener {
public:
    virtual ~Listener() = default;

    // While true, the first key-down of Escape asks the display to close.
    virtual bool defaultKeyHandlers() const { return true; }
    // The first key-down of a press.
    virtual void keyDown(DisplayInterface&, Key::Code) {}
    // Every key-down, auto-repeats included.
    virtual void keyPressed(DisplayInterface&, Key::Code) {}
    virtual void keyReleased(DisplayInterface&, Key::Code) {}
    virtual void mouseButtonDown(DisplayInterface&, const MouseState&) {}
    virtual void mouseButtonUp(DisplayInterface&, const MouseState&) {}
    virtual void mouseMoved(DisplayInterface&, const MouseState&) {}
    virtual void activated(DisplayInterface&, bool) {}
    virtual void opened(DisplayInterface&) {}
    // The close box was pressed; true lets the display close.
    virtual bool closeRequested(DisplayInterface&) { return true; }
};

// A display: a window of a fixed size that presents a buffer of
// width * height pixels, each a 32-bit word with red, green and blue in bits
// 16-23, 8-15 and 0-7 (bits 24-31 ignored).
class DisplayInterface {
public:
    virtual ~DisplayInterface() = default;

    // Opens the window; false with error() set when the platform refuses.
    virtual bool open(const char* title, int width, int height, Output output = Output::Default,
                      Mode mode = Mode::TrueColor) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Presents the whole buffer, then delivers the pending events. After an
    // exit request it presents nothing, closes the display and returns false.
    virtual bool update(const std::uint32_t* pixels) = 0;

    virtual void setListener(Listener* listener) = 0;
    virtual Listener* listener() const = 0;
    // The object passed to the listener's callbacks as their display.
    virtual void setWrapper(DisplayInterface* wrapper) = 0;
    virtual DisplayInterface* wrapper() const = 0;

    virtual const char* title() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Output output() const = 0;
    virtual Mode mode() const = 0;
    // Why the last open failed, in the platform's words.
    virtual const std::string& error() const = 0;
};

// The platform display for this machine (no window until open).
std::unique_ptr<DisplayInterface> displayFactory();

// The handle that programs hold: forwards to the platform display and makes
// itself the display that the listener's callbacks receive.
class Display final : public DisplayInterface {
public:
    Display();
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool open(const char* title, int width, int height, Output output = Output::Default,
              Mode mode = Mode::TrueColor) override;
    void close() override;
    bool isOpen() const override;
    bool update(const std::uint32_t* pixels) override;
    void setListener(Listener* listener) override;
    Listener* listener() const override;
    void setWrapper(DisplayInterface* wrapper) override;
    DisplayInterface* wrapper() const override;
    const char* title() const override;
    int width() const override;
    int height() const override;
    Output output() const override;
    Mode mode() const override;
    const std::string& error() const override;

private:
    std::unique_ptr<DisplayInterface> m_internal;
};

// Seconds as a double since the timer was made, from a monotonic clock.
// Reading it changes nothing, so any number of threads may read it at once.
class TimerInterface {
public:
    virtual ~TimerInterface() = default;
    virtual double time() const = 0;
};

std::unique_ptr<TimerInterface> timerFactory();

} // namespace PixelToaster
