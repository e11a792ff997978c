// The exact predicates beside CGAL's filtered orientation and in-sphere test
// (Exact_predicates_inexact_constructions_kernel's Orientation_3 and
// Side_of_oriented_sphere_3, on the same points as CGAL Point_3) and beside the plain
// floating-point evaluations they replace (PGL4::det, HomVec4::dot, HomVec4::isSamePoint), whose
// signs are not exact.
//
// Names read "predicate_<predicate>_<input>/<implementation>". Inputs:
//   random    ordinary points (w = 1) uniform in [-1, 1)^3;
//   coplanar  a, b, c as above and d placed on their plane by rounded
//             arithmetic, so that every filter fails and both libraries
//             decide exactly;
//   integer-coplanar  four points with integer coordinates below 2^11 on
//             one integer plane: exactly coplanar, as grid, CAD and voxel
//             coordinates often are;
//   far       unit-cube points 2^20 away from the origin;
//   homogeneous  points with weights in [0.5, 2) (no shared weight).
// insphere's inputs ("predicate_insphere_<input>"): random as above;
// integer-cospherical, five of the integer points on the sphere
// x^2 + y^2 + z^2 = 325 about an integer centre below 100 (exactly
// cospherical); nearly-cospherical, five points of the unit sphere about a
// random centre, each a rounded quotient (every filter fails); homogeneous,
// random points with weights in [0.5, 2). The perturbed forms run on the
// exactly degenerate inputs, where they do their work.
// Each benchmark walks a pool of 1024 cases per iteration (in the L1 cache),
// one call per case, so times are per 1024 calls, and the batch forms answer
// the same 1024 cases in one call. Before the timing, every quarn answer is
// checked against CGAL's on its pool (orient has the opposite sign
// convention: det[a b c d] = -det(b - a, c - a, d - a)); the counter
// same_as_cgal is 1 when all agree.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <quarn/kernel.hpp>
#include <string>
#include <vector>

#include "bench_inputs.hpp"

namespace {

using namespace quarn_kernel;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalPoint = Kernel::Point_3;

constexpr std::size_t cases = 1024;

struct Quads {
  std::vector<HomVec4> a, b, c, d;
  std::vector<PGL4> matrices;  // the four points as columns
  std::vector<CgalPoint> ca, cb, cc, cd;

  void push(HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s) {
    a.push_back(p);
    b.push_back(q);
    c.push_back(r);
    d.push_back(s);
    matrices.push_back(
        PGL4{{p.x, p.y, p.z, p.w, q.x, q.y, q.z, q.w, r.x, r.y, r.z, r.w, s.x, s.y, s.z, s.w}});
    ca.emplace_back(p.x, p.y, p.z);
    cb.emplace_back(q.x, q.y, q.z);
    cc.emplace_back(r.x, r.y, r.z);
    cd.emplace_back(s.x, s.y, s.z);
  }
};

enum class Input { random, coplanar, far, homogeneous, integer_coplanar };

Quads makeQuads(Input input, std::uint64_t seed) {
  quarn_bench::Random rng{seed};
  Quads q;
  const double offset = input == Input::far ? 0x1p20 : 0.0;
  auto point = [&] {
    const double x = offset + rng.uniform(-1, 1);
    const double y = offset + rng.uniform(-1, 1);
    const double z = offset + rng.uniform(-1, 1);
    return HomVec4{x, y, z, 1.0};
  };
  if (input == Input::integer_coplanar) {
    for (std::size_t i = 0; i < cases; ++i) {
      const double alpha = std::floor(rng.uniform(-4, 4));
      const double beta = std::floor(rng.uniform(-4, 4));
      const double gamma = std::floor(rng.uniform(-100, 100));
      auto on_plane = [&] {
        const double x = std::floor(rng.uniform(-200, 200));
        const double y = std::floor(rng.uniform(-200, 200));
        return HomVec4{x, y, alpha * x + beta * y + gamma, 1.0};
      };
      q.push(on_plane(), on_plane(), on_plane(), on_plane());
    }
    return q;
  }
  for (std::size_t i = 0; i < cases; ++i) {
    const HomVec4 a = point();
    const HomVec4 b = point();
    const HomVec4 c = point();
    HomVec4 d = point();
    if (input == Input::coplanar) {
      const double s = rng.uniform(-1, 1);
      const double t = rng.uniform(-1, 1);
      d = {a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
           a.z + s * (b.z - a.z) + t * (c.z - a.z), 1.0};
    }
    if (input == Input::homogeneous) {
      auto weigh = [&](HomVec4 p) {
        const double w = rng.uniform(0.5, 2);
        return HomVec4{p.x * w, p.y * w, p.z * w, w};
      };
      q.push(weigh(a), weigh(b), weigh(c), weigh(d));
    } else {
      q.push(a, b, c, d);
    }
  }
  return q;
}

const Quads& quads(Input input) {
  static const Quads pools[] = {makeQuads(Input::random, 1), makeQuads(Input::coplanar, 2),
                                makeQuads(Input::far, 3), makeQuads(Input::homogeneous, 4),
                                makeQuads(Input::integer_coplanar, 5)};
  return pools[static_cast<int>(input)];
}

int cgalSign(const Quads& q, std::size_t i) {
  // CGAL's sign of det(b - a, c - a, d - a) is the opposite of orient's.
  return -static_cast<int>(CGAL::orientation(q.ca[i], q.cb[i], q.cc[i], q.cd[i]));
}

bool agreesWithCgal(const Quads& q) {
  for (std::size_t i = 0; i < cases; ++i) {
    if (static_cast<int>(exact::orient(q.a[i], q.b[i], q.c[i], q.d[i])) != cgalSign(q, i)) {
      return false;
    }
  }
  return true;
}

void orientQuarn(benchmark::State& state, Input input) {
  const Quads& q = quads(input);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(exact::orient(q.a[i], q.b[i], q.c[i], q.d[i]));
    }
  }
  if (input != Input::homogeneous) {
    state.counters["same_as_cgal"] = agreesWithCgal(q) ? 1.0 : 0.0;
  }
}

