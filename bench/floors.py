#!/usr/bin/env python3
"""Floors: the least a process does for a page command, beside `folio run reverse`.

Usage: bench/floors.py [--build DIR] [--rounds N] [--only REGEX] [--peers FILE] [--detect]

For each bench file of peers.py (the same cache; 100,000 pages and more only with --only), in
interleaved rounds (the order rotated each round), whole processes, spawn to exit:
  - floor_mupdf start: a C process that starts and exits;
  - floor_mupdf count: opens the file with MuPDF and counts its pages;
  - floor_mupdf write: opens it and writes it with pdf_save_document, no garbage collection
    (output checked: page count and qpdf --check);
  - floor_mupdf reverse: copies the file, reverses every /Kids array of its page tree and appends
    the changed nodes (an incremental save): the least a reverse writes (checked as folio's);
  - floor_qt widgets / module: a QApplication on the offscreen platform, and with it the module
    loaded as the app loads it;
  - folio run reverse (output checked as peers.py checks it).
--peers FILE reads the fastest peer's reverse time per file from peers.py's tables (build/
bench-peers.md). --detect also times, on the 2,000-page mixed file, folio run detect-blank on all
cores beside the Qt + module floor. Cells are medians of the rounds, in seconds.
"""

import argparse
import importlib.util
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("peers", os.path.join(HERE, "peers.py"))
peers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(peers)

JOBS = ["start", "count", "write", "mureverse", "widgets", "module", "reverse"]
TITLES = {"start": "C start + exit", "count": "open + count (MuPDF)",
          "write": "open + `pdf_save_document`",
          "mureverse": "reverse, MuPDF alone", "widgets": "Qt Widgets start",
          "module": "Qt Widgets + module", "reverse": "`folio run reverse`"}


def argv_for(job, build, path, out):
    b = os.path.join(build, "bin")
    return {"start": [f"{b}/floor_mupdf", "start"],
            "count": [f"{b}/floor_mupdf", "count", path],
            "write": [f"{b}/floor_mupdf", "write", path, out],
            "mureverse": [f"{b}/floor_mupdf", "reverse", path, out],
            "widgets": [f"{b}/floor_qt", "widgets"],
            "module": [f"{b}/floor_qt", "module", f"{b}/libfolioshift.so"],
            "reverse": [f"{b}/folio", "run", "reverse", path, "-o", out]}[job]


def check(job, fixture, out, rc):
    if rc != 0:
        return "exit status"
    if job == "write":
        if peers.npages(out) != fixture.pages:
            return "page count"
        c = peers.qpdf_check(out)
        return None if c == 0 or (c == 3 and fixture.check_rc == 3) else f"qpdf --check {c}"
    if job in ("reverse", "mureverse"):
        return peers.check_output(peers.REVERSE, fixture, fixture, out, True)
    return None


