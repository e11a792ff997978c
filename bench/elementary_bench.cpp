// The correctly rounded elementary functions beside the C library's (glibc,
// which picks an FMA build of each at run time where the processor has it)
// and, where the package is installed, LLVM libc's correctly rounded ones.
// Names read "elementary_<function> <range>/<library>". The operations built
// on them run beside the same steps computed with the C library's functions
// ("<operation>/quarn-libm", the library before it had its own).
//
// Each benchmark walks a pool of 4096 arguments and adds the results, so
// independent calls overlap as they do in a loop over data (throughput).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <quarn/kernel.hpp>
#include <quarn/scale.hpp>
#include <string>
#include <vector>

#include "bench_inputs.hpp"

#if QUARN_BENCH_HAVE_LLVMLIBC
// LLVM libc's functions, their C names renamed when the benchmark was built.
extern "C" {
double llvmlibc_cos(double);
double llvmlibc_sin(double);
double llvmlibc_acos(double);
double llvmlibc_atan2(double, double);
double llvmlibc_pow(double, double);
}
#endif

namespace {

namespace cr = quarn_kernel::cr;

constexpr std::size_t pool_size = 4096;

struct Pair {
  double a;
  double b;
};

// SplitMix64 draws, the same on every run.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  double uniform(double lo, double hi) {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    z ^= z >> 31U;
    return lo + (hi - lo) * static_cast<double>(z >> 11U) * 0x1p-53;
  }

 private:
  std::uint64_t state_;
};

std::vector<Pair> pool(double lo, double hi, double b_lo = 0.0, double b_hi = 0.0,
                       bool log_scale = false) {
  Draws d(7);
  std::vector<Pair> out(pool_size);
  for (Pair& p : out) {
    p.a = log_scale ? std::exp2(d.uniform(lo, hi)) : d.uniform(lo, hi);
    p.b = d.uniform(b_lo, b_hi);
  }
  return out;
}

// Each result is stored, not summed: a running sum lives on the stack across
// the calls, and its store-to-load latency, about ten cycles per call, would
// set a floor under every function's time.
template <typename F>
void run(benchmark::State& state, const std::vector<Pair>& args, F f) {
  std::vector<double> results(args.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      results[i] = f(args[i]);
    }
    benchmark::DoNotOptimize(results.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * args.size()));
}

template <typename F>
void add(const std::string& name, const std::vector<Pair>& args, F f) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [args, f](benchmark::State& state) { run(state, args, f); });
}

struct Function {
  std::string name;
  std::vector<Pair> args;
  double (*quarn)(Pair);
  double (*libm)(Pair);
  double (*llvm)(Pair);
};

std::vector<Function> functions() {
  std::vector<Function> out = {
      {"elementary_cos [0, 2pi)", pool(0, 6.283185307179586), [](Pair p) { return cr::cos(p.a); },
       [](Pair p) { return std::cos(p.a); }, nullptr},
      {"elementary_cos [-1e6, 1e6]", pool(-1e6, 1e6), [](Pair p) { return cr::cos(p.a); },
       [](Pair p) { return std::cos(p.a); }, nullptr},
      {"elementary_sin [0, 2pi)", pool(0, 6.283185307179586), [](Pair p) { return cr::sin(p.a); },
       [](Pair p) { return std::sin(p.a); }, nullptr},
      {"elementary_sincos [0, 2pi)", pool(0, 6.283185307179586),
       [](Pair p) {
         const cr::SinCos sc = cr::sincos(p.a);
         return sc.sin + sc.cos;
       },
       [](Pair p) { return std::sin(p.a) + std::cos(p.a); }, nullptr},
      {"elementary_acos [-1, 1]", pool(-1, 1), [](Pair p) { return cr::acos(p.a); },
       [](Pair p) { return std::acos(p.a); }, nullptr},
      {"elementary_atan2 [-1, 1]^2", pool(-1, 1, -1, 1), [](Pair p) { return cr::atan2(p.a, p.b); },
       [](Pair p) { return std::atan2(p.a, p.b); }, nullptr},
      {"elementary_invFourthRoot [2^-40, 2^40]", pool(-40, 40, 0, 0, true),
       [](Pair p) { return cr::invFourthRoot(p.a); }, [](Pair p) { return std::pow(p.a, -0.25); },
       nullptr},
  };
#if QUARN_BENCH_HAVE_LLVMLIBC
  out[0].llvm = [](Pair p) { return llvmlibc_cos(p.a); };
  out[1].llvm = [](Pair p) { return llvmlibc_cos(p.a); };
  out[2].llvm = [](Pair p) { return llvmlibc_sin(p.a); };
  out[3].llvm = [](Pair p) { return llvmlibc_sin(p.a) + llvmlibc_cos(p.a); };
  out[4].llvm = [](Pair p) { return llvmlibc_acos(p.a); };
  out[5].llvm = [](Pair p) { return llvmlibc_atan2(p.a, p.b); };
  out[6].llvm = [](Pair p) { return llvmlibc_pow(p.a, -0.25); };
#endif
  return out;
}

