// quarn-predicates-check: compares every exact predicate, scalar and batch,
// with the rational oracle (GMP) on many random cases concentrated where the
// filters cannot decide (support/predicate_cases.hpp), and prints each case
// whose answer differs (there must be none).
//
//   quarn-predicates-check [--count=N] [--seed=S] [--threads=T]
//
// N cases per predicate (default 10^6), in blocks of 4096; each block runs
// under one of the four rounding directions in turn. The perturbed
// predicates, whose oracle expands a polynomial, see one case in 16
// (orientPerturbed) and one in 64 (inspherePerturbed), on grid points where
// nearly every case is degenerate. Exit status 0 when
// every answer matched, 1 otherwise.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <quarn/kernel/exact.hpp>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "support/predicate_cases.hpp"
#include "support/rational_oracle.hpp"
#include "support/rounding_direction.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;
using quarn_test::PredicateCases;

// Compares the predicates with the oracle block by block on a pool of threads. The threads take
// block numbers from one shared counter, and a block's number and the seed alone fix its inputs
// and its rounding direction, so the cases do not depend on the number of threads. Within a block,
// inputs are drawn first, then every predicate runs under the block's direction into result
// vectors, and only afterwards are the results compared. Differences go to a shared count, which
// decides the exit status once all threads have joined.
constexpr std::uint64_t block = 4096;

struct Options {
  std::uint64_t count = 1000000;
  std::uint64_t seed = 1;
  // 0 means one thread per hardware thread, settled in main.
  unsigned threads = 0;
};

std::mutex report_lock;
std::atomic<std::uint64_t> mismatches{0};

// Called from all threads. Every difference is counted, but only the first 20 are printed:
// fetch_add returns the count before this one, so 0 to 19 pass the test. The lock keeps the count
// and the printed line together.
void report(const char* predicate, const char* direction, const std::string& inputs, int got,
            int expected) {
  const std::lock_guard<std::mutex> lock{report_lock};
  if (mismatches.fetch_add(1) < 20) {
    std::printf("MISMATCH %s (rounding %s): %s gave %d, exact %d\n", predicate, direction,
                inputs.c_str(), got, expected);
  }
}

int asInt(Sign s) {
  return static_cast<int>(s);
}

