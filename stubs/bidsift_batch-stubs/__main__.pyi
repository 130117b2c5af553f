# `python -m bidsift_batch`: the command, which defines nothing to import.
