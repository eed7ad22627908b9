"""Builds the extension module gridsnip._gridsnip with the project's CMake build.

The sources are listed once, in CMakeLists.txt; the version is the project's
(its project() line). Run by pip: pip install --no-build-isolation .
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"^project\(gridsnip VERSION (\d+\.\d+\.\d+)", text, re.MULTILINE)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures and builds the module's CMake target, then puts it where
    setuptools expects the extension."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake",
            "-S",
            str(ROOT),
            "-B",
            str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DGRIDSNIP_BUILD_PYTHON=ON",
            "-DGRIDSNIP_BUILD_TESTS=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        try:  # pybind11 from the package index (an isolated build)
            import pybind11

            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:  # Debian's pybind11-dev
            pass
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "_gridsnip", "-j", jobs], check=True
        )
        built = next((build / "python" / "gridsnip").glob("_gridsnip*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    ext_modules=[Extension("gridsnip._gridsnip", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
