#!/usr/bin/env python3
"""Reference values for CameraShakerTest: the camera shaker reimplemented
from its description, in 32-bit float steps (every operation rounded to
float32 through struct), with the noise generator's 32-bit state.

The fixture is the one the test builds: channel c has envelope step
k = (3 k (c + 1) + 40 c) mod 256, and the amplitudes, periods and noise
percentages below. One definition plays twice at once, for 0.2 s in slot 0
and for 0.1 s in slot 1. Prints per tick the seven sums and the noise state
after the tick, as the C++ table rows.
"""
import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


AMPLITUDE = [2.0, -1.5, 0.75, 4.0, 3.0, -2.5, 6.0]
PERIOD = [0.1, 0.25, 0.0, 0.05, 0.5, -1.0, 0.2]
NOISE = [0.0, 25.0, 100.0, 50.0, 10.0, 0.0, 75.0]
ENVELOPE = [[(3 * k * (c + 1) + 40 * c) % 256 for k in range(128)] for c in range(7)]
DT = f32(1.0 / 60.0)
OFFSET_SCALE = f32(3.1605)
ANGLE_SCALE = f32(0.017453292)
ORDER = [0, 1, 2, 4, 5, 3, 6]

state = 0x2545F491


def sample(c, time, progress, scale):
    global state
    p = min(max(progress, 0.0), 1.0)
    x = f32(p * 127.0)
    i = int(x)
    f = f32(x - i)
    a = float(ENVELOPE[c][i])
    b = float(ENVELOPE[c][min(i + 1, 127)])
    e = f32(int(f32(a + f32(f32(b - a) * f))) / 255.0)
    state = (state * 1664525 + 1013904223) % 2**32
    r = f32((state >> 9) / 8388607.0)
    n = f32(NOISE[c] * f32(0.01))
    factor = f32(f32(r * f32(2.0 * n)) + f32(1.0 - n))
    w = f32(math.sin(f32(f32(time / max(PERIOD[c], f32(0.01))) * f32(6.2831855))))
    return f32(factor * f32(f32(f32(f32(scale * AMPLITUDE[c]) * e)) * w))


slots = [[0.0, f32(0.2)], [0.0, f32(0.1)]]
for tick in range(14):
    sums = [0.0] * 7
    for s in slots:
        if s is None or s[0] >= s[1]:
            continue
        progress = f32(s[0] / s[1])
        time = s[0]
        s[0] = f32(s[0] + DT)
        for v in range(7):
            value = sample(ORDER[v], time, progress, OFFSET_SCALE if v < 3 else ANGLE_SCALE)
            sums[v] = f32(sums[v] + value)
    print("    {{{%s}, %du}}," % (", ".join("%.9gf" % x for x in sums), state))
