"""Dask for gridsnip: an opened grid file as a dask.array.Array of range reads."""

from typing import Any, Tuple

import dask.array
import numpy as np
from dask.base import tokenize


class _Chunks:
    """What a chunk of the Dask array reads: its range of the file, on one thread (Dask
    runs the chunks side by side); with `masked`, no-data cells as NaN."""

    __slots__ = ("file", "masked")

    def __init__(self, file: Any, masked: bool) -> None:
        self.file = file
        self.masked = masked

    @property
    def shape(self) -> Tuple[int, int]:
        return self.file.shape

    @property
    def ndim(self) -> int:
        return 2

    @property
    def dtype(self) -> np.dtype:
        return self.file.dtype

    def __getitem__(self, key: Any) -> Any:
        return self.file._read(key, 1, self.masked)

    def __dask_tokenize__(self) -> Any:
        return ("gridsnip.chunks", self.file.__dask_tokenize__(), self.masked)

    def __reduce__(self) -> Any:
        return (_Chunks, (self.file, self.masked))


def to_dask(file: Any, chunks: Any, masked: bool) -> Any:
    if isinstance(chunks, str) and chunks == "auto":
        chunks = {0: "auto", 1: -1}  # bands of whole rows
    chunks = dask.array.core.normalize_chunks(chunks, file.shape, dtype=np.float64)
    return dask.array.from_array(
        _Chunks(file, masked),
        chunks=chunks,
        name="gridsnip-" + tokenize(file, chunks, masked),
        lock=False,
        asarray=False,
        fancy=False,
        meta=np.empty((0, 0), dtype=np.float64),
        inline_array=False,
    )
