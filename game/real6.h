#pragma once
// Real6: the game's 6-byte base-2 floating-point number, the real type the original program
// computed with. Every fractional computation of the game goes through it: start positions,
// label placement and the speed calibration that sets the game's pace. Those integers depend on
// this exact arithmetic (trunc(800 * 0.525) is 419 here, 420 in double; trunc(600 *
// 0.9233333333333) is 554 here, 553 in double), so the type is reproduced bit for bit with
// integer arithmetic only.
//
// The six bytes, as held in memory:
//   byte 0      exponent byte e: 0 means the value 0, otherwise the power of two is e - 129
//   bytes 1..5  a little-endian 40-bit word: bits 0..38 are the fraction below an implicit
//               leading 1, bit 39 is the sign (1 = negative)
//   value = (-1)^sign * 1.fraction * 2^(e - 129) = (-1)^sign * m * 2^(e - 168),
//   where m = 2^39 + fraction is the 40-bit significand, 2^39 <= m < 2^40.
//
// Rounding: the result of + - * / and of a decimal text is the value with a 40-bit significand
// nearest to the exact result; an exact halfway case goes away from zero (to the larger
// magnitude). A result too small for exponent byte 1 is 0 (the sign of a zero is always clear).
//
// Errors:
//   - a result too large for exponent byte 255 throws std::overflow_error, and division by
//     zero std::domain_error. The game's values reach neither: every divisor is a nonzero
//     constant and every operand a screen size, a player number or the speed test's counter,
//     which stops growing at 2^41 (each operation says why where the game does it);
//   - Trunc() gives nullopt when the truncated value does not fit in int32; the game ends with
//     run-time error 207 then (see its Trunc);
//   - FromDecimal() throws std::invalid_argument for text that is not a decimal number, and is
//     a compile error instead when evaluated at compile time.

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace real6_detail {

// An unsigned integer of fixed capacity, enough for the exact decimal conversions of any Real6
// value (at most m * 5^167, about 430 bits) and of decimal text of up to kMaxDecimalDigits.
struct BigNat {
    static constexpr int kWords = 24;
    std::array<uint32_t, kWords> word{};  // least significant first

    static constexpr BigNat Of(uint64_t v) {
        BigNat n;
        n.word[0] = static_cast<uint32_t>(v);
        n.word[1] = static_cast<uint32_t>(v >> 32);
        return n;
    }
    constexpr bool IsZero() const {
        for (uint32_t w : word) {
            if (w != 0) return false;
        }
        return true;
    }
    constexpr int BitLength() const {
        for (int i = kWords - 1; i >= 0; --i) {
            if (word[i] != 0) {
                int bits = 0;
                for (uint32_t w = word[i]; w != 0; w >>= 1) ++bits;
                return i * 32 + bits;
            }
        }
        return 0;
    }
    // *this = *this * k + add.
    constexpr void MulAdd(uint32_t k, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& w : word) {
            uint64_t t = static_cast<uint64_t>(w) * k + carry;
            w = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) throw std::length_error("Real6: number too long");
    }
    constexpr void ShiftLeft(int bits) {
        if (bits <= 0) return;
        if (BitLength() + bits > kWords * 32) throw std::length_error("Real6: number too long");
        const int words = bits / 32, rest = bits % 32;
        for (int i = kWords - 1; i >= 0; --i) {
            uint32_t hi = i - words >= 0 ? word[i - words] : 0;
            uint32_t lo = i - words - 1 >= 0 ? word[i - words - 1] : 0;
            word[i] = rest == 0 ? hi : (hi << rest) | (lo >> (32 - rest));
        }
    }
    // *this -= other; requires *this >= other.
    constexpr void Subtract(const BigNat& other) {
        uint64_t borrow = 0;
        for (int i = 0; i < kWords; ++i) {
            uint64_t t = static_cast<uint64_t>(word[i]) - other.word[i] - borrow;
            word[i] = static_cast<uint32_t>(t);
            borrow = (t >> 32) & 1;
        }
    }
    // *this /= d; returns the remainder.
    constexpr uint32_t DivideSmall(uint32_t d) {
        uint64_t rem = 0;
        for (int i = kWords - 1; i >= 0; --i) {
            uint64_t t = (rem << 32) | word[i];
            word[i] = static_cast<uint32_t>(t / d);
            rem = t % d;
        }
        return static_cast<uint32_t>(rem);
    }
    friend constexpr std::strong_ordering operator<=>(const BigNat& a, const BigNat& b) {
        for (int i = kWords - 1; i >= 0; --i) {
            if (a.word[i] != b.word[i]) return a.word[i] <=> b.word[i];
        }
        return std::strong_ordering::equal;
    }
    friend constexpr bool operator==(const BigNat&, const BigNat&) = default;
};

}  // namespace real6_detail

class Real6 {
  public:
    using RawBytes = std::array<uint8_t, 6>;

