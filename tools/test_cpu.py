#!/usr/bin/env python3
"""Processor seconds of every ctest entry of a built tree, to show where the tests' time goes.

    tools/test_cpu.py [build/test] [parallel entries]

Runs each entry (grouped as scripts/test groups them) with the environment of
scripts/test, a few at a time, and reads the processor time of the entry and of every
process it waited for. Prints the entries by processor time, then the sums: the tests
marked "clock" in tests/long_tests.txt take as long on a busy core as on an idle one
and use whatever share of a core they get; the others need their processor time
whatever the number of cores.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def entries(build):
    env = dict(os.environ, ZH_TEST_GROUPS="1")
    listing = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"],
                             env=env, check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]

    def cost(test):
        for prop in test.get("properties", []):
            if prop["name"] == "COST":
                return -float(prop["value"])
        return 0.0

    return sorted(tests, key=cost)


def clock_tests():
    names = set()
    for line in (ROOT / "tests" / "long_tests.txt").read_text().splitlines():
        words = line.split()
        if words and not line.startswith("#") and words[-1] == "clock":
            names.add(words[0])
    return names


def run(test, env):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    start = time.monotonic()
    child = subprocess.Popen(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    return usage.ru_utime + usage.ru_stime, wall, os.waitstatus_to_exitcode(status), test["name"]


def main():
    build = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "test"
    parallel = int(sys.argv[2]) if len(sys.argv) > 2 else max(1, (os.cpu_count() or 2) - 2)
    # In memory, as scripts/test has it: the durability tests sync their files often.
    shm = Path("/dev/shm")
    scratch = tempfile.mkdtemp(prefix="zh-test-cpu-", dir=shm if shm.is_dir() else None)
    env = dict(os.environ,
               ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1",
               LSAN_OPTIONS=f"suppressions={ROOT}/tests/lsan.supp:print_suppressions=0",
               QT_QPA_PLATFORM="offscreen", ZH_TEST_GROUPS="1", TMPDIR=scratch)
    try:
        with ThreadPoolExecutor(parallel) as pool:
            results = list(pool.map(lambda t: run(t, env), entries(build)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    clock = clock_tests()
    sums = {"clock": 0.0, "other": 0.0}
    for cpu, wall, code, name in sorted(results, reverse=True):
        print(f"{cpu:8.1f} {wall:8.1f} {code:3d} {name}")
        sums["clock" if name.rsplit("/", 1)[-1] in clock else "other"] += cpu
    failed = sum(1 for r in results if r[2] != 0)
    print(f"processor seconds: clock tests {sums['clock']:.0f}, others {sums['other']:.0f}; "
          f"{len(results)} entries, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
