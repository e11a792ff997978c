// quarn-elementary-check: compares the correctly rounded functions with MPFR
// on many arguments, drawn from each function's regions, in one or every
// rounding direction, and reports the misrounded results (there must be none)
// and the arguments whose values came nearest a breakpoint of the rounding (a
// midpoint between two doubles to nearest, a double in the directed modes).
//
//   quarn-elementary-check [--function=NAME|all] [--count=N] [--seed=S]
//                          [--threads=T] [--hardest=K] [--without-fma]
//                          [--direction=nearest|upward|downward|towardzero|directed|all]
//
// N is the number of arguments per function and direction (default 10^6),
// shared equally by its regions; K hardest arguments are listed (default 8;
// 0 skips the wide evaluations that measure the distance to a breakpoint,
// which doubles the speed). --without-fma checks the instantiation that
// splits operands instead of using fused multiply-add, which a processor with
// the instruction never runs otherwise. The functions run with the caller's
// rounding mode set to the direction (default nearest; "directed" is the
// other three), MPFR rounds the same way. Exit status 0 when every result
// matched, 1 otherwise.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <quarn/kernel/elementary.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../argument_regions.hpp"
#include "../calls.hpp"
#include "../directions.hpp"
#include "../mpfr_oracle.hpp"
#include "common/checked_output.hpp"

namespace {

using quarn_test::Arguments;
using quarn_test::Elementary;

struct Case {
  Arguments args;
  double expected;
  double actual;
  double distance;
};

struct Options {
  std::vector<Elementary> functions;
  std::vector<quarn_test::RoundingDirection> directions;
  std::uint64_t count = 1000000;
  std::uint64_t seed = 1;
  unsigned threads = 0;
  std::size_t hardest = 8;
  bool without_fma = false;
};

bool parse(int argc, char** argv, Options& options) {
  const Elementary all[] = {Elementary::sin, Elementary::cos, Elementary::acos, Elementary::atan2,
                            Elementary::invFourthRoot};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view prefix) -> const char* {
      return arg.starts_with(prefix) ? argv[i] + prefix.size() : nullptr;
    };
    if (const char* v = value("--function=")) {
      const bool every = std::string_view(v) == "all";
      bool known = every;
      for (const Elementary f : all) {
        if (every || quarn_test::nameOf(f) == v) {
          options.functions.push_back(f);
          known = true;
        }
      }
      if (!known) {
        std::fprintf(stderr, "unknown function %s\n", v);
        return false;
      }
    } else if (const char* v = value("--count=")) {
      options.count = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--seed=")) {
      options.seed = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--threads=")) {
      options.threads = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    } else if (const char* v = value("--hardest=")) {
      options.hardest = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--direction=")) {
      const std::string_view name = v;
      for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
        if (name == "all" || name == d.name || (name == "directed" && d.mpfr != MPFR_RNDN)) {
          options.directions.push_back(d);
        }
      }
      if (options.directions.empty()) {
        std::fprintf(stderr, "unknown direction %s\n", v);
        return false;
      }
    } else if (arg == "--without-fma") {
      if (!QUARN_CR_HAS_WITHOUT_FMA) {
        std::fprintf(stderr, "this build has only the fused multiply-add form\n");
        return false;
      }
      options.without_fma = true;
    } else {
      std::fprintf(stderr, "unrecognized argument %s\n", argv[i]);
      return false;
    }
  }
  if (options.functions.empty()) {
    options.functions.assign(std::begin(all), std::end(all));
  }
  if (options.directions.empty()) {
    options.directions.push_back(quarn_test::rounding_directions[0]);
  }
  if (options.threads == 0) {
    options.threads = std::max(1U, std::thread::hardware_concurrency());
  }
  return true;
}

struct Tally {
  std::uint64_t checked = 0;
  std::uint64_t misrounded_count = 0;
  std::uint64_t on_breakpoints = 0;  // exact results, tiny arguments
  std::vector<Case> misrounded;      // the first few
  std::vector<Case> hardest;         // smallest distances, sorted
};

// Values on a breakpoint or within the wide evaluation's reach of one are
// exact results (a double in a directed mode), or sin and cos of tiny
// arguments, whose values lie within x^3/6 or x^2/2 of a double. The
// functions know these, and the others of the tiny arguments of sin, cos and
// acos, without an approximation, so they are counted, not listed.
constexpr double on_breakpoint_distance = 0x1p-150;

bool answeredWithoutApproximation(Elementary f, Arguments args) {
  const double a = std::fabs(args.a);
  switch (f) {
    case Elementary::sin:
      return a < 0x1p-26;
    case Elementary::cos:
      return a < 0x1p-27;
    case Elementary::acos:
      return a < 0x1p-57;
    default:
      return false;
  }
}

