"""Throughput of bidsift_batch.parse_many against the hand-written glue a
caller needs without it, over mixed texts cycled from the bench corpus.

Five measurements, each the median wall time of several runs over the same
texts, reported as rows per second:

  * a bare loop of bidsift.parse, which builds no rows at all;
  * glue: a plain Python loop of bidsift.parse plus hand-written conversion
    of every field into rows and Arrow record batches (what callers wrote);
  * parse_many with one thread, and with two threads;
  * Spark local[2], mapInArrow over parse_many against mapInArrow over the
    glue, each writing to Spark's no-op sink so that every row is built;

and the peak memory of a streamed parse_many (a generator of --streamed
texts, 3 million by default, made one at a time and pulled batch by batch)
in a fresh process: how far its peak resident size grows past what it held
before (Linux: the peak is reset through /proc/self/clear_refs, then read
back). Beside each wall time stands the process's CPU time: on a machine
whose cores are busy with other work, two threads cannot show their wall
speed-up, but CPU time that stays level from one thread to two shows that
they add no work of their own.

Targets: parse_many on one thread at least 5x the glue and within 1.15x of
the bare loop's time; two threads at least 1.8x one; Spark with parse_many
at least 2x Spark with the glue; the streamed run within 400 MB of growth.

--instructions N counts instead, with callgrind, the instructions per text
of a bare loop of parse and of parse_many on one thread over the same N
texts (each the difference from a run that only sets up): steady on a
shared machine, where timings are not.

    python bench/bench_batch.py                 # 200,000 texts, markdown on stdout
    python bench/bench_batch.py --texts 20000   # a quick run
    python bench/bench_batch.py --no-spark --json F
    python bench/bench_batch.py --instructions 2000
"""

import argparse
import gc
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import benchlib
import pyarrow as pa

import bidsift
import bidsift_batch

ITEM_FIELDS = [
    "chunks", "index", "qty", "qty_max", "uom", "colors", "sizes", "materials", "genders",
    "specs", "standards", "ambiguous", "price", "currency", "origin", "dims",
]
TRADE_FIELDS = ["trade_currency", "trade_incoterm", "trade_destination", "trade_lead_time",
                "trade_payment"]
SCHEMA = pa.schema(bidsift_batch.schema)
GLUE_BATCH = 10_000


def mixed_texts(count, seed=18):
    """`count` texts: the corpus queries and RFQ documents in a shuffled cycle."""
    corpus = benchlib.load_queries() + benchlib.load_rfqs()
    rng = random.Random(seed)
    texts = []
    while len(texts) < count:
        rng.shuffle(corpus)
        texts.extend(corpus)
    return texts[:count]


def glue_rows(texts):
    """The hand-written conversion: one dict per text with every field."""
    rows = []
    for text in texts:
        r = bidsift.parse(text)
        row = {"is_rfq": r.is_rfq}
        for name in TRADE_FIELDS:
            row[name] = getattr(r, name)
        row["items"] = [{name: getattr(item, name) for name in ITEM_FIELDS} for item in r.items]
        row["error"] = None
        rows.append(row)
    return rows


def glue_table(texts):
    """A plain loop of parse and glue, into Arrow record batches."""
    batches = [pa.RecordBatch.from_pylist(glue_rows(texts[i:i + GLUE_BATCH]), schema=SCHEMA)
               for i in range(0, len(texts), GLUE_BATCH)]
    return pa.Table.from_batches(batches, schema=SCHEMA)


# The streamed run, in a fresh process so that its peak is its own: the
# resident size before streaming, then the peak after, in KiB (Linux).
STREAMED = """
import sys
sys.path.insert(0, {bench!r})
import bench_batch, bidsift_batch, pyarrow as pa

def status(key):
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(key))

corpus = bench_batch.mixed_texts(50_000)
pa.table(bidsift_batch.parse_many(corpus[:10]))  # pyarrow's lazy imports happen now
count = {count}
texts = (corpus[i % len(corpus)] for i in range(count))
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")  # the peak starts again from here
before = status("VmRSS:")
rows = 0
for parsed in bidsift_batch.parse_many(texts, batch_size={batch}, threads={threads}):
    rows += pa.table(parsed).num_rows
assert rows == count, rows
print(before, status("VmHWM:"))
"""


