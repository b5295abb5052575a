/*
 * Runs programs for end-to-end tests as child processes with an adjusted environment, captures
 * their output, and acts on their X11 windows. spawn resolves the program against PATH and
 * prepares everything before forking. runCommand runs short helper tools (xdotool, xwininfo,
 * ImageMagick import) to the end under a deadline and collects their output through pipes. Program
 * keeps a long-running child whose output goes to temporary files that are removed when it is
 * destroyed. Window lookups, names, geometry, pointer actions and screenshots go through those
 * tools, while key presses, close requests and focus changes go straight to the X server through
 * XConnection, which turns X errors into a false result.
 */
#include "Harness.h"

#include <X11/Xlib.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
// Step between the non-blocking waitpid checks in runCommand and Program::waitForExit.
constexpr Milliseconds kPollInterval{10};

// Turns a waitpid status into one number the way shells do: a normal exit gives its code, a death
// by signal gives 128 plus the signal (SIGKILL, 9, gives 137), and anything else gives -1.
int decodeStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

// The current environment with the changes applied, as "NAME=value" lines.
std::vector<std::string> buildEnvironment(const Environment& changes) {
    std::vector<std::string> result;
    // An inherited entry is dropped when any change has its name, whether that change sets or
    // removes it. A change without a value therefore unsets the variable, and one with a value is
    // appended below, so {"HOME", "/x"} replaces the inherited HOME.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        const std::string name = line.substr(0, line.find('='));
        bool changed = false;
        for (const auto& change : changes) {
            changed = changed || change.first == name;
        }
        if (!changed) {
            result.push_back(line);
        }
    }
    for (const auto& change : changes) {
        if (change.second) {
            result.push_back(change.first + "=" + *change.second);
        }
    }
    return result;
}

// The pointers point into the given strings and end with the null entry that execve needs, so the
// strings must stay alive and unresized while the pointers are in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// Starts argv[0] (a path, or a name looked up in PATH) with its standard
// output and error on the given descriptors and standard input closed.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outFd,
            int errFd) {
    // Everything the child needs is made before the fork: after it only
    // async-signal-safe calls.
    std::vector<char*> args = pointers(argv);
    std::vector<char*> env = pointers(environment);
    std::vector<std::string> candidates;
    // A name without a slash is tried in each PATH directory in order, with an empty entry meaning
    // the current directory. PATH "/usr/bin::/bin" and "xdotool" give "/usr/bin/xdotool",
    // "./xdotool" and "/bin/xdotool"; without PATH, /usr/bin and /bin are tried.
    if (argv[0].find('/') != std::string::npos) {
        candidates.push_back(argv[0]);
    } else {
        const char* path = std::getenv("PATH");
        std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
        for (std::string dir; std::getline(dirs, dir, ':');) {
            candidates.push_back((dir.empty() ? "." : dir) + "/" + argv[0]);
        }
    }
    // Close-on-exec, so this descriptor disappears at exec; the copy that dup2 makes on descriptor
    // 0 does not carry the flag and stays.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(devNull, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // execve returns only when it fails, so the loop moves on to the next candidate; 127 is
        // the exit code shells use when no candidate could be started.
        for (const std::string& candidate : candidates) {
            ::execve(candidate.c_str(), args.data(), env.data());
        }
        _exit(127);
    }
    if (devNull >= 0) {
        ::close(devNull);
    }
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    return pid;
}

// mkstemp replaces the six X's and creates the file. The file is closed but left on disk for the
// caller to open and later remove.
std::string makeTempFile(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("mkstemp: " + std::string(std::strerror(errno)));
    }
    ::close(fd);
    return pattern;
}

// Returns the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string windowId(unsigned long window) {
    return std::to_string(window);
}

// A connection of its own for one request; an error (a window that is gone)
// makes the request fail instead of ending the test process.
class XConnection {
public:
    // The handler is installed before the display opens and the old one is kept for the
    // destructor. Xlib has one error handler per process, so the failure flag is static and each
    // new connection resets it.
    XConnection()
        : m_previous(XSetErrorHandler(&XConnection::noteError)), m_display(XOpenDisplay(nullptr)) {
        s_failed = false;
    }
    ~XConnection() {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
        XSetErrorHandler(m_previous);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return m_display; }
    // Waits for the server to handle everything sent; false on any error.
    bool sync() {
        // XSync sends the queued requests and waits for the server's replies, so any error they
        // cause reaches noteError before the flag is read.
        XSync(m_display, False);
        return !s_failed;
    }

private:
    // Returning records the error and lets Xlib carry on.
    static int noteError(Display*, XErrorEvent*) {
        s_failed = true;
        return 0;
    }

    static bool s_failed;
    XErrorHandler m_previous;
    Display* m_display;
};

bool XConnection::s_failed = false;

} // namespace

std::string blorvenPath() {
    return BLORVEN_PROGRAM;
}