    static constexpr int kMaxDecimalDigits = 100;

    // The value 0.
    constexpr Real6() = default;

    // The integer `value`, exactly (any int16 or int32 fits in the 40-bit significand).
    constexpr explicit Real6(int32_t value) {
        if (value == 0) return;
        const bool negative = value < 0;
        const int64_t v = value;
        *this = Round(negative, static_cast<uint64_t>(negative ? -v : v), 0);
    }
    // No silent narrowing from wider or unsigned integers.
    Real6(int64_t) = delete;
    Real6(uint32_t) = delete;
    Real6(uint64_t) = delete;

    // The Real6 value nearest to the decimal number `text`: an optional sign, then digits with
    // an optional decimal point ("0.525", "-3", "174", "1.0", ".5"), at most kMaxDecimalDigits
    // digits, no exponent. Computed exactly; a halfway case goes away from zero.
    static constexpr Real6 FromDecimal(std::string_view text);

    // The six bytes as held in memory, and back. Any bytes are a value: with exponent byte 0
    // the value is 0 whatever the other bytes hold.
    constexpr RawBytes Raw() const { return raw_; }
    static constexpr Real6 FromRaw(const RawBytes& raw) {
        Real6 r;
        r.raw_ = raw;
        return r;
    }

    // Fields: the exponent byte (0 for the value 0), the sign, and the 40-bit significand
    // including its implicit leading 1 (0 for the value 0).
    constexpr uint8_t Exponent() const { return raw_[0]; }
    constexpr bool IsZero() const { return raw_[0] == 0; }
    constexpr bool IsNegative() const { return !IsZero() && (raw_[5] & 0x80) != 0; }
    constexpr uint64_t Significand() const {
        if (IsZero()) return 0;
        uint64_t fraction = 0;
        for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | raw_[i];
        return (fraction & kFractionMask) | kHiddenBit;
    }

    // The value truncated toward zero, or nullopt when that does not fit in int32.
    constexpr std::optional<int32_t> Trunc() const;

    // The exact value rounded to `significantDigits` (>= 1) significant decimal digits, halfway
    // cases away from zero, in positional notation with trailing zeros kept: 0.8 held to 17
    // digits is "0.80000000000018190", 554 is "554.00000000000000", 2^70 to 5 digits is
    // "1180600000000000000000", 0 is "0.0000000000000000".
    std::string ToDecimal(int significantDigits) const;

    friend constexpr Real6 operator-(Real6 a) {
        if (!a.IsZero()) a.raw_[5] ^= 0x80;
        return a;
    }
    friend constexpr Real6 operator+(Real6 a, Real6 b) { return Sum(a, b); }
    friend constexpr Real6 operator-(Real6 a, Real6 b) { return Sum(a, -b); }
    friend constexpr Real6 operator*(Real6 a, Real6 b) {
        if (a.IsZero() || b.IsZero()) return Real6();
        return Round(a.IsNegative() != b.IsNegative(),
                     static_cast<unsigned __int128>(a.Significand()) * b.Significand(),
                     a.Power() + b.Power());
    }
    friend constexpr Real6 operator/(Real6 a, Real6 b) {
        if (b.IsZero()) throw std::domain_error("Real6: division by zero");
        if (a.IsZero()) return Real6();
        // 64 extra quotient bits: the quotient's rounding bit is then exact.
        return Round(a.IsNegative() != b.IsNegative(),
                     (static_cast<unsigned __int128>(a.Significand()) << 64) / b.Significand(),
                     a.Power() - b.Power() - 64);
    }
    constexpr Real6& operator+=(Real6 b) { return *this = *this + b; }
    constexpr Real6& operator-=(Real6 b) { return *this = *this - b; }
    constexpr Real6& operator*=(Real6 b) { return *this = *this * b; }
    constexpr Real6& operator/=(Real6 b) { return *this = *this / b; }

    // Comparison by value (every zero is equal to every other).
    friend constexpr bool operator==(Real6 a, Real6 b) { return (a <=> b) == 0; }
    friend constexpr std::strong_ordering operator<=>(Real6 a, Real6 b) {
        if (a.IsZero() && b.IsZero()) return std::strong_ordering::equal;
        if (a.IsNegative() != b.IsNegative()) return b.IsNegative() <=> a.IsNegative();
        // Same sign: order the magnitudes (zero has the smallest exponent byte), then flip for
        // negatives.
        std::strong_ordering magnitude = a.Exponent() != b.Exponent()
                                             ? a.Exponent() <=> b.Exponent()
                                             : a.Significand() <=> b.Significand();
        return a.IsNegative() ? 0 <=> magnitude : magnitude;
    }

  private:
    static constexpr uint64_t kHiddenBit = uint64_t{1} << 39;
    static constexpr uint64_t kFractionMask = kHiddenBit - 1;
    static constexpr int kBias = 168;  // value = m * 2^(exponent byte - kBias)