// One block of each predicate, under one rounding direction.
void checkBlock(std::uint64_t seed, std::uint64_t index) {
  // Blocks 0, 1, 2, 3 take the four directions and block 4 starts over, so a run needs at least
  // four blocks, a count of 12289 or more, to see them all.
  const auto& [direction, name] = quarn_test::rounding_directions[index % 4];
  // Multiplying the seed by a large odd number keeps neighbouring seeds apart: with the plain sum,
  // block 1 of seed 1 would repeat block 0 of seed 2.
  PredicateCases gen{seed * 0x9e3779b97f4a7c15ULL + index};
  std::vector<HomVec4> a, b, c, d;
  std::vector<quarn_kernel::PGL4> matrices;
  std::vector<PredicateCases::PlanePoint> planes;
  std::vector<PredicateCases::Pair> pairs;
  std::vector<HomVec4> sa, sb, sc, sd, se;  // insphere's quintuples
  std::vector<HomVec4> grid;                // five grid points per perturbed case
  // One generator feeds all the lists in turn, so adding, removing or moving a draw in this loop
  // changes the cases that a given seed stands for.
  for (std::uint64_t i = 0; i < block; ++i) {
    // Runs of one kind, so that the batch filters see whole vectors of each.
    const PredicateCases::Quad q = (i / 16) % 2 == 0 ? gen.affineQuad() : gen.quad();
    a.push_back(q.a);
    b.push_back(q.b);
    c.push_back(q.c);
    d.push_back(q.d);
    matrices.push_back(gen.matrix());
    planes.push_back(gen.planePoint());
    pairs.push_back(gen.pair());
    const PredicateCases::Quint s5 = gen.quint();
    sa.push_back(s5.a);
    sb.push_back(s5.b);
    sc.push_back(s5.c);
    sd.push_back(s5.d);
    se.push_back(s5.e);
    // 4096 / 16 = 256 groups of five points; group k starts at grid[5 * k], which both the
    // evaluation and the comparison rely on.
    if (i % 16 == 0) {
      for (int k = 0; k < 5; ++k) {
        grid.push_back(gen.gridPoint());
      }
    }
  }
  std::vector<HomVec4> pair_a, pair_b;
  for (const auto& pr : pairs) {
    pair_a.push_back(pr.a);
    pair_b.push_back(pr.b);
  }
  // Points for the batch side, against the block's first plane.
  std::vector<HomVec4> points;
  // The batch form of side takes one plane and many points, so its case i is planes[0] with
  // points[i], not the scalar form's planes[i] with the same point.
  for (const auto& pp : planes) {
    points.push_back(pp.point);
  }

  std::vector<Sign> batch_orient(block);
  std::vector<Sign> batch_side(block);
  std::vector<Sign> scalar_orient(block);
  std::vector<Sign> scalar_det(block);
  std::vector<Sign> scalar_side(block);
  std::vector<std::uint8_t> scalar_same(block);
  std::vector<Sign> scalar_insphere(block);
  std::vector<Sign> batch_insphere(block);
  std::vector<Sign> batch_det(block);
  // A plain bool array, because std::vector<bool> packs its elements into bits and cannot be
  // viewed as a span of bool.
  const std::unique_ptr<bool[]> batch_same = std::make_unique<bool[]>(block);
  std::vector<Sign> perturbed_orient(block / 16);
  std::vector<Sign> perturbed_insphere(block / 16);
  {
    // The scope holds the predicate calls and nothing else: the inputs were drawn before it and
    // the oracle runs after it, so the changed direction touches only the code being checked.
    const quarn_test::RoundingDirection rounding{direction};
    exact::orient(a, b, c, d, batch_orient);
    exact::side(planes[0].plane, points, batch_side);
    exact::insphere(sa, sb, sc, sd, se, batch_insphere);
    exact::detSign(matrices, batch_det);
    exact::samePoint(pair_a, pair_b, std::span<bool>{batch_same.get(), block});
    // Both perturbed predicates run on all 256 groups, the first on four of the five points; the
    // comparison below looks at every fourth inspherePerturbed result.
    for (std::uint64_t k = 0; k < block / 16; ++k) {
      const HomVec4* g = &grid[5 * k];
      perturbed_orient[k] = exact::orientPerturbed(g[0], g[1], g[2], g[3]);
      perturbed_insphere[k] = exact::inspherePerturbed(g[0], g[1], g[2], g[3], g[4]);
    }
    for (std::uint64_t i = 0; i < block; ++i) {
      scalar_insphere[i] = exact::insphere(sa[i], sb[i], sc[i], sd[i], se[i]);
      scalar_orient[i] = exact::orient(a[i], b[i], c[i], d[i]);
      scalar_det[i] = exact::detSign(matrices[i]);
      scalar_side[i] = exact::side(planes[i].plane, planes[i].point);
      scalar_same[i] = exact::samePoint(pairs[i].a, pairs[i].b) ? 1 : 0;
    }
  }
  using quarn_test::describe;
  // Scalar and batch results are reported separately, so one input that both get wrong counts as
  // two mismatches. The loop goes on after a difference.
  for (std::uint64_t i = 0; i < block; ++i) {
    const Sign o = quarn_test::oracleOrient(a[i], b[i], c[i], d[i]);
    if (scalar_orient[i] != o) {
      report("orient", name, describe({a[i], b[i], c[i], d[i]}), asInt(scalar_orient[i]), asInt(o));
    }
    if (batch_orient[i] != o) {
      report("batch orient", name, describe({a[i], b[i], c[i], d[i]}), asInt(batch_orient[i]),
             asInt(o));
    }
    const auto& m = matrices[i].data;
    const Sign det = quarn_test::oracleDeterminantSign(m.data());
    if (scalar_det[i] != det) {
      report("detSign", name,
             describe({{m[0], m[1], m[2], m[3]},
                       {m[4], m[5], m[6], m[7]},
                       {m[8], m[9], m[10], m[11]},
                       {m[12], m[13], m[14], m[15]}}),
             asInt(scalar_det[i]), asInt(det));
    }
    const Sign s = quarn_test::oracleSide(planes[i].plane, planes[i].point);
    if (scalar_side[i] != s) {
      report("side", name, describe({planes[i].plane, planes[i].point}), asInt(scalar_side[i]),
             asInt(s));
    }
    // A second oracle call is needed here because the batch used the first plane for every point.
    // The two calls agree in meaning only at i = 0.
    const Sign bs = quarn_test::oracleSide(planes[0].plane, points[i]);
    if (batch_side[i] != bs) {
      report("batch side", name, describe({planes[0].plane, points[i]}), asInt(batch_side[i]),
             asInt(bs));
    }
    const bool same = quarn_test::oracleSamePoint(pairs[i].a, pairs[i].b);
    if ((scalar_same[i] != 0) != same) {
      report("samePoint", name, describe({pairs[i].a, pairs[i].b}), scalar_same[i], same ? 1 : 0);
    }
    if (batch_same[i] != same) {
      report("batch samePoint", name, describe({pairs[i].a, pairs[i].b}), batch_same[i] ? 1 : 0,
             same ? 1 : 0);
    }
    // The same matrices went through both forms, so the oracle's determinant sign from above
    // serves again.
    if (batch_det[i] != det) {
      report("batch detSign", name, describe({}), asInt(batch_det[i]), asInt(det));
    }
    const Sign in = quarn_test::oracleInsphere(sa[i], sb[i], sc[i], sd[i], se[i]);
    if (scalar_insphere[i] != in) {
      report("insphere", name, describe({sa[i], sb[i], sc[i], sd[i], se[i]}),
             asInt(scalar_insphere[i]), asInt(in));
    }
    if (batch_insphere[i] != in) {
      report("batch insphere", name, describe({sa[i], sb[i], sc[i], sd[i], se[i]}),
             asInt(batch_insphere[i]), asInt(in));
    }
  }
  for (std::uint64_t k = 0; k < block / 16; ++k) {
    const HomVec4* g = &grid[5 * k];
    // The second argument is the number of points: 4 reads the group's first four, as
    // orientPerturbed did, and 5 reads them all.
    const Sign po = quarn_test::oraclePerturbed(g, 4);
    if (perturbed_orient[k] != po) {
      report("orientPerturbed", name, describe({g[0], g[1], g[2], g[3]}),
             asInt(perturbed_orient[k]), asInt(po));
    }
    // The oracle for five points is asked for k = 0, 4, 8 and so on, 64 times a block, which is
    // the blocks * block / 64 that main prints.
    if (k % 4 == 0) {
      const Sign pi = quarn_test::oraclePerturbed(g, 5);
      if (perturbed_insphere[k] != pi) {
        report("inspherePerturbed", name, describe({g[0], g[1], g[2], g[3], g[4]}),
               asInt(perturbed_insphere[k]), asInt(pi));
      }
    }
  }
}