// Runs a command to the end and returns its status, standard output and standard error. The status
// is -1 when the pipes cannot be made, the deadline passes, or the child cannot be waited for.
CommandResult runCommand(const std::vector<std::string>& argv, Milliseconds timeout) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec on every end means the child keeps only the two write ends that spawn moves
    // onto descriptors 1 and 2.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return {-1, "", std::strerror(errno)};
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return {-1, "", std::strerror(errno)};
    }
    // The parent closes its write ends at once, so a read returns end of file once the child, and
    // anything that inherited its output, has closed them.
    const pid_t pid = spawn(argv, buildEnvironment({}), outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    CommandResult result{-1, "", ""};
    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        // Each poll waits only for the time left: with a 5000 ms timeout and 1200 ms already gone,
        // poll gets 3800 ms.
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up also sets revents; the read that follows then returns 0 and closes that
            // stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Streams still open after a timeout or a failed poll are closed here.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    // The pipes are closed, so a command that outlives them is ended too.
    while (true) {
        // WNOHANG and a sleep, rather than a blocking wait, keep the deadline in force: a child
        // past it is sent SIGKILL on each round until it is reaped.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return result;
        }
        if (Clock::now() > deadline) {
            timedOut = true;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // A timed-out command reports -1, not the 137 its kill would decode to.
    result.status = timedOut ? -1 : decodeStatus(status);
    return result;
}

// Output goes to temporary files rather than pipes, so the child cannot block on a full pipe and
// its output can be read at any point while it runs.
Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const Environment& environment)
    : m_outPath(makeTempFile("e2e-out")), m_errPath(makeTempFile("e2e-err")) {
    // The parent closes its copies after spawn, including when spawn throws, which leaves the
    // child as the only writer.
    const int outFd = ::open(m_outPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const int errFd = ::open(m_errPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
        m_pid = spawn(argv, buildEnvironment(environment), outFd, errFd);
    } catch (...) {
        ::close(outFd);
        ::close(errFd);
        throw;
    }
    ::close(outFd);
    ::close(errFd);
}

// The child is killed and reaped before its output files are removed; kill does nothing once the
// status is known.
Program::~Program() {
    kill();
    ::unlink(m_outPath.c_str());
    ::unlink(m_errPath.c_str());
}

// Checks every 10 ms until the child is reaped or the deadline passes. The status is stored, so
// later calls return it without another waitpid. A zero timeout makes one check; an empty result
// means the child is still running, and -1 means waitpid failed.
std::optional<int> Program::waitForExit(Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = decodeStatus(status);
            break;
        }
        if (done < 0 && errno != EINTR) {
            m_status = -1;
            break;
        }
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return m_status;
}

bool Program::running() {
    // Records the exit status as a side effect when the child has ended.
    return !waitForExit(Milliseconds{0});
}

// SIGKILL is followed by a blocking wait, retried when interrupted, so the child is reaped before
// this returns; the stored status is then usually 137.
void Program::kill() {
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = decodeStatus(status);
    }
}

// Reads the file as it is at this moment, so output the child has not flushed yet is missing.
std::string Program::standardOutput() const {
    return readFile(m_outPath);
}
std::string Program::standardError() const {
    return readFile(m_errPath);
}

unsigned long Program::waitForWindow(const std::string& title, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The do-while searches at least once even with a zero timeout. A child that has exited ends
    // the wait at once with 0, as does the deadline; searches are 50 ms apart.
    do {
        if (!running()) {
            return 0;
        }
        // A zero timeout makes findWindow run xdotool exactly once.
        if (const unsigned long window = findWindow(m_pid, title, Milliseconds{0})) {
            return window;
        }
        std::this_thread::sleep_for(Milliseconds{50});
    } while (Clock::now() < deadline);
    return 0;
}

unsigned long findWindow(pid_t pid, const std::string& title, Milliseconds timeout) {
    // xdotool matches names by regular expression: quote the title.
    std::string pattern = "^";
    // Each regex special character gets a backslash and the pattern is anchored at both ends: the
    // title "a.b (1)" becomes "^a\.b \(1\)$".
    for (const char c : title) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '$';
    const auto deadline = Clock::now() + timeout;
    while (true) {
        const CommandResult found = runCommand(
            {"xdotool", "search", "--all", "--pid", std::to_string(pid), "--name", pattern});
        if (found.status == 0) {
            std::istringstream ids(found.out);
            unsigned long window = 0;
            // SDL's window is the only one of the process with this title.
            while (ids >> window) {
                // Each candidate id's name is compared exactly with the title.
                if (windowName(window) == title) {
                    return window;
                }
            }
        }
        // Gives 0 when nothing has matched by the deadline.
        if (Clock::now() >= deadline) {
            return 0;
        }
        std::this_thread::sleep_for(Milliseconds{50});
    }
}

Geometry windowGeometry(unsigned long window) {
    const CommandResult info = runCommand({"xwininfo", "-id", windowId(window)});
    // Any field xwininfo does not report stays -1, and all four stay -1 when xwininfo fails.
    Geometry geometry{-1, -1, -1, -1};
    if (info.status != 0) {
        return geometry;
    }
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
        // atoi skips the spaces after the label and reads the number, so "  Width: 640" sets width
        // to 640.
        const auto value = [&line](const char* label, int& field) {
            const std::size_t at = line.find(label);
            if (at != std::string::npos) {
                field = std::atoi(line.c_str() + at + std::strlen(label));
            }
        };
        value("Absolute upper-left X:", geometry.x);
        value("Absolute upper-left Y:", geometry.y);
        value("Width:", geometry.width);
        value("Height:", geometry.height);
    }
    return geometry;
}