void orientCgal(benchmark::State& state, Input input) {
  const Quads& q = quads(input);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(CGAL::orientation(q.ca[i], q.cb[i], q.cc[i], q.cd[i]));
    }
  }
}

void orientDet(benchmark::State& state, Input input) {
  const Quads& q = quads(input);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(q.matrices[i].det());
    }
  }
}

void orientBatch(benchmark::State& state, Input input) {
  const Quads& q = quads(input);
  std::vector<exact::Sign> out(cases);
  for (auto _ : state) {
    exact::orient(q.a, q.b, q.c, q.d, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void orientScalarLoop(benchmark::State& state, Input input) {
  const Quads& q = quads(input);
  std::vector<exact::Sign> out(cases);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      out[i] = exact::orient(q.a[i], q.b[i], q.c[i], q.d[i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void detSignQuarn(benchmark::State& state) {
  const Quads& q = quads(Input::homogeneous);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(exact::detSign(q.matrices[i]));
    }
  }
}

// side and samePoint on the homogeneous pool: the plane or first vector is
// point a, the other point b (samePoint: b, or a multiple of a every other
// case, so that half the answers are true).
void sideQuarn(benchmark::State& state) {
  const Quads& q = quads(Input::homogeneous);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(exact::side(q.a[i], q.b[i]));
    }
  }
}

void sideDot(benchmark::State& state) {
  const Quads& q = quads(Input::homogeneous);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(q.a[i].dot(q.b[i]));
    }
  }
}

