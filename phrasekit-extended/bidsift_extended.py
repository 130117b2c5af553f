"""The extended reading of buyer text: one import away from `bidsift`.

`bidsift_extended.parse(query)` reads a product query or an RFQ document as
`bidsift.parse` does, and further reads what a procurement engineer would
extract by hand that the specified rules leave out: more unit words, pack
sizes, values written once for the whole document, tables. It returns the
same `ParseResult`, `ParsedItem` and `TradeTerms` types, so switching is one
line::

    import bidsift_extended as bidsift

Pick `bidsift.parse` when results must match the specified rules exactly
(stored results, other implementations); pick this module otherwise.
"""

import importlib.machinery
import importlib.util

import bidsift
from bidsift import ParsedItem, ParseResult, TradeTerms

__all__ = ["ParseResult", "ParsedItem", "TradeTerms", "parse"]

# One distribution, one version.
__version__ = bidsift.__version__


def _native_module():
    # The extended parse lives in bidsift's own shared object, beside
    # PyInit_bidsift, so that both share one set of result types.
    name = "_bidsift_extended"
    loader = importlib.machinery.ExtensionFileLoader(name, bidsift.__file__)
    spec = importlib.util.spec_from_file_location(name, bidsift.__file__, loader=loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


parse = _native_module().parse
