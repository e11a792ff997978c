// An incremental Delaunay tetrahedralisation (Bowyer-Watson) built on
// quarn's perturbed predicates alone, and an exact check of its result.
//
// Each new point removes the tetrahedra whose circumsphere holds it (its
// conflict cavity) and joins itself to the cavity's boundary. The hull is
// closed by "ghost" tetrahedra that share a vertex at infinity, so points
// outside the current hull need no special case: a ghost is in conflict
// with p when p lies beyond its hull facet.
//
// On degenerate input (a grid: every cube's eight corners on one sphere,
// whole faces coplanar) the exact predicates answer 0 again and again, and
// either answer to a 0 makes the cavity wrong somewhere. The perturbed
// predicates never answer 0 for distinct points and answer for one set of
// points in general position, so the same short algorithm is right on any
// input.
//
//   delaunay                  the integer grid and 100 random points, checked
//   delaunay --full           also the grid of step 0.1, and 300 random points
//   delaunay --predicates exact|float
//                             the same algorithm on quarn's exact (unperturbed)
//                             or on plain floating-point predicates, for
//                             comparison
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <quarn/kernel.hpp>
#include <string>
#include <vector>

namespace {

using quarn_kernel::HomVec4;
namespace exact = quarn_kernel::exact;

// The two questions Bowyer-Watson asks, with quarn's signs: orient > 0 for a
// positively oriented tetrahedron; insphere * orient > 0 inside the sphere.
enum class Predicates { perturbed, exact, floating };

int orient(Predicates kind, HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) {
  switch (kind) {
    case Predicates::perturbed:
      return static_cast<int>(exact::orientPerturbed(a, b, c, d));
    case Predicates::exact:
      return static_cast<int>(exact::orient(a, b, c, d));
    case Predicates::floating:
      break;
  }
  // -det(b - a, c - a, d - a), rounded: what orient() computes exactly.
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double tx = d.x - a.x, ty = d.y - a.y, tz = d.z - a.z;
  const double det = ux * (vy * tz - vz * ty) - vx * (uy * tz - uz * ty) + tx * (uy * vz - uz * vy);
  return (det < 0) - (det > 0);
}

int insphere(Predicates kind, HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) {
  switch (kind) {
    case Predicates::perturbed:
      return static_cast<int>(exact::inspherePerturbed(a, b, c, d, e));
    case Predicates::exact:
      return static_cast<int>(exact::insphere(a, b, c, d, e));
    case Predicates::floating:
      break;
  }
  // The lifted determinant relative to e, rounded (Shewchuk's insphere).
  const HomVec4 p[4] = {a, b, c, d};
  double m[4][4];
  for (int i = 0; i < 4; ++i) {
    const double x = p[i].x - e.x, y = p[i].y - e.y, z = p[i].z - e.z;
    m[i][0] = x;
    m[i][1] = y;
    m[i][2] = z;
    m[i][3] = x * x + y * y + z * z;
  }
  auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
    return m[r0][c0] * (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) -
           m[r0][c1] * (m[r1][c0] * m[r2][c2] - m[r1][c2] * m[r2][c0]) +
           m[r0][c2] * (m[r1][c0] * m[r2][c1] - m[r1][c1] * m[r2][c0]);
  };
  const double det = -m[0][3] * det3(1, 2, 3, 0, 1, 2) + m[1][3] * det3(0, 2, 3, 0, 1, 2) -
                     m[2][3] * det3(0, 1, 3, 0, 1, 2) + m[3][3] * det3(0, 1, 2, 0, 1, 2);
  return (det > 0) - (det < 0);
}

constexpr int infinite = -1;  // the vertex at infinity of the ghost tetrahedra

using Tet = std::array<int, 4>;
using Facet = std::array<int, 3>;

class Delaunay {
 public:
  Delaunay(const std::vector<HomVec4>& points, Predicates kind) : points_(points), kind_(kind) {}

  // Inserts every point; false (with a message) when a point finds no
  // tetrahedron in conflict, which correct predicates never allow.
  bool build() {
    Tet first{0, 1, 2, 3};
    if (orient(kind_, points_[0], points_[1], points_[2], points_[3]) < 0) {
      std::swap(first[0], first[1]);
    }
    tets_.push_back(first);
    for (int i = 0; i < 4; ++i) {
      // The ghost across facet i: infinity replaces vertex i, on the other
      // side, so two other vertices swap to keep the orientation positive.
      Tet ghost = first;
      ghost[static_cast<std::size_t>(i)] = infinite;
      std::swap(ghost[static_cast<std::size_t>((i + 1) % 4)],
                ghost[static_cast<std::size_t>((i + 2) % 4)]);
      tets_.push_back(ghost);
    }
    for (int p = 4; p < static_cast<int>(points_.size()); ++p) {
      if (!insert(p)) {
        std::printf("  point %d found no tetrahedron in conflict\n", p);
        return false;
      }
    }
    return true;
  }

