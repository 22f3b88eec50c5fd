#!/usr/bin/env python3
"""Times two commands against each other, interleaved, after a preparation before every run.

    bench_compare.py OUT.json RUNS PREPARE OURS BASELINE

PREPARE runs through the shell, untimed; OURS and BASELINE are split as the shell would split them
and run without one (no shell start-up in the figures), output discarded. One untimed warm-up of
each comes first; then the timed runs alternate which of the two goes first, so that a machine
whose speed drifts (other work, write-back) weighs on both alike. OUT.json has hyperfine's shape:
{"results": [{"command", "median", "times", "cpu_median", "cpu_times"}, ...]}, ours first; the
CPU times are user plus system time of the command and its threads.
"""

import json
import resource
import shlex
import statistics
import subprocess
import sys
import time


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(command):
    """Wall time and CPU time of one run, in seconds."""
    cpu = cpu_of_children()
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("bench_compare: %r failed with status %d" % (" ".join(command), done.returncode))
    return elapsed, cpu_of_children() - cpu


def main(out, runs, prepare, ours, baseline):
    commands = [shlex.split(ours), shlex.split(baseline)]
    times, cpu = [[], []], [[], []]
    for index in (0, 1):
        subprocess.run(prepare, shell=True, check=True)
        run(commands[index])
    for i in range(int(runs)):
        for index in ((0, 1) if i % 2 == 0 else (1, 0)):
            subprocess.run(prepare, shell=True, check=True)
            wall, used = run(commands[index])
            times[index].append(wall)
            cpu[index].append(used)
    results = [{"command": text, "median": statistics.median(t), "times": t,
                "cpu_median": statistics.median(c), "cpu_times": c}
               for text, t, c in zip((ours, baseline), times, cpu)]
    with open(out, "w") as f:
        json.dump({"results": results}, f, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
