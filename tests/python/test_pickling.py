"""Values pickle and copy with every bit kept, with every protocol; every
public function, method and class pickles by name and runs in another
process with the bits it has in this one."""

import concurrent.futures
import copy
import multiprocessing
import pickle

import numpy as np
import pytest
from conftest import assert_same_bits

import quarn

PROTOCOLS = range(pickle.HIGHEST_PROTOCOL + 1)


def from_bits(pattern):
    return float(np.array([pattern], dtype=np.uint64).view(np.float64)[0])


# -0.0, a quiet NaN with a payload, a negative one, a signalling NaN, the
# smallest subnormal: values a text or float round trip would change.
AWKWARD = [
    -0.0,
    from_bits(0x7FF8DEADBEEF0001),
    from_bits(0xFFF8000000000123),
    from_bits(0x7FF0000000000001),
    5e-324,
    float("-inf"),
]


def values():
    p = quarn.HomVec4(*AWKWARD[:4])
    m = quarn.PGL4.from_data(AWKWARD + [0.1 * k for k in range(10)])
    planet = quarn.PlanetScale.etheria()
    planet.gravity, planet.f_chi, planet.two_r = AWKWARD[0], AWKWARD[1], AWKWARD[3]
    return [p, m, planet, m.inverse_report(0.0, 3)]


def state(value):
    """Every double of a value, as the bits to compare."""
    if isinstance(value, quarn.HomVec4):
        return [value.x, value.y, value.z, value.w]
    if isinstance(value, quarn.PGL4):
        return list(value.data)
    if isinstance(value, quarn.InverseReport):
        return state(value.inverse) + [value.residual, value.iterations, value.converged]
    return [getattr(value, name) for name in ("radius", "gravity", "k_aniso", "f_phi", "f_chi",
                                               "golden_ratio", "two_r", "circumference",
                                               "half_circumference")]


def test_values_round_trip_bit_for_bit_with_every_protocol_and_copy():
    for value in values():
        twins = [pickle.loads(pickle.dumps(value, protocol=p)) for p in PROTOCOLS]
        twins += [copy.copy(value), copy.deepcopy(value)]
        for twin in twins:
            assert type(twin) is type(value)
            assert twin is not value
            assert_same_bits(state(twin), state(value), f"{type(value).__name__} round trip")


def test_copies_are_independent():
    m = quarn.PGL4.identity()
    for twin in (copy.copy(m), copy.deepcopy(m), pickle.loads(pickle.dumps(m))):
        twin.set(0, 0, 5.0)
        assert m.get(0, 0) == 1.0


def test_a_damaged_state_raises_instead_of_building_a_value():
    rebuild, (state,) = quarn.rotate_z(0.5).__reduce__()
    with pytest.raises(ValueError, match="holds 16 doubles, not 15"):
        rebuild(state[:-8])


def public_callables():
    """Every public function and class of the package, and the static
    methods and methods of its value types, by their path."""
    found = {}
    for name in quarn.__all__:
        obj = getattr(quarn, name)
        if callable(obj):
            found[f"quarn.{name}"] = obj
    for cls in (quarn.HomVec4, quarn.PGL4, quarn.PlanetScale):
        for attr in vars(cls):
            member = getattr(cls, attr)
            if not attr.startswith("_") and callable(member) and not isinstance(member, type):
                found[f"quarn.{cls.__name__}.{attr}"] = member
    return found


def test_every_public_callable_pickles_by_name():
    callables = public_callables()
    assert "quarn.HomVec4.normalize" in callables and "quarn.PGL4.identity" in callables
    for path, obj in callables.items():
        for protocol in PROTOCOLS:
            twin = pickle.loads(pickle.dumps(obj, protocol=protocol))
            assert twin is obj or twin == obj, f"{path}, protocol {protocol}"
    for member in list(quarn.AffineCard) + list(quarn.TrajectoryClass):
        assert pickle.loads(pickle.dumps(member, protocol=0)) is member


def test_methods_of_other_extensions_still_refuse_pickling():
    # The package teaches pickle its own compiled methods only.
    foreign = type(vars(quarn.HomVec4)["normalize"])(len)
    with pytest.raises(TypeError, match="cannot pickle 'instancemethod' object"):
        pickle.dumps(foreign)


def calls():
    """(function, arguments) of every kind of public callable."""
    rng = np.random.default_rng(11)
    cloud = rng.normal(size=(257, 4))
    cloud[3] = [np.nan, 1.0, -0.0, 0.0]
    p, q = quarn.HomVec4(1.0, -2.0, 0.5, 3.0), quarn.HomVec4(*AWKWARD[:4])
    m = quarn.PGL4.from_data(rng.normal(size=16))
    planet = quarn.PlanetScale.etheria()
    distances = np.array([0.0, 1e6, planet.half_circumference, np.nan])
    return [
        (quarn.apply, (m, cloud)),
        (quarn.normalize, (cloud,)),
        (quarn.cartesian3, (cloud[:, :3],)),
        (quarn.fs_distance_batch, (cloud, p)),
        (quarn.fs_distance, (p, q)),
        (quarn.w_from_distance, (distances, 5838400.0)),
        (quarn.s_from_w, (0.25, 5838400.0)),
        (quarn.cordic_inv_sqrt, (distances,)),
        (quarn.null_fluid_density, (87.5,)),
        (quarn.order_chaos_angle, (cloud,)),
        (quarn.operational_time, (2.0, 3.0, distances)),
        (quarn.translate, (1.0, 2.0, 3.0)),
        (quarn.rotate_z, (0.7,)),
        (quarn.PGL4.from_rows, (np.eye(4),)),
        (quarn.PGL4.identity, ()),
        (quarn.HomVec4.normalize, (p,)),
        (quarn.PGL4.inverse_report, (m, 1e-10, 30)),
        (quarn.PGL4.adjugate, (m,)),
        (quarn.PlanetScale.trajectory_class, (planet, distances)),
        (quarn.PlanetScale.etheria, ()),
    ]


def flat(result):
    """The doubles of a result, and the names of its parts."""
    if isinstance(result, tuple):
        return [v for part in result for v in flat(part)]
    if isinstance(result, (quarn.HomVec4, quarn.PGL4, quarn.PlanetScale)):
        return state(result)
    return list(np.ravel(np.asarray(result, dtype=np.float64)))


@pytest.fixture(scope="module")
def spawned_pool():
    # A fresh interpreter, not a fork: it finds every function by its name.
    with multiprocessing.get_context("spawn").Pool(1) as pool:
        yield pool


def test_functions_run_in_a_spawned_process_with_the_same_bits(spawned_pool):
    pending = [(f, args, spawned_pool.apply_async(f, args)) for f, args in calls()]
    for f, args, result in pending:
        assert_same_bits(flat(result.get(timeout=120)), flat(f(*args)), f.__qualname__)


def test_pool_map_and_process_pool_executor(spawned_pool):
    clouds = [np.random.default_rng(k).normal(size=(64, 4)) for k in range(3)]
    expected = [quarn.normalize(c) for c in clouds]
    for got, want in zip(spawned_pool.map(quarn.normalize, clouds), expected):
        assert_same_bits(got, want)
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=context) as executor:
        for got, want in zip(executor.map(quarn.normalize, clouds), expected):
            assert_same_bits(got, want)
        m = quarn.rotate_z(0.3)
        assert_same_bits(executor.submit(quarn.apply, m, clouds[0]).result(),
                         quarn.apply(m, clouds[0]))
