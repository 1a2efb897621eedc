# How labgen's answer key computes its statistics: the same bits on every platform (Linux and
# Windows on x86-64, aarch64, WebAssembly). The distributions and the Durbin-Watson integral
# come from labgen/portable_math, built from IEEE 754 basic operations alone; Eigen's vector
# paths, whose sums run in an order that depends on the target's vector width, are switched
# off, so that its least squares and eigenvalues are the same scalar code everywhere. Every target that
# includes Eigen links this, so that all its files see one Eigen.
if(NOT TARGET key_numerics)
  add_library(key_numerics INTERFACE)
  target_compile_definitions(key_numerics INTERFACE EIGEN_DONT_VECTORIZE EIGEN_DONT_ALIGN)
endif()
