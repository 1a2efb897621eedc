# Exact values of the answer key's statistics, for the table of hard cases in
# tests/golden/labgen_hard_cases.txt and for checking a whole key:
#
#   python3 tests/golden/labgen_exact_reference.py table > tests/golden/labgen_hard_cases.txt
#   python3 tests/golden/labgen_exact_reference.py sweep KEY.csv FOLDER [FIELD ...]
#
# (from the top of the tree, Debian's python3 3.11 with python3-mpmath 1.3.0). The files are
# read as the integers they hold, and everything that is a rational function of them (least
# squares, R^2, F, the LM statistics, Durbin-Watson's d, the variance inflation factors) is
# computed exactly with fractions.Fraction; square roots and the distribution tails with
# mpmath at 60 digits (betainc, gammainc). Durbin-Watson's p-value is Imhof's integral,
# 1/2 - (1/pi) int_0^inf sin(theta(u)) / (u rho(u)) du, at 60 digits over mpmath's eigenvalues
# of M(A - d I)M, so that the 15 digits it cancels leave more than 40: a route of its own,
# apart from labgen's contour integral in double precision.
#
# `table` runs build-ci/labgen/labgen (or $LABGEN) for the hard cases' variants into a
# temporary folder and prints one line per value: lab year variant field value (40 digits).
# `sweep` reads a key that labgen wrote and the files beside it and prints, for each field,
# the largest relative error of the key against the exact value and its variant.
import csv
import os
import subprocess
import sys
import tempfile
from fractions import Fraction as Q

from mpmath import mp, mpf, betainc, gammainc, sqrt, atan, sin, pi, quad, inf, matrix, eigsy

mp.dps = 60


def load(path):
    with open(path, "rb") as f:
        return [[int(v) for v in line.split(b"\t")] for line in f.read().split(b"\r\n") if line]


