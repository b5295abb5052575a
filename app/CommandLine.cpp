/*
 * Reads the window width and height as atoi would, but in 64 bits with a fit check, and applies
 * the size limits. readDecimal scans one argument, readSize turns it into a size or a message, and
 * parseCommandLine reads the width before the height.
 */
#include "CommandLine.h"

#include <cstdint>
#include <limits>

namespace {

// A decimal number as atoi reads it, without atoi's undefined behaviour on
// overflow: `digits` keeps the number's text for a message.
struct Decimal {
    std::int64_t value;
    bool fits;
    std::string digits;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

Decimal readDecimal(const char* text) {
    while (isSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Leading zeros are dropped from the text kept for messages, but the last digit stays: "007"
    // keeps "7" and "000" keeps "0".
    while (*text == '0' && isDigit(text[1])) {
        ++text;
    }
    // Past 2^31 in magnitude nothing fits; stop adding, keep counting text.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    std::string digits = negative ? "-" : "";
    for (; isDigit(*text); ++text) {
        digits += *text;
        // Once magnitude passes 2^31 it stops growing, at most 2^31 * 10 + 9, well inside int64
        // and already outside int32 for either sign.
        if (magnitude <= kBeyond) {
            magnitude = magnitude * 10 + (*text - '0');
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    const bool fits = value >= std::numeric_limits<std::int32_t>::min() &&
                      value <= std::numeric_limits<std::int32_t>::max();
    return {value, fits, digits};
}

// Sets size, or error when the value is refused.
void readSize(const char* text, const char* name, std::int32_t& size, std::string& error) {
    const Decimal number = readDecimal(text);
    // Example: "12" gives 300, "abc" reads as 0 and gives 300, and "40000" fits int32 but takes
    // the larger-than message.
    if (number.fits && number.value <= kMaximumSize) {
        size = number.value < kMinimumSize ? kMinimumSize : static_cast<std::int32_t>(number.value);
    } else if (number.value > 0) {
        error = "blorven: window " + std::string(name) + " " + number.digits + " is larger than " +
                std::to_string(kMaximumSize) + " pixels";
    } else {
        error = "blorven: window " + std::string(name) + " " + number.digits +
                " does not fit a 32-bit integer (least " +
                std::to_string(std::numeric_limits<std::int32_t>::min()) + ")";
    }
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result{kDefaultWidth, kDefaultHeight, ""};
    if (argc != 3) {
        return result;
    }
    readSize(argv[1], "width", result.width, result.error);
    // The height is read only after the width is accepted, so a message names the first refused
    // value.
    if (result.error.empty()) {
        readSize(argv[2], "height", result.height, result.error);
    }
    return result;
}