    // The power of two of the significand's last bit: value = m * 2^Power().
    constexpr int Power() const { return Exponent() - kBias; }

    static constexpr Real6 FromFields(bool negative, uint8_t exponent, uint64_t significand) {
        Real6 r;
        const uint64_t word = (significand & kFractionMask) | (negative ? kHiddenBit : 0);
        r.raw_[0] = exponent;
        for (int i = 1; i <= 5; ++i) r.raw_[i] = static_cast<uint8_t>(word >> (8 * (i - 1)));
        return r;
    }

    // The Real6 nearest to (-1)^negative * magnitude * 2^power, halfway cases away from zero.
    // Only the highest bit below the kept 40 is looked at, so `magnitude` may also be a quotient
    // truncated toward zero with at least one bit below the kept 40: that bit alone still tells
    // whether the exact value is at least halfway to the next 40-bit value.
    static constexpr Real6 Round(bool negative, unsigned __int128 magnitude, int power) {
        if (magnitude == 0) return Real6();
        const auto high = static_cast<uint64_t>(magnitude >> 64);
        const auto low = static_cast<uint64_t>(magnitude);
        const int length = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
        if (length > 40) {
            const int drop = length - 40;
            const bool up = ((magnitude >> (drop - 1)) & 1) != 0;
            magnitude >>= drop;
            power += drop;
            if (up && ++magnitude == (static_cast<unsigned __int128>(1) << 40)) {
                magnitude >>= 1;
                ++power;
            }
        } else {
            magnitude <<= 40 - length;
            power -= 40 - length;
        }
        const int exponent = power + kBias;
        if (exponent > 255) throw std::overflow_error("Real6: floating-point overflow");
        if (exponent < 1) return Real6();
        return FromFields(negative, static_cast<uint8_t>(exponent),
                          static_cast<uint64_t>(magnitude));
    }

    static constexpr Real6 Sum(Real6 a, Real6 b) {
        if (a.IsZero()) return b.IsZero() ? Real6() : b;
        if (b.IsZero()) return a;
        if (a.Exponent() < b.Exponent()) std::swap(a, b);
        const int gap = a.Exponent() - b.Exponent();
        // b is below 2^-20 of a's last place, far from halfway to either neighbour of a (the
        // lower one is half a place away when a is the smallest value of its binade): the
        // nearest value is a itself.
        if (gap > 60) return a;
        // Both operands exactly, on a's scale with 64 bits below its last place.
        const unsigned __int128 x = static_cast<unsigned __int128>(a.Significand()) << 64;
        const unsigned __int128 y = static_cast<unsigned __int128>(b.Significand()) << (64 - gap);
        const int power = a.Power() - 64;
        if (a.IsNegative() == b.IsNegative()) return Round(a.IsNegative(), x + y, power);
        if (x >= y) return Round(a.IsNegative(), x - y, power);
        return Round(b.IsNegative(), y - x, power);
    }

    RawBytes raw_{};
};

static_assert(sizeof(Real6) == 6);

constexpr std::optional<int32_t> Real6::Trunc() const {
    if (IsZero()) return 0;
    const int power = Power();
    if (power >= 0) return std::nullopt;  // magnitude >= 2^39
    if (power <= -40) return 0;           // magnitude < 1
    const uint64_t whole = Significand() >> -power;
    if (IsNegative()) {
        if (whole > (uint64_t{1} << 31)) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(whole));
    }
    if (whole > (uint64_t{1} << 31) - 1) return std::nullopt;
    return static_cast<int32_t>(whole);
}

constexpr Real6 Real6::FromDecimal(std::string_view text) {
    using real6_detail::BigNat;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // value = digits / 10^fractionDigits
    BigNat digits;
    int digitCount = 0, fractionDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (++digitCount > kMaxDecimalDigits) {
                throw std::invalid_argument("Real6: too many digits");
            }
            digits.MulAdd(10, static_cast<uint32_t>(c - '0'));
            if (point) ++fractionDigits;
        } else {
            throw std::invalid_argument("Real6: not a decimal number");
        }
    }
    if (digitCount == 0) throw std::invalid_argument("Real6: not a decimal number");
    if (digits.IsZero()) return Real6();

    BigNat denominator = BigNat::Of(1);
    for (int k = 0; k < fractionDigits; ++k) denominator.MulAdd(10, 0);
    // Scale by 2^shift so that the truncated quotient has 42 or 43 bits, enough for Round().
    const int shift = 42 - (digits.BitLength() - denominator.BitLength());
    if (shift > 0) digits.ShiftLeft(shift);
    if (shift < 0) denominator.ShiftLeft(-shift);
    uint64_t quotient = 0;
    for (int bit = 43; bit >= 0; --bit) {
        BigNat part = denominator;
        part.ShiftLeft(bit);
        if (part <= digits) {
            digits.Subtract(part);
            quotient |= uint64_t{1} << bit;
        }
    }
    return Round(negative, quotient, -shift);
}
