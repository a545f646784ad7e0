#!/usr/bin/env python3
"""Prints the table of src/numbers/power_of_ten.h.

Each entry is the x87 extended value nearest to 10^(k*8^g) or 10^-(k*8^g),
g = 0..2, k = 1..7, found with exact rational arithmetic and rounded to a
64-bit significand, ties to even. Negative powers are rounded directly from
the exact fraction, never taken as reciprocals of the positive ones.

Usage: python3 tools/gen_powers_of_ten.py > table.inc
"""
from fractions import Fraction

BIAS = 16383


def nearest_extended(value: Fraction):
    """Returns (sign-and-exponent word, significand) of the nearest extended."""
    assert value > 0
    exponent = value.numerator.bit_length() - value.denominator.bit_length()
    if Fraction(2) ** exponent > value:
        exponent -= 1
    # Now 2^exponent <= value < 2^(exponent + 1); scale to 64 significant bits.
    scaled = value / Fraction(2) ** (exponent - 63)
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    if whole == 1 << 64:
        whole >>= 1
        exponent += 1
    assert (1 << 63) <= whole < (1 << 64)
    return exponent + BIAS, whole


def main():
    for sign in (1, -1):
        print("    // 10^%s(k*8^g)" % ("" if sign > 0 else "-"))
        for g in range(3):
            for k in range(1, 8):
                power = k * 8**g
                value = Fraction(10) ** power if sign > 0 else Fraction(1, 10**power)
                word, significand = nearest_extended(value)
                print("    {0x%04X, 0x%016X},  // 1e%d" % (word, significand, sign * power))


if __name__ == "__main__":
    main()