  // Whether p is inside t's circumsphere (for a ghost: beyond its facet).
  [[nodiscard]] bool conflict(const Tet& t, int p) const {
    const auto ghost = std::find(t.begin(), t.end(), infinite);
    if (ghost != t.end()) {
      Tet replaced = t;
      replaced[static_cast<std::size_t>(ghost - t.begin())] = p;
      return orient(kind_, at(replaced[0]), at(replaced[1]), at(replaced[2]), at(replaced[3])) > 0;
    }
    return insphere(kind_, at(t[0]), at(t[1]), at(t[2]), at(t[3]), at(p)) > 0;
  }

  [[nodiscard]] const std::vector<Tet>& tets() const { return tets_; }
  [[nodiscard]] HomVec4 at(int i) const { return points_[static_cast<std::size_t>(i)]; }
  [[nodiscard]] Predicates kind() const { return kind_; }

 private:
  bool insert(int p) {
    std::vector<Tet> kept;
    std::vector<Tet> cavity;
    for (const Tet& t : tets_) {
      (conflict(t, p) ? cavity : kept).push_back(t);
    }
    if (cavity.empty()) {
      return false;
    }
    // A facet of the cavity seen once lies on its boundary: p joins it.
    std::map<Facet, std::pair<int, Tet>> facets;
    for (const Tet& t : cavity) {
      for (std::size_t i = 0; i < 4; ++i) {
        Tet joined = t;
        joined[i] = p;
        facets[sortedFacet(t, i)].first += 1;
        facets[sortedFacet(t, i)].second = joined;
      }
    }
    for (const auto& [facet, seen] : facets) {
      if (seen.first == 1) {
        kept.push_back(seen.second);
      }
    }
    tets_ = std::move(kept);
    return true;
  }

  static Facet sortedFacet(const Tet& t, std::size_t i) {
    Facet f{};
    std::size_t k = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      if (j != i) {
        f[k++] = t[j];
      }
    }
    std::sort(f.begin(), f.end());
    return f;
  }

  std::vector<HomVec4> points_;
  Predicates kind_;
  std::vector<Tet> tets_;
};