// Narrow regions draw some arguments many times; each is listed once.
void keepHardest(std::vector<Case>& hardest, const Case& c, std::size_t limit) {
  if (hardest.size() == limit && !(c.distance < hardest.back().distance)) {
    return;
  }
  const auto same_arguments = [&c](const Case& h) {
    return std::bit_cast<std::uint64_t>(h.args.a) == std::bit_cast<std::uint64_t>(c.args.a) &&
           std::bit_cast<std::uint64_t>(h.args.b) == std::bit_cast<std::uint64_t>(c.args.b);
  };
  if (std::any_of(hardest.begin(), hardest.end(), same_arguments)) {
    return;
  }
  hardest.insert(
      std::upper_bound(hardest.begin(), hardest.end(), c,
                       [](const Case& x, const Case& y) { return x.distance < y.distance; }),
      c);
  if (hardest.size() > limit) {
    hardest.pop_back();
  }
}

void printCase(Elementary f, const Case& c, bool nearest) {
  if (f == Elementary::atan2) {
    std::printf("  atan2(%a, %a)", c.args.a, c.args.b);
  } else {
    std::printf("  %s(%a)", std::string(quarn_test::nameOf(f)).c_str(), c.args.a);
  }
  std::printf(" = %a, distance to a %s %.3g ulp", c.expected, nearest ? "midpoint" : "double",
              c.distance);
  if (!quarn_test::sameResult(c.expected, c.actual)) {
    std::printf(", computed %a", c.actual);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    return 2;
  }
  bool all_good = true;
  for (const quarn_test::RoundingDirection& direction : options.directions) {
    const bool nearest = direction.mpfr == MPFR_RNDN;
    for (const Elementary f : options.functions) {
      const std::vector<quarn_test::Region> regions = quarn_test::regionsOf(f);
      const auto start = std::chrono::steady_clock::now();
      Tally total;
      std::mutex merge;
      std::vector<std::thread> workers;
      for (unsigned t = 0; t < options.threads; ++t) {
        workers.emplace_back([&, t] {
          quarn_test::MpfrOracle oracle;
          Tally mine;
          for (std::size_t r = 0; r < regions.size(); ++r) {
            const std::uint64_t per_region = options.count / regions.size();
            const std::uint64_t begin = per_region * t / options.threads;
            const std::uint64_t end = per_region * (t + 1) / options.threads;
            // The same arguments in every direction.
            quarn_test::Draws draws(options.seed * 1000003 + static_cast<std::uint64_t>(f) * 7919 +
                                    r * 104729 + t);
            for (std::uint64_t i = begin; i < end; ++i) {
              const Arguments args = regions[r].draw(draws);
              // The distance to a midpoint costs a wide evaluation: only when
              // the hardest arguments are asked for.
              const auto ref =
                  options.hardest > 0
                      ? oracle.reference(f, args.a, args.b, direction.mpfr)
                      : quarn_test::MpfrOracle::Reference{
                            oracle.correctlyRounded(f, args.a, args.b, direction.mpfr), 0.5};
              auto call = [&] {
#if QUARN_CR_HAS_WITHOUT_FMA
                return options.without_fma ? quarn_test::callWithoutFma(f, args)
                                           : quarn_test::callPublic(f, args);
#else
                return quarn_test::callPublic(f, args);
#endif
              };
              const double actual =
                  nearest ? call() : quarn_test::withRounding(direction.mode, call);
              const Case c{args, ref.value, actual, ref.distance};
              ++mine.checked;
              if (!quarn_test::sameResult(c.expected, c.actual)) {
                ++mine.misrounded_count;
                if (mine.misrounded.size() < 20) {
                  mine.misrounded.push_back(c);
                }
              }
              if (options.hardest > 0) {
                if (c.distance < on_breakpoint_distance || answeredWithoutApproximation(f, args)) {
                  ++mine.on_breakpoints;
                } else {
                  keepHardest(mine.hardest, c, options.hardest);
                }
              }
            }
          }
          const std::lock_guard<std::mutex> lock(merge);
          total.checked += mine.checked;
          total.misrounded_count += mine.misrounded_count;
          total.on_breakpoints += mine.on_breakpoints;
          total.misrounded.insert(total.misrounded.end(), mine.misrounded.begin(),
                                  mine.misrounded.end());
          for (const Case& c : mine.hardest) {
            keepHardest(total.hardest, c, options.hardest);
          }
        });
      }
      for (std::thread& w : workers) {
        w.join();
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%s%s, %s: %llu arguments in %zu regions, %llu misrounded (%.1f s)\n",
                  std::string(quarn_test::nameOf(f)).c_str(),
                  options.without_fma ? " (without FMA)" : "", std::string(direction.name).c_str(),
                  static_cast<unsigned long long>(total.checked), regions.size(),
                  static_cast<unsigned long long>(total.misrounded_count), seconds);
      for (const Case& c : total.misrounded) {
        printCase(f, c, nearest);
      }
      if (total.on_breakpoints > 0) {
        std::printf(
            " %llu known without an approximation or within 2^-150 ulp of a %s"
            " (not listed)\n",
            static_cast<unsigned long long>(total.on_breakpoints), nearest ? "midpoint" : "double");
      }
      if (options.hardest > 0 && !total.hardest.empty()) {
        std::printf(" hardest arguments met:\n");
        for (const Case& c : total.hardest) {
          printCase(f, c, nearest);
        }
      }
      all_good = all_good && total.misrounded_count == 0;
    }
  }
  return quarn_common::finishOutput("quarn-elementary-check", all_good ? 0 : 1);
}
