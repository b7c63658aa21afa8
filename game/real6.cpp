/*
 * Writes a Real6 as plain decimal text without an exponent. The digits are worked out exactly in
 * big integers, so rounding happens once, with a half going away from zero.
 */
#include "game/real6.h"

#include <algorithm>

std::string Real6::ToDecimal(int significantDigits) const {
    if (significantDigits < 1) throw std::invalid_argument("Real6: need a significant digit");
    if (IsZero()) {
        return significantDigits == 1 ? "0" : "0." + std::string(significantDigits - 1, '0');
    }

    // The exact value as integer * 10^-places: m * 2^p is m * 5^-p * 10^p for p < 0.
    real6_detail::BigNat integer = real6_detail::BigNat::Of(Significand());
    int places = 0;
    if (Power() >= 0) {
        integer.ShiftLeft(Power());
    } else {
        places = -Power();
        for (int k = 0; k < places; ++k) integer.MulAdd(5, 0);
    }
    std::string digits;
    while (!integer.IsZero()) digits.push_back(static_cast<char>('0' + integer.DivideSmall(10)));
    std::reverse(digits.begin(), digits.end());

    // value = 0.digits * 10^point
    int point = static_cast<int>(digits.size()) - places;
    if (static_cast<int>(digits.size()) > significantDigits) {
        const bool up = digits[significantDigits] >= '5';
        digits.resize(significantDigits);
        if (up) {
            // The carry runs left through the nines: 9.996 to three digits leaves 999, which
            // becomes 000, then 100 with point moved from 1 to 2, giving 10.0.
            int i = significantDigits - 1;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {  // 99..9 became 100..0
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++point;
            }
        }
    } else {
        digits.resize(significantDigits, '0');
    }

    std::string text = IsNegative() ? "-" : "";
    // point places the decimal point: digits 125 give 0.0125 for point -1, 1.25 for 1 and 12500
    // for 5.
    if (point <= 0) {
        text += "0." + std::string(-point, '0') + digits;
    } else if (point < significantDigits) {
        text += digits.substr(0, point) + "." + digits.substr(point);
    } else {
        text += digits + std::string(point - significantDigits, '0');
    }
    return text;
}
