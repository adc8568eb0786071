#!/usr/bin/env python3
"""End-to-end runs of the desktop binary as a native Wayland client, under a sway of its own
(headless, no XWayland): the window tree from swaymsg, screenshots with grim, keys with wtype.
Each scenario starts its own compositor, so scenarios may run side by side. Exit status 0 when
every check of the scenario holds.

    wayland.py SCENARIO --binary PATH
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import run_in_x
from run_in_x import Failure, Scenario, check, ext, recorded_keys, rgb_pixels
from screen_saver import letterboxed
from sway import Sway, SwayFailed

WINDOW_TIMEOUT = 15
# A key typed before the client has the keyboard's new keymap is lost: each wtype call pauses
# this long (in milliseconds) before its first key, and between keys a little.
FIRST_KEY_PAUSE = "600"
KEY_PAUSE = "60"


def wtype_words(key):
    """wtype's words for one key press as run_in_x names it ("n", "shift+n", "ctrl+c", "F1")."""
    *modifiers, name = key.split("+")
    if modifiers == ["shift"] and len(name) == 1:
        # wtype's keymap gives each key one level: the capital is its own key.
        modifiers, name = [], name.upper()
    words = []
    for modifier in modifiers:
        words += ["-M", modifier]
    words += [name] if len(name) == 1 else ["-k", name]
    for modifier in reversed(modifiers):
        words += ["-m", modifier]
    return words


def paced(words):
    """wtype's words with a pause after each key typed."""
    out, taking = [], iter(words)
    for word in taking:
        if word in ("-M", "-m", "-P", "-p", "-s", "-d"):
            out += [word, next(taking)]
        elif word == "-k":
            out += [word, next(taking), "-s", KEY_PAUSE]
        else:
            out += [word, "-s", KEY_PAUSE]
    return out


class WaylandScenario(Scenario):
    """run_in_x's scenario, with the window in sway and the keys typed by wtype."""

    def __init__(self, binary, compositor, directory):
        self.binary = binary
        self.compositor = compositor
        self.directory = directory
        self.env = compositor.env()
        self.runs = 0

    def window(self, focused=True, full_screen=False):
        """The program's window (the compositor's only one) in sway's tree, once it is shown
        (has the focus, is full screen)."""
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while True:
            found = self.compositor.windows()
            if (found and found[0]["visible"] and (found[0]["focused"] or not focused) and
                    (found[0]["fullscreen_mode"] == 1 or not full_screen)):
                time.sleep(0.2)
                return found[0]
            check(time.monotonic() < deadline,
                  f"no window appeared (focused: {focused}, full screen: {full_screen}): {found}")
            time.sleep(0.05)

    def window_gone(self):
        return not self.compositor.windows()

    def type(self, *words):
        self.compositor.type("-s", FIRST_KEY_PAUSE, *words)

    def perform(self, actions):
        for action in actions:
            kind, *rest = action
            if kind == "keys":
                self.type(*paced([word for key in rest for word in wtype_words(key)]))
            elif kind == "hold":
                self.type("-P", rest[0], "-s", str(int(rest[1] * 1000)), "-p", rest[0])
            elif kind == "sleep":
                time.sleep(rest[0])
            else:
                raise Failure(f"no such action here: {kind}")

    def content_shot(self, name):
        """A screenshot of what the window shows, its frame and title left out, once the window
        has settled (two screenshots in a row the same: a resize takes the compositor and the
        program a few frames). For a picture that stands still."""
        path, previous = self.path(name), None
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while True:
            window = self.window(focused=False)
            rect, inner = window["rect"], window["window_rect"]
            self.compositor.screenshot(path, (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"],
                                              inner["height"]))
            with open(path, "rb") as f:
                shot = f.read()
            if shot == previous or time.monotonic() > deadline:
                return path
            previous = shot
            time.sleep(0.3)


def check_shows(shot, picture, what):
    """The screenshot shows the 640 × 480 `picture`, letterboxed as the program does it."""
    (width, height), shown = rgb_pixels(shot)
    size, pixels = rgb_pixels(picture)
    check(size == (640, 480), f"{what}: the picture is {size}")
    drawn = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != b"\0\0\0")
    check(drawn > 1000, f"{what}: the picture holds only {drawn} drawn pixels")
    check(shown == letterboxed(pixels, width, height), f"{what}: the {width} x {height} window shows another picture")


