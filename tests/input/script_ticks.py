#!/usr/bin/env python3
"""Ticks of input-script times, for the input script tests.

The rule: the tick of a time is llround(seconds / (1/60)), both numbers as
IEEE doubles (the time read as the double nearest its decimal text, the
divisor the double nearest 1/60), the quotient correctly rounded to a
double, then rounded to the nearest integer with halves away from zero.
Python's float arithmetic is IEEE double; the final rounding is done on the
quotient's exact decimal value, so no further rounding creeps in.

Prints one tick per argument, one per line.
"""
import sys
from decimal import Decimal, ROUND_HALF_UP

for text in sys.argv[1:]:
    quotient = float(text) / (1.0 / 60.0)
    print(int(Decimal(quotient).to_integral_value(rounding=ROUND_HALF_UP)))
