#!/usr/bin/env python3
"""Sends TERM, INT or HUP to `kv3card check ROOT` at random moments of its
first milliseconds and counts how each run ended: with 128 + the signal (its
handlers ran), by the signal's default action (it came before any code of
the program ran), or done (it came after the work).

Usage: bench/kv3card-early-signal.py KV3CARD ROOT [RUNS] [SPAN_MS]
A shell cannot tell the first two apart ($? is 128 + the signal either
way); this does.
"""
import collections
import random
import signal
import subprocess
import sys
import time

kv3card, root = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 300
span = float(sys.argv[4]) / 1000 if len(sys.argv) > 4 else 0.015

by_millisecond = collections.defaultdict(collections.Counter)
for _ in range(runs):
    delay = random.uniform(0, span)
    sent = random.choice([signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
    process = subprocess.Popen([kv3card, "check", root], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(delay)
    process.send_signal(sent)
    code = process.wait()
    ending = "default action" if code < 0 else "128+signal" if code == 128 + sent else "done"
    by_millisecond[int(delay * 1000)][ending] += 1

totals = collections.Counter()
for millisecond in sorted(by_millisecond):
    counts = by_millisecond[millisecond]
    totals.update(counts)
    print(f"{millisecond:3d} ms: " + ", ".join(f"{ending} {n}" for ending, n in sorted(counts.items())))
print(f"runs {runs} (delays 0..{span * 1000:.0f} ms): " + ", ".join(f"{e} {n}" for e, n in sorted(totals.items())))
latest = max((m for m, c in by_millisecond.items() if c["default action"]), default=None)
print("latest default action:", "none" if latest is None else f"{latest}..{latest + 1} ms after the start")
