#!/usr/bin/env python3
"""The desktop's cost as a native Wayland client, under the tests' headless sway: a window seen
(tiled, so letterboxed in the output), the same window hidden on a workspace nobody looks at,
and the full screen, each at the default pace and measured after a warm-up. Prints the
processor use of the program and of the compositor over the measured stretch (user + system
time of every thread, from /proc/PID/stat), and the steps and frames a second that --stats
reports at the end.

    wayland_measure.py [--binary build/release/trazolin] [--seconds 10]

Targets: hidden, no frames after the first two (the one that maps the window and the one sway
asks for as it places it) and less processor than seen; seen, steps within 2 %
of the pace and at least 30 frames a second.
Exit status 0 when every target is met.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "end_to_end", "desktop"))
from desktop_measure import DEFAULT_PACE, FRAMES_TARGET, PACE_TOLERANCE, processor_seconds  # noqa: E402
from sway import Sway  # noqa: E402


def measure(args, compositor, directory, options, hidden):
    if hidden:
        compositor.command("assign [app_id=trazolin] workspace 9")
    stderr_path = os.path.join(directory, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        program = subprocess.Popen([args.binary, "--stats", *options], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr, env=compositor.env())
    deadline = time.monotonic() + 20
    while not [w for w in compositor.windows() if w.get("app_id") == "trazolin"]:
        if time.monotonic() > deadline:
            sys.exit("no window appeared")
        time.sleep(0.05)
    time.sleep(args.warm_up)
    before = [processor_seconds(pid) for pid in (program.pid, compositor.process.pid)]
    started = time.monotonic()
    time.sleep(args.seconds)
    after = [processor_seconds(pid) for pid in (program.pid, compositor.process.pid)]
    ended = time.monotonic()
    program.send_signal(signal.SIGTERM)
    program.wait(20)
    with open(stderr_path, encoding="utf-8", errors="replace") as f:
        report = f.read()
    stats = re.search(r"trazolin: ([\d.]+) steps/s, ([\d.]+) frames/s \(\d+ steps, (\d+) frames", report)
    if program.returncode != -signal.SIGTERM or not stats:
        sys.exit(f"the program ended with status {program.returncode}: {report}")
    cpu, compositor_cpu = (100.0 * (b - a) / (ended - started) for a, b in zip(before, after))
    return cpu, compositor_cpu, float(stats.group(1)), float(stats.group(2)), int(stats.group(3))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_binary = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "release", "trazolin")
    parser.add_argument("--binary", default=os.path.normpath(default_binary), help="a release build of trazolin")
    parser.add_argument("--warm-up", type=float, default=2.0)
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"{args.binary} is missing: build the release first (make build-release)")

    # Hidden last: sway keeps sending the window to workspace 9 from then on.
    runs = [("window seen", ["--window", "--scale", "1"], False),
            ("full screen", [], False),
            ("window hidden", ["--window", "--scale", "1"], True)]
    results = {}
    with Sway() as compositor, tempfile.TemporaryDirectory(prefix="trazolin-measure-") as directory:
        for name, options, hidden in runs:
            results[name] = measure(args, compositor, directory, options, hidden)

    print(f"Wayland measure under headless sway (pixman), default pace, over {args.seconds:g} s:")
    for name, (cpu, compositor_cpu, steps, frames, _) in results.items():
        print(f"  {name}: {cpu:.1f} % of one core (sway {compositor_cpu:.1f} %), "
              f"{steps:.1f} steps and {frames:.1f} frames a second")
    seen, hidden = results["window seen"], results["window hidden"]
    off_pace = (seen[2] - DEFAULT_PACE) / DEFAULT_PACE
    checks = [
        (hidden[4] <= 2, f"hidden: {hidden[4]} frames in all (target at most the first two)"),
        (hidden[0] < seen[0], f"hidden: {hidden[0]:.1f} % of one core, seen {seen[0]:.1f} % (target less)"),
        (abs(off_pace) <= PACE_TOLERANCE, f"seen: {100 * off_pace:+.2f} % from the pace (target within 2 %)"),
        (seen[3] >= FRAMES_TARGET, f"seen: {seen[3]:.1f} frames a second (target at least {FRAMES_TARGET:g})"),
    ]
    for met, line in checks:
        print(f"  {'met ' if met else 'MISSED'} {line}")
    return 0 if all(met for met, _ in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
