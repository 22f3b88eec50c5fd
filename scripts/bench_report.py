#!/usr/bin/env python3
"""Turns the figures that bench/run collected into its one table.

    bench_report.py RESULTS_DIR

RESULTS_DIR holds listing.json and opening.json (Google Benchmark, with aggregates), one bench_compare.py result
per whole-command comparison (ours first, the baseline second), sizes (name, count, bytes per line),
scan-N-projects (projects found in the scan tree of N), memory and scan-memory (peak resident sizes
in KiB, of the listing and of the largest scan).
"""

import json
import os
import sys

MIB = 1 << 20
LINEAR = 1.5  # per-entry cost at the large size against the small one


def load(results, name):
    with open(os.path.join(results, name)) as f:
        return json.load(f)


def benchmark_medians(results):
    """Median real time in seconds by benchmark name ("BM_GetFileList/10000")."""
    medians = {}
    for run in load(results, "listing.json")["benchmarks"]:
        if run.get("aggregate_name") != "median":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
        medians[run["run_name"]] = run["real_time"] * unit
    return medians


def opening_rows(results):
    """Rows of the CFile open by upper-cased name against open(2) by exact name, per open mode.
    The benchmark times both in the same iterations and reports their ratio as a counter."""
    medians = {}
    for run in load(results, "opening.json")["benchmarks"]:
        if run.get("aggregate_name") == "median":
            _, count, flags = run["run_name"].split("/")
            medians[(int(flags), int(count))] = run
    rows = []
    for flags, mode in ((0, "modeRead"), (0x40, "modeRead + shareDenyNone")):
        counts = sorted(count for f, count in medians if f == flags)
        linear = (medians[(flags, counts[-1])]["ours_ns"] / medians[(flags, counts[0])]["ours_ns"])
        for count in counts:
            run = medians[(flags, count)]
            last = count == counts[-1]
            rows.append(("CFile::Open by upper-cased name, " + mode, "%d entries" % count,
                         "%.2f us" % (run["ours_ns"] / 1e3), "%.2f us (open)" % (run["exact_ns"] / 1e3),
                         run["ratio"], "<= 1.5x" + (", linear" if last else ""),
                         verdict(run["ratio"], 1.5, linear if last else None),
                         "per open x%.2f from %dk" % (linear, counts[0] // 1000) if last else ""))
    return rows


def listed_opening_rows(results):
    """Rows of opening, reading and closing every listed title through the handler against the
    same by exact POSIX names. The benchmark alternates the two in one loop and reports each one's
    time per title and their ratio as counters, so a drift of the machine's speed moves both."""
    medians = {}
    for run in load(results, "listing.json")["benchmarks"]:
        name = run["run_name"].split("/")
        if run.get("aggregate_name") == "median" and name[0] == "BM_OpenListedAgainstExact":
            medians[int(name[1])] = run
    counts = sorted(medians)
    linear = medians[counts[-1]]["ours_ns"] / medians[counts[0]]["ours_ns"]
    rows = []
    for count in counts:
        run = medians[count]
        last = count == counts[-1]
        rows.append(("open, read, close every listed title", "%d entries" % count,
                     "%.2f us" % (run["ours_ns"] / 1e3), "%.2f us (exact names)" % (run["exact_ns"] / 1e3),
                     run["ratio"], "<= 2.0x" + (", linear" if last else ""),
                     verdict(run["ratio"], 2.0, linear if last else None),
                     "per title x%.2f from %dk" % (linear, counts[0] // 1000) if last else ""))
    return rows


def command_medians(results, name):
    ours, baseline = load(results, name + ".json")["results"]
    return ours["median"], baseline["median"]


def cpu_note(results, name):
    """CPU time (user and system, all threads) of ours and the baseline, for threaded rows."""
    ours, baseline = load(results, name + ".json")["results"]
    return "CPU %s against %s, %.2fx" % (seconds(ours["cpu_median"]), seconds(baseline["cpu_median"]),
                                         ours["cpu_median"] / baseline["cpu_median"])


def sizes(results):
    found = {}
    with open(os.path.join(results, "sizes")) as f:
        for line in f:
            name, count, size = line.split()
            found[name] = (int(count), int(size))
    return found


def seconds(value):
    return "%.1f ms" % (value * 1e3) if value < 1 else "%.2f s" % value


def factor(value):
    """A target ratio with one decimal, two where it has them (1.0, 1.05)."""
    return "%.1f" % value if round(value * 10) == value * 10 else "%.2f" % value


def verdict(ratio, target, linear=None):
    held = ratio <= target and (linear is None or linear <= LINEAR)
    return "yes" if held else "NO"


SCAN_SIZES = (500, 2000, 8000)


def peak_mib(results, name):
    with open(os.path.join(results, name)) as f:
        return max(int(line) for line in f if line.strip()) / 1024


def scan_tree_label(results, size, projects):
    with open(os.path.join(results, "scan-%d-projects" % projects)) as f:
        found = int(f.read())
    return "%d projects, %d files" % (found, size["scan-%d" % projects][1])


def scan_rows(results, size):
    """The scans against find -type f: wall time within 1.2x and CPU time within 2x at every
    size, and wall time per file at the largest size within LINEAR of the smallest's."""
    rows = []
    per_file = {}
    for projects in SCAN_SIZES:
        name = "scan-%d" % projects
        per_file[projects] = command_medians(results, name)[0] / size[name][1]
    linear = per_file[SCAN_SIZES[-1]] / per_file[SCAN_SIZES[0]]
    for projects in SCAN_SIZES:
        name = "scan-%d" % projects
        ours, baseline = load(results, name + ".json")["results"]
        wall = ours["median"] / baseline["median"]
        cpu = ours["cpu_median"] / baseline["cpu_median"]
        last = projects == SCAN_SIZES[-1]
        held = wall <= 1.2 and cpu <= 2.0 and (not last or linear <= LINEAR)
        note = cpu_note(results, name) + (", per file x%.2f from %d" % (linear, SCAN_SIZES[0])
                                          if last else "")
        rows.append(("dtesk scan", scan_tree_label(results, size, projects), seconds(ours["median"]),
                     seconds(baseline["median"]) + " (find -type f)", wall,
                     "<= 1.2x, CPU <= 2x" + (", linear" if last else ""),
                     "yes" if held else "NO", note))
    ours, baseline = command_medians(results, "scan-one-core")
    rows.append(("dtesk scan on one processor", scan_tree_label(results, size, 2000), seconds(ours),
                 seconds(baseline) + " (find -type f)", ours / baseline, "-", "-",
                 cpu_note(results, "scan-one-core")))
    return rows


def main(results):
    rows = []
    bench = benchmark_medians(results)
    for label, ours, base, small, large, target in [
        ("GetFileList, one kind", "BM_GetFileList", "BM_ReaddirFnmatch", 10000, 100000, 1.5),
    ]:
        per_entry = {}
        for n in (small, large):
            per_entry[n] = bench["%s/%d" % (ours, n)] / n
        linear = per_entry[large] / per_entry[small]
        for n in (small, large):
            mine, theirs = bench["%s/%d" % (ours, n)], bench["%s/%d" % (base, n)]
            rows.append((label, "%d entries" % n, seconds(mine), seconds(theirs), mine / theirs,
                         "<= %.1fx" % target + (", linear" if n == large else ""),
                         verdict(mine / theirs, target, linear if n == large else None),
                         "per entry x%.2f from %dk" % (linear, small // 1000) if n == large else ""))

    rows.extend(listed_opening_rows(results))
    rows.extend(opening_rows(results))

    size = sizes(results)
    copy_files, copy_bytes = size["copy"]
    remove_files, _ = size["remove"]
    zaqm_files, zaqm_bytes = size["zaqm"]
    _, program_bytes = size["program"]
    small = "%d files of 100 bytes in 200 dirs" % remove_files
    for label, name, tree, baseline, target, note in [
        ("dtesk cp --scope 1", "copy", "%d files, %d MiB" % (copy_files, copy_bytes // MIB),
         "cp -a", 1.0, ""),
        ("dtesk cp --scope 1, ext4", "copy-small-disk", small, "cp -a", 1.0, ""),
        ("dtesk cp --scope 1, tmpfs", "copy-small-tmpfs", small, "cp -a", 1.0, ""),
        ("dtesk rmdir --scope 1, ext4", "remove-disk", small, "rm -rf", 1.05, ""),
        ("dtesk rmdir --scope 1, tmpfs", "remove-tmpfs", small, "rm -rf", 1.6, ""),
        ("dtesk -f zaqm cp --scope 3", "zaqm", "%d files, %.0f MiB" % (zaqm_files, zaqm_bytes / MIB),
         "cp -a", 1.0, ""),
        ("dtesk unpack", "unpack", "%d MiB" % (program_bytes // MIB), "cp", 2.0, ""),
        ("dtesk pack", "pack", "%d MiB" % (program_bytes // MIB), "cp", 2.0, "to a new file"),
    ]:
        mine, theirs = command_medians(results, name)
        rows.append((label, tree, seconds(mine), seconds(theirs) + " (" + baseline + ")",
                     mine / theirs, "<= %sx" % factor(target) if target else "-",
                     verdict(mine / theirs, target) if target else "-", note))

    rows.extend(scan_rows(results, size))

    with open(os.path.join(results, "memory")) as f:
        peak = max(int(line) for line in f if line.strip()) / 1024
    ls_entries, _ = size["ls"]
    rows.append(("peak memory of dtesk ls", "%d entries" % ls_entries, "%.1f MiB" % peak, "-",
                 None, "<= 32 MiB", "yes" if peak <= 32 else "NO", "GNU time, maximum resident"))
    peak = peak_mib(results, "scan-memory")
    rows.append(("peak memory of dtesk scan", scan_tree_label(results, size, SCAN_SIZES[-1]),
                 "%.1f MiB" % peak, "-", None, "<= 64 MiB", "yes" if peak <= 64 else "NO",
                 "GNU time, maximum resident"))

    print("| work | tree | ours | baseline | ratio | target | held | note |")
    print("|---|---|---|---|---|---|---|---|")
    for label, tree, mine, theirs, ratio, target, held, note in rows:
        shown = "-" if ratio is None else "%.2fx" % ratio
        print("| %s | %s | %s | %s | %s | %s | %s | %s |"
              % (label, tree, mine, theirs, shown, target, held, note))


if __name__ == "__main__":
    main(sys.argv[1])