def fastest_peers(path):
    """label -> (seconds, tool) from the reverse table of peers.py's output."""
    best = {}
    if not path:
        return best
    section = False
    tools = []
    for line in open(path):
        if line.startswith("#### "):
            section = line.startswith("#### reverse: seconds")
            continue
        if not section or not line.startswith("|") or line.startswith("|---"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells[0] == "file":
            tools = [c.strip("`") for c in cells]
            continue
        for tool, c in zip(tools, cells):
            if tool in peers.PEERS:
                m = re.match(r"^([0-9.]+)", c)
                if m and (cells[0] not in best or float(m.group(1)) < best[cells[0]][0]):
                    best[cells[0]] = (float(m.group(1)), tool)
    return best


def fmt(v):
    return "" if v is None else (f"{v * 1000:.0f} ms" if v < 1 else f"{v:.2f} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="")
    ap.add_argument("--peers", default="")
    ap.add_argument("--detect", action="store_true")
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    cache = os.path.join(args.build, "bench-cache")
    os.makedirs(cache, exist_ok=True)
    work = tempfile.mkdtemp(prefix="folio-floors-", dir="/dev/shm")
    env = peers.folio_env(work)
    load = [open("/proc/loadavg").read().split()[:3]]
    chosen = []
    pa = argparse.Namespace(build=args.build, huge=False)
    all_fixtures = peers.fixtures(pa, cache)
    for f in all_fixtures:
        if args.only:
            if not re.search(args.only, f.label):
                continue
        elif f.pages_hint >= 100000:
            continue
        if f.kind == "object streams":
            peers.prepare([x for x in all_fixtures if x.label.startswith("generated, flat, 20,")][0],
                          cache)
        peers.prepare(f, cache)
        chosen.append(f)
    times = {(f.label, j): [] for f in chosen for j in JOBS}
    failures = {}
    detect = {"detect": [], "module": []}
    mixed = None
    if args.detect:
        mixed = os.path.join(work, "mixed2000.pdf")
        peers.subprocess.run([os.path.join(args.build, "bin", "mkpdf"), "--pages", "2000", "--mixed",
                              os.path.join(work, "labels.txt"), mixed], check=True)
    try:
        for rnd in range(args.rounds):
            for f in chosen:
                order = JOBS[rnd % len(JOBS):] + JOBS[:rnd % len(JOBS)]
                for job in order:
                    if (f.label, job) in failures:
                        continue
                    out = os.path.join(work, "out.pdf")
                    rc, wall, _ = peers.run_timed(argv_for(job, args.build, f.path, out), env,
                                                  args.timeout, os.path.join(work, "peak"))
                    problem = "time-out" if rc is None else check(job, f, out, rc)
                    if problem:
                        failures[(f.label, job)] = problem
                        peers.log(f"{f.label}: {job}: {problem}")
                    else:
                        times[(f.label, job)].append(wall)
                    if os.path.exists(out):
                        os.remove(out)
            if mixed:
                for job in (["detect", "module"] if rnd % 2 == 0 else ["module", "detect"]):
                    argv = ([f"{args.build}/bin/folio", "run", "detect-blank", mixed, "--threads",
                             "0"] if job == "detect" else argv_for("module", args.build, "", ""))
                    rc, wall, _ = peers.run_timed(argv, env, args.timeout,
                                                  os.path.join(work, "peak"))
                    if rc == 0:
                        detect[job].append(wall)
            peers.log(f"round {rnd + 1} done")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load.append(open("/proc/loadavg").read().split()[:3])

    best = fastest_peers(args.peers)
    med = {k: peers.median(v) for k, v in times.items()}
    print(f"Load average {' '.join(load[0])} at the start, {' '.join(load[1])} at the end; "
          f"medians of {args.rounds} interleaved rounds, whole processes, spawn to exit.\n")
    print("| file | " + " | ".join(TITLES[j] for j in JOBS) +
          " | fastest peer | 10x needs | floor: reverse, MuPDF alone / with Qt + module |")
    print("|---|" + "---|" * (len(JOBS) + 3))
    for f in chosen:
        cells = [fmt(med[(f.label, j)]) if med[(f.label, j)] is not None
                 else failures.get((f.label, j), "") for j in JOBS]
        peer = best.get(f.label)
        qt = (med[(f.label, "module")] or 0) - (med[(f.label, "start")] or 0)
        floor = med[(f.label, "mureverse")]
        floor_qt = floor + qt if floor is not None else None
        print(f"| {f.label} | " + " | ".join(cells) +
              (f" | {fmt(peer[0])} ({peer[1]}) | {fmt(peer[0] / 10)}" if peer else " | | ") +
              f" | {fmt(floor)} / {fmt(floor_qt)} |")
    if mixed:
        print(f"\nDetection, 2,000 mixed pages, all cores: `folio run detect-blank --threads 0` "
              f"{fmt(peers.median(detect['detect']))}, Qt Widgets + module "
              f"{fmt(peers.median(detect['module']))} (medians of {args.rounds}).")


if __name__ == "__main__":
    main()