std::string windowName(unsigned long window) {
    const CommandResult name = runCommand({"xdotool", "getwindowname", windowId(window)});
    // A failed command gives an empty name; the single trailing newline of xdotool's output is
    // dropped.
    std::string text = name.status == 0 ? name.out : "";
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// key is an X keysym name such as "Return" or "a"; a press and then a release are sent straight to
// the window.
bool pressKey(unsigned long window, const std::string& key) {
    XConnection connection;
    Display* display = connection.display();
    if (display == nullptr) {
        return false;
    }
    const KeySym keysym = XStringToKeysym(key.c_str());
    // keycode 0 means the name is unknown or its keysym has no key in the current keyboard
    // mapping; nothing is sent then.
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
        return false;
    }
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    event.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, &event);
    // The press and the release are the same event, differing only in type.
    event.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, &event);
    // False when the server reported an error, for example for a window that no longer exists.
    return connection.sync();
}

// x and y go to xdotool mousemove together with --window and the window id.
bool movePointer(unsigned long window, int x, int y) {
    return runCommand({"xdotool", "mousemove", "--window", windowId(window), std::to_string(x),
                       std::to_string(y)})
               .status == 0;
}

// Clicks wherever the pointer is now; X numbers buttons 1 for left and 3 for right.
bool click(int button) {
    return runCommand({"xdotool", "click", std::to_string(button)}).status == 0;
}

// Sends WM_DELETE_WINDOW under WM_PROTOCOLS, the message a window manager sends when the user
// closes a window, so the program sees an ordinary close request.
bool requestClose(unsigned long window) {
    XConnection connection;
    Display* display = connection.display();
    if (display == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes the data five longs: first the protocol atom, then a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // True only if XSendEvent accepted the event and the server reported no error.
    return connection.sync() && sent != 0;
}

bool focus(unsigned long window) {
    XConnection connection;
    if (connection.display() == nullptr) {
        return false;
    }
    // Window 0 becomes None; RevertToNone leaves no focus if the window goes away.
    XSetInputFocus(connection.display(), window != 0 ? window : None, RevertToNone, CurrentTime);
    return connection.sync();
}

Screenshot screenshot(unsigned long window) {
    // import writes the window to standard output as binary PPM with 8-bit samples; any failure
    // gives an empty Screenshot.
    const CommandResult shot =
        runCommand({"import", "-silent", "-window", windowId(window), "-depth", "8", "ppm:-"});
    if (shot.status != 0) {
        return {};
    }
    return parsePpm(shot.out);
}

// Accepts only binary P6 data; a bad header or too few sample bytes gives an empty Screenshot.
Screenshot parsePpm(const std::string& data) {
    std::size_t at = 0;
    // The header's four fields, each after white space or a comment line.
    const auto field = [&data, &at]() -> long {
        while (at < data.size()) {
            if (data[at] == '#') {
                while (at < data.size() && data[at] != '\n') {
                    ++at;
                }
            } else if (std::isspace(static_cast<unsigned char>(data[at])) != 0) {
                ++at;
            } else {
                break;
            }
        }
        // Digits are read as a decimal number. Exceeding 2^24 (16777216) stops at once with -1, so
        // the value cannot overflow; no digits also gives -1.
        long value = 0;
        bool any = false;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])) != 0) {
            value = value * 10 + (data[at] - '0');
            any = true;
            ++at;
            if (value > (1L << 24)) {
                return -1;
            }
        }
        return any ? value : -1;
    };
    if (data.compare(0, 2, "P6") != 0) {
        return {};
    }
    at = 2;
    const long width = field();
    const long height = field();
    const long maxValue = field();
    if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 65535 || at >= data.size()) {
        return {};
    }
    ++at; // the single white-space character before the samples
    // With a maximum above 255, each sample takes two bytes, most significant first.
    const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Width and height are each at most 2^24, so count * 6 stays below 2^51 and cannot overflow a
    // 64-bit size_t.
    if (data.size() - at < count * 3 * sampleBytes) {
        return {};
    }
    const auto sample = [&](std::size_t index) -> std::uint8_t {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
        const long raw =
            sampleBytes == 1 ? bytes[index] : (bytes[2 * index] << 8) | bytes[2 * index + 1];
        // Scales to 0..255 with rounding. With maxValue 255 every sample stays the same; with
        // 65535, the sample 32768 gives (32768*255 + 32767) / 65535 = 128.
        return static_cast<std::uint8_t>((raw * 255 + maxValue / 2) / maxValue);
    };
    Screenshot result;
    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    result.pixels.resize(count);
    // Pixels are row-major, and pixel i takes samples 3i, 3i+1 and 3i+2 as red, green and blue.
    for (std::size_t i = 0; i < count; ++i) {
        result.pixels[i] = Rgb{sample(3 * i), sample(3 * i + 1), sample(3 * i + 2)};
    }
    return result;
}

} // namespace e2e
