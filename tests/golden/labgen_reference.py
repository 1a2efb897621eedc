# Reference values of the answer key's statistics for the labgen_*_2026.txt files, computed
# with Debian's python3-statsmodels 0.13.5 / python3-scipy 1.10.1 / python3-numpy 1.24.2:
#
#   /usr/bin/python3 tests/golden/labgen_reference.py > tests/golden/labgen_reference.txt
#
# (run from the top of the tree). One line per value: file, key field, value (repr).
# statsmodels has no p-value for Durbin-Watson; dw_p is computed here by Imhof's integral with
# numpy's eigenvalues and scipy's adaptive quadrature (QUADPACK), a route independent of
# labgen's (Eigen, an exp-sinh rule of its own). With --simulate the script also prints a Monte
# Carlo estimate of each dw_p (10^6 normal samples) to standard error as a further check.
import sys

import numpy as np
import scipy.integrate as si
import scipy.stats as st
import statsmodels.api as sm
from statsmodels.stats.diagnostic import (acorr_breusch_godfrey, het_breuschpagan,
                                          het_goldfeldquandt)
from statsmodels.stats.outliers_influence import variance_inflation_factor
from statsmodels.stats.stattools import durbin_watson

GOLDEN = "tests/golden/"


def load(name):
    return np.loadtxt(GOLDEN + name, delimiter="\t", dtype=float)


def out(name, field, value):
    print(name, field, repr(float(value)))


def dw_p(x, dw):
    n = x.shape[0]
    m = np.eye(n) - x @ np.linalg.solve(x.T @ x, x.T)
    a = 2 * np.eye(n) - np.eye(n, k=1) - np.eye(n, k=-1)
    a[0, 0] = a[-1, -1] = 1
    lam = np.linalg.eigvalsh(m @ (a - dw * np.eye(n)) @ m)
    lam = lam[np.abs(lam) > 1e-12 * np.abs(lam).max()]

    def f(u):
        return np.sin(0.5 * np.arctan(lam * u).sum()) / (u * np.prod((1 + (lam * u) ** 2) ** 0.25))

    below = 0.5 - si.quad(f, 0, np.inf, epsabs=1e-13, epsrel=1e-12, limit=500)[0] / np.pi
    if "--simulate" in sys.argv:
        rng = np.random.default_rng(7)
        e = rng.standard_normal((1000000, n)) @ m
        d = (np.diff(e, axis=1) ** 2).sum(axis=1) / (e ** 2).sum(axis=1)
        sim = (d < dw).mean()
        print(f"dw {dw}: Imhof P(DW < dw) = {below}, simulated {sim}", file=sys.stderr)
    return min(1.0, 2 * min(below, 1 - below))


def lab1(name):
    d = load(name)
    for j, k in ((0, 1), (0, 2), (1, 2)):
        r, p = st.pearsonr(d[:, j], d[:, k])
        pair = f"{j + 1}{k + 1}"
        out(name, "r_" + pair, r)
        out(name, "t_" + pair, r * np.sqrt(28 / (1 - r * r)))
        out(name, "p_" + pair, p)


def lab5(name):
    d = load(name)
    x = sm.add_constant(d[:, :5], prepend=True)
    fit = sm.OLS(d[:, 5], x).fit()
    for j in range(6):
        out(name, f"b{j}", fit.params[j])
        out(name, f"se{j}", fit.bse[j])
        out(name, f"t{j}", fit.tvalues[j])
        out(name, f"p{j}", fit.pvalues[j])
    out(name, "r2", fit.rsquared)
    out(name, "adj_r2", fit.rsquared_adj)
    out(name, "f", fit.fvalue)
    out(name, "f_p", fit.f_pvalue)
    for j in range(1, 6):
        out(name, f"vif{j}", variance_inflation_factor(x, j))


def lab67(name):
    d = load(name)
    x = sm.add_constant(d[:, 0], prepend=True)
    for col in (2, 3):
        c = f"c{col}_"
        y = d[:, col - 1]
        fit = sm.OLS(y, x).fit()
        out(name, c + "a", fit.params[0])
        out(name, c + "b", fit.params[1])
        out(name, c + "b_se", fit.bse[1])
        out(name, c + "b_p", fit.pvalues[1])
        out(name, c + "r2", fit.rsquared)
        f, p, _ = het_goldfeldquandt(y, x, idx=1, split=11, drop=8, alternative="increasing")
        out(name, c + "gq_f", f)
        out(name, c + "gq_p", p)
        lm, lm_p, _, _ = het_breuschpagan(fit.resid, x, robust=True)
        out(name, c + "bp_lm", lm)
        out(name, c + "bp_p", lm_p)
        dw = durbin_watson(fit.resid)
        out(name, c + "dw", dw)
        out(name, c + "dw_p", dw_p(x, dw))
        lm, lm_p, _, _ = acorr_breusch_godfrey(fit, nlags=1)
        out(name, c + "bg_lm", lm)
        out(name, c + "bg_p", lm_p)


lab1("labgen_lab1_variant7_2026.txt")
lab5("labgen_lab5_variant7_2026.txt")
lab67("labgen_lab67_variant1_2026.txt")
lab67("labgen_lab67_variant2_2026.txt")