// Later options override earlier ones, and an unknown argument prints the usage and returns false.
// A value without leading digits reads as 0, which for the threads means the default.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view prefix) -> const char* {
      // The pointer goes into argv itself, not the string_view, so the text after the prefix is
      // null-terminated as strtoull needs.
      return arg.starts_with(prefix) ? argv[i] + prefix.size() : nullptr;
    };
    if (const char* v = value("--count=")) {
      options.count = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--seed=")) {
      options.seed = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--threads=")) {
      options.threads = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: quarn-predicates-check [--count=N] [--seed=S] [--threads=T]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    // Status 2 sets a bad command line apart from the 1 that means mismatches.
    return 2;
  }
  // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of one
  // thread.
  const unsigned threads =
      options.threads != 0 ? options.threads : std::max(1U, std::thread::hardware_concurrency());
  // Rounded up to whole blocks: the default 1000000 gives 245 blocks, or 1003520 cases, and the
  // summary prints that larger number.
  const std::uint64_t blocks = (options.count + block - 1) / block;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // fetch_add hands each block number to exactly one thread. Each thread stops at its first
      // number past the end, so quick and slow blocks balance out by themselves.
      for (std::uint64_t k = next.fetch_add(1); k < blocks; k = next.fetch_add(1)) {
        checkBlock(options.seed, k);
      }
    });
  }
  // The threads hold references to locals of main, and the mismatch count is final only after the
  // last join.
  for (std::thread& t : pool) {
    t.join();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "predicates: %llu cases each of orient, batch orient, detSign, batch detSign, side, batch "
      "side, samePoint, batch samePoint, insphere and batch insphere, %llu of orientPerturbed "
      "and %llu of inspherePerturbed, under four rounding directions, %llu mismatches, %.1f s\n",
      static_cast<unsigned long long>(blocks * block),
      static_cast<unsigned long long>(blocks * block / 16),
      static_cast<unsigned long long>(blocks * block / 64),
      static_cast<unsigned long long>(mismatches.load()), seconds);
  return mismatches.load() == 0 ? 0 : 1;
}
