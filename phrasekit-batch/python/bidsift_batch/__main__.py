"""python -m bidsift_batch INPUT OUTPUT: see bidsift_batch._cli."""

import sys

from bidsift_batch._cli import main

if __name__ == "__main__":
    sys.exit(main())