def solve(a, b):
    """Exact solution of a x = b by Gaussian elimination in fractions."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse_diagonal(a):
    n = len(a)
    return [solve(a, [Q(int(i == j)) for i in range(n)])[j] for j in range(n)]


def ols(columns, y):
    """Least squares of y on a constant and `columns`: coefficients, residuals, RSS, TSS,
    the diagonal of (X'X)^-1 (all exact)."""
    n = len(y)
    x = [[Q(1)] + [Q(c[i]) for c in columns] for i in range(n)]
    k = len(x[0])
    xtx = [[sum(x[i][p] * x[i][q] for i in range(n)) for q in range(k)] for p in range(k)]
    xty = [sum(x[i][p] * y[i] for i in range(n)) for p in range(k)]
    b = solve(xtx, xty)
    e = [y[i] - sum(b[p] * x[i][p] for p in range(k)) for i in range(n)]
    rss = sum(v * v for v in e)
    mean = Q(sum(y), n)
    tss = sum((v - mean) ** 2 for v in y)
    return b, e, rss, tss, inverse_diagonal(xtx)


def m(q):
    return mpf(q.numerator) / q.denominator


def t_two_sided(t2, df):
    """P(|T| > |t|) from t^2 (exact)."""
    return betainc(mpf(df) / 2, mpf(1) / 2, 0, m(Q(df) / (df + t2)), regularized=True)


def f_upper(f, d1, d2):
    return betainc(mpf(d2) / 2, mpf(d1) / 2, 0, m(Q(d2) / (d2 + d1 * f)), regularized=True)


def chi2_upper(x, df):
    return gammainc(mpf(df) / 2, m(x) / 2, inf, regularized=True)


def signed_sqrt(q):
    return sqrt(m(abs(q))) * (1 if q >= 0 else -1)


def lab1(d):
    out = {}
    cols = [[r[j] for r in d] for j in range(3)]
    n = len(d)
    for j, k in ((0, 1), (0, 2), (1, 2)):
        a, b = cols[j], cols[k]
        sab = n * sum(p * q for p, q in zip(a, b)) - sum(a) * sum(b)
        saa = n * sum(p * p for p in a) - sum(a) ** 2
        sbb = n * sum(q * q for q in b) - sum(b) ** 2
        r2 = Q(sab * sab, saa * sbb)
        pair = f"{j + 1}{k + 1}"
        out["r_" + pair] = sqrt(m(r2)) * (1 if sab >= 0 else -1)
        t2 = 28 * r2 / (1 - r2)
        out["t_" + pair] = sqrt(m(t2)) * (1 if sab >= 0 else -1)
        out["p_" + pair] = t_two_sided(t2, 28)
    return out


def lab5(d):
    out = {}
    factors = [[r[j] for r in d] for j in range(5)]
    y = [Q(r[5]) for r in d]
    b, e, rss, tss, diag = ols(factors, y)
    s2 = rss / 44
    for j in range(6):
        se2 = s2 * diag[j]
        out[f"b{j}"] = m(b[j])
        out[f"se{j}"] = sqrt(m(se2))
        t2 = b[j] * b[j] / se2
        out[f"t{j}"] = sqrt(m(t2)) * (1 if b[j] >= 0 else -1)
        out[f"p{j}"] = t_two_sided(t2, 44)
    r2 = 1 - rss / tss
    out["r2"] = m(r2)
    out["adj_r2"] = m(1 - (1 - r2) * 49 / 44)
    f = ((tss - rss) / 5) / s2
    out["f"] = m(f)
    out["f_p"] = f_upper(f, 5, 44)
    for j in range(5):
        others = [factors[i] for i in range(5) if i != j]
        _, _, rss_j, tss_j, _ = ols(others, [Q(v) for v in factors[j]])
        out[f"vif{j + 1}"] = m(tss_j / rss_j)
    return out


def dw_p(x, d):
    """Two-sided p of Durbin-Watson's d (exact) for the line on x, Imhof's integral."""
    n = len(x)
    xm = matrix([[1, v] for v in x])
    mm = mp.eye(n) - xm * (xm.T * xm) ** -1 * xm.T
    a = mp.zeros(n, n)
    for i in range(n - 1):
        a[i, i] += 1
        a[i + 1, i + 1] += 1
        a[i, i + 1] -= 1
        a[i + 1, i] -= 1
    bm = mm * (a - m(d) * mp.eye(n)) * mm
    bm = (bm + bm.T) / 2
    values = eigsy(bm, eigvals_only=True)
    largest = max(abs(v) for v in values)
    lam = [v for v in values if abs(v) > mpf(10) ** -30 * largest]

    def f(u):
        theta = sum(atan(l * u) for l in lam) / 2
        rho = 1
        for l in lam:
            rho *= (1 + (l * u) ** 2) ** mpf(0.25)
        return sin(theta) / (u * rho)

    # The integrand's scale is 1 / max |lambda|; the pieces follow its oscillation.
    s = 1 / max(abs(l) for l in lam)
    points = [0] + [s * mpf(2) ** k for k in range(-4, 40)] + [inf]
    below = mpf(1) / 2 - quad(f, points) / pi
    return min(mpf(1), 2 * min(below, 1 - below))


def line(x, y):
    b, e, rss, tss, diag = ols([x], [Q(v) for v in y])
    return b, e, rss, tss, diag


def r2_on_x(x, z):
    """R^2 of z (exact values) regressed on a constant and x."""
    n = len(x)
    mx = Q(sum(x), n)
    mz = sum(z) / n
    sxz = sum((p - mx) * (q - mz) for p, q in zip(x, z))
    sxx = sum((p - mx) ** 2 for p in x)
    szz = sum((q - mz) ** 2 for q in z)
    return sxz * sxz / (sxx * szz)


def lab67(d, with_dw_p=True):
    out = {}
    x = [r[0] for r in d]
    n = len(d)
    for col in (2, 3):
        c = f"c{col}_"
        y = [r[col - 1] for r in d]
        b, e, rss, tss, diag = line(x, y)
        out[c + "a"] = m(b[0])
        out[c + "b"] = m(b[1])
        se2 = rss / 28 * diag[1]
        out[c + "b_se"] = sqrt(m(se2))
        out[c + "b_p"] = t_two_sided(b[1] * b[1] / se2, 28)
        out[c + "r2"] = m(1 - rss / tss)
        order = sorted(range(n), key=lambda i: x[i])
        def rss_of(rows):
            return line([x[i] for i in rows], [y[i] for i in rows])[2]
        gq = rss_of(order[-11:]) / rss_of(order[:11])
        out[c + "gq_f"] = m(gq)
        out[c + "gq_p"] = f_upper(gq, 9, 9)
        bp = n * r2_on_x(x, [v * v for v in e])
        out[c + "bp_lm"] = m(bp)
        out[c + "bp_p"] = chi2_upper(bp, 1)
        dw = sum((e[i] - e[i - 1]) ** 2 for i in range(1, n)) / rss
        out[c + "dw"] = m(dw)
        if with_dw_p:
            out[c + "dw_p"] = dw_p(x, dw)
        lag = [Q(0)] + e[:-1]
        _, _, rss_bg, tss_bg, _ = ols([x, lag], e)
        bg = n * (1 - rss_bg / tss_bg)
        out[c + "bg_lm"] = m(bg)
        out[c + "bg_p"] = chi2_upper(bg, 1)
    return out


STATS = {"lab1": lab1, "lab5": lab5, "lab67": lab67}

# The hard cases of 2026: for each, the statistic that is hard (the smallest of the year in
# magnitude, found by `sweep` over all variants of 2026) and its variant. Every statistic of
# these variants goes into the table.
HARD_CASES = [
    ("lab67", 2026, 3187),   # the smallest c2_dw_p (7.3e-15) and the largest c2_bg_lm
    ("lab67", 2026, 6888),   # the next c2_dw_p (2.3e-14)
    ("lab67", 2026, 7050),   # the smallest c3_dw_p (5.9e-14)
    ("lab67", 2026, 44448),  # the smallest c2_r2 (1.1e-11) and c2_b
    ("lab67", 2026, 13314),  # the smallest c3_r2 (9.7e-11)
    ("lab67", 2026, 32583),  # the smallest c2_bp_lm (1.8e-8)
    ("lab67", 2026, 24925),  # the smallest c3_bp_lm (3.8e-9)
    ("lab67", 2026, 58030),  # the smallest c2_bg_lm (2.2e-9)
    ("lab67", 2026, 24468),  # the smallest c3_bg_lm (5.3e-8)
    ("lab67", 2026, 5253),   # the smallest c2_gq_p (9.7e-12)
    ("lab67", 2026, 20464),  # the smallest c3_a (5.4)
    ("lab67", 2026, 44526),  # the smallest c3_b_p (1.2e-39)
    ("lab67", 2026, 12477),  # the c2_dw_p nearest 1
    ("lab1", 2026, 7),
    ("lab5", 2026, 7),
]


def labgen():
    return os.environ.get("LABGEN", "build-ci/labgen/labgen")


def table():
    print("# lab year variant field value: the exact statistics of the hard cases, 40 digits;")
    print("# made by tests/golden/labgen_exact_reference.py table")
    with tempfile.TemporaryDirectory() as tmp:
        for lab, year, variant in HARD_CASES:
            folder = os.path.join(tmp, f"{lab}_{variant}")
            key = folder + ".csv"
            subprocess.run([labgen(), lab, "--year", str(year), "--full-names", "-o", folder,
                            "--key", key, str(variant)], check=True)
            with open(key, newline="") as f:
                record = next(csv.DictReader(f))
            values = STATS[lab](load(os.path.join(folder, record["file"])))
            for field, value in values.items():
                print(lab, year, variant, field, mp.nstr(value, 40, min_fixed=1, max_fixed=0))


def sweep(key, folder, fields):
    worst = {}
    with open(key, newline="") as f:
        rows = list(csv.DictReader(f))
    lab = {"Lab_1": "lab1", "Lab_5": "lab5", "Lab_6": "lab67"}[rows[0]["file"][:5]]
    want_dw_p = any(f.endswith("dw_p") for f in fields) if fields else False
    for row in rows:
        d = load(os.path.join(folder, row["file"]))
        values = lab67(d, want_dw_p) if lab == "lab67" else STATS[lab](d)
        for field, exact in values.items():
            if fields and field not in fields:
                continue
            if row[field] in ("", "NA"):
                continue
            error = abs(mpf(row[field]) - exact) / abs(exact) if exact != 0 else abs(mpf(row[field]))
            if field not in worst or error > worst[field][0]:
                worst[field] = (error, row["variant"], row[field], exact)
    for field, (error, variant, given, exact) in worst.items():
        print(f"{field:12} {float(error):.3e}  variant {variant}: key {given}, exact "
              f"{mp.nstr(exact, 20)}")


if __name__ == "__main__":
    if sys.argv[1] == "table":
        table()
    elif sys.argv[1] == "sweep":
        sweep(sys.argv[2], sys.argv[3], sys.argv[4:])
