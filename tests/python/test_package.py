"""The package as pip installed it: its metadata, and every file of it
recorded, so that pip uninstall removes it whole. Skipped when quarn is
imported from a build tree (PYTHONPATH=build/python), unless
QUARN_EXPECT_PIP_INSTALL is set (scripts/check-python.sh sets it)."""

import importlib.metadata
import os
import re
from pathlib import Path

import pytest

import quarn

ROOT = Path(__file__).resolve().parents[2]


def not_installed(why):
    if os.environ.get("QUARN_EXPECT_PIP_INSTALL"):
        pytest.fail(why)
    pytest.skip(why)


@pytest.fixture(scope="module")
def distribution():
    try:
        dist = importlib.metadata.distribution("quarn")
    except importlib.metadata.PackageNotFoundError:
        not_installed("quarn is not installed by pip here")
    package = Path(quarn.__file__).resolve().parent
    files = {Path(dist.locate_file(f)).resolve() for f in dist.files or []}
    if Path(quarn.__file__).resolve() not in files:
        not_installed(f"quarn is imported from {package}, not from its pip installation")
    return dist, package, files


def test_metadata(distribution):
    dist, _, _ = distribution
    header = (ROOT / "include" / "quarn" / "version.hpp").read_text()
    version = re.search(r'QUARN_VERSION_STRING "([0-9.]+)"', header).group(1)
    assert dist.version == quarn.__version__ == version
    meta = dist.metadata
    assert meta["Name"] == "quarn"
    assert meta["License"] == "MIT"
    assert meta["Requires-Python"] == ">=3.9"
    summary = "Bit-exact kernel for real projective 3-space and a planet-scale model"
    assert meta["Summary"] == summary
    assert meta.get_payload().startswith("# quarn\n"), "the description is the README"
    assert meta["Description-Content-Type"] == "text/markdown"
    requirements = [r for r in dist.requires if "extra ==" not in r]
    assert [re.split(r"[ (<>=;]", r)[0] for r in requirements] == ["numpy"]


def test_every_file_is_recorded_with_the_stubs_and_the_marker(distribution):
    _, package, files = distribution
    present = {p.resolve() for p in package.iterdir() if p.name != "__pycache__"}
    assert present <= files, f"not recorded: {sorted(str(p) for p in present - files)}"
    names = {p.name for p in present}
    assert {"py.typed", "__init__.pyi", "dask.pyi", "__init__.py", "dask.py"} <= names
    assert any(n.startswith("_quarn.") and n.endswith(".so") for n in names)