void sideBatch(benchmark::State& state) {
  const Quads& q = quads(Input::homogeneous);
  std::vector<exact::Sign> out(cases);
  for (auto _ : state) {
    exact::side(q.a[0], q.b, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

const std::vector<HomVec4>& multiples() {
  static const std::vector<HomVec4> m = [] {
    const Quads& q = quads(Input::homogeneous);
    std::vector<HomVec4> out;
    for (std::size_t i = 0; i < cases; ++i) {
      const HomVec4 a = q.a[i];
      out.push_back(i % 2 == 0 ? q.b[i] : HomVec4{-2 * a.x, -2 * a.y, -2 * a.z, -2 * a.w});
    }
    return out;
  }();
  return m;
}

void samePointQuarn(benchmark::State& state) {
  const Quads& q = quads(Input::homogeneous);
  const std::vector<HomVec4>& m = multiples();
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(exact::samePoint(q.a[i], m[i]));
    }
  }
}

void samePointTolerance(benchmark::State& state) {
  const Quads& q = quads(Input::homogeneous);
  const std::vector<HomVec4>& m = multiples();
  for (auto _ : state) {
    for (std::size_t i = 0; i < cases; ++i) {
      benchmark::DoNotOptimize(q.a[i].isSamePoint(m[i], 1e-12));
    }
  }
}

// ---- insphere ---------------------------------------------------------------------

struct Quints {
  std::vector<HomVec4> a, b, c, d, e;
  std::vector<CgalPoint> ca, cb, cc, cd, ce;

  void push(const HomVec4 (&p)[5]) {
    std::vector<HomVec4>* mine[] = {&a, &b, &c, &d, &e};
    std::vector<CgalPoint>* theirs[] = {&ca, &cb, &cc, &cd, &ce};
    for (int k = 0; k < 5; ++k) {
      mine[k]->push_back(p[k]);
      theirs[k]->emplace_back(p[k].x / p[k].w, p[k].y / p[k].w, p[k].z / p[k].w);
    }
  }
};

enum class SphereInput { random, integer_cospherical, nearly_cospherical, homogeneous };

Quints makeQuints(SphereInput input, std::uint64_t seed) {
  quarn_bench::Random rng{seed};
  // The integer points of the sphere x^2 + y^2 + z^2 = 325.
  std::vector<HomVec4> lattice;
  for (int x = -18; x <= 18; ++x) {
    for (int y = -18; y <= 18; ++y) {
      for (int z = -18; z <= 18; ++z) {
        if (x * x + y * y + z * z == 325) {
          lattice.push_back({double(x), double(y), double(z), 1.0});
        }
      }
    }
  }
  Quints q;
  for (std::size_t i = 0; i < cases; ++i) {
    HomVec4 p[5];
    const double cx = std::floor(rng.uniform(-100, 100));
    const double cy = std::floor(rng.uniform(-100, 100));
    const double cz = std::floor(rng.uniform(-100, 100));
    const HomVec4 centre{rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1), 1.0};
    for (HomVec4& point : p) {
      switch (input) {
        case SphereInput::integer_cospherical: {
          const auto k = static_cast<std::size_t>(rng.uniform(0, double(lattice.size())));
          const HomVec4 l = lattice[k < lattice.size() ? k : 0];
          point = {l.x + cx, l.y + cy, l.z + cz, 1.0};
          break;
        }
        case SphereInput::nearly_cospherical: {
          const double x = rng.uniform(-1, 1);
          const double y = rng.uniform(-1, 1);
          const double z = rng.uniform(-1, 1);
          const double l = std::sqrt(x * x + y * y + z * z);
          point = {centre.x + x / l, centre.y + y / l, centre.z + z / l, 1.0};
          break;
        }
        case SphereInput::homogeneous: {
          const double w = rng.uniform(0.5, 2);
          point = {rng.uniform(-1, 1) * w, rng.uniform(-1, 1) * w, rng.uniform(-1, 1) * w, w};
          break;
        }
        default:
          point = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1), 1.0};
      }
    }
    q.push(p);
  }
  return q;
}

const Quints& quints(SphereInput input) {
  static const Quints pools[] = {
      makeQuints(SphereInput::random, 11), makeQuints(SphereInput::integer_cospherical, 12),
      makeQuints(SphereInput::nearly_cospherical, 13), makeQuints(SphereInput::homogeneous, 14)};
  return pools[static_cast<int>(input)];
}

// CGAL's side_of_oriented_sphere is the opposite of insphere (docs/predicates.md).
bool insphereAgreesWithCgal(const Quints& q) {
  for (std::size_t i = 0; i < cases; ++i) {
    const int theirs = -static_cast<int>(
        CGAL::side_of_oriented_sphere(q.ca[i], q.cb[i], q.cc[i], q.cd[i], q.ce[i]));
    if (static_cast<int>(exact::insphere(q.a[i], q.b[i], q.c[i], q.d[i], q.e[i])) != theirs) {
      return false;
    }
  }
  return true;
}

