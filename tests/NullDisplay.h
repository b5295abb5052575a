/*
 * Every override is a no-op or a fixed answer: open always fails, update returns false, a listener
 * or wrapper handed in is dropped, and the reported size is zero by zero.
 */
#pragma once

// A display that is never opened: what the world's input callbacks are
// handed in headless tests. They do not read it.

#include "PixelToaster.h"

#include <string>

class NullDisplay final : public PixelToaster::DisplayInterface {
public:
    bool open(const char*, int, int, PixelToaster::Output, PixelToaster::Mode) override {
        return false;
    }
    void close() override {}
    bool isOpen() const override { return false; }
    bool update(const std::uint32_t*) override { return false; }
    void setListener(PixelToaster::Listener*) override {}
    PixelToaster::Listener* listener() const override { return nullptr; }
    void setWrapper(PixelToaster::DisplayInterface*) override {}
    PixelToaster::DisplayInterface* wrapper() const override { return nullptr; }
    const char* title() const override { return ""; }
    int width() const override { return 0; }
    int height() const override { return 0; }
    PixelToaster::Output output() const override { return PixelToaster::Output::Default; }
    PixelToaster::Mode mode() const override { return PixelToaster::Mode::TrueColor; }
    const std::string& error() const override { return m_error; }

private:
    // Kept as a member so that error() can return a reference that outlives the call; no method
    // writes to it.
    std::string m_error;
};
