// Placeholder until the SDL2 backend lands: a display that never opens.
#include "PixelToaster.h"

namespace PixelToaster {
namespace {

class NullDisplay final : public DisplayInterface {
public:
    bool open(const char*, int, int, Output, Mode) override {
        m_error = "no display backend";
        return false;
    }
    void close() override {}
    bool isOpen() const override { return false; }
    bool update(const std::uint32_t*) override { return false; }
    void setListener(Listener* listener) override { m_listener = listener; }
    Listener* listener() const override { return m_listener; }
    void setWrapper(DisplayInterface* wrapper) override { m_wrapper = wrapper; }
    DisplayInterface* wrapper() const override { return m_wrapper; }
    const char* title() const override { return ""; }
    int width() const override { return 0; }
    int height() const override { return 0; }
    Output output() const override { return Output::Default; }
    Mode mode() const override { return Mode::TrueColor; }
    const std::string& error() const override { return m_error; }

private:
    Listener* m_listener = nullptr;
    DisplayInterface* m_wrapper = nullptr;
    std::string m_error;
};

} // namespace

std::unique_ptr<DisplayInterface> displayFactory() { return std::make_unique<NullDisplay>(); }

Display::Display() : m_internal(displayFactory()) { m_internal->setWrapper(this); }
Display::~Display() = default;
bool Display::open(const char* title, int width, int height, Output output, Mode mode) {
    return m_internal->open(title, width, height, output, mode);
}
void Display::close() { m_internal->close(); }
bool Display::isOpen() const { return m_internal->isOpen(); }
bool Display::update(const std::uint32_t* pixels) { return m_internal->update(pixels); }
void Display::setListener(Listener* listener) { m_internal->setListener(listener); }
Listener* Display::listener() const { return m_internal->listener(); }
void Display::setWrapper(DisplayInterface* wrapper) { m_internal->setWrapper(wrapper); }
DisplayInterface* Display::wrapper() const { return m_internal->wrapper(); }
const char* Display::title() const { return m_internal->title(); }
int Display::width() const { return m_internal->width(); }
int Display::height() const { return m_internal->height(); }
Output Display::output() const { return m_internal->output(); }
Mode Display::mode() const { return m_internal->mode(); }
const std::string& Display::error() const { return m_internal->error(); }

} // namespace PixelToaster
