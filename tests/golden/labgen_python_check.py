# The answer key against Python: each statistic recomputed by the statsmodels or scipy call that
# the key's conventions give for it, and the largest relative difference per field printed,
# with its variant.
#
#   /usr/bin/python3 tests/golden/labgen_python_check.py KEY.csv FOLDER
#
# (Debian's python3-statsmodels 0.13.5, python3-scipy 1.10.1, python3-pandas 1.5.3). KEY.csv
# is a key that labgen wrote and FOLDER holds its files. statsmodels gives no Durbin-Watson
# p-value, so dw_p is not checked here (labgen_r_check.R checks it against R's lmtest).
import sys

import numpy as np
import pandas
import scipy.stats as st
import statsmodels.api as sm
from statsmodels.stats.diagnostic import (acorr_breusch_godfrey, het_breuschpagan,
                                          het_goldfeldquandt)
from statsmodels.stats.outliers_influence import variance_inflation_factor
from statsmodels.stats.stattools import durbin_watson

key = pandas.read_csv(sys.argv[1], dtype={"student": str})
folder = sys.argv[2]
worst = {}


def note(field, variant, mine, theirs):
    if np.isnan(mine) or np.isnan(theirs):
        return
    d = abs(mine) if theirs == 0 else abs(mine - theirs) / abs(theirs)
    if field not in worst or d > worst[field][0]:
        worst[field] = (d, variant, mine, theirs)


for _, k in key.iterrows():
    d = pandas.read_csv(f"{folder}/{k['file']}", sep="\t", header=None)
    v = k["variant"]
    if k["file"].startswith("Lab_1"):
        for a, b in ((1, 2), (1, 3), (2, 3)):
            r, p = st.pearsonr(d[a - 1], d[b - 1])
            s = f"{a}{b}"
            note("r_" + s, v, k["r_" + s], r)
            note("t_" + s, v, k["t_" + s], r * np.sqrt(28 / (1 - r * r)))
            note("p_" + s, v, k["p_" + s], p)
    elif k["file"].startswith("Lab_5"):
        x = sm.add_constant(d[[0, 1, 2, 3, 4]])
        fit = sm.OLS(d[5], x).fit()
        for j in range(6):
            note(f"b{j}", v, k[f"b{j}"], fit.params.iloc[j])
            note(f"se{j}", v, k[f"se{j}"], fit.bse.iloc[j])
            note(f"t{j}", v, k[f"t{j}"], fit.tvalues.iloc[j])
            note(f"p{j}", v, k[f"p{j}"], fit.pvalues.iloc[j])
        note("r2", v, k["r2"], fit.rsquared)
        note("adj_r2", v, k["adj_r2"], fit.rsquared_adj)
        note("f", v, k["f"], fit.fvalue)
        note("f_p", v, k["f_p"], fit.f_pvalue)
        for j in range(1, 6):
            note(f"vif{j}", v, k[f"vif{j}"], variance_inflation_factor(x.values, j))
    else:
        x = sm.add_constant(d[0])
        for col in (2, 3):
            c = f"c{col}_"
            y = d[col - 1]
            fit = sm.OLS(y, x).fit()
            note(c + "a", v, k[c + "a"], fit.params.iloc[0])
            note(c + "b", v, k[c + "b"], fit.params.iloc[1])
            note(c + "b_se", v, k[c + "b_se"], fit.bse.iloc[1])
            note(c + "b_p", v, k[c + "b_p"], fit.pvalues.iloc[1])
            note(c + "r2", v, k[c + "r2"], fit.rsquared)
            f, p, _ = het_goldfeldquandt(y, x, idx=1, split=11, drop=8, alternative="increasing")
            note(c + "gq_f", v, k[c + "gq_f"], f)
            note(c + "gq_p", v, k[c + "gq_p"], p)
            lm, lm_p, _, _ = het_breuschpagan(fit.resid, x, robust=True)
            note(c + "bp_lm", v, k[c + "bp_lm"], lm)
            note(c + "bp_p", v, k[c + "bp_p"], lm_p)
            note(c + "dw", v, k[c + "dw"], durbin_watson(fit.resid))
            lm, lm_p, _, _ = acorr_breusch_godfrey(fit, nlags=1)
            note(c + "bg_lm", v, k[c + "bg_lm"], lm)
            note(c + "bg_p", v, k[c + "bg_p"], lm_p)

for field, (d, variant, mine, theirs) in worst.items():
    print(f"{field:10} {d:.3e}  variant {variant}: key {mine!r}, Python {theirs!r}")