void registerInsphere() {
  const struct {
    const char* name;
    SphereInput input;
  } inputs[] = {{"random", SphereInput::random},
                {"integer-cospherical", SphereInput::integer_cospherical},
                {"nearly-cospherical", SphereInput::nearly_cospherical},
                {"homogeneous", SphereInput::homogeneous}};
  for (const auto& [name, input] : inputs) {
    const std::string base = std::string{"predicate_insphere_"} + name + "/";
    const SphereInput in = input;
    benchmark::RegisterBenchmark((base + "quarn").c_str(), [in](benchmark::State& s) {
      const Quints& q = quints(in);
      for (auto _ : s) {
        for (std::size_t i = 0; i < cases; ++i) {
          benchmark::DoNotOptimize(exact::insphere(q.a[i], q.b[i], q.c[i], q.d[i], q.e[i]));
        }
      }
      if (in != SphereInput::homogeneous) {
        s.counters["same_as_cgal"] = insphereAgreesWithCgal(q) ? 1.0 : 0.0;
      }
    });
    if (in != SphereInput::homogeneous) {
      benchmark::RegisterBenchmark((base + "cgal").c_str(), [in](benchmark::State& s) {
        const Quints& q = quints(in);
        for (auto _ : s) {
          for (std::size_t i = 0; i < cases; ++i) {
            benchmark::DoNotOptimize(
                CGAL::side_of_oriented_sphere(q.ca[i], q.cb[i], q.cc[i], q.cd[i], q.ce[i]));
          }
        }
      });
    }
    benchmark::RegisterBenchmark((base + "quarn-batch").c_str(), [in](benchmark::State& s) {
      const Quints& q = quints(in);
      std::vector<exact::Sign> out(cases);
      for (auto _ : s) {
        exact::insphere(q.a, q.b, q.c, q.d, q.e, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
    });
    if (in == SphereInput::integer_cospherical) {
      benchmark::RegisterBenchmark((base + "quarn-perturbed").c_str(), [in](benchmark::State& s) {
        const Quints& q = quints(in);
        for (auto _ : s) {
          for (std::size_t i = 0; i < cases; ++i) {
            benchmark::DoNotOptimize(
                exact::inspherePerturbed(q.a[i], q.b[i], q.c[i], q.d[i], q.e[i]));
          }
        }
      });
    }
  }
}

void registerAll() {
  const struct {
    const char* name;
    Input input;
  } inputs[] = {{"random", Input::random},
                {"coplanar", Input::coplanar},
                {"integer-coplanar", Input::integer_coplanar},
                {"far", Input::far},
                {"homogeneous", Input::homogeneous}};
  for (const auto& [name, input] : inputs) {
    const std::string base = std::string{"predicate_orient_"} + name + "/";
    const Input in = input;
    benchmark::RegisterBenchmark((base + "quarn").c_str(),
                                 [in](benchmark::State& s) { orientQuarn(s, in); });
    if (in != Input::homogeneous) {
      benchmark::RegisterBenchmark((base + "cgal").c_str(),
                                   [in](benchmark::State& s) { orientCgal(s, in); });
    }
    benchmark::RegisterBenchmark((base + "det").c_str(),
                                 [in](benchmark::State& s) { orientDet(s, in); });
    benchmark::RegisterBenchmark((base + "quarn-batch").c_str(),
                                 [in](benchmark::State& s) { orientBatch(s, in); });
    benchmark::RegisterBenchmark((base + "quarn-scalar-loop").c_str(),
                                 [in](benchmark::State& s) { orientScalarLoop(s, in); });
  }
  benchmark::RegisterBenchmark(
      "predicate_orient_integer-coplanar/quarn-perturbed", [](benchmark::State& s) {
        const Quads& q = quads(Input::integer_coplanar);
        for (auto _ : s) {
          for (std::size_t i = 0; i < cases; ++i) {
            benchmark::DoNotOptimize(exact::orientPerturbed(q.a[i], q.b[i], q.c[i], q.d[i]));
          }
        }
      });
  registerInsphere();
  benchmark::RegisterBenchmark("predicate_detSign_homogeneous/quarn", detSignQuarn);
  benchmark::RegisterBenchmark("predicate_side_homogeneous/quarn", sideQuarn);
  benchmark::RegisterBenchmark("predicate_side_homogeneous/dot", sideDot);
  benchmark::RegisterBenchmark("predicate_side_homogeneous/quarn-batch", sideBatch);
  benchmark::RegisterBenchmark("predicate_samePoint_homogeneous/quarn", samePointQuarn);
  benchmark::RegisterBenchmark("predicate_samePoint_homogeneous/isSamePoint", samePointTolerance);
}

const bool registered = (registerAll(), true);

}  // namespace
