# Reference values of labgen/portable_math's functions, computed with mpmath at 256 bits and
# rounded once to double; the rows of the tables in tests/labgen_portable_math_test.cpp:
#
#   python3 tests/golden/portable_math_reference.py
#
# (mpmath 1.3.0). The arguments are doubles, written as hexadecimal,
# and taken exactly.
from mpmath import mp, mpf, exp, sin, atan, betainc, gammainc, inf

mp.prec = 256


def h(v):
    return float(v).hex()


def arg(x):
    return mpf(float.fromhex(x)) if isinstance(x, str) else mpf(x)


print("// elementary: function, x, f(x)")
for x in [0.0, 1e-300, -1e-20, 0.3466, -0.5, 1.0, 2.5, -20.25, 100.0, 700.5, -700.5, -744.0]:
    print(f'  {{"exp", {h(x)}, {h(exp(arg(x)))}}},')
for x in [1e-300, 1e-8, 0.5, -0.785, 1.5707963267948966, 3.0, -10.0, 22.125, 49.5]:
    print(f'  {{"sin", {h(x)}, {h(sin(arg(x)))}}},')
for x in [0.0, 1e-300, 0.03, -0.0625, 0.1, 0.5, 0.9999, 1.0, -1.0001, 7.5, 1e10, -1e300]:
    print(f'  {{"atan", {h(x)}, {h(atan(arg(x)))}}},')

print("// tails: kind, statistic, df1, df2, tail")
for t, df in [(0.0, 28), (0.5, 28), (2.048407141795244, 28), (-3.2, 28), (12.169522557491575, 28),
              (60.0, 44), (1e5, 28), (1.0, 1), (1e100, 1), (2.5, 2), (1.7, 200), (40.0, 200)]:
    x = df / (df + arg(t) ** 2)
    p = betainc(mpf(df) / 2, mpf(1) / 2, 0, x, regularized=True)
    print(f'  {{Tail::kT, {h(t)}, {df}, 0, {h(p)}}},')
for f, d1, d2 in [(0.5, 5, 44), (2.4, 5, 44), (300.0, 5, 44), (1.0, 9, 9), (24.14, 9, 9),
                  (0.01, 9, 9), (3.0, 1, 1), (1e6, 2, 27), (1.3, 50, 60)]:
    x = d2 / (d2 + d1 * arg(f))
    p = betainc(mpf(d2) / 2, mpf(d1) / 2, 0, x, regularized=True)
    print(f'  {{Tail::kF, {h(f)}, {d1}, {d2}, {h(p)}}},')
for x, df in [(1e-10, 1), (0.04, 1), (2.99, 1), (3.841458820694124, 1), (6.6, 1), (40.0, 1),
              (1300.0, 1), (1.0, 2), (30.0, 10), (150.0, 100)]:
    q = gammainc(mpf(df) / 2, arg(x) / 2, inf, regularized=True)
    print(f'  {{Tail::kChiSquare, {h(x)}, {df}, 0, {h(q)}}},')