def scenario_picture(s):
    # With redirected standard input the poll waits for each byte: the picture stands still while
    # the window keeps being shown, and what the compositor shows must equal the surface.
    picture = s.path("window.png")
    process = s.start("--png", picture, stdin=subprocess.PIPE)
    window = s.window()
    # Native, not XWayland, with the title and the app id of the desktop entry that make install
    # installs (which gives the icon: Wayland has no icon of a window's own).
    check(window["shell"] == "xdg_shell", f"the window's shell is {window['shell']}")
    check(window["name"] == "trazolin", f"the window's title is {window['name']!r}")
    entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs", "trazolin.desktop")
    check(os.path.exists(entry) and window["app_id"] == "trazolin", f"the window's app id is {window['app_id']!r}")
    process.stdin.write(b"6" * 200 + b"2" * 150 + b"4" * 100)
    process.stdin.flush()
    time.sleep(2.0)
    # Tiled, the window fills the output and the picture is letterboxed in it; floating, it
    # takes the size it asked for; resized smaller, the picture is scaled down.
    shots = [("tiled", s.content_shot("tiled.png"))]
    s.compositor.command("[app_id=trazolin] floating enable")
    time.sleep(0.5)
    shots.append(("floating", s.content_shot("floating.png")))
    s.compositor.command("[app_id=trazolin] resize set 500 400")
    time.sleep(0.5)
    shots.append(("smaller", s.content_shot("smaller.png")))
    process.stdin.close()
    process.stdin = None
    status, _ = s.finish(process)
    check(status == 0, f"end of standard input: exit status {status}")
    check(s.stderr == "", f"standard error holds {s.stderr!r}")
    sizes = [rgb_pixels(shot)[0] for _, shot in shots]
    check(sizes[0][0] > 1200 and sizes[1] == (640, 480) and sizes[2][0] < 640, f"the window's sizes: {sizes}")
    for what, shot in shots:
        check_shows(shot, picture, what)

    # The keys the window's run polled, replayed headless, draw the same picture.
    record, picture, replay = s.path("replayed.keys"), s.path("recorded.png"), s.path("replay.png")
    process = s.start("--record-keys", record, "--png", picture)
    s.window()
    s.perform([("keys", "6"), ("sleep", 0.3), ("keys", "2", "n"), ("sleep", 0.3), ("keys", "4"), ("sleep", 0.3),
               ("keys", "z")])
    status, _ = s.finish(process)
    check(status == 0, f"recorded run: exit status {status}")
    check([key for _, key in recorded_keys(record)] == [b"6", b"2", b"n", b"4", b"z"],
          f"recorded run: polls returned {recorded_keys(record)}")
    headless = subprocess.run([s.binary, "--headless", "--keys", record, "--png", replay],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    check(headless.returncode == 0, f"headless replay: exit status {headless.returncode}")
    check(rgb_pixels(replay) == rgb_pixels(picture), "the headless replay draws another picture")


# Key presses typed by wtype and the key strings polls returned for them. wtype gives each key a
# keymap of one level: a capital is typed as its own key, and the keypad's keys are typed by what
# they give with Num Lock off (KP_Up) or on (KP_8), as a keyboard's layout does.
KEY_TABLE = [
    ("letters, a digit and a capital", ["n", "8", "N"], [b"n", b"8", b"N"]),
    ("ctrl c", ["-M", "ctrl", "c", "-m", "ctrl"], [b"\x03"]),
    ("F1", ["-k", "F1"], [ext(0x3B)]),
    ("alt q, by the key's place", ["-M", "alt", "q", "-m", "alt"], [ext(0x10)]),
    ("an arrow", ["-k", "Up"], [ext(0x48)]),
    ("modifiers alone, ctrl up and the keypad's centre without num lock type nothing",
     ["-k", "Shift_L", "-k", "Control_L", "-k", "Alt_L", "-k", "Super_L", "-k", "Caps_Lock", "-k", "Caps_Lock",
      "-M", "ctrl", "-k", "Up", "-m", "ctrl", "-k", "KP_Begin", "x"],
     [b"x"]),
    ("the keypad with and without num lock",
     ["-k", "Num_Lock", "-k", "KP_8", "-k", "KP_5", "-k", "Num_Lock", "-k", "KP_Up"],
     [b"8", b"5", ext(0x48)]),
    ("shift turns the keypad the other way", ["-M", "shift", "-k", "KP_8", "-m", "shift", "z"], [b"8", b"z"]),
]


def scenario_keys(s):
    for name, words, expected in KEY_TABLE:
        record = s.path(f"keys-{s.runs + 1}.txt")
        process = s.start("--record-keys", record)
        s.window()
        s.type(*paced(words))
        status, _ = s.finish(process)
        check(status == 0, f"{name}: exit status {status}")
        got = [key for _, key in recorded_keys(record)]
        check(got == expected, f"{name}: polls returned {got!r}, expected {expected!r}")

    # A held key repeats, the client's own repeats at the compositor's rate: each one keystroke.
    record = s.path("held.txt")
    process = s.start("--record-keys", record)
    s.window()
    s.perform([("hold", "8", 1.0), ("keys", "q")])
    status, _ = s.finish(process)
    got = [key for _, key in recorded_keys(record)]
    check(status == 0 and got[-1:] == [b"q"], f"a held key: polls returned {got!r}")
    check(len(got) >= 6 and set(got[:-1]) == {b"8"}, f"a held key gave too few repeats: {got!r}")


def scenario_full_screen(s):
    # The whole output, the raster scaled by 2 and centred, no cursor, no title.
    picture = s.path("full.png")
    process = s.start("--png", picture, stdin=subprocess.PIPE, window=False)
    s.window(full_screen=True)
    process.stdin.write(b"c" + b"8" * 150 + b"4" * 250)
    process.stdin.flush()
    time.sleep(2.0)
    shot = s.content_shot("full-shot.png")
    process.stdin.close()
    process.stdin = None
    status, _ = s.finish(process)
    check(status == 0, f"full screen: exit status {status}")
    check(rgb_pixels(shot)[0] == (1280, 1024), f"the full screen is {rgb_pixels(shot)[0]}")
    check_shows(shot, picture, "full screen")
    check(s.stderr == "", f"full screen: standard error holds {s.stderr!r}")


def scenario_scaled_output(s):
    # An output of scale 2: the window's buffers have the output's own pixels (which grim takes),
    # so the picture is as sharp there as anywhere, never enlarged by the compositor.
    picture = s.path("scaled.png")
    process = s.start("--png", picture, stdin=subprocess.PIPE)
    logical = s.window()["window_rect"]
    process.stdin.write(b"6" * 300 + b"8" * 100)
    process.stdin.flush()
    time.sleep(2.0)
    shot = s.content_shot("scaled-shot.png")
    process.stdin.close()
    process.stdin = None
    status, _ = s.finish(process)
    check(status == 0, f"scaled output: exit status {status}")
    size = rgb_pixels(shot)[0]
    check(size == (2 * logical["width"], 2 * logical["height"]), f"scaled output: {size} pixels for {logical}")
    check_shows(shot, picture, "scaled output")


def scenario_two_screens(s):
    # The compositor chooses the monitor (the focused one) unless --screen names one.
    s.compositor.command("focus output HEADLESS-2")
    cases = [
        ("the compositor's choice", [], "HEADLESS-2"),
        ("--screen 0", ["--screen", "0"], "HEADLESS-1"),
        ("--screen 1", ["--screen", "1"], "HEADLESS-2"),
    ]
    for what, options, output in cases:
        process = s.start(*options, window=False)
        # A full screen on a monitor other than the focused one need not take the focus.
        window = s.window(focused=False, full_screen=True)
        process.send_signal(signal.SIGTERM)
        status, _ = s.finish(process)
        check(status == -signal.SIGTERM, f"{what}: exit status {status}")
        check(window["output"] == output, f"{what}: full screen on {window['output']}, not on {output}")
        s.compositor.command("focus output HEADLESS-2")
    process = s.start("--screen", "2", window=False)
    status, _ = s.finish(process)
    check(status == 1, f"--screen 2: exit status {status}")
    check(s.stderr == "trazolin: no display: there is no screen 2; this display has 2 screens, 0 to 1\n",
          f"--screen 2: standard error holds {s.stderr!r}")


def scenario_endings(s):
    # Closing the window, as the compositor asks for it.
    picture = s.path("closed.png")
    process = s.start("--png", picture)
    s.window()
    s.compositor.command("[app_id=trazolin] kill")
    status, _ = s.finish(process)
    check(status == 0, f"window closed: exit status {status}")
    check(s.window_gone(), "window closed: the window is still there")
    check(os.path.exists(picture), "window closed: no picture of the surface")

    # A signal ends the run in order, outputs written, and then the process by that signal.
    for name in ("SIGTERM", "SIGHUP"):
        picture = s.path(f"{name}.png")
        process = s.start("--png", picture)
        s.window()
        process.send_signal(getattr(signal, name))
        status, _ = s.finish(process, timeout=5)
        check(status == -getattr(signal, name), f"{name}: exit status {status}")
        check(s.window_gone(), f"{name}: the window is still there")
        check(os.path.exists(picture), f"{name}: no picture of the surface")
        check(s.stderr == "", f"{name}: standard error holds {s.stderr!r}")


def scenario_compositor_lost(s):
    # The compositor goes away under a running window: the run ends as for a closed window, every
    # output written and nothing staged left behind, with one line and status 1.
    folder = s.path("lost")
    os.mkdir(folder)
    outputs = [os.path.join(folder, name) for name in ("lost.keys", "lost.png", "lost.wav")]
    process = s.start("--record-keys", outputs[0], "--png", outputs[1], "--wav", outputs[2])
    s.window()
    time.sleep(0.5)
    s.compositor.process.kill()
    status, _ = s.finish(process)
    check(status == 1, f"compositor lost: exit status {status}")
    check(s.stderr == f"trazolin: display lost: {s.compositor.wayland_display} is gone\n",
          f"compositor lost: standard error holds {s.stderr!r}")
    check(sorted(os.listdir(folder)) == sorted(map(os.path.basename, outputs)),
          f"compositor lost: the folder holds {sorted(os.listdir(folder))}")
    with open(outputs[0]) as f:
        check(f.read().splitlines()[-1].startswith("# ended after step "), "compositor lost: the key record is not complete")
    rgb_pixels(outputs[1])
    run_in_x.wave_samples(outputs[2])


def scenario_refusals(s):
    # What only X11 can do is refused in one line, before anything runs.
    usage = " works on X11 only, and the desktop is on Wayland here; SDL_VIDEODRIVER=x11 chooses X11 (see trazolin --help)\n"
    cases = [
        ("--root", ["--root"], {}),
        ("--window-id", ["--window-id", "0x200001"], {}),
        ("XSCREENSAVER_WINDOW", [], {"XSCREENSAVER_WINDOW": "0x200001"}),
    ]
    for what, options, settings in cases:
        process = s.start(*options, env=dict(s.env, **settings), window=False)
        status, _ = s.finish(process)
        check((status, s.stderr) == (2, "trazolin: " + what + usage), f"{what}: status {status}, {s.stderr!r}")

    # No compositor where the environment points: one line that names it, and no library's.
    no_runtime = dict(s.env)
    no_runtime.pop("XDG_RUNTIME_DIR")
    display = s.compositor.wayland_display
    cases = [
        ("a compositor that is not there", dict(s.env, WAYLAND_DISPLAY="wayland-77"),
         'cannot open Wayland display "wayland-77"'),
        ("no XDG_RUNTIME_DIR", no_runtime, f'cannot open Wayland display "{display}": XDG_RUNTIME_DIR is not set'),
        ("no XDG_RUNTIME_DIR, Wayland chosen", dict(no_runtime, SDL_VIDEODRIVER="wayland"),
         f'cannot open Wayland display "{display}": XDG_RUNTIME_DIR is not set'),
        ("no XDG_RUNTIME_DIR and an X server that is not there", dict(no_runtime, DISPLAY=":4999"),
         f'cannot open Wayland display "{display}": XDG_RUNTIME_DIR is not set, nor display ":4999"'),
    ]
    for what, env, reason in cases:
        process = s.start(env=env)
        status, out = s.finish(process)
        check(status == 1, f"{what}: exit status {status}")
        check(s.stderr == f"trazolin: no display: {reason}\n", f"{what}: standard error holds {s.stderr!r}")
        check(run_in_x.PROMPT not in out.decode("utf-8", "replace"), f"{what}: a prompt with output redirected")


def frames_shown(stderr):
    """The frames that --stats counted."""
    found = re.search(r"\(\d+ steps, (\d+) frames in [\d.]+ s\)", stderr)
    check(found, f"no --stats line in {stderr!r}")
    return int(found.group(1))


def scenario_hidden(s):
    # A window that nobody sees is asked for no frames, and shows none after the first two (the
    # one that maps it, and the one sway asks for as it places it); seen again, it shows the
    # picture as it stands.
    s.compositor.command("assign [app_id=trazolin] workspace 9")
    for seen in (False, True):
        picture = s.path(f"hidden-{seen}.png")
        process = s.start("--png", picture, "--stats", stdin=subprocess.PIPE)
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while s.window_gone():
            check(time.monotonic() < deadline, "no window appeared")
            time.sleep(0.05)
        process.stdin.write(b"6" * 100 + b"8" * 100)
        process.stdin.flush()
        time.sleep(2.0)
        if seen:
            s.compositor.command("workspace 9")
            time.sleep(0.5)
            s.window()
            shot = s.content_shot("seen.png")
        process.stdin.close()
        process.stdin = None
        status, _ = s.finish(process)
        check(status == 0, f"hidden window: exit status {status}")
        if seen:
            check_shows(shot, picture, "seen again")
        else:
            frames = frames_shown(s.stderr)
            check(frames <= 2, f"hidden window: {frames} frames shown")


def scenario_record(s):
    run_in_x.scenario_record(s)


def scenario_sound(s):
    run_in_x.scenario_sound(s)


def scenario_cut_step(s):
    run_in_x.scenario_cut_step(s)


def scenario_frame_rate(s):
    # --fps: our own buffers draw the frame rate over the picture, in the window's bottom left
    # corner after scaling; everywhere else the window shows the picture, which holds no caption.
    picture = s.path("frame-rate.png")
    process = s.start("--fps", "--png", picture, stdin=subprocess.PIPE, window=False)
    s.window(full_screen=True)
    process.stdin.write(b"6" * 200 + b"2" * 150)
    process.stdin.flush()
    # The rate is told once a second.
    time.sleep(2.5)
    shot = s.content_shot("frame-rate-shot.png")
    process.stdin.close()
    process.stdin = None
    status, _ = s.finish(process)
    check(status == 0, f"frame rate: exit status {status}")
    check(s.stderr == "", f"frame rate: standard error holds {s.stderr!r}")
    (width, height), shown = rgb_pixels(shot)
    expected = letterboxed(rgb_pixels(picture)[1], width, height)
    differing = [at for at in range(0, len(shown), 3) if shown[at:at + 3] != expected[at:at + 3]]
    check(len(differing) > 60, f"frame rate: only {len(differing)} pixels show a caption")
    outside = [at for at in differing if (at // 3) % width >= width // 4 or (at // 3) // width < 3 * height // 4]
    check(not outside, f"frame rate: {len(outside)} pixels beyond the bottom left corner differ from the picture")
    colours = {shown[at:at + 3] for at in differing}
    check(colours <= {b"\0\0\0", b"\xff\xff\xff"}, f"frame rate: the caption holds the colours {colours}")


SCENARIOS = {
    "picture": scenario_picture,
    "keys": scenario_keys,
    "full_screen": scenario_full_screen,
    "scaled_output": scenario_scaled_output,
    "two_screens": scenario_two_screens,
    "endings": scenario_endings,
    "compositor_lost": scenario_compositor_lost,
    "refusals": scenario_refusals,
    "hidden": scenario_hidden,
    "record": scenario_record,
    "sound": scenario_sound,
    "cut_step": scenario_cut_step,
    "frame_rate": scenario_frame_rate,
}
# The scenarios that need two monitors.
TWO_OUTPUTS = {"two_screens"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the files of the run")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    directory = tempfile.mkdtemp(prefix=f"trazolin-wayland-{args.scenario}-")
    outputs = [(1024, 768), (800, 600)] if args.scenario in TWO_OUTPUTS else [(1280, 1024)]
    config = ["output HEADLESS-1 scale 2"] if args.scenario == "scaled_output" else []
    try:
        with Sway(outputs, config) as compositor:
            SCENARIOS[args.scenario](WaylandScenario(binary, compositor, directory))
    except (Failure, SwayFailed, subprocess.SubprocessError) as failure:
        print(f"FAILED {args.scenario}: {failure} (files in {directory})", file=sys.stderr)
        return 1
    print(f"passed {args.scenario}")
    if not args.keep:
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
