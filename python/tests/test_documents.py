"""docs/python.md's tour prints what the document shows."""

import os
import re
import shutil
import subprocess
import sys

from conftest import EXAMPLES, ROOT


def test_the_tour_prints_what_the_document_shows(tmp_path):
    text = (ROOT / "docs" / "python.md").read_text()
    tour = text[text.index("## A tour") :]
    code, shown = re.search(r"```python\n(.*?)```\n\nprints\n\n```text\n(.*?)```", tour, re.S).groups()
    (tmp_path / "examples").mkdir()
    shutil.copy(EXAMPLES / "sample.asc", tmp_path / "examples" / "sample.asc")
    (tmp_path / "tmp").mkdir()
    done = subprocess.run(
        [sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True, check=True,
        env={**os.environ, "TMPDIR": str(tmp_path / "tmp")},
    )
    assert done.stdout == shown
    # It writes into a folder of its own, never into the working folder.
    assert sorted(p.name for p in tmp_path.iterdir()) == ["examples", "tmp"]
    assert [p.name for p in (tmp_path / "tmp").glob("*/*")] == ["window.asc"]
