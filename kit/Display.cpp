// The display on SDL2: a fixed-size window whose surface receives the
// caller's buffer on every update, and the window's events turned into
// listener calls on the updating thread.
#include "KeyMap.h"
#include "PixelToaster.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

namespace PixelToaster {
namespace {

// SDL's drivers that show nothing: a window there "opens" but no one sees it.
bool isInvisibleDriver(const char* driver) {
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
           SDL_strcasecmp(driver, "evdev") == 0;
}

// True when SDL_VIDEODRIVER names the driver (it may hold a comma-separated list).
bool driverRequested(const char* driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted == nullptr) {
        return false;
    }
    const std::string list = wanted;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Whether the Wayland client library has anywhere to look for a compositor;
// where it has not, trying it only prints a complaint of its own.
bool waylandReachable() {
    const std::string socket = environmentValue("WAYLAND_DISPLAY");
    return !environmentValue("WAYLAND_SOCKET").empty() || (!socket.empty() && socket[0] == '/') ||
           !environmentValue("XDG_RUNTIME_DIR").empty();
}

// SDL's drivers in its own order, less the invisible ones, so that it never
// falls back to one of them.
std::string visibleDrivers() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || isInvisibleDriver(driver) ||
            (SDL_strcasecmp(driver, "wayland") == 0 && !waylandReachable())) {
            continue;
        }
        list += (list.empty() ? "" : ",") + std::string(driver);
    }
    return list;
}

// Why only an invisible driver started, as far as the environment tells.
std::string noDisplayReason() {
    const std::string x11 = environmentValue("DISPLAY");
    const std::string wayland = environmentValue("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        return "no display available (DISPLAY is not set)";
    }
    std::string servers;
    if (!x11.empty()) {
        servers = "DISPLAY=" + x11;
    }
    if (!wayland.empty()) {
        servers += (servers.empty() ? "" : " or ") + ("WAYLAND_DISPLAY=" + wayland);
    }
    return "no display available (cannot connect to " + servers + ")";
}

class SdlDisplay final : public DisplayInterface {
public:
    SdlDisplay() = default;
    ~SdlDisplay() override {
        close();
        if (m_usedSdl) {
            SDL_Quit();
        }
    }
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    bool open(const char* title, int width, int height, Output output, Mode mode) override {
        close();
        m_title = title == nullptr ? "" : title;
        m_width = width;
        m_height = height;
        m_output = output;
        m_mode = mode;
        m_error.clear();
        m_exitRequested = false;

        if (width <= 0 || height <= 0) {
            m_error = "window size " + std::to_string(width) + " x " + std::to_string(height) +
                      " is not positive";
            return false;
        }
        // The close box and Escape end the program in order. SDL's handlers
        // that would turn SIGINT/SIGTERM into a quit are off, so those
        // signals end the process at once by their default action, without
        // the orderly shutdown (the game keeps no data to lose). The close
        // box is handled per window, so no second SDL_QUIT for it.
        m_usedSdl = true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // The window system's own framebuffer: a GL-backed one would make
        // SDL recreate the window (a new window id) at the first present.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Without a display SDL falls back to a driver that shows nothing; a
        // player would get an invisible game that never ends. Such a driver
        // is taken only when SDL_VIDEODRIVER asks for it.
        const bool explicitDriver = std::getenv("SDL_VIDEODRIVER") != nullptr;
        if (!explicitDriver) {
            const std::string drivers = visibleDrivers();
            if (drivers.empty()) {
                m_error = noDisplayReason();
                return false;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            m_error = explicitDriver ? std::string(SDL_GetError()) : noDisplayReason();
            return false;
        }
        m_videoStarted = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && isInvisibleDriver(driver) && !driverRequested(driver)) {
            m_error = noDisplayReason();
            close();
            return false;
        }

        m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_SHOWN);
        if (m_window == nullptr) {
            m_error = SDL_GetError();
            close();
            return false;
        }
        // A header over the caller's buffer, pointed at it on every update:
        // cairo's ARGB32 words are XRGB8888 with the top byte ignored.
        m_source = SDL_CreateRGBSurfaceWithFormatFrom(nullptr, width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_XRGB8888);
        if (m_source == nullptr) {
            m_error = SDL_GetError();
            close();
            return false;
        }
        if (m_listener != nullptr) {
            m_listener->opened(target());
        }
        return true;
    }

    void close() override {
        if (m_source != nullptr) {
            SDL_FreeSurface(m_source);
            m_source = nullptr;
        }
        if (m_window != nullptr) {
            SDL_DestroyWindow(m_window);
            m_window = nullptr;
        }
        if (m_videoStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            m_videoStarted = false;
        }
    }

    bool isOpen() const override { return m_window != nullptr; }

    bool update(const std::uint32_t* pixels) override {
        if (m_window == nullptr) {
            return false;
        }
        if (m_exitRequested) {
            close();
            return false;
        }
        if (pixels != nullptr) {
            present(pixels);
        }
        pumpEvents();
        return true;
    }

    void setListener(Listener* listener) override { m_listener = listener; }
    Listener* listener() const override { return m_listener; }
    void setWrapper(DisplayInterface* wrapper) override { m_wrapper = wrapper; }
    DisplayInterface* wrapper() const override { return m_wrapper; }
    const char* title() const override { return m_title.c_str(); }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    Output output() const override { return m_output; }
    Mode mode() const override { return m_mode; }
    const std::string& error() const override { return m_error; }

