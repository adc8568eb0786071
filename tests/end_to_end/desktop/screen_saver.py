#!/usr/bin/env python3
"""The program drawing into another program's window, in an X server of its own: run by the real
XScreenSaver as one of its hacks, in its settings program's preview with every combination of the
settings file's options, and in a window that this test made and resizes.

Each screenshot is taken with the program stopped (SIGSTOP), and must equal, pixel for pixel, the
headless picture of the same seed at some step at or before the step the run recorded at its end,
letterboxed as the program letterboxes it.

    screen_saver.py SCENARIO --binary PATH --x-tool PATH
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from headless_steps import RASTER, step_pictures
from settings_file import check_structure, command_lines
from x_session import (Failure, check, program_env, rgb_pixels, run_scenarios, screenshot, wait_for,
                       window_exists)

SEED = "7"


# Pictures

def placement(width, height):
    """Where the program puts the raster in a window: (x, y, shown width, shown height)."""
    factor = min(width // RASTER[0], height // RASTER[1])
    if factor >= 1:
        shown = (RASTER[0] * factor, RASTER[1] * factor)
    elif width * RASTER[1] <= height * RASTER[0]:
        shown = (width, width * RASTER[1] // RASTER[0])
    else:
        shown = (height * RASTER[0] // RASTER[1], height)
    return (width - shown[0]) // 2, (height - shown[1]) // 2, shown[0], shown[1]


def raster_samples(width, height):
    """For each shown pixel of a window, the raster pixel it shows: (columns, rows). A whole
    factor repeats each raster pixel; below the raster's size each pixel takes the raster pixel
    under its centre."""
    _, _, shown_width, shown_height = placement(width, height)
    columns = [(2 * x + 1) * RASTER[0] // (2 * shown_width) for x in range(shown_width)]
    rows = [(2 * y + 1) * RASTER[1] // (2 * shown_height) for y in range(shown_height)]
    return columns, rows


def letterboxed(picture, width, height):
    """The window's expected pixels: the 640 × 480 RGB `picture` placed and scaled, on black."""
    x, y, shown_width, _ = placement(width, height)
    columns, rows = raster_samples(width, height)
    black_row = bytes(3 * width)
    out = [black_row] * height
    left, right = bytes(3 * x), bytes(3 * (width - x - shown_width))
    for at, row in enumerate(rows):
        source = picture[3 * RASTER[0] * row:3 * RASTER[0] * (row + 1)]
        out[y + at] = left + b"".join(source[3 * c:3 * c + 3] for c in columns) + right
    return b"".join(out)


def steps_shown(binary, directory, shots):
    """For each (screenshot, end step, what) of `shots`, the latest step at or before its end
    step whose headless picture of the seed the screenshot shows, letterboxed as the program
    letterboxes it."""
    seen = [ShownPixels(*shot) for shot in shots]
    last_step = max(shot.end_step for shot in seen)
    headless = os.path.join(directory, "headless.gif")
    for step, picture in enumerate(step_pictures(binary, ["--seed", SEED], last_step, headless)):
        for shot in seen:
            if step <= shot.end_step:
                shot.compare(step, picture)
    for shot in seen:
        shot.report()
    return [shot.step for shot in seen]


