#!/usr/bin/env python3
"""The desktop's cost under Xvfb: a window at scale 1, at the default pace and at a slow one,
each measured after a warm-up. Prints the processor use (user + system time of every thread,
from /proc/PID/stat) over the measured stretch, and the steps and frames a second that --stats
reports at the end.

    desktop_measure.py [--binary build/release/trazolin] [--tones] [--audio-driver dummy]
                       [--slow-pace 50]

The release build comes from `make build-release` (or `cmake --preset release && cmake --build
--preset release`).

Targets: at the default pace at most 25 % of one core, steps within 2 % of the pace, at least
30 frames a second; at the slow pace clearly less processor than at the default one (at most
70 % of it), since a frame is shown only when the picture changed.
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

# The tests' X server, shared.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "end_to_end", "desktop"))
from xvfb import Xvfb  # noqa: E402

DEFAULT_PACE = 500
CPU_TARGET = 25.0
PACE_TOLERANCE = 0.02
FRAMES_TARGET = 30.0
SLOW_SHARE_TARGET = 0.70


def processor_seconds(pid):
    """User plus system time of the whole process, every thread included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of the line; the split starts after field 2.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(args, display, directory, pace):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER=args.audio_driver)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    command = [args.binary, "--window", "--scale", "1", "--stats", "--pace", str(pace)]
    if args.tones:
        keys = os.path.join(directory, "tones.keys")
        with open(keys, "w") as f:
            f.write("1 c\n")
        command += ["--keys", keys]
    stderr_path = os.path.join(directory, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        program = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=stderr, env=env)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^trazolin$"], env=env,
                   stdout=subprocess.DEVNULL, timeout=20, check=True)
    time.sleep(args.warm_up)
    used_before, started = processor_seconds(program.pid), time.monotonic()
    time.sleep(args.seconds)
    used_after, ended = processor_seconds(program.pid), time.monotonic()
    program.send_signal(signal.SIGTERM)
    program.wait(20)
    with open(stderr_path, encoding="utf-8", errors="replace") as f:
        report = f.read()
    stats = re.search(r"trazolin: ([\d.]+) steps/s, ([\d.]+) frames/s", report)
    # The run ends in order on SIGTERM, and then the program by that signal.
    if program.returncode != -signal.SIGTERM or not stats:
        sys.exit(f"the program ended with status {program.returncode}: {report}")
    cpu = 100.0 * (used_after - used_before) / (ended - started)
    return cpu, float(stats.group(1)), float(stats.group(2)), report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_binary = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "release", "trazolin")
    parser.add_argument("--binary", default=os.path.normpath(default_binary), help="a release build of trazolin")
    parser.add_argument("--tones", action="store_true", help='tones on (the key script "1 c")')
    parser.add_argument("--audio-driver", default="dummy",
                        help="SDL_AUDIODRIVER for the run (default dummy: a device that plays nowhere)")
    parser.add_argument("--warm-up", type=float, default=2.0)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--slow-pace", type=int, default=50)
    args = parser.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"{args.binary} is missing: build the release first (make build-release)")

    with Xvfb() as server, tempfile.TemporaryDirectory(prefix="trazolin-measure-") as directory:
        cpu, steps, frames, report = measure(args, server.display, directory, DEFAULT_PACE)
        slow_cpu, slow_steps, slow_frames, _ = measure(args, server.display, directory, args.slow_pace)

    off_pace = (steps - DEFAULT_PACE) / DEFAULT_PACE
    checks = [
        (cpu <= CPU_TARGET, f"processor: {cpu:.1f} % of one core over {args.seconds:g} s (target at most {CPU_TARGET:g} %)"),
        (abs(off_pace) <= PACE_TOLERANCE,
         f"steps: {steps:.1f} a second, {100 * off_pace:+.2f} % from the pace of {DEFAULT_PACE} (target within 2 %)"),
        (frames >= FRAMES_TARGET, f"frames: {frames:.1f} a second (target at least {FRAMES_TARGET:g})"),
        (slow_cpu <= SLOW_SHARE_TARGET * cpu,
         f"--pace {args.slow_pace}: {slow_cpu:.1f} % of one core, {slow_steps:.1f} steps and {slow_frames:.1f} frames "
         f"a second (target at most {100 * SLOW_SHARE_TARGET:g} % of the default pace's)"),
    ]
    tones = "tones on" if args.tones else "tones off"
    print(f"desktop measure, --window --scale 1, default pace, {tones}, audio driver {args.audio_driver}:")
    for met, line in checks:
        print(f"  {'met ' if met else 'MISSED'} {line}")
    return 0 if all(met for met, _ in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
