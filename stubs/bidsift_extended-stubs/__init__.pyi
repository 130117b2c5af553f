from bidsift import ParsedItem as ParsedItem
from bidsift import ParseResult as ParseResult
from bidsift import TradeTerms as TradeTerms

__all__ = ["ParseResult", "ParsedItem", "TradeTerms", "parse"]

__version__: str

def parse(query: str) -> ParseResult: ...
