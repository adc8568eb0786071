#!/usr/bin/env python3
"""Full screen on a display of two monitors: on the one the pointer is on, and on the one that
--screen names; a screen that is not there is one line and status 1.

    two_screens.py --binary PATH

Exits 77 (skipped) when not run as root, who alone may run the two-monitor server (see
xorg_dummy.py); a server or driver that is not installed is a failure.
"""

import argparse
import subprocess
import sys
import time

import xorg_dummy
from x_session import Failure, check, find_window, program_env, window_geometry, xdotool

MONITORS = [(1024, 768), (800, 600)]
SKIPPED = 77


def shown_on(binary, env, options, pointer):
    """Where the program's window lies when it starts with `options` and the pointer at `pointer`."""
    xdotool(env, "mousemove", *map(str, pointer))
    run = subprocess.Popen([binary, *options], env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = find_window(env, str(options))
        # The full screen is settled once the window's size is the monitor's.
        deadline = time.monotonic() + 5
        while True:
            place = window_geometry(env, window)
            if place[2:] != (640, 480) or "--window" in options or time.monotonic() > deadline:
                break
            time.sleep(0.05)
    finally:
        run.terminate()
        _, errors = run.communicate(timeout=10)
    check(not errors, f"{options}: standard error holds {errors!r}")
    return place


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    if not xorg_dummy.runs_here():
        print("skipped: Xorg with the dummy driver is run only as root")
        return SKIPPED
    missing = xorg_dummy.missing_tool()
    if missing:
        print(f"FAILED two screens: {missing}", file=sys.stderr)
        return 1
    try:
        with xorg_dummy.XorgDummy(MONITORS) as server:
            env = program_env(server.display)
            left = (0, 0, *MONITORS[0])
            right = (MONITORS[0][0], 0, *MONITORS[1])
            cases = [
                ("the pointer on the right", [], (1300, 300), right),
                ("the pointer on the left", [], (100, 100), left),
                ("--screen 1, the pointer on the left", ["--screen", "1"], (100, 100), right),
                ("--screen 0, the pointer on the right", ["--screen", "0"], (1300, 300), left),
                ("a window on --screen 1", ["--window", "--scale", "1", "--screen", "1"], (100, 100),
                 (MONITORS[0][0] + 80, 60, 640, 480)),
            ]
            for what, options, pointer, expected in cases:
                place = shown_on(args.binary, env, options, pointer)
                check(place == expected, f"{what}: the window lies at {place}, not {expected}")
            missing = subprocess.run([args.binary, "--screen", "2"], env=env, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=30)
            check(missing.returncode == 1, f"--screen 2: exit status {missing.returncode}")
            check(missing.stderr == "trazolin: no display: there is no screen 2; this display has 2 screens, 0 to 1\n",
                  f"--screen 2: standard error holds {missing.stderr!r}")
    except (Failure, xorg_dummy.XorgFailed, subprocess.SubprocessError, FileNotFoundError) as failure:
        print(f"FAILED two screens: {failure}", file=sys.stderr)
        return 1
    print("passed two screens")
    return 0


if __name__ == "__main__":
    sys.exit(main())
