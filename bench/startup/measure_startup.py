#!/usr/bin/env python3
"""Start-up of the editor as a user sees it: the time from starting the
process to its main window being on screen with the card loaded (the load
runs before the window is shown), and the whole process's resident memory
at that moment. Runs on a bare X server (xvfb-run) with the program inside
a copy of the card folder, as a technician starts it.

With --installed the program is started where it is installed (for
example /usr/bin/Kv3ScheduleEditor from the Debian package) with the copy of
the card named on its command line.

With --bare BARE the bare Qt window BARE (bare_window.cpp) is measured too,
its runs alternating with the editor's so that both see the same machine,
and the editor's figures are given as a ratio of the bare window's.

Both are also counted in instructions, which do not depend on the machine's
speed or load: each runs once under callgrind (valgrind), which is told to
write its counts the moment the window is seen mapped.

Usage: measure_startup.py EXECUTABLE CARD_FOLDER [RUNS] [--installed] [--bare BARE]
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "main_window"))
import x11window  # noqa: E402

TITLE = "Редактор расписания KV3"


def memory_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def one_run(executable, card, display, installed):
    with tempfile.TemporaryDirectory() as work:
        if os.path.isdir(card):
            shutil.copytree(card, work, dirs_exist_ok=True)
        command = [executable, work] if installed else [shutil.copy(executable, work)]
        # The card the editor remembers stays in the run's folder, out of the
        # user's own settings.
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=os.path.join(work, ".config"))
        started = time.monotonic()
        process = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
        try:
            while x11window.find_viewable(display, TITLE) is None:
                if process.poll() is not None:
                    sys.exit(f"the editor ended with code {process.returncode} before showing its window")
                if time.monotonic() - started > 30:
                    sys.exit("the window did not appear within 30 s")
                time.sleep(0.001)
            shown = time.monotonic() - started
            rss = memory_kib(process.pid, "VmRSS")
            x11window.close(TITLE)
            process.wait(timeout=10)
        finally:
            if process.poll() is None:
                process.kill()
    return shown, rss


def instructions(executable, card, display, installed):
    """Instructions the program ran from its start to its window mapped."""
    with tempfile.TemporaryDirectory() as work:
        if os.path.isdir(card):
            shutil.copytree(card, work, dirs_exist_ok=True)
        command = [executable, work] if installed else [shutil.copy(executable, work)]
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=os.path.join(work, ".config"))
        counts = os.path.join(work, "callgrind.out")
        process = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts] + command,
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            started = time.monotonic()
            while x11window.find_viewable(display, TITLE) is None:
                if process.poll() is not None:
                    sys.exit(f"the program ended with code {process.returncode} under callgrind")
                if time.monotonic() - started > 300:
                    sys.exit("the window did not appear within 300 s under callgrind")
                time.sleep(0.01)
            subprocess.run(["callgrind_control", "--dump", str(process.pid)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            x11window.close(TITLE)
            process.wait(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
        # The first dump is the one taken at the window; the file without a
        # number holds the rest of the run.
        first = counts + ".1"
        with open(first if os.path.exists(first) else counts) as dump:
            for line in dump:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
    sys.exit("callgrind wrote no count")


def summary(results):
    times = sorted(t for t, _ in results)
    memory = sorted(m for _, m in results)
    return statistics.median(times), times[0], times[-1], statistics.median(memory), memory[-1]


def main(argv):
    installed = "--installed" in argv
    argv = [a for a in argv if a != "--installed"]
    bare = None
    if "--bare" in argv:
        at = argv.index("--bare")
        bare = argv[at + 1]
        del argv[at:at + 2]
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    executable, card = argv[1], argv[2]
    runs = int(argv[3]) if len(argv) > 3 else 7
    display = x11window.open_display()
    one_run(executable, card, display, installed)  # warms the file and font caches
    if bare:
        one_run(bare, "", display, False)
    results, bare_results = [], []
    for _ in range(runs):
        results.append(one_run(executable, card, display, installed))
        if bare:
            bare_results.append(one_run(bare, "", display, False))
    time_ms, fastest, slowest, rss, most = summary(results)
    print(f"card: {card if os.path.isdir(card) else '(empty folder)'}; {runs} runs after one warm-up")
    print(f"start to window shown, card loaded: median {time_ms * 1000:.0f} ms "
          f"(min {fastest * 1000:.0f}, max {slowest * 1000:.0f}); goal < 500 ms")
    print(f"resident memory then: median {rss / 1024:.1f} MiB (max {most / 1024:.1f}); goal < 120 MB")
    if bare:
        bare_ms, _, _, bare_rss, _ = summary(bare_results)
        print(f"bare Qt window, alternating: median {bare_ms * 1000:.0f} ms, {bare_rss / 1024:.1f} MiB; "
              f"editor/bare {time_ms / bare_ms:.2f} (goal <= 1.3), memory +{(rss - bare_rss) / 1024:.1f} MiB "
              f"(goal <= +8)")
    if shutil.which("valgrind") and shutil.which("callgrind_control"):
        editor = instructions(executable, card, display, installed)
        line = f"instructions to the window mapped (callgrind): {editor / 1e6:.1f} M"
        if bare:
            base = instructions(bare, "", display, False)
            line += f", bare Qt window {base / 1e6:.1f} M; editor/bare {editor / base:.2f} (goal <= 1.2)"
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
