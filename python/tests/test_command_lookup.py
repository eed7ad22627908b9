"""The tests that run the command find it by GRIDSNIP_EXE or on the PATH; without it
they skip and say why, except under CTest, where that is a failure."""

import os
import subprocess
import sys
from pathlib import Path

from conftest import EXE, NO_COMMAND, run_command

# One test that runs the command, run by a pytest of its own.
NEEDS_COMMAND = str(Path(__file__).parent / "test_errors.py") + "::test_a_corner_outside_the_grid"


def outcome(environment):
    """The last line of a quiet pytest run of NEEDS_COMMAND, and its whole output."""
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-rsf", "-p", "no:cacheprovider", NEEDS_COMMAND],
        env=environment,
        capture_output=True,
        text=True,
        check=False,
    )
    return done.stdout.strip().splitlines()[-1], done.stdout


def test_the_command_comes_from_the_path_or_its_tests_skip_with_the_reason(tmp_path):
    run_command("--version")  # this test needs the command too
    # Without the run's skip policy too: the skip looked for here is none the
    # presets allow, and would be turned into a failure.
    dropped = ("GRIDSNIP_EXE", "GRIDSNIP_UNDER_CTEST", "GRIDSNIP_ALLOWED_SKIPS")
    plain = {k: v for k, v in os.environ.items() if k not in dropped}
    plain["PYTHONDONTWRITEBYTECODE"] = "1"
    empty = tmp_path / "empty"
    empty.mkdir()
    with_command = tmp_path / "bin"
    with_command.mkdir()
    (with_command / "gridsnip").symlink_to(Path(EXE).resolve())
    cases = [
        (dict(plain, PATH=str(with_command)), "1 passed"),
        (dict(plain, PATH=str(empty)), "1 skipped"),
        (dict(plain, PATH=str(empty), GRIDSNIP_UNDER_CTEST="1"), "1 failed"),
    ]
    for environment, result in cases:
        last, output = outcome(environment)
        assert last.startswith(result), output
        if result != "1 passed":
            assert NO_COMMAND in output, output
