# The answer key against R: each statistic recomputed by the R call that the key's conventions
# give for it, and the largest relative difference per field printed, with its variant.
#
#   Rscript tests/golden/labgen_r_check.R KEY.csv FOLDER
#
# (Debian's r-base-core 4.2 and r-cran-lmtest). KEY.csv is a key that labgen wrote and FOLDER
# holds its files. The figures set the tolerances that the conventions suggest.
suppressMessages(library(lmtest))
args <- commandArgs(trailingOnly = TRUE)
key <- read.csv(args[1], colClasses = c(student = "character"))
folder <- args[2]
worst <- list()
note <- function(field, variant, mine, r) {
  if (is.na(mine) || is.na(r)) return()
  d <- if (r == 0) abs(mine) else abs(mine - r) / abs(r)
  if (is.null(worst[[field]]) || d > worst[[field]][1]) worst[[field]] <<- c(d, variant, mine, r)
}
for (i in seq_len(nrow(key))) {
  k <- key[i, ]
  d <- read.table(file.path(folder, k$file), sep = "\t")
  if (startsWith(k$file, "Lab_1")) {
    for (p in list(c(1, 2), c(1, 3), c(2, 3))) {
      t <- cor.test(d[[p[1]]], d[[p[2]]])
      s <- paste0(p[1], p[2])
      note(paste0("r_", s), k$variant, k[[paste0("r_", s)]], unname(t$estimate))
      note(paste0("t_", s), k$variant, k[[paste0("t_", s)]], unname(t$statistic))
      note(paste0("p_", s), k$variant, k[[paste0("p_", s)]], t$p.value)
    }
  } else if (startsWith(k$file, "Lab_5")) {
    m <- lm(V6 ~ V1 + V2 + V3 + V4 + V5, data = d)
    s <- summary(m)
    cf <- coef(s)
    for (j in 0:5) {
      note(paste0("b", j), k$variant, k[[paste0("b", j)]], cf[j + 1, 1])
      note(paste0("se", j), k$variant, k[[paste0("se", j)]], cf[j + 1, 2])
      note(paste0("t", j), k$variant, k[[paste0("t", j)]], cf[j + 1, 3])
      note(paste0("p", j), k$variant, k[[paste0("p", j)]], cf[j + 1, 4])
    }
    note("r2", k$variant, k$r2, s$r.squared)
    note("adj_r2", k$variant, k$adj_r2, s$adj.r.squared)
    f <- s$fstatistic
    note("f", k$variant, k$f, unname(f[1]))
    note("f_p", k$variant, k$f_p, pf(f[1], f[2], f[3], lower.tail = FALSE))
    for (j in 1:5) {
      others <- setdiff(1:5, j)
      r2 <- summary(lm(d[[j]] ~ as.matrix(d[, others])))$r.squared
      note(paste0("vif", j), k$variant, k[[paste0("vif", j)]], 1 / (1 - r2))
    }
  } else {
    for (col in 2:3) {
      c <- paste0("c", col, "_")
      y <- d[[col]]
      x <- d[[1]]
      m <- lm(y ~ x)
      s <- summary(m)
      note(paste0(c, "a"), k$variant, k[[paste0(c, "a")]], coef(s)[1, 1])
      note(paste0(c, "b"), k$variant, k[[paste0(c, "b")]], coef(s)[2, 1])
      note(paste0(c, "b_se"), k$variant, k[[paste0(c, "b_se")]], coef(s)[2, 2])
      note(paste0(c, "b_p"), k$variant, k[[paste0(c, "b_p")]], coef(s)[2, 4])
      note(paste0(c, "r2"), k$variant, k[[paste0(c, "r2")]], s$r.squared)
      gq <- gqtest(m, fraction = 8)
      note(paste0(c, "gq_f"), k$variant, k[[paste0(c, "gq_f")]], unname(gq$statistic))
      note(paste0(c, "gq_p"), k$variant, k[[paste0(c, "gq_p")]], gq$p.value)
      bp <- bptest(m)
      note(paste0(c, "bp_lm"), k$variant, k[[paste0(c, "bp_lm")]], unname(bp$statistic))
      note(paste0(c, "bp_p"), k$variant, k[[paste0(c, "bp_p")]], bp$p.value)
      dw <- dwtest(m, alternative = "two.sided")
      note(paste0(c, "dw"), k$variant, k[[paste0(c, "dw")]], unname(dw$statistic))
      note(paste0(c, "dw_p"), k$variant, k[[paste0(c, "dw_p")]], dw$p.value)
      bg <- bgtest(m, order = 1)
      note(paste0(c, "bg_lm"), k$variant, k[[paste0(c, "bg_lm")]], unname(bg$statistic))
      note(paste0(c, "bg_p"), k$variant, k[[paste0(c, "bg_p")]], bg$p.value)
    }
  }
}
for (field in names(worst)) {
  w <- worst[[field]]
  cat(sprintf("%-10s %.3e  variant %d: key %.17g, R %.17g\n", field, w[1], as.integer(w[2]),
              w[3], w[4]))
}
