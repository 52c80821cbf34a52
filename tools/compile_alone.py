#!/usr/bin/env python3
"""Checks that every source and header of the project compiles on its own.

The sanitizer tree compiles its test programs in unity batches and every unit with a
precompiled header, so a source that forgets an include can still build there: a
neighbour in its batch or the precompiled header brings it in. This tool takes the
compile commands of a built tree (compile_commands.json), replaces each unity batch by
the sources it includes, puts the precompiled header's forced include of the test
paths header back in its place and drops the rest of it, and runs the compiler with
-fsyntax-only on every source of src/, tests/, bench/ and tools/ one at a time. Each
header is compiled alone too, as the only line of a unit, with the flags of a source
that includes it, directly or through other headers (else of one in its folder).

Compiling every unit alone costs about an hour of processor time, so a unit is compiled
only when it may have changed since it last passed:

- A unit that passed on this machine is remembered in a cache outside the clone, keyed
  by its command, its text and the text of every project or generated header it read
  (the compiler's dependency list). The system headers are covered by the compiler's
  version.
- tools/compile_alone.base lists the units that passed in a pass of every unit (written
  by `--record`), each as a short digest of its flags, its text and the text of every
  project header it reaches through its include lines. A unit whose digest is listed
  passed with exactly that text and those flags and is not compiled again, so that a
  cold cache (a fresh clone on a new machine, as in CI) compiles only the units that a
  change since the record reached. No history of the clone is needed.

`--all` compiles every unit whatever the cache and the recorded commit say.

Usage: compile_alone.py BUILD_DIR [-j JOBS] [--cache DIR] [--all] [--record] [--under FOLDER]
Exits 1 and prints the compiler's messages when a unit does not compile.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FOLDERS = ("src", "tests", "bench", "tools")
BASE_FILE = ROOT / "tools" / "compile_alone.base"
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TEST_PATHS = ROOT / "tests" / "support" / "test_paths.h"


def default_cache() -> Path:
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return Path(os.environ.get("ZH_ALONE_CACHE") or os.path.join(base, "zelkohome", "compile-alone"))


def in_project(path: Path) -> bool:
    try:
        rel = path.relative_to(ROOT)
    except ValueError:
        return False
    return len(rel.parts) > 1 and rel.parts[0] in FOLDERS


def alone_arguments(command: str) -> list:
    """The compile command without its precompiled header, output and input. Where the
    precompiled header held the test paths header, which a unit of a test program
    otherwise takes as a forced include, that include takes its place."""
    words, out, i = shlex.split(command), [], 0
    while i < len(words):
        word = words[i]
        if word == "-include" and i + 1 < len(words) and words[i + 1].endswith("cmake_pch.hxx"):
            pch = Path(words[i + 1])
            if pch.is_file() and "<support/test_paths.h>" in pch.read_text():
                out += ["-include", str(TEST_PATHS)]
            i += 2
        elif word in ("-o", "-c"):
            i += 2
        elif word == "-Winvalid-pch":
            i += 1
        else:
            out.append(word)
            i += 1
    return out


def collect_units(build: Path):
    """{source: (arguments, working folder)} for every project source, and the same for
    the first source of each folder, which lends its flags to the folder's headers."""
    entries = json.loads((build / "compile_commands.json").read_text())
    units, by_folder = {}, {}
    for entry in entries:
        file = Path(entry["directory"], entry["file"]).resolve()
        args = alone_arguments(entry.get("command") or shlex.join(entry["arguments"]))
        if file.is_relative_to(build) and "unity" in file.parts and file.name.startswith("batch_"):
            sources = [(file.parent / name).resolve()
                       for name in QUOTED_INCLUDE.findall(file.read_text())]
        elif in_project(file):
            sources = [file]
        else:
            continue
        for source in sources:
            if in_project(source) and source not in units:
                units[source] = (args, entry["directory"])
                by_folder.setdefault(source.parent, (args, entry["directory"]))
    return units, by_folder


