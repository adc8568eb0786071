"""What the desktop scenarios share: checks that fail with a message, the program's environment
on an X server, its window found with xdotool, looked at with xwininfo and taken with ImageMagick's
import, waits with a deadline, and the command line of a script of scenarios, each run in an Xvfb
and a folder of its own."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xvfb import Xvfb, XvfbFailed

WINDOW_TIMEOUT = 15


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, what, timeout=15):
    """The first true value of `condition()`, asked every 50 ms; a failure after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        check(time.monotonic() < deadline, f"waited {timeout} s for {what}")
        time.sleep(0.05)


def program_env(display, base=None, **settings):
    """The program's environment (from `base`, else this one's) on the X server `display`: its
    sound goes nowhere unless `settings` say otherwise, and no other display, video driver or
    window to draw into comes from the caller's."""
    env = dict(os.environ if base is None else base)
    for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"):
        env.pop(name, None)
    env.update({"DISPLAY": display, "SDL_AUDIODRIVER": "dummy"}, **settings)
    return env


# Windows

def xdotool(env, *words):
    subprocess.run(["xdotool", *words], env=env, check=True, timeout=20)


def find_window(env, what="the program", timeout=WINDOW_TIMEOUT):
    """The id of the program's window, once it is shown."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^trazolin$"],
                           env=env, capture_output=True, text=True, timeout=timeout)
    ids = found.stdout.split()
    check(found.returncode == 0 and ids, f"{what}: no window named trazolin appeared")
    return ids[0]


def window_gone(env):
    found = subprocess.run(["xdotool", "search", "--name", "^trazolin$"], env=env,
                           capture_output=True, text=True, timeout=10)
    return not found.stdout.split()


def window_exists(env, window):
    return subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True).returncode == 0


def window_geometry(env, window):
    """(x, y, width, height) of a window on the screen."""
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, check=True).stdout
    values = {}
    for line in info.splitlines():
        name, _, value = line.strip().partition(":")
        values[name] = value.strip()
    return tuple(int(values[name]) for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


# Pictures

def screenshot(env, window, path):
    """The window's pixels as a PNG at `path`, read back exactly."""
    subprocess.run(["import", "-window", window, "png:" + path], env=env, check=True, timeout=30)


def rgb_pixels(path):
    """The picture as 8-bit RGB bytes, with its size."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    return tuple(int(n) for n in size.stdout.split()), out


# A script of scenarios

def run_scenarios(scenarios, description, run):
    """The command line of a script of scenarios: runs the one named, `run(args, server, folder)`,
    in an X server and a folder of its own, and says how it went; the exit status for it."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--x-tool", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the files of the run")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    directory = tempfile.mkdtemp(prefix=f"trazolin-{args.scenario}-")
    try:
        with Xvfb() as server:
            run(args, server, directory)
    except (Failure, XvfbFailed, subprocess.SubprocessError, FileNotFoundError) as failure:
        # A tool that is not installed fails the scenario too (scripts/install-deps installs them).
        print(f"FAILED {args.scenario}: {failure} (files in {directory})", file=sys.stderr)
        return 1
    print(f"passed {args.scenario}")
    if not args.keep:
        shutil.rmtree(directory, ignore_errors=True)
    return 0
