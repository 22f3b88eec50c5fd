#!/usr/bin/env python3
"""Times two commands against each other, interleaved, after a preparation before every run.

    bench_compare.py OUT.json RUNS PREPARE OURS BASELINE

PREPARE runs through the shell, untimed; OURS and BASELINE are split as the shell would split them
and run without one (no shell start-up in the figures), output discarded. One untimed warm-up of
each comes first; then the timed runs alternate which of the two goes first, so that a machine
whose speed drifts (other work, write-back) weighs on both alike. OUT.json has hyperfine's shape:
{"results": [{"command", "median", "times"}, ...]}, ours first.
"""

import json
import shlex
import statistics
import subprocess
import sys
import time


def run(command, timed):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("bench_compare: %r failed with status %d" % (" ".join(command), done.returncode))
    return elapsed if timed else None


def main(out, runs, prepare, ours, baseline):
    commands = [shlex.split(ours), shlex.split(baseline)]
    times = [[], []]
    for index in (0, 1):
        subprocess.run(prepare, shell=True, check=True)
        run(commands[index], timed=False)
    for i in range(int(runs)):
        for index in ((0, 1) if i % 2 == 0 else (1, 0)):
            subprocess.run(prepare, shell=True, check=True)
            times[index].append(run(commands[index], timed=True))
    results = [{"command": text, "median": statistics.median(t), "times": t}
               for text, t in zip((ours, baseline), times)]
    with open(out, "w") as f:
        json.dump({"results": results}, f, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