// The checks, each exact, of the perturbed predicates' answers and of the
// exact ones: prints what fails and returns whether all passed.
// With integer points (six_hull_volume > 0) the finite tetrahedra's volumes,
// exact in doubles, must add up to the hull's: they tile it exactly once.
bool check(const Delaunay& dt, std::size_t n, double six_hull_volume) {
  const bool integer_points = six_hull_volume > 0;
  std::size_t inverted = 0;
  std::size_t flat = 0;
  std::size_t not_empty = 0;
  std::vector<bool> used(n, false);
  // Each facet with the orientation it has in each tetrahedron: the
  // boundary of [v0 v1 v2 v3] is the sum of (-1)^i [v without v_i].
  std::map<Facet, std::vector<int>> facets;
  double six_volumes = 0;
  std::size_t flat_inside = 0;
  // The box around the points, whose faces hold the hull's flat faces for
  // the grid.
  std::array<double, 3> low{dt.at(0).x, dt.at(0).y, dt.at(0).z};
  std::array<double, 3> high = low;
  for (std::size_t p = 0; p < n; ++p) {
    const HomVec4 q = dt.at(static_cast<int>(p));
    low = {std::min(low[0], q.x), std::min(low[1], q.y), std::min(low[2], q.z)};
    high = {std::max(high[0], q.x), std::max(high[1], q.y), std::max(high[2], q.z)};
  }
  for (const Tet& t : dt.tets()) {
    const bool ghost = std::find(t.begin(), t.end(), infinite) != t.end();
    for (std::size_t i = 0; i < 4; ++i) {
      if (t[i] != infinite) {
        used[static_cast<std::size_t>(t[i])] = true;
      }
      Facet f{};
      int parity = static_cast<int>(i % 2);
      for (std::size_t j = 0, k = 0; j < 4; ++j) {
        if (j != i) {
          f[k++] = t[j];
        }
      }
      for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t b = a + 1; b < 3; ++b) {
          if (f[b] < f[a]) {
            std::swap(f[a], f[b]);
            parity ^= 1;
          }
        }
      }
      facets[f].push_back(parity == 0 ? 1 : -1);
    }
    for (std::size_t p = 0; p < n; ++p) {
      if (std::find(t.begin(), t.end(), static_cast<int>(p)) == t.end() &&
          dt.conflict(t, static_cast<int>(p))) {
        ++not_empty;
      }
    }
    if (ghost) {
      continue;
    }
    const HomVec4 a = dt.at(t[0]), b = dt.at(t[1]), c = dt.at(t[2]), d = dt.at(t[3]);
    inverted += orient(dt.kind(), a, b, c, d) > 0 ? 0 : 1;
    if (exact::orient(a, b, c, d) == exact::Sign::zero) {
      // Flat: a correct answer only within a flat face of the hull, where
      // the perturbation folds the face (for the grid: in a face of the
      // box); inside the hull, a hole in the tiling.
      ++flat;
      const HomVec4 v[4] = {a, b, c, d};
      bool in_face = false;
      for (int axis = 0; axis < 3; ++axis) {
        for (const double side : {low[axis], high[axis]}) {
          in_face = in_face || std::all_of(v, v + 4, [&](const HomVec4& q) {
                      return (axis == 0 ? q.x : axis == 1 ? q.y : q.z) == side;
                    });
        }
      }
      flat_inside += in_face ? 0 : 1;
    }
    if (integer_points) {
      // Small integers: every product and sum here is exact. Positive
      // orientation is det(b - a, c - a, d - a) < 0 (see orient()).
      six_volumes -= (b.x - a.x) * ((c.y - a.y) * (d.z - a.z) - (c.z - a.z) * (d.y - a.y)) -
                     (c.x - a.x) * ((b.y - a.y) * (d.z - a.z) - (b.z - a.z) * (d.y - a.y)) +
                     (d.x - a.x) * ((b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y));
    }
  }
  std::size_t bad_facets = 0;
  for (const auto& [facet, orientations] : facets) {
    const bool manifold = orientations.size() == 2 && orientations[0] + orientations[1] == 0;
    bad_facets += manifold ? 0 : 1;
  }
  const auto unused = static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
  std::printf("  %zu tetrahedra (%zu of them flat, %zu of those inside the hull); %zu facets\n",
              dt.tets().size(), flat, flat_inside, facets.size());
  std::printf(
      "  not positively oriented: %zu; point-in-sphere violations: %zu; facets not "
      "shared by exactly two tetrahedra with opposite orientations: %zu; points unused: "
      "%zu\n",
      inverted, not_empty, bad_facets, unused);
  bool ok = inverted == 0 && not_empty == 0 && bad_facets == 0 && unused == 0 && flat_inside == 0;
  if (integer_points) {
    std::printf("  six times the volume: %.17g, of the hull: %.17g\n", six_volumes,
                six_hull_volume);
    ok = ok && six_volumes == six_hull_volume;
  }
  return ok;
}

bool run(const char* name, const std::vector<HomVec4>& points, Predicates kind,
         double six_hull_volume) {
  std::printf("%s: %zu points\n", name, points.size());
  Delaunay dt(points, kind);
  const bool ok = dt.build() && check(dt, points.size(), six_hull_volume);
  std::printf("  %s\n", ok ? "exact check passed" : "FAILED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Predicates kind = Predicates::perturbed;
  bool full = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) {
      full = true;
    } else if (std::strcmp(argv[i], "--predicates") == 0 && i + 1 < argc) {
      const std::string k = argv[++i];
      kind = k == "exact" ? Predicates::exact : k == "float" ? Predicates::floating : kind;
    }
  }
  // The 6 x 6 x 6 grid, in an order that mixes it up: with step 1 exactly
  // degenerate; with step 0.1 (rounded coordinates) nearly so.
  auto grid = [](double step) {
    std::vector<HomVec4> points;
    for (int i = 0; i < 216; ++i) {
      const int k = (i * 97) % 216;
      const int x = k % 6, y = k / 6 % 6, z = k / 36;
      points.push_back(HomVec4{step * x, step * y, step * z, 1.0});
    }
    return points;
  };
  // Random points in the unit cube, from a generator of our own (the
  // standard distributions differ between libraries).
  std::vector<HomVec4> random;
  std::uint64_t s = 0x9e3779b97f4a7c15U;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * 0x1p-53;
  };
  for (int i = 0; i < (full ? 300 : 100); ++i) {
    const double x = next(), y = next(), z = next();
    random.push_back(HomVec4{x, y, z, 1.0});
  }
  const bool grid_ok = run("6x6x6 integer grid", grid(1.0), kind, 6.0 * 125.0);
  const bool tenths_ok = !full || run("6x6x6 grid of step 0.1", grid(0.1), kind, 0);
  const bool random_ok = run("random points", random, kind, 0);
  return grid_ok && tenths_ok && random_ok ? 0 : 1;
}
