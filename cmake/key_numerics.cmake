# How labgen's answer key computes its statistics, the same on every platform (native x86-64,
# Windows, aarch64, WebAssembly): the key's numbers must agree to the last bit wherever it is
# made. Eigen's vector paths (which differ with the target's vector width) change the order of
# its sums, so Eigen runs scalar; Boost.Math would otherwise evaluate double functions in
# long double, which is x87's 80 bits on x86-64, 128 bits on aarch64 and in WebAssembly and
# plain double with MSVC, so it stays in double; and its x86 builds sum the Lanczos series of
# the gamma function with SSE2 in an order of their own, so that header is kept out (its
# include guard defined here) and the portable sum is used. Every file that includes either library
# links this, so that all of them see one Eigen and one Boost.Math policy.
if(NOT TARGET key_numerics)
  add_library(key_numerics INTERFACE)
  target_compile_definitions(key_numerics INTERFACE
    EIGEN_DONT_VECTORIZE
    EIGEN_DONT_ALIGN
    BOOST_MATH_PROMOTE_DOUBLE_POLICY=false
    BOOST_MATH_SPECIAL_FUNCTIONS_LANCZOS_SSE2)
endif()
