"""The optional packages that parts of bidsift_batch need, each named by the
extra of bidsift that installs it, so that a missing one says what to install."""

import importlib
from types import ModuleType

# module -> the extra of bidsift that declares it
EXTRAS = {
    "pyarrow": "arrow",
    "pandas": "pandas",
    "polars": "polars",
    "pyspark": "spark",
    "dask": "dask",
}


def require(module: str, purpose: str) -> ModuleType:
    """Imports `module`, or raises ImportError naming the extra that installs it."""
    try:
        return importlib.import_module(module)
    except ImportError as e:
        extra = EXTRAS[module.split(".")[0]]
        raise ImportError(
            f"{purpose} needs {module.split('.')[0]}, which is not installed: "
            f"pip install 'bidsift[{extra}]'"
        ) from e