private:
    DisplayInterface& target() { return m_wrapper != nullptr ? *m_wrapper : *this; }

    // Copies the buffer to the window one to one: a blit converts the
    // format where the window's differs and clips, it never scales.
    void present(const std::uint32_t* pixels) {
        SDL_Surface* windowSurface = SDL_GetWindowSurface(m_window);
        if (windowSurface == nullptr) {
            return;
        }
        m_source->pixels = const_cast<std::uint32_t*>(pixels);
        SDL_BlitSurface(m_source, nullptr, windowSurface, nullptr);
        m_source->pixels = nullptr;
        SDL_UpdateWindowSurface(m_window);
    }

    void pumpEvents() {
        SDL_Event event;
        // A callback may close the display; stop delivering then.
        while (m_window != nullptr && SDL_PollEvent(&event) != 0) {
            handle(event);
        }
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            closeBox();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != SDL_GetWindowID(m_window)) {
                break;
            }
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeBox();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (m_listener != nullptr) {
                    m_listener->activated(target(), true);
                }
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (m_listener != nullptr) {
                    m_listener->activated(target(), false);
                }
            }
            break;
        case SDL_KEYDOWN:
            keyDown(keyFromSdl(event.key.keysym.sym), event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            if (m_listener != nullptr) {
                m_listener->keyReleased(target(), keyFromSdl(event.key.keysym.sym));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseButton(event.button);
            break;
        case SDL_MOUSEMOTION:
            m_buttons = event.motion.state;
            if (m_listener != nullptr) {
                const MouseState mouse = mouseState(event.motion.x, event.motion.y);
                m_listener->mouseMoved(target(), mouse);
            }
            break;
        default:
            break;
        }
    }

    void closeBox() {
        if (m_listener == nullptr || m_listener->closeRequested(target())) {
            m_exitRequested = true;
        }
    }

    void keyDown(Key::Code key, bool repeat) {
        if (m_listener != nullptr) {
            if (!repeat) {
                m_listener->keyDown(target(), key);
            }
            m_listener->keyPressed(target(), key);
        }
        const bool defaults = m_listener == nullptr || m_listener->defaultKeyHandlers();
        if (key == Key::Escape && !repeat && defaults) {
            m_exitRequested = true;
        }
    }

    void mouseButton(const SDL_MouseButtonEvent& button) {
        const bool down = button.type == SDL_MOUSEBUTTONDOWN;
        if (down) {
            m_buttons |= SDL_BUTTON(button.button);
        } else {
            m_buttons &= ~SDL_BUTTON(button.button);
        }
        if (m_listener == nullptr) {
            return;
        }
        const MouseState mouse = mouseState(button.x, button.y);
        if (down) {
            m_listener->mouseButtonDown(target(), mouse);
        } else {
            m_listener->mouseButtonUp(target(), mouse);
        }
    }

    // Window coordinates are buffer pixels: the window is never scaled.
    MouseState mouseState(int x, int y) const {
        return MouseState{(m_buttons & SDL_BUTTON_LMASK) != 0, (m_buttons & SDL_BUTTON_MMASK) != 0,
                          (m_buttons & SDL_BUTTON_RMASK) != 0, static_cast<float>(x),
                          static_cast<float>(y)};
    }

    std::string m_title;
    int m_width = 0;
    int m_height = 0;
    Output m_output = Output::Default;
    Mode m_mode = Mode::TrueColor;
    Listener* m_listener = nullptr;
    DisplayInterface* m_wrapper = nullptr;
    std::string m_error;

    bool m_usedSdl = false;
    bool m_videoStarted = false;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_source = nullptr;
    // Buttons held, as SDL's mask, kept from the events themselves so that
    // each callback sees the state of its own moment.
    std::uint32_t m_buttons = 0;
    bool m_exitRequested = false;
};

} // namespace

std::unique_ptr<DisplayInterface> displayFactory() {
    return std::make_unique<SdlDisplay>();
}

Display::Display() : m_internal(displayFactory()) {
    m_internal->setWrapper(this);
}
Display::~Display() = default;
bool Display::open(const char* title, int width, int height, Output output, Mode mode) {
    return m_internal->open(title, width, height, output, mode);
}
void Display::close() {
    m_internal->close();
}
bool Display::isOpen() const {
    return m_internal->isOpen();
}
bool Display::update(const std::uint32_t* pixels) {
    return m_internal->update(pixels);
}
void Display::setListener(Listener* listener) {
    m_internal->setListener(listener);
}
Listener* Display::listener() const {
    return m_internal->listener();
}
void Display::setWrapper(DisplayInterface* wrapper) {
    m_internal->setWrapper(wrapper);
}
DisplayInterface* Display::wrapper() const {
    return m_internal->wrapper();
}
const char* Display::title() const {
    return m_internal->title();
}
int Display::width() const {
    return m_internal->width();
}
int Display::height() const {
    return m_internal->height();
}
Output Display::output() const {
    return m_internal->output();
}
Mode Display::mode() const {
    return m_internal->mode();
}
const std::string& Display::error() const {
    return m_internal->error();
}

} // namespace PixelToaster
