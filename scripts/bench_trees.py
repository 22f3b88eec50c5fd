#!/usr/bin/env python3
"""Generates the trees that bench/run times the dtesk commands on.

    bench_trees.py copy DIR        2,000 files, 256 MiB, in 20 directories of 100 files
    bench_trees.py remove DIR      20,000 files of 100 bytes in 200 directories (copied and removed)
    bench_trees.py zaqm DIR        a ZAQM project of 5,000 files, every one listed in its table
    bench_trees.py program FILE    a packed ZAQR program file (kind 5) of 64 MiB
    bench_trees.py listing DIR N   N empty files pNNNNNNN.cuv in one directory
    bench_trees.py scan DIR EX [N] copies of the sample tree EX until N projects (default 2,000)
                                   are reached

Contents are pseudo-random but the same in every run, so the sizes are too.
"""

import os
import random
import shutil
import sys

MIB = 1 << 20


def random_block(seed, size):
    return random.Random(seed).randbytes(size)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def copy_tree(root):
    """2,000 files whose sizes add up to exactly 256 MiB."""
    rng = random.Random(1)
    block = random_block(2, 4 * MIB)
    count, total = 2000, 256 * MIB
    sizes = [rng.randint(64 * 1024, 192 * 1024) for _ in range(count)]
    scale = total / sum(sizes)
    sizes = [int(s * scale) for s in sizes]
    sizes[-1] += total - sum(sizes)
    offset = 0
    for i, size in enumerate(sizes):
        directory = os.path.join(root, "LINE%02d" % (i // 100))
        os.makedirs(directory, exist_ok=True)
        start = offset % (len(block) - size)
        write(os.path.join(directory, "prog%04d.cuv" % i), block[start:start + size])
        offset += 7919
    return count, total


def remove_tree(root):
    data = b"x" * 100
    for d in range(200):
        directory = os.path.join(root, "UNIT%03d" % d)
        os.makedirs(directory)
        for f in range(100):
            write(os.path.join(directory, "step%03d.dat" % f), data)
    return 20000, 20000 * 100


# Where the files of a ZAQM project lie and which names its table gives them.
ZAQM_FIXED = [
    ("", "ZAQM.SOM"), ("", "ZAQM.NIF"), ("", "Project.INF"), ("", "ProjectDB.mdb"),
    ("", "Project.rif"), ("", "Project.cyp"),
    ("Kuz", "Zaqm.xiz"), ("Kuz", "01.kuz"), ("Kuz", "02.kuz"), ("Kuz", "03.kuz"),
    ("Kuz", "04.kuz"), ("Kuz", "05.kuz"),
    ("Resource", "param.vuf"), ("Resource", "iparam.vuf"),
    ("Resource/Others", "autoexec.xyj"), ("Resource/Others", "00000000.myc"),
    ("Resource/Others", "projinfo.w32"),
]
ZAQM_BODY = ["haj", "jaz", "fuj", "maz", "xim", "caz", "cuz", "mec", "fyk", "xef", "myf",
             "nyr", "vyd", "mir", "zot", "mih"]
ZAQM_OTHERS = ["cux", "cyf", "bax", "pyj", "dov", "dyh", "jek", "fyz", "cuk", "zam", "str",
               "rox", "kap", "haf", "jyt", "toj", "vys", "dym"]


def zaqm_project(root):
    """A project whose 5,000 files all belong to it, so that `cp -a` copies the same files."""
    rng = random.Random(3)
    block = random_block(4, MIB)
    files = [(d, n) for d, n in ZAQM_FIXED]
    body = 3200
    others = 5000 - len(files) - body
    files += [("Resource/Pou/Body", "pou%04d.%s" % (i, ZAQM_BODY[i % len(ZAQM_BODY)]))
              for i in range(body)]
    files += [("Resource/Others", "res%04d.%s" % (i, ZAQM_OTHERS[i % len(ZAQM_OTHERS)]))
              for i in range(others)]
    total = 0
    for directory, name in files:
        os.makedirs(os.path.join(root, directory), exist_ok=True)
        size = rng.randint(512, 16 * 1024)
        start = rng.randrange(len(block) - size)
        write(os.path.join(root, directory, name), block[start:start + size])
        total += size
    return len(files), total


def program_file(path):
    """Header block, second block, then records of lengths 3 to 40 and the end byte."""
    rng = random.Random(5)
    letters = bytes(range(ord("A"), ord("Z") + 1))
    records = bytearray()
    while len(records) < MIB:
        length = rng.randint(3, 40)
        records.append(length)
        records += bytes(rng.choice(letters) for _ in range(length - 2))
    header = bytes([6, 0x40, 0, 0x22, 1, 0xFF]) + bytes([4]) + b"abc"
    with open(path, "wb") as f:
        f.write(header)
        for _ in range(64):
            f.write(records)
        f.write(b"\0")
    return 1, os.path.getsize(path)


def listing(root, count):
    os.makedirs(root)
    for i in range(count):
        os.close(os.open(os.path.join(root, "p%07d.cuv" % i), os.O_WRONLY | os.O_CREAT, 0o644))
    return count, 0


def scan_tree(root, examples, projects):
    """Copies of the sample tree, each in a site directory of its own."""
    per_copy = 14  # projects and sub-projects that one copy of the sample tree holds
    copies = -(-projects // per_copy)
    ignore = shutil.ignore_patterns("*.sh")
    for i in range(copies):
        shutil.copytree(examples, os.path.join(root, "SITE%03d" % i), ignore=ignore,
                        symlinks=True)
    files = sum(len(f) for _, _, f in os.walk(root))
    return copies * per_copy, files


def main(argv):
    kind, target = argv[1], argv[2]
    if kind == "program":
        count, size = program_file(target)
    elif kind == "listing":
        count, size = listing(target, int(argv[3]))
    elif kind == "scan":
        count, size = scan_tree(target, argv[3], int(argv[4]) if len(argv) > 4 else 2000)
    else:
        os.makedirs(target)
        count, size = {"copy": copy_tree, "remove": remove_tree, "zaqm": zaqm_project}[kind](target)
    print(count, size)


if __name__ == "__main__":
    main(sys.argv)