def header_flags(header: Path, by_folder: dict, users: dict):
    """The flags of a source that includes the header, directly or through other headers
    (its target's include folders and definitions are the ones the header may need), else
    of a source in its folder or above."""
    if header in users:
        return users[header]
    folder = header.parent
    while folder != ROOT and folder != folder.parent:
        if folder in by_folder:
            return by_folder[folder]
        folder = folder.parent
    return None


class Hashes:
    def __init__(self):
        self.known = {}

    def of(self, path: str) -> str:
        if path not in self.known:
            try:
                self.known[path] = hashlib.sha256(Path(path).read_bytes()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def dependency_paths(text: str, cwd: str) -> list:
    body = text.replace("\\\n", " ").split(":", 1)[-1]
    paths = re.split(r"(?<!\\)\s+", body.strip())
    return [os.path.normpath(os.path.join(cwd, p.replace("\\ ", " "))) for p in paths if p]


def git(*args) -> str:
    result = subprocess.run(["git", "-C", str(ROOT), *args], capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else ""


class Baseline:
    """The units listed in the record of the last pass of every unit."""

    def __init__(self, enabled: bool, hashes):
        self.hashes = hashes
        self.listed = set()
        if enabled and BASE_FILE.is_file():
            self.listed = {line.strip() for line in BASE_FILE.read_text().splitlines()
                           if line.strip() and not line.startswith("#")}
        self.includes = {}

    def closure(self, source: Path) -> list:
        """The unit and every project file it reaches through include lines, sorted."""
        seen, todo = set(), [source]
        while todo:
            path = todo.pop()
            if path not in seen:
                seen.add(path)
                todo += self.included_by(path)
        return sorted(seen)

    def digest(self, name: str, args: list, portable) -> str:
        words = [portable(a) for a in args]
        for path in self.closure(Path(name)):
            words += [portable(str(path)), self.hashes.of(str(path))]
        return hashlib.sha256("\0".join(words).encode()).hexdigest()[:20]

    def unchanged(self, name: str, args: list, portable) -> bool:
        return bool(self.listed) and self.digest(name, args, portable) in self.listed

    def included_by(self, path: Path) -> list:
        if path not in self.includes:
            found = []
            try:
                names = INCLUDE_LINE.findall(path.read_text(errors="replace"))
            except OSError:
                names = []
            for name in names:
                for folder in (path.parent, ROOT / "src", ROOT / "tests"):
                    candidate = (folder / name).resolve()
                    if candidate.is_file():
                        found.append(candidate)
                        break
            self.includes[path] = found
        return self.includes[path]


class Checker:
    def __init__(self, build: Path, cache: Path, compiler_id: str, baseline: Baseline):
        self.build, self.cache, self.compiler_id = build, cache, compiler_id
        self.baseline = baseline
        self.hashes = baseline.hashes
        self.scratch = Path(tempfile.mkdtemp(prefix="zh-alone-"))

    def portable(self, text: str) -> str:
        return text.replace(str(self.build), "@BUILD").replace(str(ROOT), "@ROOT")

    def local(self, text: str) -> str:
        return text.replace("@BUILD", str(self.build)).replace("@ROOT", str(ROOT))

    def stamp(self, name: str, unit: Path, args: list) -> Path:
        text = hashlib.sha256(self.portable(unit.read_text()).encode()).hexdigest()
        words = [self.compiler_id, self.portable(name), text] + [self.portable(a) for a in args]
        return self.cache / hashlib.sha256("\0".join(words).encode()).hexdigest()

    def passed_before(self, stamp: Path) -> bool:
        try:
            deps = json.loads(stamp.read_text())
        except (OSError, ValueError):
            return False
        return all(self.hashes.of(self.local(path)) == digest for path, digest in deps)

    def run(self, name: str, unit: Path, args: list, cwd: str):
        """(the compiler's output or None when the unit compiles, whether it was compiled)."""
        stamp = self.stamp(name, unit, args)
        if self.baseline.unchanged(name, args, self.portable) or self.passed_before(stamp):
            return None, False
        depfile = self.scratch / (hashlib.sha256(name.encode()).hexdigest() + ".d")
        result = subprocess.run(args + ["-fsyntax-only", "-MMD", "-MF", str(depfile), str(unit)],
                                cwd=cwd, capture_output=True, text=True)
        if result.returncode != 0:
            return result.stdout + result.stderr, True
        deps = [p for p in dependency_paths(depfile.read_text(), cwd)
                if not p.startswith(str(self.scratch))]
        stamp.write_text(json.dumps([[self.portable(p), self.hashes.of(p)] for p in deps]))
        return None, True


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--cache", type=Path, default=default_cache())
    parser.add_argument("--all", action="store_true", help="compile every unit")
    parser.add_argument("--under", action="append", default=[],
                        help="only the units below this folder of the clone (repeatable)")
    parser.add_argument("--record", action="store_true",
                        help="when every unit passes, record HEAD as the commit they passed at")
    options = parser.parse_args()
    build = options.build.resolve()
    if options.record and options.under:
        parser.error("--record needs a pass of every unit, without --under")
    options.cache.mkdir(parents=True, exist_ok=True)

    units, by_folder = collect_units(build)
    if not units:
        print(f"compile alone: no compile commands in {build}", file=sys.stderr)
        return 1
    compiler = next(iter(units.values()))[0][0]
    compiler_id = subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout
    baseline = Baseline(not options.all and not options.record, Hashes())
    checker = Checker(build, options.cache, compiler_id, baseline)
    if options.all:
        checker.passed_before = lambda stamp: False

    work = [(str(source), source, args, cwd) for source, (args, cwd) in sorted(units.items())]
    users = {}
    for source, flags in sorted(units.items()):
        for included in baseline.closure(source):
            users.setdefault(included, flags)
    headers = 0
    for folder in FOLDERS:
        for header in sorted((ROOT / folder).rglob("*.h")):
            flags = header_flags(header, by_folder, users)
            if flags is None:
                continue
            unit = checker.scratch / f"header_{headers}.cpp"
            unit.write_text(f'#include "{header.relative_to(ROOT)}"\n')
            work.append((str(header), unit, flags[0] + ["-iquote", str(ROOT)], flags[1]))
            headers += 1

    if options.under:
        folders = [(ROOT / under).resolve() for under in options.under]
        work = [item for item in work if any(Path(item[0]).is_relative_to(f) for f in folders)]
        headers = sum(1 for item in work if item[0].endswith(".h"))

    started = time.monotonic()
    failures, compiled = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        jobs = {pool.submit(checker.run, *item): item[0] for item in work}
        for job in concurrent.futures.as_completed(jobs):
            output, ran = job.result()
            compiled += ran
            if output is not None:
                failures.append((jobs[job], output))
    shutil.rmtree(checker.scratch, ignore_errors=True)
    cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"compile alone: {len(work) - headers} sources and {headers} headers, {compiled} compiled, "
          f"the others unchanged since they passed; {time.monotonic() - started:.0f} s, "
          f"{cpu.ru_utime + cpu.ru_stime:.0f} s of processor time")
    for name, output in sorted(failures):
        print(f"\n{Path(name).relative_to(ROOT)} does not compile on its own:\n{output}")
    if failures:
        print(f"compile alone: {len(failures)} units do not compile on their own", file=sys.stderr)
        return 1
    if options.record:
        if git("status", "--porcelain", "--", *FOLDERS).strip():
            print("compile alone: not recorded, the tree has changes that are not committed",
                  file=sys.stderr)
            return 1
        digests = sorted({baseline.digest(item[0], item[2], checker.portable) for item in work})
        BASE_FILE.write_text("# Units that compiled on their own at " + git("rev-parse", "--short", "HEAD").strip()
                             + " (tools/compile_alone.py --record)\n" + "\n".join(digests) + "\n")
        print(f"compile alone: recorded {len(digests)} units in {BASE_FILE.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
