#!/usr/bin/env python3
"""One sequential test over zh_match runs side by side, one core each.

The runs play the same match from different openings (--first 0, N, 2N, ...); this
script adds up their games, prints the log-likelihood ratio of the sum after each game
(the same formula as zh_match's --sprt) and ends every run once a bound is crossed.

    sprt_pair.py --cores 0,1 --log FILE --pgn PREFIX [--elo0 0 --elo1 10 --alpha 0.05
                 --beta 0.05] -- <zh_match and its options, without --first/--pgn/--sprt>
"""
import argparse
import math
import re
import subprocess
import sys
import threading


def llr(w, d, l, elo0, elo1):
    n = w + d + l
    if n == 0:
        return 0.0
    wf, df = w / n, d / n
    mean = wf + df / 2
    var = wf + df / 4 - mean * mean
    if var <= 1e-12:
        return 0.0
    s0 = 1 / (1 + 10 ** (-elo0 / 400))
    s1 = 1 / (1 + 10 ** (-elo1 / 400))
    return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * var)


def main():
    if "--" not in sys.argv:
        sys.exit(__doc__)
    split = sys.argv.index("--")
    a = argparse.ArgumentParser()
    a.add_argument("--cores", default="0,1")
    a.add_argument("--log", required=True)
    a.add_argument("--pgn", required=True)
    a.add_argument("--second-first", type=int, default=1000)
    a.add_argument("--elo0", type=float, default=0)
    a.add_argument("--elo1", type=float, default=10)
    a.add_argument("--alpha", type=float, default=0.05)
    a.add_argument("--beta", type=float, default=0.05)
    o = a.parse_args(sys.argv[1:split])
    command = sys.argv[split + 1:]
    lower = math.log(o.beta / (1 - o.alpha))
    upper = math.log((1 - o.beta) / o.alpha)
    bounds = "%g,%g,%g,%g" % (o.elo0, o.elo1, o.alpha, o.beta)
    cores = o.cores.split(",")
    counts = [[0, 0, 0] for _ in cores]
    faults = [0 for _ in cores]
    lock = threading.Lock()
    done = threading.Event()
    log = open(o.log, "w")
    log.write("# %s\n# SPRT elo0 %g elo1 %g alpha %g beta %g, bounds %.3f %.3f\n" %
              (" ".join(command), o.elo0, o.elo1, o.alpha, o.beta, lower, upper))
    runs = []
    for i, core in enumerate(cores):
        args = ["taskset", "-c", core] + command + ["--first", str(i * o.second_first), "--pgn",
                                                    "%s%d.pgn" % (o.pgn, i + 1), "--sprt", bounds]
        runs.append(subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))

    def follow(i):
        for line in runs[i].stdout:
            m = re.match(r"sprt: \+(\d+) =(\d+) -(\d+)", line)
            if "illegal" in line or "lost on time" in line and "|" not in line:
                faults[i] += 1
            if not m:
                if line.startswith("|") or line.startswith("game"):
                    with lock:
                        log.write("run %d: %s" % (i + 1, line))
                continue
            with lock:
                counts[i] = [int(m.group(1)), int(m.group(2)), int(m.group(3))]
                w, d, l = (sum(c[k] for c in counts) for k in range(3))
                value = llr(w, d, l, o.elo0, o.elo1)
                n = w + d + l
                score = (w + d / 2) / n
                verdict = " H1 accepted" if value >= upper else " H0 accepted" if value <= lower else ""
                text = "games %d: +%d =%d -%d score %.3f llr %.3f (%.3f, %.3f)%s\n" % (
                    n, w, d, l, score, value, lower, upper, verdict)
                log.write(text)
                log.flush()
                sys.stdout.write(text)
                sys.stdout.flush()
                if verdict:
                    done.set()
        done.set()

    threads = [threading.Thread(target=follow, args=(i,)) for i in range(len(runs))]
    for t in threads:
        t.start()
    done.wait()
    for r in runs:
        if r.poll() is None:
            r.terminate()
    for t in threads:
        t.join()
    for r in runs:
        r.wait()
    log.close()


if __name__ == "__main__":
    main()
