// The one reading of a whole decimal number in bounds: what it takes and what it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/decimal_number.h"

namespace {

constexpr uint64_t kMax64 = UINT64_MAX;

TEST(DecimalNumber, ReadsDigitsInBoundsAndNothingElse) {
    struct Case {
        std::string_view text;
        uint64_t min;
        uint64_t max;
        std::optional<uint64_t> number;
    };
    const Case cases[] = {
        {"0", 0, 10, 0},
        {"7", 0, 10, 7},
        {"10", 0, 10, 10},
        {"007", 0, 10, 7},  // leading zeros are the same number
        {"2", 2, 4, 2},
        {"4", 2, 4, 4},
        {"999999999999", 0, 999'999'999'999, 999'999'999'999},
        {"18446744073709551615", 0, kMax64, kMax64},
        {"4294967295", 0, UINT32_MAX, UINT32_MAX},
        // Out of bounds, however many digits.
        {"11", 0, 10, std::nullopt},
        {"1", 2, 4, std::nullopt},
        {"5", 2, 4, std::nullopt},
        {"22", 2, 4, std::nullopt},
        {"1000000000000", 0, 999'999'999'999, std::nullopt},
        {"4294967296", 0, UINT32_MAX, std::nullopt},
        {"18446744073709551616", 0, kMax64, std::nullopt},
        {"99999999999999999999999", 0, kMax64, std::nullopt},
        {"0000000000000000000000001", 0, 1, 1},
        // Not a number as a command line writes one.
        {"", 0, 10, std::nullopt},
        {"-1", 0, 10, std::nullopt},
        {"+1", 0, 10, std::nullopt},
        {" 1", 0, 10, std::nullopt},
        {"1 ", 0, 10, std::nullopt},
        {"1e3", 0, 10000, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"1.0", 0, 10, std::nullopt},
        {"1_000", 0, 10000, std::nullopt},
        {"\xd9\xa1", 0, 10, std::nullopt},  // an Arabic-Indic one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' in " << c.min << ".." << c.max);
        EXPECT_EQ(ParseDecimal(c.text, c.min, c.max), c.number);
    }
}

}  // namespace
