"""A user's script over array results, checked with mypy --strict against the
package's stubs (test_typing.py) and run by the tests: array inputs type as
arrays, float32 stays float32, out= types as itself, numbers as floats."""

import numpy as np
import numpy.typing as npt

import quarn


def survey() -> dict[str, float]:
    s = np.linspace(0.0, 2.0e7, 1001)
    w = quarn.w_from_distance(s, quarn.R_ETERIA_M)
    back = quarn.s_from_w(w, quarn.R_ETERIA_M)
    mean_w: float = float(w.mean())
    worst: float = float(np.abs(back - s).max())
    pole: float = quarn.w_from_distance(0.0, quarn.R_ETERIA_M) + 1.0

    single: npt.NDArray[np.float32] = quarn.cordic_inv_sqrt(s.astype(np.float32) + 1.0)
    out = np.empty_like(s)
    same: npt.NDArray[np.float64] = quarn.null_fluid_density(s / 1e5, out=out)
    times = quarn.operational_time(s, 2.0, 3.0)

    planet = quarn.PlanetScale.etheria()
    distances = planet.distance_from_w(planet.w_from_distance(s))

    cloud = np.random.default_rng(1).normal(size=(100, 3))
    m = quarn.rotate_z(0.5) @ quarn.translate(1.0, 2.0, 3.0)
    images = quarn.apply(m, cloud)
    cartesian = quarn.apply_cartesian(m, cloud.astype(np.float32))
    angles = quarn.order_chaos_angle(images)
    distance = quarn.fs_distance_batch(images, quarn.HomVec4(0.0, 0.0, 0.0, 1.0))
    p = quarn.HomVec4(1.0, 2.0, 3.0, 1.0)
    x, y, z, weight = p

    turns = np.linspace(-3.0, 3.0, 101)
    cosines = quarn.cos(turns)
    sines, _ = quarn.sincos(turns.astype(np.float32))
    single_sines: npt.NDArray[np.float32] = sines
    bearing: float = quarn.atan2(1.0, 2.0) + quarn.acos(0.5) + quarn.inv_fourth_root(16.0)
    bearings = quarn.atan2(turns, 1.0, out=np.empty_like(turns))
    return {
        "mean_w": mean_w,
        "worst": worst,
        "pole": pole,
        "single": float(single.sum(dtype=np.float64)),
        "same": float(same.max()),
        "times": float(times.std()),
        "distances": float(distances.min()),
        "cartesian": float(cartesian[:, 2].mean()),
        "angles": float(angles.max()),
        "distance": float(distance.mean()),
        "p": x + y + z + weight + p[-1] + len(p),
        "cosines": float(cosines.mean()),
        "sines": float(single_sines.sum(dtype=np.float64)),
        "bearing": bearing + float(bearings.max()),
    }


if __name__ == "__main__":
    print(survey())