// The operations before the library had its own functions: the same steps
// with the C library's.
double fsDistanceLibm(quarn_kernel::HomVec4 a, quarn_kernel::HomVec4 b) {
  const double na = a.norm();
  const double nb = b.norm();
  if (na < 1e-15 || nb < 1e-15) {
    return 0.0;
  }
  const double ratio = std::fabs(a.dot(b)) / (na * nb);
  return std::acos(ratio != ratio || ratio > 1.0 ? 1.0 : ratio);
}

quarn_kernel::PGL4 rotateZLibm(double angle) {
  double s = 0.0;
  double c = 0.0;
  ::sincos(angle, &s, &c);
  return quarn_kernel::PGL4::init(
      {c, s, 0.0, 0.0, -s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0});
}

quarn_kernel::PGL4 normalizeDetLibm(const quarn_kernel::PGL4& m) {
  quarn_kernel::PGL4 result = m;
  const double d = m.det();
  if (std::fabs(d) < 1e-15) {
    return result;
  }
  const double scale = std::pow(std::fabs(d), -0.25);
  for (double& v : result.data) {
    v = v * scale;
  }
  return result;
}

void registerOperations() {
  const std::vector<quarn_kernel::HomVec4>& points = quarn_bench::points();
  auto pairs = [&](auto op) {
    return [&points, op](benchmark::State& state) {
      std::size_t i = 0;
      for (auto _ : state) {
        double r = op(points[i], points[(i + 1) & quarn_bench::pool_mask]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & quarn_bench::pool_mask;
      }
    };
  };
  // fsDistance/quarn itself is registered with the primitives; the report
  // pairs the two within the elementary functions' rounds.
  benchmark::RegisterBenchmark("fsDistance/quarn-libm", pairs(fsDistanceLibm));

  const std::vector<Pair> distances = pool(0, 3.6e7);
  add("wFromDistance/quarn", distances,
      [](Pair p) { return quarn_kernel::wFromDistance(p.a, 5838400.0); });
  add("wFromDistance/quarn-libm", distances,
      [](Pair p) { return std::cos(p.a / (2.0 * 5838400.0)); });

  // The rotation's first row is (cos, sin); the C library's sincos also
  // shares one reduction.
  const std::vector<Pair> angles = pool(0, 6.283185307179586);
  add("pglRotateZ/quarn", angles, [](Pair p) {
    const quarn_kernel::PGL4 m = quarn_kernel::pglRotateZ(p.a);
    return m.data[0] + m.data[1];
  });
  add("pglRotateZ/quarn-libm", angles, [](Pair p) {
    const quarn_kernel::PGL4 m = rotateZLibm(p.a);
    return m.data[0] + m.data[1];
  });

  const std::vector<quarn_kernel::PGL4>& matrices = quarn_bench::matrices();
  auto scaled = [&matrices](auto op) {
    return [&matrices, op](benchmark::State& state) {
      std::size_t i = 0;
      for (auto _ : state) {
        const quarn_kernel::PGL4 m = op(matrices[i]);
        benchmark::DoNotOptimize(m);
        i = (i + 1) & quarn_bench::pool_mask;
      }
    };
  };
  benchmark::RegisterBenchmark(
      "normalizeDet/quarn", scaled([](const quarn_kernel::PGL4& m) { return m.normalizeDet(); }));
  benchmark::RegisterBenchmark("normalizeDet/quarn-libm", scaled(normalizeDetLibm));
}

const int registered = [] {
  for (const Function& f : functions()) {
    add(f.name + "/quarn", f.args, f.quarn);
    add(f.name + "/glibc", f.args, f.libm);
    if (f.llvm != nullptr) {
      add(f.name + "/llvmlibc", f.args, f.llvm);
    }
  }
  // The floor x^(-1/4) is measured against: two correctly rounded square
  // roots and a division, not a correctly rounded result.
  add("elementary_invFourthRoot [2^-40, 2^40]/sqrt-sqrt", pool(-40, 40, 0, 0, true),
      [](Pair p) { return 1.0 / std::sqrt(std::sqrt(p.a)); });
  registerOperations();
  return 0;
}();

}  // namespace
