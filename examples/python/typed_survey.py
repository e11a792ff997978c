#!/usr/bin/env python3
"""A small survey on the planet etheria, written with type annotations.

Markers are placed on a ring around the pole; the survey turns the ring,
measures how far each marker moved (the Fubini-Study distance, in radians)
and classifies the markers' surface distances from the pole. The package
ships type stubs, so a type checker checks every call; CI runs
``python3 -m mypy --strict`` on this file.

    python3 examples/python/typed_survey.py
"""

import numpy as np
import numpy.typing as npt

import quarn


def ring(count: int, radius_m: float) -> npt.NDArray[np.float64]:
    """count markers on a circle of radius_m metres in the plane z = 0, as an
    (N, 3) Cartesian cloud."""
    angles = np.linspace(0.0, 2.0 * np.pi, count, endpoint=False)
    return np.column_stack([radius_m * np.cos(angles), radius_m * np.sin(angles), np.zeros(count)])


def survey(markers: npt.NDArray[np.float64], turn_rad: float) -> dict[str, float]:
    planet = quarn.PlanetScale.etheria()
    turn: quarn.PGL4 = quarn.rotate_z(turn_rad) @ quarn.translate(0.0, 0.0, 10.0)
    moved = quarn.apply(turn, markers)  # (N, 4), w = 1 for the markers
    shift = quarn.fs_distance_batch(moved, quarn.normalize(markers))
    back: quarn.PGL4 = turn.closed_form_inverse()
    report: quarn.InverseReport = turn.inverse_report(0.0, 60)
    returned = quarn.cartesian3(quarn.apply(back, moved))

    distances_m = np.hypot(markers[:, 0], markers[:, 1]) * 2000.0
    classes = planet.trajectory_class(distances_m)
    normal = int(np.count_nonzero(classes == quarn.TrajectoryClass.normal))
    w_far: float = planet.w_from_distance(quarn.R_ETERIA_M)
    return {
        "largest shift (rad)": float(shift.max()),
        "largest return error (m)": float(np.abs(returned - markers).max()),
        "Newton-Schulz iterations": float(report.iterations),
        "converged": float(report.converged),
        "markers on the pole's side": float(normal),
        "W one radius from the pole": w_far,
    }


def main() -> None:
    for name, value in survey(ring(12, 5000.0), 0.25).items():
        print(f"{name}: {value:.6g}")


if __name__ == "__main__":
    main()
