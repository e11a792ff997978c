"""The package's type stubs: mypy --strict accepts the typed example and a
script over array results (typed_arrays.py, run here too) and refuses
exactly the marked calls of typing_errors.py, and mypy's stubtest
finds the stubs in agreement with the package as it runs (every name,
argument and default)."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("mypy")

HERE = Path(__file__).resolve().parent
EXAMPLE = HERE.parents[1] / "examples" / "python" / "typed_survey.py"
ERRORS = HERE / "typing_errors.py"
ARRAYS = HERE / "typed_arrays.py"


def test_mypy_checks_calls_against_the_stubs(tmp_path):
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--show-error-codes",
         "--cache-dir", str(tmp_path), str(EXAMPLE), str(ARRAYS), str(ERRORS)],
        capture_output=True, text=True, check=False, cwd=tmp_path,
    )
    reported = {}
    for line in done.stdout.splitlines():
        found = re.match(r"(.*?):(\d+): error: (.*)", line)
        assert found or ": note: " in line, f"unexpected mypy output: {line}\n{done.stderr}"
        if found:
            reported.setdefault(Path(found.group(1)).name, {})[int(found.group(2))] = found.group(3)
    assert EXAMPLE.name not in reported, reported.get(EXAMPLE.name)
    assert ARRAYS.name not in reported, reported.get(ARRAYS.name)
    marked = {
        number
        for number, text in enumerate(ERRORS.read_text().splitlines(), start=1)
        if text.endswith("# error")
    }
    assert set(reported.get(ERRORS.name, {})) == marked, reported.get(ERRORS.name)


def test_the_stubs_agree_with_the_package_at_run_time():
    done = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "quarn", "--concise",
         "--allowlist", str(HERE / "stubtest_allowlist.txt")],
        capture_output=True, text=True, check=False, cwd=HERE,
    )
    assert done.returncode == 0, done.stdout + done.stderr


def test_the_script_over_arrays_runs():
    sys.path.insert(0, str(HERE))
    try:
        import typed_arrays
    finally:
        sys.path.remove(str(HERE))
    results = typed_arrays.survey()
    assert all(isinstance(v, float) for v in results.values()), results