def streamed_growth(count, batch, threads=2):
    """(seconds, KiB) of peak resident growth while parse_many streams
    `count` generated texts `batch` at a time, in a fresh process."""
    bench = os.path.dirname(os.path.abspath(__file__))
    code = STREAMED.format(bench=bench, count=count, batch=batch, threads=threads)
    start = time.perf_counter()
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=True)
    seconds = time.perf_counter() - start
    before, peak = map(int, done.stdout.split())
    return seconds, peak - before


def timed(fn, runs):
    """Median wall time of `runs` calls of fn, after one warm-up call."""
    return timed_with_cpu(fn, runs)[0]


def timed_with_cpu(fn, runs):
    """Median wall and CPU time (of every thread of the process) of `runs`
    calls of fn, after one warm-up call."""
    fn()
    walls, cpus = [], []
    for _ in range(runs):
        gc.collect()
        start, cpu = time.perf_counter(), time.process_time()
        fn()
        walls.append(time.perf_counter() - start)
        cpus.append(time.process_time() - cpu)
    return statistics.median(walls), statistics.median(cpus)


# One run under callgrind: sets up, then does `what` ("none", "bare" or
# "many") over the texts once.
COUNTED = """
import sys
sys.path.insert(0, {bench!r})
import bench_batch, bidsift, bidsift_batch, pyarrow as pa


def main():
    texts = bench_batch.mixed_texts({count})
    for t in texts[:50]:
        bidsift.parse(t)
    pa.table(bidsift_batch.parse_many(texts[:50], threads=1))
    if {what!r} == "bare":
        for t in texts:
            bidsift.parse(t)
    elif {what!r} == "many":
        pa.table(bidsift_batch.parse_many(texts, threads=1))


main()
"""


def counted_instructions(what, count):
    """Instructions callgrind counts for one COUNTED run."""
    bench = os.path.dirname(os.path.abspath(__file__))
    # One BLAS thread: numpy's (imported by pyarrow) would otherwise spin
    # and be counted.
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        sys.executable, "-c", COUNTED.format(bench=bench, count=count,
                                                             what=what)],
                       check=True, capture_output=True, env=env)
        with open(out) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
    raise RuntimeError("no instruction total in callgrind's output")


def instructions(count):
    """Prints the instructions per text of the bare loop and of parse_many."""
    if shutil.which("valgrind") is None:
        sys.exit("--instructions needs valgrind")
    base = counted_instructions("none", count)
    bare = (counted_instructions("bare", count) - base) / count
    many = (counted_instructions("many", count) - base) / count
    print(f"Instructions per text over {count:,} mixed texts (callgrind):\n")
    print("| Job | instructions / text | ratio |")
    print("|---|---:|---:|")
    print(f"| bare loop of `parse` | {bare:,.0f} | |")
    print(f"| `parse_many`, 1 thread | {many:,.0f} | {many / bare:.2f}× the bare loop |")


