/*
 * Checks a six-byte floating-point number with a 40-bit significand: byte layout, conversion from
 * integers and decimal text, the four operations, ordering, truncation, printing, and the
 * computations a game makes with it. A nonzero value is m * 2^(e - 168), with m from 2^39 up to
 * 2^40 - 1 and e the first byte. Expected values come from exact pieces, built by TwoTo and Exact
 * out of small integers, so those helpers rest on the same multiplication, division and addition
 * that other tests examine. A randomized test avoids that dependence by judging each result in
 * 128-bit integers. Results are expected to be the nearest value, with halfway cases going away
 * from zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "game/real6.h"

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Seventeen
// digits are more than a 40-bit significand needs, so two different values do not print alike.
void PrintTo(const Real6& x, std::ostream* os) { *os << x.ToDecimal(17); }

namespace {

Real6 D(std::string_view text) { return Real6::FromDecimal(text); }

// 2^k, built by exact doublings or halvings.
Real6 TwoTo(int k) {
    // At most one of the loops runs. Multiplying or dividing by 2 changes the exponent and leaves
    // the significand alone, so nothing is rounded while k stays from -128 to 126. One step above
    // that range throws, and one below gives zero.
    Real6 r(1);
    for (; k > 0; --k) r = r * Real6(2);
    for (; k < 0; ++k) r = r / Real6(2);
    return r;
}

// The integer v (|v| < 2^62, with at most 40 significant bits), built from exact int32 pieces.
Real6 Exact(int64_t v) {
    // The bound on v keeps both pieces below 2^31, so each fits int32. For 2^40 + 2 the high piece
    // is 512 and the low piece 2, giving 512 * 2^31 + 2. With more than 40 significant bits the
    // final addition would round and the result would no longer be v.
    const int64_t magnitude = v < 0 ? -v : v;
    Real6 r = Real6(static_cast<int32_t>(magnitude >> 31)) * TwoTo(31) +
              Real6(static_cast<int32_t>(magnitude & 0x7fffffff));
    return v < 0 ? -r : r;
}

// Up to here each integer has its own value. From here to 2^41 the spacing is 2, so odd integers
// fall halfway between neighbours.
constexpr int64_t k2To40 = int64_t{1} << 40;

// ---------------------------------------------------------------------------------------------
// Layout

TEST(Real6Layout, BytesOfKnownValues) {
    using B = Real6::RawBytes;
    // The first byte is the exponent, and the other five hold the significand from its lowest byte
    // up, with the sign in place of the leading 1 bit. 10 is 1.25 * 2^3: the exponent is 129 + 3 =
    // 0x84, and the fraction .25 is the 0x20 in the last byte. For -0.75, which is -1.5 * 2^-1,
    // the last byte joins 0x40 for the half and 0x80 for the sign.
    struct Case {
        const char* name;
        Real6 value;
        B bytes;
    } const cases[] = {
        {"0", Real6(), B{0, 0, 0, 0, 0, 0}},
        {"1", Real6(1), B{0x81, 0, 0, 0, 0, 0}},
        {"-1", Real6(-1), B{0x81, 0, 0, 0, 0, 0x80}},
        {"3", Real6(3), B{0x82, 0, 0, 0, 0, 0x40}},
        {"10", Real6(10), B{0x84, 0, 0, 0, 0, 0x20}},
        {"0.5", D("0.5"), B{0x80, 0, 0, 0, 0, 0}},
        {"-0.75", D("-0.75"), B{0x80, 0, 0, 0, 0, 0xC0}},
        {"0.8", D("0.8"), B{0x80, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    };
    for (const Case& c : cases) {
        // The bytes are compared themselves, because equality of values also accepts a zero with
        // other bytes behind it.
        EXPECT_EQ(c.value.Raw(), c.bytes) << c.name;
        EXPECT_EQ(Real6::FromRaw(c.bytes), c.value) << c.name;
    }
}

TEST(Real6Layout, FieldsAndZeroWithJunkBytes) {
    const Real6 x = D("-0.8");
    // 128 - 168 = -40, so the magnitude is 0xCCCCCCCCCD * 2^-40. Significand() puts the leading 1
    // back where the stored bytes keep the sign.
    EXPECT_EQ(x.Exponent(), 128);
    EXPECT_TRUE(x.IsNegative());
    EXPECT_EQ(x.Significand(), 0xCCCCCCCCCDu);

    // Exponent byte 0 is the value 0 whatever the other bytes hold.
    const Real6 junk = Real6::FromRaw({0, 0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_TRUE(junk.IsZero());
    // The last byte, 0x9A, has its sign bit set, so the sign has to be read together with the
    // exponent byte.
    EXPECT_FALSE(junk.IsNegative());
    EXPECT_EQ(junk.Significand(), 0u);
    EXPECT_EQ(junk, Real6());
    EXPECT_EQ(junk + Real6(5), Real6(5));
    // Raw() is compared here because == would also pass if the junk bytes were carried into the
    // product.
    EXPECT_EQ((junk * Real6(5)).Raw(), Real6().Raw());
    EXPECT_EQ(junk.Trunc(), 0);
}

// ---------------------------------------------------------------------------------------------
// Integers

TEST(Real6FromInt, ExactAtInt16AndInt32Extremes) {
    // The values sit on both sides of the int16 limits and at the ends of int32. (1 << 24) + 1 is
    // the first positive integer that a 24-bit significand cannot hold, so a detour through float
    // would show.
    const int32_t values[] = {0,
                              1,
                              -1,
                              std::numeric_limits<int16_t>::min(),
                              std::numeric_limits<int16_t>::max(),
                              std::numeric_limits<int16_t>::min() - 1,
                              std::numeric_limits<int16_t>::max() + 1,
                              (1 << 24) + 1,
                              std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::min() + 1,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::max() - 1};
    for (int32_t v : values) {
        const Real6 x(v);
        // Trunc() gives an optional, so this comparison also fails when it is empty.
        EXPECT_EQ(x.Trunc(), v) << v;
        EXPECT_EQ(x.IsNegative(), v < 0) << v;
        if (v == 0) {
            EXPECT_TRUE(x.IsZero());
            continue;
        }
        // |v| == m * 2^(e - 168) exactly, with a normalized significand.
        const uint64_t magnitude =
            v < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{v}) : static_cast<uint64_t>(v);
        // A magnitude of at most 2^31 has at most 32 bits, so filling 40 bits takes a shift of 8
        // or more. For 1 the exponent is 129 and the shift 39; for -2^31 they are 160 and 8. The
        // assertion also keeps a negative count out of the shift that follows.
        ASSERT_GE(168 - x.Exponent(), 8) << v;
        EXPECT_EQ(magnitude << (168 - x.Exponent()), x.Significand()) << v;
        EXPECT_GE(x.Significand(), uint64_t{1} << 39) << v;
    }
}

TEST(Real6FromInt, PrintsExtremesTo17Digits) {
    // Trailing zeros are printed to reach the digits asked for: ten before the point leave seven
    // after it, and the five of 32768 leave twelve.
    EXPECT_EQ(Real6(std::numeric_limits<int32_t>::min()).ToDecimal(17), "-2147483648.0000000");
    EXPECT_EQ(Real6(std::numeric_limits<int32_t>::max()).ToDecimal(17), "2147483647.0000000");
    EXPECT_EQ(Real6(std::numeric_limits<int16_t>::min()).ToDecimal(17), "-32768.000000000000");
    EXPECT_EQ(Real6(std::numeric_limits<int16_t>::max()).ToDecimal(17), "32767.000000000000");
}

// ---------------------------------------------------------------------------------------------
// Decimal constants

// Held at compile time.
constexpr Real6 k0_8 = Real6::FromDecimal("0.8");
// Being constexpr, these are parsed by the compiler, and a text that FromDecimal rejects by
// throwing would not compile.
constexpr Real6 k0_525 = Real6::FromDecimal("0.525");
constexpr Real6 k0_665 = Real6::FromDecimal("0.665");
constexpr Real6 k0_43 = Real6::FromDecimal("0.43");
constexpr Real6 k0_9233 = Real6::FromDecimal("0.9233333333333");
constexpr Real6 k0_975 = Real6::FromDecimal("0.975");
constexpr Real6 k8 = Real6::FromDecimal("8");
constexpr Real6 k174 = Real6::FromDecimal("174");
constexpr Real6 k800 = Real6::FromDecimal("800");
constexpr Real6 k5 = Real6::FromDecimal("5");
constexpr Real6 k1_0 = Real6::FromDecimal("1.0");
constexpr Real6 k3_0 = Real6::FromDecimal("3.0");
static_assert(Real6::FromDecimal("0.5") == Real6(1) / Real6(2));
// The held 0.8 lies slightly above 0.8, so 640 times it cannot come out below 512 and truncate to
// 511.
static_assert(k3_0 == Real6(3) && (k0_8 * Real6(640)).Trunc() == 512);

TEST(Real6Constants, HeldFractionsPrintedTo17Digits) {
    // Between 1/2 and 1 the values lie 2^-40 apart, so a held fraction is off by at most 2^-41,
    // about 4.5e-13. The direction matters to the game's truncations: 0.8 and 0.975 are held
    // slightly high, the other four slightly low.
    struct Case {
        Real6 held;
        const char* printed;
    } const cases[] = {
        {k0_8, "0.80000000000018190"},    {k0_525, "0.52499999999963620"},
        {k0_665, "0.66499999999996362"},  {k0_43, "0.42999999999983629"},
        {k0_9233, "0.92333333333317569"}, {k0_975, "0.97500000000036380"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.held.ToDecimal(17), c.printed);
}

TEST(Real6Constants, IntegerConstantsAreExact) {
    EXPECT_EQ(k8, Real6(8));
    EXPECT_EQ(k174, Real6(174));
    EXPECT_EQ(k800, Real6(800));
    EXPECT_EQ(k5, Real6(5));
    EXPECT_EQ(k1_0, Real6(1));
    EXPECT_EQ(k3_0, Real6(3));
    // A sign, a point with digits on just one side, and leading or trailing zeros are all
    // accepted.
    EXPECT_EQ(D("-5"), Real6(-5));
    EXPECT_EQ(D("+5."), Real6(5));
    EXPECT_EQ(D("0003.000"), Real6(3));
    EXPECT_EQ(D(".25"), Real6(1) / Real6(4));
    EXPECT_EQ(D("-0.0"), Real6());
    // Zero has no sign of its own, so the minus in the text is dropped.
    EXPECT_FALSE(D("-0.0").IsNegative());
}

TEST(Real6FromDecimal, NearestValueHalfwayAwayFromZero) {
    // 2^40 + 1 and 2^40 + 3 lie halfway between neighbours 2 apart.
    EXPECT_EQ(D("1099511627777"), Exact(k2To40 + 2));
    // The two ties together tell this rule from rounding to an even significand, which would take
    // 2^40 for the first and 2^40 + 4 for this one.
    EXPECT_EQ(D("1099511627779"), Exact(k2To40 + 4));
    // The magnitude is what rounds up, so a negative tie moves down, away from zero.
    EXPECT_EQ(D("-1099511627777"), Exact(-(k2To40 + 2)));
    // These texts miss the tie by 10^-7 on either side, so the digits after the point have to take
    // part in the decision although no value near 2^40 can hold them.
    EXPECT_EQ(D("1099511627776.9999999"), Exact(k2To40));
    EXPECT_EQ(D("1099511627777.0000001"), Exact(k2To40 + 2));
    // 1 + 2^-40 lies halfway between 1 and 1 + 2^-39.
    EXPECT_EQ(D("1.0000000000009094947017729282379150390625"), Real6(1) + TwoTo(-39));
    // The last digit puts this text 10^-40 below the tie. Parsing through a double, or dropping
    // the later digits, would lose that difference.
    EXPECT_EQ(D("1.0000000000009094947017729282379150390624"), Real6(1));
    // Beyond the range: the smallest magnitude is 2^-128, the largest just below 2^127.
    EXPECT_EQ(D("0.0000000000000000000000000000000000000029387358770557188"), TwoTo(-128));
    // A magnitude too small to hold becomes zero without an error, while one too large throws:
    // 10^40 is far above 2^127, which is about 1.7 * 10^38.
    EXPECT_TRUE(D("0.000000000000000000000000000000000000001").IsZero());
    EXPECT_THROW(D("1" + std::string(40, '0')), std::overflow_error);
}

TEST(Real6FromDecimal, RejectsTextThatIsNoDecimalNumber) {
    // A sign or a point without any digit is not a number, and exponents, hexadecimal, blanks and
    // commas are not accepted either.
    for (const char* text :
         {"", "-", ".", "+.", "1.2.3", "1e5", "0x10", " 1", "1 ", "--1", "1,5"}) {
        EXPECT_THROW(D(text), std::invalid_argument) << '"' << text << '"';
    }
    EXPECT_THROW(D(std::string(Real6::kMaxDecimalDigits + 1, '1')), std::invalid_argument);
    // Counting the zero before the point, this text has exactly kMaxDecimalDigits digits, the
    // longest that the test above leaves acceptable.
    EXPECT_NO_THROW(D("0." + std::string(Real6::kMaxDecimalDigits - 1, '9')));
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

TEST(Real6Arithmetic, RoundingAtAndJustOffHalfway) {
    const Real6 half = D("0.5");
    // Small offsets that move an operand just off a tie and are still held exactly when added to
    // 1/2 or 1/4.
    const Real6 e20 = TwoTo(-20), e30 = TwoTo(-30);
    // 2^20 + 1 is chosen because its square needs 41 bits, one more than the significand has.
    const Real6 a20 = Real6((1 << 20) + 1);
    // Each row computes its result while the table is built and is compared afterwards. Expected
    // values such as TwoTo(39) - half use the arithmetic under test, but only where the answer is
    // exact: 2^39 - 1/2 needs just 40 bits.
    struct Case {
        const char* name;
        Real6 result, expected;
    } const cases[] = {
        // 2^40 - 2 + 1/2: halfway between 2^40 - 2 and 2^40 - 1.
        {"sum at tie", Exact(k2To40 - 2) + half, Exact(k2To40 - 1)},
        {"sum below tie", Exact(k2To40 - 2) + (half - e20), Exact(k2To40 - 2)},
        {"sum above tie", Exact(k2To40 - 2) + (half + e20), Exact(k2To40 - 1)},
        {"negative sum at tie", Exact(-(k2To40 - 2)) - half, Exact(-(k2To40 - 1))},
        // Above 2^40 the spacing is 2.
        {"sum into next binade", Exact(k2To40 - 1) + Real6(2), Exact(k2To40 + 2)},
        // Just below 2^39 the spacing halves to 1/2: 2^39 - 1/4 is halfway.
        {"difference at tie", TwoTo(39) - half * half, TwoTo(39)},
        {"difference below tie", TwoTo(39) - (half * half + e30), TwoTo(39) - half},
        {"difference above tie", TwoTo(39) - (half * half - e30), TwoTo(39)},
        {"difference of a negligible part", TwoTo(39) - TwoTo(-60), TwoTo(39)},
        {"sum of a negligible part", TwoTo(39) + TwoTo(-60), TwoTo(39)},
        // (2^20 + 1)^2 = 2^40 + 2^21 + 1: halfway in the spacing 2.
        {"product at tie", a20 * a20, Exact(k2To40 + (1 << 21) + 2)},
        {"negative product at tie", -a20 * a20, Exact(-(k2To40 + (1 << 21) + 2))},
        // 2^41 + ... with spacing 4: remainders 1 (below half), 2 (half), 3 (above).
        {"product below tie", Real6((1 << 21) + 1) * a20,
         Exact((k2To40 << 1) + (1 << 21) + (1 << 20))},
        {"product at tie 2", Real6((1 << 21) + 1) * Real6((1 << 20) + 2),
         Exact((k2To40 << 1) + (1 << 22) + (1 << 20) + 4)},
        {"product above tie", Real6((1 << 21) + 1) * Real6((1 << 20) + 3),
         Exact((k2To40 << 1) + 3 * (1 << 21) + (1 << 20) + 4)},
        // A quotient never lies exactly halfway; (2^40 - 1) / 2 is exact.
        {"exact quotient", Exact(k2To40 - 1) / Real6(2), TwoTo(39) - half},
        {"quotient rounded up", Real6(1) / Real6(3),
         D("0.33333333333348491578362882137298583984375")},
        {"quotient rounded down", Real6(1) / Real6(7),
         D("0.142857142857110375189222395420074462890625")},
        {"negative quotient", Real6(-1) / Real6(3), -(Real6(1) / Real6(3))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// Checks that `result` is the nearest value to the exact P / Q * 2^F, halfway cases away from
// zero, by comparing its distance to that of its two neighbours, all in exact integers.
::testing::AssertionResult IsNearest(Real6 result, __int128 p, __int128 q, int f) {
    // A zero result passes only if the exact value is zero, so callers must keep to operands whose
    // nonzero results do not underflow.
    if (result.IsZero()) {
        if (p == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "0 for a nonzero result";
    }
    // The result is sign * m * 2^power. Its larger neighbour is m + 1 at the same power, even when
    // that reaches 2^40. The smaller is m - 1, except at m = 2^39, where the binade below has half
    // the spacing and its top value is (2^40 - 1) * 2^(power - 1).
    const __int128 m = static_cast<__int128>(result.Significand());
    const int power = result.Exponent() - 168;
    const __int128 sign = result.IsNegative() ? -1 : 1;
    // Candidates as (significand, power): result, next larger magnitude, next smaller.
    struct Candidate {
        __int128 m;
        int power;
    } const self{m, power}, up{m + 1, power},
        down = m == (__int128{1} << 39) ? Candidate{(__int128{1} << 40) - 1, power - 1}
                                        : Candidate{m - 1, power};
    // down has the lowest power of the three candidates, so with this g no shift count below is
    // negative.
    const int g = std::min(f, down.power);
    // Distances are taken after multiplying both sides by q, so no division and no rounding takes
    // place. The common factor does not change which candidate is nearest.
    auto distance = [&](Candidate c) {
        const __int128 x = p << (f - g);
        const __int128 y = sign * c.m * q << (c.power - g);
        const __int128 d = x - y;
        return d < 0 ? -d : d;
    };
    const __int128 d0 = distance(self), du = distance(up), dd = distance(down);
    // The two comparisons differ on purpose. For the exact value 2^40 + 1, the result 2^40 + 2
    // ties with its smaller neighbour and passes, while 2^40 ties with its larger neighbour and
    // fails, because the tie should have gone up.
    if (d0 <= dd && d0 < du) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not the nearest value";
}

TEST(Real6Arithmetic, EveryResultIsTheNearestValue) {
    // The fixed seed repeats the same operands on each run, so a failure can be reproduced.
    std::mt19937_64 rng(20240601);
    // Significands biased toward the cases that round: edges of the binade and few bits.
    auto significand = [&]() -> uint64_t {
        const uint64_t lo = uint64_t{1} << 39;
        switch (rng() % 4) {
            case 0:
                return lo + rng() % 64;
            case 1:
                return (lo << 1) - 1 - rng() % 64;
            case 2:
                // Twelve random bits shifted by at most 27 stay below bit 39, the leading one.
                // Having few bits set makes exact ties likely in sums and products.
                return lo | ((rng() % (1 << 12)) << (rng() % 28));
            default:
                return lo | (rng() & (lo - 1));
        }
    };
    auto make = [&](int exponent) {
        const uint64_t m = significand();
        const bool negative = rng() % 2 != 0;
        // The leading 1 bit is removed and its place taken by the sign, as in the stored layout.
        // The loop below then writes the word from its lowest byte up.
        const uint64_t word = (m & ((uint64_t{1} << 39) - 1)) | (negative ? uint64_t{1} << 39 : 0);
        Real6::RawBytes raw{static_cast<uint8_t>(exponent)};
        for (int i = 1; i <= 5; ++i) raw[i] = static_cast<uint8_t>(word >> (8 * (i - 1)));
        return Real6::FromRaw(raw);
    };
    auto value = [](Real6 x) {
        const __int128 m = static_cast<__int128>(x.Significand());
        return x.IsNegative() ? -m : m;
    };
    for (int i = 0; i < 200000; ++i) {
        const int ea = 100 + static_cast<int>(rng() % 60);
        // Gaps beyond 40 put the smaller operand wholly below the last place of the larger one, so
        // the cases where it hardly counts are covered too.
        const int gap = static_cast<int>(rng() % 66);
        // The exponents run from 35 to 224. Products then have exponents from 100 + 35 - 129 = 6
        // to 159 + 224 - 128 = 255, so no operation here overflows or falls to zero by underflow.
        const Real6 a = make(ea), b = make(rng() % 2 ? ea - gap : ea + gap);
        const int pa = a.Exponent() - 168, pb = b.Exponent() - 168, low = std::min(pa, pb);
        // Both operands are brought to the lower power, where their sum and difference are plain
        // integers. A shift of at most 65 on a 40-bit significand fits easily in 128 bits.
        const __int128 sa = value(a) << (pa - low), sb = value(b) << (pb - low);
        ASSERT_TRUE(IsNearest(a + b, sa + sb, 1, low))
            << a.ToDecimal(17) << " + " << b.ToDecimal(17);
        ASSERT_TRUE(IsNearest(a - b, sa - sb, 1, low))
            << a.ToDecimal(17) << " - " << b.ToDecimal(17);
        ASSERT_TRUE(IsNearest(a * b, value(a) * value(b), 1, pa + pb))
            << a.ToDecimal(17) << " * " << b.ToDecimal(17);
        // The sign of b is moved to the numerator, which leaves the quotient as it was and keeps q
        // positive.
        const __int128 sign = b.IsNegative() ? -1 : 1;
        ASSERT_TRUE(IsNearest(a / b, sign * value(a), sign * value(b), pa - pb))
            << a.ToDecimal(17) << " / " << b.ToDecimal(17);
    }
}

TEST(Real6Arithmetic, ExponentRangeAndDivisionByZero) {
    const Real6 largest = Real6::FromRaw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    // The parentheses matter: adding the two 2^126 first would give 2^127 and throw.
    EXPECT_EQ(largest, TwoTo(126) + (TwoTo(126) - TwoTo(87)));  // (2^40 - 1) * 2^87
    EXPECT_THROW(largest + largest, std::overflow_error);
    EXPECT_THROW(TwoTo(126) * Real6(2), std::overflow_error);
    EXPECT_THROW(TwoTo(100) / TwoTo(-100), std::overflow_error);
    // The last place of the largest value rounds the sum past the range.
    EXPECT_THROW(largest + TwoTo(86), std::overflow_error);
    // Half of the last place is 2^86. This addend is just below that, so the sum rounds back to
    // the largest value.
    EXPECT_EQ(largest + (TwoTo(86) - TwoTo(47)), largest);

    const Real6 smallest = TwoTo(-128);
    // Exponent byte 0 means zero, so 1 is the smallest exponent of a nonzero value, and there are
    // no smaller values with fewer bits below it.
    EXPECT_EQ(smallest.Exponent(), 1);
    EXPECT_TRUE((smallest / Real6(2)).IsZero());
    EXPECT_TRUE((smallest * smallest).IsZero());
    // A negative result that underflows must become the all-zero bytes, with no sign bit left
    // behind.
    EXPECT_TRUE((-smallest / Real6(3)).Raw() == Real6().Raw());
    EXPECT_EQ(smallest - smallest, Real6());
    EXPECT_FALSE((smallest - smallest).IsNegative());

    EXPECT_THROW(Real6(1) / Real6(), std::domain_error);
    // The divisor is what decides: zero divided by zero throws like any other division by zero.
    EXPECT_THROW(Real6() / Real6(), std::domain_error);
    EXPECT_TRUE((Real6() / Real6(7)).IsZero());
}

TEST(Real6Arithmetic, OrderingByValue) {
    // The list must stay strictly ascending, since the order of two indexes serves as the expected
    // answer. The large and tiny negative values show that exponents count the other way round
    // below zero.
    const Real6 ascending[] = {-TwoTo(100), Real6(-3), Real6(-1), -TwoTo(-100), Real6(),
                               TwoTo(-100), k0_43,     k0_525,    Real6(1),     Real6(3)};
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j) << i << " vs " << j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Truncation

TEST(Real6Trunc, TowardZero) {
    // The negative rows tell truncation from rounding down, which would turn -1.5 into -2.
    struct Case {
        Real6 value;
        int32_t expected;
    } const cases[] = {
        {D("0.99"), 0},
        {D("-0.99"), 0},
        {D("1.5"), 1},
        {D("-1.5"), -1},
        {D("2.999"), 2},
        {D("-2.999"), -2},
        {TwoTo(-100), 0},
        {-TwoTo(-100), 0},
        {D("-419.9999"), -419},
        {Real6(-7), -7},
        {D("1000000.333"), 1000000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.Trunc(), c.expected) << c.value.ToDecimal(17);
}

// A value whose truncation does not fit in int32 is run-time error 207 for the game.
TEST(Real6Trunc, DoesNotFitInInt32) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        Real6 value;
        // Empty stands for a value that does not fit. The range applies to the truncated value, so
        // -2^31 - 1/2 still gives the minimum. 2^31 - 2^-9 is the largest value below 2^31, since
        // the spacing there is 2^-9.
        std::optional<int32_t> expected;
    } const cases[] = {
        {"2^31 - 1", Real6(max), max},
        {"2^31 - 2^-9", TwoTo(31) - TwoTo(-9), max},
        {"2^31", TwoTo(31), std::nullopt},
        {"2^31 + 1", TwoTo(31) + Real6(1), std::nullopt},
        {"-2^31", Real6(min), min},
        {"-2^31 - 1/2", Real6(min) - D("0.5"), min},
        {"-2^31 - 1", Real6(min) - Real6(1), std::nullopt},
        {"2^39", TwoTo(39), std::nullopt},
        {"-2^100", -TwoTo(100), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.Trunc(), c.expected) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Printing

TEST(Real6ToDecimal, RoundsToSignificantDigitsInPositionalNotation) {
    // The largest value below 1. Rounded to five digits it carries into a new leading digit, and
    // the output still has five digits in all: 1.0000.
    const Real6 belowOne = Real6(1) - TwoTo(-40);
    // Digits count from the first nonzero one, and places before the point that are rounded away
    // are filled with zeros, so 554 to two digits is 550. Ties go away from zero: 0.125 to two
    // digits is 0.13. A third is held in 41 decimals, so asking for 43 adds two zeros. For zero
    // itself, the 0 before the point counts as a digit.
    struct Case {
        Real6 value;
        int digits;
        std::string expected;
    } const cases[] = {
        {Real6(554), 17, "554.00000000000000"},
        {Real6(554), 3, "554"},
        {Real6(554), 2, "550"},
        {Real6(-554), 1, "-600"},
        {D("-1.5"), 17, "-1.5000000000000000"},
        {D("0.125"), 2, "0.13"},
        {D("-0.125"), 2, "-0.13"},
        {belowOne, 17, "0.99999999999909051"},
        {belowOne, 5, "1.0000"},
        {Real6(1) / Real6(3), 17, "0.33333333333348492"},
        {Real6(1) / Real6(3), 41, "0.33333333333348491578362882137298583984375"},
        {Real6(1) / Real6(3), 43, "0.3333333333334849157836288213729858398437500"},
        {TwoTo(70), 5, "1180600000000000000000"},
        {TwoTo(70), 22, "1180591620717411303424"},
        {TwoTo(-128), 17, "0." + std::string(38, '0') + "29387358770557188"},
        {Real6(), 17, "0.0000000000000000"},
        {Real6(), 1, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToDecimal(c.digits), c.expected);
    EXPECT_THROW(Real6(1).ToDecimal(0), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// The game's computations

TEST(Real6GameValues, StartPositions) {
    // trunc(W/8), trunc(W*0.8), trunc(W*0.525), trunc(W*0.665), trunc(W*0.43)
    struct Case {
        int32_t width;
        int32_t expected[5];
    } const cases[] = {
        {640, {80, 512, 336, 425, 275}},
        {800, {100, 640, 419, 532, 344}},
    };
    for (const Case& c : cases) {
        const Real6 w(c.width);
        // The order here must match the order of expected[].
        const Real6 computed[] = {w / k8, w * k0_8, w * k0_525, w * k0_665, w * k0_43};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(computed[i].Trunc(), c.expected[i]) << "W=" << c.width << " #" << i;
        }
    }
    // 640 * 0.525 lands exactly halfway and rounds up to 336; 800 * 0.525 stays below 420.
    EXPECT_EQ(Real6(640) * k0_525, Real6(336));
    // The held 0.525 is about 3.64e-13 too small. Times 640 that is 2.33e-10, exactly half the
    // spacing of 2^-31 below 336, and the tie goes up. Times 800 it is 2.91e-10, more than half,
    // so the product stays one place below 420 and truncates to 419.
    EXPECT_LT(Real6(800) * k0_525, Real6(420));
}

TEST(Real6GameValues, PlaygroundHeight) {
    // trunc(H * 0.9233333333333)
    struct Case {
        // Heights 350 and 480 give 323.17 and 443.2, well away from an integer; 600 is the one
        // where the rounding decides.
        int32_t height, expected;
    } const cases[] = {{350, 323}, {480, 443}, {600, 554}};
    for (const Case& c : cases) EXPECT_EQ((Real6(c.height) * k0_9233).Trunc(), c.expected);
    // The exact product falls short of 554 by a fraction of the last place and rounds to 554.
    EXPECT_EQ(Real6(600) * k0_9233, Real6(554));
}

TEST(Real6GameValues, LabelPositions) {
    // x = trunc((174 * v / 800) * W), division first; y = trunc(H * 0.975) - 5
    struct XCase {
        int32_t width, expected[4];
    } const xs[] = {{640, {139, 278, 417, 556}}, {800, {174, 348, 522, 696}}};
    for (const XCase& c : xs) {
        for (int v = 1; v <= 4; ++v) {
            // The rounding of the quotient must not push the product below an integer. With v = 1
            // and a width of 800, the quotient 0.2175 is off by at most 2^-43, which times 800 is
            // about 9.1e-11. That is below half the spacing at 174, about 1.2e-10, so the product
            // returns to exactly 174.
            const Real6 x = (Real6(174 * v) / k800) * Real6(c.width);
            EXPECT_EQ(x.Trunc(), c.expected[v - 1]) << "W=" << c.width << " v=" << v;
        }
    }
    struct YCase {
        int32_t height, expected;
    } const ys[] = {{350, 336}, {480, 463}, {600, 580}};
    for (const YCase& c : ys) {
        // The 5 is taken off after truncation, in integers: 350 * 0.975 = 341.25 gives 341, then
        // 336.
        const std::optional<int32_t> y = (Real6(c.height) * k0_975).Trunc();
        ASSERT_TRUE(y.has_value());
        EXPECT_EQ(*y - 5, c.expected) << "H=" << c.height;
    }
}

TEST(Real6GameValues, SpeedCount) {
    Real6 count;
    // Each step is exact because the count stays far below 2^40. The division then gives about
    // 1000000.33, which truncates to a million.
    for (int pass = 0; pass < 3000001; ++pass) count += k1_0;
    EXPECT_EQ(count, Real6(3000001));
    EXPECT_EQ((count / k3_0).Trunc(), 1000000);

    // A third of 6,442,450,944 = 3 * 2^31 is 2^31, too large for int32; one less still fits.
    const Real6 tooMany = Real6(3) * TwoTo(31);
    EXPECT_EQ(tooMany, Exact(6442450944));
    EXPECT_EQ((tooMany / k3_0).Trunc(), std::nullopt);
    // The quotient is 2^31 - 1/3, and values there lie 2^-9 apart, so it does not round up to
    // 2^31.
    EXPECT_EQ(((tooMany - k1_0) / k3_0).Trunc(), std::numeric_limits<int32_t>::max());
}

TEST(Real6GameValues, CountingStaysExactUpTo2To40) {
    Real6 count = Exact(k2To40 - 4);
    for (int64_t expected = k2To40 - 3; expected < k2To40; ++expected) {
        count += k1_0;
        // At exponent 168 the power is 0, so the significand is the integer itself.
        EXPECT_EQ(count.Exponent(), 168);
        EXPECT_EQ(count.Significand(), static_cast<uint64_t>(expected));
    }
    count += k1_0;
    // At 2^40 the significand starts again at 2^39 and the exponent goes up by one: 2^39 * 2^1.
    EXPECT_EQ(count.Exponent(), 169);
    EXPECT_EQ(count.Significand(), uint64_t{1} << 39);
}

// The speed test's counter can grow for as long as its clock keeps it counting, yet it never
// overflows: past 2^40 a step of one rounds up to two, and from 2^41 on it rounds away to
// nothing. A third of that count does not fit in 32 bits, which the game reports as error 207.
TEST(Real6GameValues, CountingByOneStopsAt2To41FarBelowOverflow) {
    // Adding 1 to 2^41 - 2 lands halfway between it and 2^41, and the tie goes up. From 2^41 the
    // spacing is 4, so a further 1 is only a quarter of it and the count stays put.
    Real6 count = Exact(2 * k2To40 - 2);
    count += k1_0;
    EXPECT_EQ(count, Exact(2 * k2To40));
    for (int pass = 0; pass < 1000; ++pass) count += k1_0;
    EXPECT_EQ(count, Exact(2 * k2To40));
    EXPECT_EQ(count.Exponent(), 170);  // 85 doublings below the largest exponent
    EXPECT_EQ((count / k3_0).Trunc(), std::nullopt);
}

}  // namespace
