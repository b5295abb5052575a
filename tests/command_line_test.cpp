// The window size from the command line: atoi's reading, the silent floor of
// 300, the default for any other argument count, and the refusals of sizes
// that cairo or a 32-bit integer cannot hold.

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One table row: the arguments that follow the program name, and either the expected size or the
// exact refusal message.
struct Case {
    const char* name;
    std::vector<const char*> arguments; // after the program name
    std::int32_t width;
    std::int32_t height;
    const char* error; // empty when accepted
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// Only exactly two arguments are read. Any other count gives 1280 by 800 and ignores the values,
// even one that would be refused. An accepted side is raised to at least 300, and a side above
// 32767 is refused, so "299" becomes 300 and "32768" is refused. The message quotes the digits
// without leading zeros or trailing characters. When both sides are refused, only the width is
// named.
const Case kCases[] = {
    {"NoArguments", {}, 1280, 800, ""},
    {"OneArgument", {"640"}, 1280, 800, ""},
    {"ThreeArguments", {"640", "480", "1"}, 1280, 800, ""},
    {"ThreeArgumentsIgnoreARefusedValue", {"40000", "480", "1"}, 1280, 800, ""},
    {"PlainSize", {"640", "480"}, 640, 480, ""},
    {"BelowMinimumBecomesMinimum", {"299", "301"}, 300, 301, ""},
    {"MinimumKept", {"300", "300"}, 300, 300, ""},
    {"NegativeAndZero", {"-5", "0"}, 300, 300, ""},
    {"WordsCountAsZero", {"wide", "tall"}, 300, 300, ""},
    {"EmptyCountsAsZero", {"", ""}, 300, 300, ""},
    {"DigitsUpToTheFirstOtherCharacter", {"800abc", "600"}, 800, 600, ""},
    {"DecimalPointEndsTheNumber", {"640.9", "480e2"}, 640, 480, ""},
    {"LeadingWhiteSpaceAndPlus", {" +640", "\t\n480"}, 640, 480, ""},
    {"SignThenSpaceIsNotANumber", {"+ 640", "--480"}, 300, 300, ""},
    {"LeadingZeros", {"000640", "-0"}, 640, 300, ""},
    {"LargestSideAccepted", {"32767", "32767"}, 32767, 32767, ""},
    {"NegativeBeyondTheLimitStillFitsAndIsRaised", {"-40000", "-2147483648"}, 300, 300, ""},
    {"WidthAboveTheLargestSide",
     {"40000", "480"},
     0,
     0,
     "blorven: window width 40000 is larger than 32767 pixels"},
    {"HeightOneAboveTheLargestSide",
     {"640", "32768"},
     0,
     0,
     "blorven: window height 32768 is larger than 32767 pixels"},
    {"WidthJustPastInt32",
     {"2147483648", "480"},
     0,
     0,
     "blorven: window width 2147483648 is larger than 32767 pixels"},
    {"HeightFarPastInt64",
     {"640", " 000123456789012345678901234567890xyz"},
     0,
     0,
     "blorven: window height 123456789012345678901234567890 is larger than 32767 pixels"},
    {"WidthJustBelowInt32",
     {"-2147483649", "480"},
     0,
     0,
     "blorven: window width -2147483649 does not fit a 32-bit integer (least -2147483648)"},
    {"BothRefusedNamesTheWidth",
     {"99999999999", "99999999999"},
     0,
     0,
     "blorven: window width 99999999999 is larger than 32767 pixels"},
};

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, GivesSizeOrRefusal) {
    const Case& c = GetParam();
    // Built like main's argv: the program name first, which every error message starts with, and a
    // null after the last argument.
    std::vector<const char*> argv = {"blorven"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.push_back(nullptr);

    // argc leaves out the trailing null, so two arguments give an argc of 3.
    const CommandLine result = parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());

    EXPECT_EQ(result.error, c.error);
    // A refused case's width and height are not compared.
    if (std::string(c.error).empty()) {
        EXPECT_EQ(result.width, c.width);
        EXPECT_EQ(result.height, c.height);
    }
}

// Each test is named after its case, so the case names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