def spark_times(texts, runs):
    """Wall times of the two Spark jobs over `texts` on local[2]."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
    import spark_recipe
    from pyspark.sql.pandas.types import from_arrow_schema
    from pyspark.sql.types import StructType

    parsed_schema = spark_recipe.PARSED
    glue_schema = StructType(from_arrow_schema(parsed_schema).fields)

    def glue_batches(batches):
        for batch in batches:
            rows = glue_rows(batch.column("text").to_pylist())
            table = pa.Table.from_pylist(rows, schema=SCHEMA).cast(parsed_schema)
            yield from table.to_batches()

    def parse_many_batches(batches):
        for batch in batches:
            rows = bidsift_batch.parse_many(batch.column("text"), threads=1)
            yield from pa.table(rows).cast(parsed_schema).to_batches()

    spark = spark_recipe.local_session(2)
    try:
        spark.sparkContext.setLogLevel("ERROR")
        frame = spark.createDataFrame(pa.table({"text": texts}).to_pandas()).repartition(2)
        frame = frame.cache()
        frame.count()

        def job(fn):
            return lambda: frame.mapInArrow(fn, glue_schema).write.format("noop").mode(
                "overwrite").save()

        return timed(job(parse_many_batches), runs), timed(job(glue_batches), runs)
    finally:
        spark.stop()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--texts", type=int, default=200_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-spark", action="store_true")
    parser.add_argument("--streamed", type=int, default=3_000_000,
                        help="texts for the streamed memory run (0: skip it)")
    parser.add_argument("--stream-batch", type=int, default=65_536)
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--instructions", type=int, metavar="N",
                        help="only count instructions per text over N texts (callgrind)")
    args = parser.parse_args(argv)
    if args.instructions:
        instructions(args.instructions)
        return
    texts = mixed_texts(args.texts)
    n = len(texts)
    assert pa.table(bidsift_batch.parse_many(texts[:2000])).equals(glue_table(texts[:2000]))

    print(f"== bare loop of parse ({n} texts)", file=sys.stderr)
    bare, bare_cpu = timed_with_cpu(lambda: [bidsift.parse(t) for t in texts], args.runs)
    print("== glue", file=sys.stderr)
    glue, glue_cpu = timed_with_cpu(lambda: glue_table(texts), args.runs)
    print("== parse_many", file=sys.stderr)
    one, one_cpu = timed_with_cpu(
        lambda: pa.table(bidsift_batch.parse_many(texts, threads=1)), args.runs)
    two, two_cpu = timed_with_cpu(
        lambda: pa.table(bidsift_batch.parse_many(texts, threads=2)), args.runs)
    results = {"texts": n, "cpus": os.cpu_count(), "load_average": os.getloadavg(),
               "bare_loop_s": bare, "glue_s": glue, "parse_many_1_s": one, "parse_many_2_s": two,
               "bare_loop_cpu_s": bare_cpu, "glue_cpu_s": glue_cpu, "parse_many_1_cpu_s": one_cpu,
               "parse_many_2_cpu_s": two_cpu}
    rows = [
        ("bare loop of `parse` (no rows built)", bare, bare_cpu, None, ""),
        ("plain loop: `parse` + hand-written Arrow glue", glue, glue_cpu, None, ""),
        ("`parse_many`, 1 thread", one, one_cpu, glue / one, "≥ 5× the plain loop"),
        ("`parse_many`, 1 thread, time over the bare loop's", one, one_cpu, one / bare,
         "≤ 1.15× the bare loop"),
        ("`parse_many`, 2 threads", two, two_cpu, one / two, "≥ 1.8× 1 thread"),
    ]
    if not args.no_spark:
        print("== Spark local[2]", file=sys.stderr)
        spark_many, spark_glue = spark_times(texts, args.runs)
        results.update(spark_parse_many_s=spark_many, spark_glue_s=spark_glue)
        rows += [
            ("Spark `local[2]` `mapInArrow`, hand-written glue", spark_glue, None, None, ""),
            ("Spark `local[2]` `mapInArrow`, `parse_many`", spark_many, None,
             spark_glue / spark_many, "≥ 2× the glue job"),
        ]
    targets = {"≥ 5× the plain loop": 5.0, "≥ 1.8× 1 thread": 1.8, "≥ 2× the glue job": 2.0,
               "≤ 1.15× the bare loop": 1.15}
    print(f"{n} mixed texts from the bench corpus; median wall time of {args.runs} runs; "
          f"{os.cpu_count()} CPUs, load average at start "
          f"{', '.join(f'{x:.2f}' for x in os.getloadavg())}.\n")
    print("| Job | rows / s | time | CPU time | ratio | target |")
    print("|---|---:|---:|---:|---:|---|")
    for name, seconds, cpu, ratio, target in rows:
        verdict = ""
        if ratio is not None:
            met = ratio <= targets[target] if target.startswith("≤") else ratio >= targets[target]
            verdict = "ok" if met else "**MISSED**"
            verdict = f"{verdict} ({target})"
        ratio_text = f"{ratio:.2f}×" if ratio is not None else ""
        cpu_text = f"{cpu:.2f} s" if cpu is not None else ""
        print(f"| {name} | {n / seconds:,.0f} | {seconds:.2f} s | {cpu_text} | {ratio_text} "
              f"| {verdict} |")
    if args.streamed:
        print(f"== parse_many streaming {args.streamed} generated texts", file=sys.stderr)
        seconds, growth = streamed_growth(args.streamed, args.stream_batch)
        results.update(streamed_texts=args.streamed, streamed_s=seconds,
                       streamed_growth_kib=growth)
        verdict = "ok" if growth < 400 * 1024 else "**MISSED**"
        print(f"\n`parse_many` streaming a generator of {args.streamed:,} texts, "
              f"{args.stream_batch:,} per batch, 2 threads: {seconds:.1f} s, peak resident size "
              f"{growth / 1024:,.0f} MB past what the process held before ({verdict}: "
              f"< 400 MB).")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