class ShownPixels:
    """The raster pixels that a screenshot shows, and the step that it was found to show."""

    # Sampled pixels that each step is first compared by, before all of them.
    SAMPLES = 997

    def __init__(self, path, end_step, what):
        self.end_step, self.what = end_step, what
        (self.width, self.height), self.pixels = rgb_pixels(path)
        x, y, shown_width, shown_height = placement(self.width, self.height)
        columns, rows = raster_samples(self.width, self.height)
        # Raster offset → the colour the window shows for it (the last one, where pixels repeat).
        expected = {}
        for at, row in enumerate(rows):
            line = 3 * ((y + at) * self.width + x)
            for across, column in enumerate(columns):
                here = line + 3 * across
                expected[3 * (row * RASTER[0] + column)] = self.pixels[here:here + 3]
        self.expected = list(expected.items())
        self.sampled = self.expected[::max(1, len(self.expected) // self.SAMPLES)]
        self.step = None
        self.closest = (len(self.sampled) + 1, None)

    def compare(self, step, picture):
        differing = sum(1 for at, colour in self.sampled if picture[at:at + 3] != colour)
        if differing < self.closest[0]:
            self.closest = (differing, step)
        if differing == 0 and all(picture[at:at + 3] == colour for at, colour in self.expected):
            self.step, self.picture = step, picture

    def report(self):
        if self.step is None:
            differing, step = self.closest
            raise Failure(f"{self.what}: no step from {self.end_step} back to 0 looks like the "
                          f"{self.width} x {self.height} screenshot; closest, step {step}: {differing} "
                          f"of {len(self.sampled)} sampled pixels differ")
        check(letterboxed(self.picture, self.width, self.height) == self.pixels,
              f"{self.what}: the picture of step {self.step} fits, but not its scaling or borders")
        drawn = sum(1 for i in range(0, len(self.picture), 3) if self.picture[i:i + 3] != b"\0\0\0")
        check(drawn > 500, f"{self.what}: step {self.step} has drawn only {drawn} pixels")
        print(f"{self.what}: the picture of step {self.step}, {self.end_step - self.step} before the run's end")


def ended_after(record):
    with open(record, encoding="ascii") as f:
        lines = f.read().splitlines()
    check(lines and lines[0] == f"seed {SEED}", f"the record does not start with its seed: {lines[:1]}")
    check(lines[-1].startswith("# ended after step "), f"the record did not end: {lines[-1:]}")
    return int(lines[-1].rsplit(" ", 1)[1])


def still_screenshot(env, window, process_id, path):
    """The window, taken while the program stands still."""
    os.kill(process_id, signal.SIGSTOP)
    try:
        time.sleep(0.1)
        screenshot(env, window, path)
    finally:
        os.kill(process_id, signal.SIGCONT)


# In a window the test made

class HeldWindow:
    def __init__(self, x_tool, env, width, height, x=0, y=0):
        self.process = subprocess.Popen([x_tool, "hold", str(width), str(height), str(x), str(y)], env=env,
                                        text=True, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.id = self.process.stdout.readline().strip()
        check(self.id.startswith("0x"), "x_window_tool made no window")

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        check(self.process.stdout.readline().strip() == "done", f"x_window_tool did not {command}")

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)


def run_in_held_window(args, env, directory, name, size, window_option, settle, resized):
    """The program run in a window of `size` that the test made, named to it by
    `window_option(window id)`; after `settle` seconds the window is resized, and half a second
    later a screenshot taken. (window, run, record, screenshot)"""
    window = HeldWindow(args.x_tool, env, *size)
    record = os.path.join(directory, f"{name}.keys")
    # A session of its own: stopped for its screenshot, the program must not be in a process group
    # that a sibling's exit could orphan, for the kernel sends such a group SIGHUP.
    run = subprocess.Popen([args.binary, *window_option(window.id), "--seed", SEED, "--record-keys", record],
                           env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    time.sleep(settle)
    window.tell(f"resize {resized[0]} {resized[1]}")
    time.sleep(0.5)
    shot = os.path.join(directory, f"{name}.png")
    still_screenshot(env, window.id, run.pid, shot)
    return window, run, record, shot


def scenario_window_id(args, server, directory):
    env = program_env(server.display)
    shots = []

    # Drawn at a whole factor, following the window as it grows; destroying the window ends the run.
    window, run, record, shot = run_in_held_window(args, env, directory, "grown", (800, 600),
                                                   lambda id: ["--window-id", id], 0.8, (1280, 1000))
    window.tell("destroy")
    _, errors = run.communicate(timeout=10)
    window.close()
    check(run.returncode == 0, f"a destroyed window: exit status {run.returncode}, {errors!r}")
    check(errors == b"", f"a destroyed window: standard error holds {errors!r}")
    shots.append((shot, ended_after(record), "the grown window"))

    # Below the raster's size (a preview pane): scaled down by sampling. SIGTERM ends the run at
    # once, status 0, and the window is left as it was. The option with one dash, the id in decimal.
    window, run, record, shot = run_in_held_window(args, env, directory, "preview", (640, 480),
                                                   lambda id: ["-window-id", str(int(id, 16))], 0.5, (400, 250))
    run.send_signal(signal.SIGTERM)
    _, errors = run.communicate(timeout=5)
    check(run.returncode == 0, f"SIGTERM: exit status {run.returncode}, {errors!r}")
    check(window_exists(env, window.id), "SIGTERM: the window is gone")
    shots.append((shot, ended_after(record), "the preview"))
    window.tell("destroy")
    window.close()

    # A run that ends by itself (--steps, unpaced so that it ends at once) keeps its last picture
    # in the window, shown again when uncovered, until the window's owner ends it with SIGTERM.
    window = HeldWindow(args.x_tool, env, 800, 600)
    final = os.path.join(directory, "final.png")
    run = subprocess.Popen([args.binary, "--window-id", window.id, "--seed", SEED, "--pace", "0", "--steps", "3000",
                            "--png", final], env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           start_new_session=True)
    wait_for(lambda: os.path.exists(final), "the run's picture")
    window.tell("resize 640 480")
    time.sleep(0.5)
    check(run.poll() is None, f"the run did not keep its picture: exit status {run.returncode}")
    held = os.path.join(directory, "held.png")
    still_screenshot(env, window.id, run.pid, held)
    (width, height), pixels = rgb_pixels(held)
    check(letterboxed(rgb_pixels(final)[1], width, height) == pixels,
          "the window does not hold the run's last picture")
    run.send_signal(signal.SIGTERM)
    _, errors = run.communicate(timeout=5)
    check(run.returncode == 0, f"SIGTERM after the last picture: exit status {run.returncode}, {errors!r}")
    window.tell("destroy")
    window.close()

    # A window that is not there: one line, status 2, and nothing runs.
    picture = os.path.join(directory, "never.png")
    missing = subprocess.run([args.binary, "--window-id", "0x1FFFFFFF", "--png", picture], env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    check(missing.returncode == 2, f"no such window: exit status {missing.returncode}")
    check(missing.stderr.count("\n") == 1 and "0x1FFFFFFF" in missing.stderr,
          f"no such window: standard error holds {missing.stderr!r}")
    check(not os.path.exists(picture), "no such window: a picture was written")
    steps_shown(args.binary, directory, shots)


# Run by XScreenSaver

def set_child_subreaper():
    """Orphans of our descendants become ours: the hack, left behind by the saver's process that
    ran it as that one exits, is then ours to reap, with its exit status."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_CHILD_SUBREAPER = 36
    check(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0, "prctl(PR_SET_CHILD_SUBREAPER) failed")


def processes_running(executable):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == executable:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def environment_of(process_id):
    with open(f"/proc/{process_id}/environ", "rb") as f:
        pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    return {name.decode(): value.decode() for name, value in pairs}


SANITIZER_SETTINGS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS")


def sanitizer_files_in(env, folder):
    """A sanitizer's reports go to, and its suppressions come from, a folder the saver's user may
    use (a checkout under /root is closed to it): (setting, its own log path) of each log moved,
    so that the reports can be put where they were meant to go."""
    moved = []
    for name in SANITIZER_SETTINGS:
        if name not in env:
            continue
        # Options are parted by spaces, colons or commas.
        options = [option for option in re.split(r"[\s:,]+", env[name]) if option]
        for at, option in enumerate(options):
            setting, _, value = option.partition("=")
            if setting == "log_path":
                options[at] = "log_path=" + os.path.join(folder, name.lower())
                moved.append((value, name.lower()))
            elif setting == "suppressions":
                # Named apart from the logs, which are copied back by their names' start.
                copy = os.path.join(folder, f"suppressions-{name.lower()}.txt")
                shutil.copy(value, copy)
                os.chmod(copy, 0o644)
                options[at] = "suppressions=" + copy
        env[name] = " ".join(options)
    return moved


def put_sanitizer_logs_back(moved, folder):
    for meant, prefix in moved:
        for name in os.listdir(folder):
            if name.startswith(prefix):
                shutil.copy(os.path.join(folder, name), meant + name[len(prefix):])


def reap(process_id, timeout=10):
    """The exit status of a process that has become ours (see set_child_subreaper)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            ended, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if ended == process_id:
            return os.waitstatus_to_exitcode(status)
        if not ended:
            time.sleep(0.01)
    raise Failure(f"process {process_id} was not seen to end")


class SaverHome:
    """What the saver and its settings program run with: a copy of the program that their user
    may run, and a home whose ~/.xscreensaver lists `lines` (each the program's arguments) and
    selects the first. XScreenSaver will not run hacks as root: as root, both run as nobody, and
    the copy sits in a folder that nobody may enter (a checkout under /root is closed to others)."""

    def __init__(self, args, server, directory, lines):
        os.chmod(directory, 0o755)
        self.program = os.path.join(directory, "trazolin")
        shutil.copy(args.binary, self.program)
        # Its desktop library goes with it: the program loads it from beside itself.
        shutil.copy(os.path.join(os.path.dirname(args.binary), "trazolin-desktop.so"), directory)
        self.home, self.out = os.path.join(directory, "home"), os.path.join(directory, "out")
        os.mkdir(self.home)
        os.mkdir(self.out)
        programs = "".join(f"  {' '.join([self.program, *line])} \\n\\\n" for line in lines)
        settings = os.path.join(self.home, ".xscreensaver")
        with open(settings, "w") as f:
            f.write("mode: one\nselected: 0\nfade: False\nunfade: False\nlock: False\nsplash: False\n"
                    f"dpmsEnabled: False\ntimeout: 60\ncaptureStderr: False\nprograms: \\\n{programs}\n")
        self.user = []
        if os.geteuid() == 0:
            for path in (self.home, self.out, settings):
                shutil.chown(path, "nobody", "nogroup")
            self.user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        self.env = program_env(server.display, HOME=self.home)
        self.moved_logs = sanitizer_files_in(self.env, self.out)

    def start(self, command, log_path):
        self.log = open(log_path, "wb")
        return subprocess.Popen(self.user + command, env=self.env, stdin=subprocess.DEVNULL, stdout=self.log,
                                stderr=subprocess.STDOUT, start_new_session=True)

    def stop(self, process):
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(10)
        self.log.close()
        put_sanitizer_logs_back(self.moved_logs, self.out)


def program_lines_said(log_path):
    """What the program said on standard error, which the saver passes on to its own."""
    with open(log_path, encoding="utf-8", errors="replace") as f:
        return [line for line in f if line.startswith("trazolin:")]


# The saver's list, as ~/.xscreensaver writes it: the program with no say in where it draws,
# and as the saver's settings write it, with --root, which the saver's window stands in for.
SAVER_RUNS = (("no place given", []), ("--root", ["--root"]))


def scenario_xscreensaver(args, server, directory):
    set_child_subreaper()
    out = os.path.join(directory, "out")
    records = [os.path.join(out, f"run-{n}.keys") for n in range(len(SAVER_RUNS))]
    saver_home = SaverHome(args, server, directory, [[*options, "--seed", SEED, "--record-keys", record]
                                                     for (_, options), record in zip(SAVER_RUNS, records)])
    program, user, env = saver_home.program, saver_home.user, saver_home.env
    log_path = os.path.join(directory, "xscreensaver.log")
    saver = saver_home.start(["xscreensaver", "--no-splash", "--verbose"], log_path)

    def command(*words):
        return subprocess.run(user + ["xscreensaver-command", *words], env=env, capture_output=True, timeout=20)

    shots = []
    try:
        wait_for(lambda: command("-version").returncode == 0, "xscreensaver to answer")
        for number, (what, _) in enumerate(SAVER_RUNS, start=1):
            # -select N activates the saver with the Nth program of its list.
            check(command("-select", str(number)).returncode == 0, f"{what}: xscreensaver-command -select failed")
            hack = wait_for(lambda: processes_running(program), f"{what}: the saver to start the program")[0]
            window = environment_of(hack).get("XSCREENSAVER_WINDOW")
            check(window, f"{what}: the program was started without XSCREENSAVER_WINDOW")
            time.sleep(1.5)
            shots.append(os.path.join(directory, f"saver-{number}.png"))
            still_screenshot(env, window, hack, shots[-1])
            check(command("-deactivate").returncode == 0, f"{what}: xscreensaver-command -deactivate failed")
            status = reap(hack)
            check(status == 0, f"{what}: after -deactivate, exit status {status}")
            check(not processes_running(program), f"{what}: the program is still running after -deactivate")
    finally:
        saver_home.stop(saver)
    said = program_lines_said(log_path)
    check(not said, f"the program said {said!r}")
    steps_shown(args.binary, directory, [(shot, ended_after(record), f"the saver's window, {what}")
                                         for (what, _), shot, record in zip(SAVER_RUNS, shots, records)])


# In the saver's settings program

def settings_preview(args, server, directory, line):
    """The command line and environment with which XScreenSaver's settings program runs the
    program's `line` (its arguments) in its preview pane, seen while the preview runs; the
    preview must still be running two seconds later."""
    saver_home = SaverHome(args, server, directory, [line])
    log_path = os.path.join(directory, "settings.log")
    settings = saver_home.start(["xscreensaver-settings", "--debug"], log_path)
    try:
        preview = wait_for(lambda: processes_running(saver_home.program), "the settings program's preview", 30)[0]
        with open(f"/proc/{preview}/cmdline", "rb") as f:
            command = [word.decode() for word in f.read().split(b"\0")[:-1]]
        environment = environment_of(preview)
        time.sleep(2)
        check(preview in processes_running(saver_home.program), f"the preview of {line} ended within two seconds")
    finally:
        saver_home.stop(settings)
    said = program_lines_said(log_path)
    check(not said, f"the preview of {line} said {said!r}")
    window = environment.get("XSCREENSAVER_WINDOW")
    check(window, "the preview was started without XSCREENSAVER_WINDOW")
    check(command[0] == saver_home.program, f"the preview's command {command}")
    return command[1:], window, environment


def run_as_previewed(args, env, lines, window_option):
    """Each line run as the preview runs it, side by side, in a window of a preview pane's size
    (sampled down): every run draws for two seconds without a word, and ends at SIGTERM, status 0."""
    width, height = 316, 237
    windows, runs = [], []
    try:
        for at, line in enumerate(lines):
            window = HeldWindow(args.x_tool, env, width, height, (at % 4) * (width + 4), (at // 4) * (height + 4))
            windows.append(window)
            runs.append(subprocess.Popen([args.binary, *line, *window_option(window.id)],
                                         env=dict(env, XSCREENSAVER_WINDOW=window.id), stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True))
        time.sleep(2)
        for line, window, run in zip(lines, windows, runs):
            if run.poll() is not None:
                raise Failure(f"{' '.join(line)}: ended within two seconds, status {run.returncode}, "
                              f"{run.stderr.read()!r}")
            shot = subprocess.run(["import", "-window", window.id, "-depth", "8", "rgb:-"], env=env, capture_output=True,
                                  check=True, timeout=30).stdout
            # Above the frame rate's caption, the picture: a slow show of few pixels, sampled
            # down, may show only a few of them yet.
            picture = shot[:3 * width * (height - 20)]
            check(picture.count(b"\0") < len(picture), f"{' '.join(line)}: nothing is drawn in the window")
    finally:
        for run in runs:
            if run.poll() is None:
                run.send_signal(signal.SIGTERM)
        for line, run in zip(lines, runs):
            _, errors = run.communicate(timeout=10)
            check(run.returncode == 0 and not errors,
                  f"{' '.join(line)}: after SIGTERM, status {run.returncode}, {errors!r}")
        for window in windows:
            window.tell("destroy")
            window.close()


def scenario_settings(args, server, directory):
    """Every combination of the settings file's options, run as XScreenSaver's settings program
    runs it in its preview pane: the line it writes (with the file's --root), the pane's window id
    after it, and the window in XSCREENSAVER_WINDOW."""
    check_structure()
    lines = command_lines()
    check(all(line[:1] == ["--root"] for line in lines), "a settings line without the file's --root")
    # The settings program's own preview, of the first combination and of the last.
    os.chmod(directory, 0o755)
    forms = []
    for name, line in (("first", lines[0]), ("last", lines[-1])):
        folder = os.path.join(directory, name)
        os.mkdir(folder)
        command, window, _ = settings_preview(args, server, folder, line)
        check(command[:len(line)] == line, f"the preview runs {command}, not {line}")
        forms.append(command[len(line):])
        check(forms[-1] == ["--window-id", window], f"the preview adds {forms[-1]}, not the pane's window id")
    # Then every combination as the preview runs it, a batch of windows at a time.
    env = program_env(server.display)
    for first in range(0, len(lines), 16):
        run_as_previewed(args, env, lines[first:first + 16], lambda window: ["--window-id", window])
    print(f"settings: {len(lines)} combinations of the settings file, each drawn for two seconds as the preview runs it")


SCENARIOS = {"window_id": scenario_window_id, "xscreensaver": scenario_xscreensaver, "settings": scenario_settings}


def main():
    return run_scenarios(SCENARIOS, __doc__.splitlines()[0],
                         lambda args, server, folder: SCENARIOS[args.scenario](args, server, folder))


if __name__ == "__main__":
    sys.exit(main())
