"""Builds the Python package quarn for pip: the library's sources
(src/sources.txt) and the extension module's (python/src/sources.txt)
compiled into quarn/_quarn, beside the package's Python files, stubs and
py.typed.

The flags are the CMake build's where they decide bits: C++20, every
floating-point operation rounded on its own (-ffp-contract=off), no
fast-math (the headers refuse it), optimised as a Release build. The batch
operations choose their SSE2, AVX2 or AVX-512 path at run time from
function attributes in their sources, so no per-file flag is needed.
"""

import os
import re
import sys
from pathlib import Path

from pybind11 import __version__ as pybind11_version
from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

ROOT = Path(__file__).resolve().parent


def fail(message):
    sys.exit(f"setup.py: {message}")


def read_source_list(list_file):
    """The paths listed in list_file, relative to ROOT. Stops the build when a
    listed file does not exist or a .cpp file beside the list is not listed,
    as CMake does (cmake/QuarnSourceList.cmake)."""
    directory = list_file.parent
    listed = []
    for line in list_file.read_text().splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            listed.append(line)
    problems = [f"  listed but missing: {p}" for p in listed if not (directory / p).is_file()]
    problems += [f"  listed twice: {p}" for p in sorted(set(listed)) if listed.count(p) > 1]
    tree = sorted(path.relative_to(directory).as_posix() for path in directory.rglob("*.cpp"))
    problems += [f"  not listed: {path}" for path in tree if path not in listed]
    if problems:
        fail(
            f"{list_file.relative_to(ROOT)} and the files beside it disagree:\n"
            + "\n".join(problems)
            + f"\nEvery .cpp file under {directory.relative_to(ROOT)} belongs in the list, once."
        )
    return [(directory / path).relative_to(ROOT).as_posix() for path in listed]


def version():
    text = (ROOT / "include/quarn/version.hpp").read_text()
    numbers = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        found = re.search(rf"^#define QUARN_VERSION_{part} (\d+)$", text, re.MULTILINE)
        if not found:
            fail(f"QUARN_VERSION_{part} not found in include/quarn/version.hpp")
        numbers.append(found.group(1))
    string = re.search(r'^#define QUARN_VERSION_STRING "([0-9.]+)"$', text, re.MULTILINE)
    if not string or string.group(1) != ".".join(numbers):
        fail("include/quarn/version.hpp: QUARN_VERSION_STRING differs from the numbers")
    return string.group(1)


def headers():
    """Every header the sources include: a change to one rebuilds the module."""
    found = []
    for directory in ("include", "src", "python/src"):
        found += sorted(p.relative_to(ROOT).as_posix() for p in (ROOT / directory).rglob("*.hpp"))
    return found


def numpy_requirement():
    # pybind11 learnt numpy 2's module layout in 2.12.
    major, minor = (int(part) for part in pybind11_version.split(".")[:2])
    return "numpy" if (major, minor) >= (2, 12) else "numpy<2"


os.chdir(ROOT)
ParallelCompile("QUARN_BUILD_JOBS").install()

extension = Pybind11Extension(
    "quarn._quarn",
    read_source_list(ROOT / "src/sources.txt") + read_source_list(ROOT / "python/src/sources.txt"),
    include_dirs=["include", "src"],
    depends=headers(),
    cxx_std=20,
    extra_compile_args=["-ffp-contract=off", "-O3"],
)

os.makedirs("build/pip", exist_ok=True)
setup(
    version=version(),
    install_requires=[numpy_requirement()],
    packages=["quarn"],
    package_dir={"": "python"},
    package_data={"quarn": ["py.typed", "*.pyi"]},
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
    zip_safe=False,
    # Build files under build/, beside CMake's, out of the sources.
    options={"build": {"build_base": "build/pip"}, "egg_info": {"egg_base": "build/pip"}},
)
