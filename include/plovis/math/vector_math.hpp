// The vector kernels of log10 and 10^x (glibc's libmvec, looked up at run time)
// and their scalar fallbacks.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "../types.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GLIBC__)
#include <dlfcn.h>

#include <cstring>
#define PLOVIS_LIBMVEC 1
#endif

namespace plovis::math {

namespace detail {

// log10 and 10^x of many values at once, for the interpolators on log axes
// and the photoionisation integrals: the two-lane kernels of glibc's vector
// maths library (libmvec), looked up at run time so that neither the extension
// nor a C++ program has to link them. The same kernels serve every build and
// every CPU (libmvec itself falls back to the scalar functions on CPUs without
// SSE4.1), and a lane's result does not depend on its neighbour. Each is used
// only where it is within 1 ulp of the correctly rounded value, measured
// against mpmath: 10^x for |x| <= 307 (1.00 ulp from the exact value at most;
// std::pow 0.51), log10 for normal x outside [0.99, 1.01] (1.13 ulp; std::log10
// 1.59). Nearer overflow and into subnormal results 10^x, and near 1 log10, err
// by up to 2 ulp; there, and for zeros, NaN and infinities, std::pow(10, x) and
// std::log10 take over. Without libmvec they serve throughout.
struct Mvec {
#ifdef PLOVIS_LIBMVEC
  using Kernel = __m128d (*)(__m128d);
  Kernel log10 = nullptr, exp10 = nullptr;
#endif
};

inline const Mvec& mvec() {
  static const Mvec m = [] {
    Mvec r;
#ifdef PLOVIS_LIBMVEC
    if (void* lib = dlopen("libmvec.so.1", RTLD_NOW | RTLD_LOCAL)) {
      void* l = dlsym(lib, "_ZGVbN2v_log10");
      void* e = dlsym(lib, "_ZGVbN2v_exp10");
      if (l && e) {
        std::memcpy(&r.log10, &l, sizeof l);
        std::memcpy(&r.exp10, &e, sizeof e);
      }
    }
#endif
    return r;
  }();
  return m;
}

// kernel_ok for one value, pair_ok for both lanes of a pair at once (the same
// comparisons, without branches).
struct Log10 {
  static bool kernel_ok(double x) {
    return x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max() &&
           !(x >= 0.99 && x <= 1.01);
  }
#ifdef PLOVIS_LIBMVEC
  static bool pair_ok(__m128d x) {
    const __m128d normal = _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(std::numeric_limits<double>::min())),
                                      _mm_cmple_pd(x, _mm_set1_pd(std::numeric_limits<double>::max())));
    const __m128d near1 = _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(0.99)), _mm_cmple_pd(x, _mm_set1_pd(1.01)));
    return _mm_movemask_pd(_mm_andnot_pd(near1, normal)) == 3;
  }
#endif
  static double scalar(double x) { return std::log10(x); }
  static constexpr double padding = 2.0;
};

struct Exp10 {
  static bool kernel_ok(double x) { return std::abs(x) <= 307.0; }
#ifdef PLOVIS_LIBMVEC
  static bool pair_ok(__m128d x) {
    const __m128d abs = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
    return _mm_movemask_pd(_mm_cmple_pd(abs, _mm_set1_pd(307.0))) == 3;
  }
#endif
  static double scalar(double x) { return std::pow(10.0, x); }
  static constexpr double padding = 0.0;
};

#ifdef PLOVIS_LIBMVEC
// The pair x0, x1 (x1 may be padding) into y[0] and, if `two`, y[1]: the
// kernel for the lanes it serves, padding in the others, the scalar function
// for their results.
template <typename F>
inline void apply_pair(Mvec::Kernel f, double x0, double x1, double* y, bool two) {
  const bool in0 = F::kernel_ok(x0), in1 = F::kernel_ok(x1);
  double pair[2] = {in0 ? x0 : F::padding, in1 ? x1 : F::padding};
  _mm_storeu_pd(pair, f(_mm_loadu_pd(pair)));
  y[0] = in0 ? pair[0] : F::scalar(x0);
  if (two) y[1] = in1 ? pair[1] : F::scalar(x1);
}
#endif

// y[k] = F(x[k]) for k < n; y may be x. Each lane of the kernel depends on
// its own input alone, so pairs whose inputs the kernel serves go to it
// straight from x to y.
template <typename F>
inline void apply(const double* x, double* y, Index n) {
#ifdef PLOVIS_LIBMVEC
  if (const Mvec::Kernel f = std::is_same<F, Log10>::value ? mvec().log10 : mvec().exp10) {
    Index k = 0;
    for (; k + 1 < n; k += 2) {
      const __m128d pair = _mm_loadu_pd(x + k);
      if (F::pair_ok(pair))
        _mm_storeu_pd(y + k, f(pair));
      else
        apply_pair<F>(f, x[k], x[k + 1], y + k, true);
    }
    if (k < n) apply_pair<F>(f, x[k], F::padding, y + k, false);
    return;
  }
#endif
  for (Index k = 0; k < n; ++k) y[k] = F::scalar(x[k]);
}

inline void log10(const double* x, double* y, Index n) { apply<Log10>(x, y, n); }
inline void exp10(const double* x, double* y, Index n) { apply<Exp10>(x, y, n); }

inline double log10(double x) {
  apply<Log10>(&x, &x, 1);
  return x;
}

inline double exp10(double x) {
  apply<Exp10>(&x, &x, 1);
  return x;
}

inline Vector log10(const Vector& v) {
  Vector r(v.size());
  log10(v.data(), r.data(), v.size());
  return r;
}

}  // namespace detail

}  // namespace plovis::math
