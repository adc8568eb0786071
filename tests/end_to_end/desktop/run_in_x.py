#!/usr/bin/env python3
"""End-to-end runs of the desktop binary in an X server of its own.

Keys are typed with xdotool, screenshots taken with ImageMagick's import, the window closed with
a WM_DELETE_WINDOW message from x_window_tool. Each scenario starts its own Xvfb, so scenarios
may run side by side. Exit status 0 when every check of the scenario holds.

    run_in_x.py SCENARIO --binary PATH --x-tool PATH
"""

import hashlib
import os
import pty
import re
import select
import signal
import subprocess
import sys
import termios
import time

from headless_steps import step_pictures
from tone_analysis import check_same_tones, describe, raw_samples, tones, wave_samples
from x_session import (Failure, check, find_window, program_env, rgb_pixels, run_scenarios, screenshot,
                       window_gone, xdotool)
from xvfb import Xvfb

PROMPT = "Appuyez sur une touche pour retourner au syst\u00e8me"
EXIT_TIMEOUT = 15


class Scenario:
    def __init__(self, args, server, directory):
        self.binary = args.binary
        self.x_tool = args.x_tool
        self.directory = directory
        self.env = program_env(server.display)
        self.runs = 0

    def path(self, name):
        return os.path.join(self.directory, name)

    # The program

    def start(self, *options, stdin=subprocess.DEVNULL, env=None, window=True):
        self.runs += 1
        self.stderr_path = self.path(f"stderr-{self.runs}.txt")
        command = [self.binary] + (["--window", "--scale", "1"] if window else []) + list(options)
        self.stderr_file = open(self.stderr_path, "wb")
        return subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE, stderr=self.stderr_file,
                                env=env or self.env)

    def finish(self, process, timeout=EXIT_TIMEOUT):
        try:
            out, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise Failure("the program did not end")
        self.stderr_file.close()
        with open(self.stderr_path, "rb") as f:
            self.stderr = f.read().decode("utf-8", "replace")
        return process.returncode, out

    def window(self):
        """The program's window, once it is shown and has the focus."""
        window = find_window(self.env)
        xdotool(self.env, "windowfocus", "--sync", window)
        time.sleep(0.2)
        return window

    def window_gone(self):
        return window_gone(self.env)

    # The keyboard

    def xdotool(self, *words):
        xdotool(self.env, *words)

    def num_lock(self):
        out = subprocess.run([self.x_tool, "numlock"], env=self.env, capture_output=True, text=True, check=True)
        return out.stdout.strip() == "1"

    def set_num_lock(self, on):
        # A real press of the key, so that the program sees the lock change as a keyboard does.
        if self.num_lock() != on:
            self.xdotool("key", "Num_Lock")
        check(self.num_lock() == on, "Num Lock would not change")

    def perform(self, actions):
        for action in actions:
            kind, *rest = action
            if kind == "keys":
                self.xdotool("key", "--delay", "40", *rest)
            elif kind == "hold":
                self.xdotool("keydown", rest[0])
                time.sleep(rest[1])
                self.xdotool("keyup", rest[0])
            elif kind == "numlock":
                self.set_num_lock(rest[0])
            elif kind == "sleep":
                time.sleep(rest[0])
            time.sleep(0.05)


def recorded_keys(path):
    """(step, key bytes) of each line of a --record-keys file."""
    keys = []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or line.startswith("seed "):
                continue
            step, token = line.split(" ", 1)
            if token.startswith("\\x"):
                key = bytes(int(h, 16) for h in re.findall(r"\\x([0-9A-Fa-f]{2})", token))
            else:
                key = token.encode("ascii")
            keys.append((int(step), key))
    return keys


def ext(scan):
    return bytes([0, scan])


# Key presses in the window and the key strings polls returned for them. Each run ends at the
# first key that the animator does not use; presses that type nothing leave no line.
KEY_TABLE = [
    ("letters, a digit and a capital", [("keys", "n", "8", "shift+n")], [b"n", b"8", b"N"]),
    ("ctrl c", [("keys", "ctrl+c")], [b"\x03"]),
    ("F1", [("keys", "F1")], [ext(0x3B)]),
    ("alt q, by the key's place", [("keys", "alt+q")], [ext(0x10)]),
    ("an arrow", [("keys", "Up")], [ext(0x48)]),
    ("modifiers alone, ctrl up and the keypad's centre without num lock type nothing",
     [("numlock", False), ("keys", "shift", "ctrl", "alt", "Super_L", "Caps_Lock", "Caps_Lock", "ctrl+Up", "84", "x")],
     [b"x"]),
    ("the keypad with and without num lock",
     [("numlock", True), ("keys", "80", "84"), ("numlock", False), ("keys", "80")],
     [b"8", b"5", ext(0x48)]),
]


def scenario_keys(s):
    for name, actions, expected in KEY_TABLE:
        record = s.path(f"keys-{s.runs + 1}.txt")
        process = s.start("--record-keys", record)
        s.window()
        s.perform(actions)
        status, _ = s.finish(process)
        check(status == 0, f"{name}: exit status {status}")
        got = [key for _, key in recorded_keys(record)]
        check(got == expected, f"{name}: polls returned {got!r}, expected {expected!r}")

    # A held key repeats: each repeat is one keystroke.
    record = s.path("held.txt")
    process = s.start("--record-keys", record)
    s.window()
    s.perform([("hold", "8", 1.0), ("keys", "q")])
    status, _ = s.finish(process)
    got = [key for _, key in recorded_keys(record)]
    check(status == 0 and got[-1:] == [b"q"], f"a held key: polls returned {got!r}")
    check(len(got) >= 6 and set(got[:-1]) == {b"8"}, f"a held key gave too few repeats: {got!r}")
    steps = [step for step, _ in recorded_keys(record)]
    check(steps == sorted(set(steps)), "a held key: two keys in one poll")


def scenario_picture(s):
    # With redirected standard input the poll waits for each byte: the picture then stands still
    # while the window keeps being shown, and the screenshot must equal the surface.
    picture = s.path("window.png")
    process = s.start("--png", picture, stdin=subprocess.PIPE)
    window = s.window()
    process.stdin.write(b"6" * 200 + b"2" * 150 + b"4" * 100)
    process.stdin.flush()
    # The window carries the program's own icon, the one make install installs.
    icon = subprocess.run([s.x_tool, "icon", window], env=s.env, capture_output=True, text=True, check=True)
    check(icon.stdout == "256x256\n", f"the window's icon: {icon.stdout.strip()}")
    time.sleep(2.0)
    shot = s.path("screenshot.png")
    screenshot(s.env, window, shot)
    process.stdin.close()
    process.stdin = None
    status, _ = s.finish(process)
    check(status == 0, f"end of standard input: exit status {status}")
    shot_size, shot_pixels = rgb_pixels(shot)
    size, pixels = rgb_pixels(picture)
    check(shot_size == size == (640, 480), f"sizes {shot_size} and {size}")
    drawn = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != b"\x00\x00\x00")
    check(drawn > 1000, f"the picture holds only {drawn} drawn pixels")
    check(shot_pixels == pixels, "the window's screenshot differs from the surface at the end")

    # The keys the window's run polled, replayed headless, draw the same picture.
    record = s.path("replayed.txt")
    picture = s.path("recorded.png")
    process = s.start("--record-keys", record, "--png", picture)
    s.window()
    s.perform([("keys", "6"), ("sleep", 0.4), ("keys", "2"), ("sleep", 0.3), ("keys", "n"), ("sleep", 0.3),
               ("keys", "4"), ("sleep", 0.3), ("keys", "z")])
    status, _ = s.finish(process)
    check(status == 0, f"recorded run: exit status {status}")
    replay = s.path("replay.png")
    headless = subprocess.run([s.binary, "--headless", "--keys", record, "--png", replay],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    check(headless.returncode == 0, f"headless replay: exit status {headless.returncode}")
    check(rgb_pixels(replay) == rgb_pixels(picture), "the headless replay draws another picture")


def scenario_random_seed(s):
    # Two --seed random runs in the window are two shows; each one's record replays it headless.
    seeds, pictures = [], []
    for run in range(2):
        record, picture = s.path(f"random-{run}.keys"), s.path(f"random-{run}.png")
        process = s.start("--seed", "random", "--record-keys", record, "--png", picture)
        s.window()
        s.perform([("sleep", 0.5), ("keys", "6"), ("sleep", 0.3), ("keys", "z")])
        status, _ = s.finish(process)
        check(status == 0, f"random run {run}: exit status {status}")
        with open(record, encoding="ascii") as f:
            first = f.readline().strip()
        check(re.fullmatch(r"seed \d+", first), f"random run {run}: the record begins {first!r}")
        replay = s.path(f"replay-{run}.png")
        headless = subprocess.run([s.binary, "--headless", "--keys", record, "--png", replay],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        check(headless.returncode == 0, f"random run {run}: headless replay, exit status {headless.returncode}")
        check(rgb_pixels(replay) == rgb_pixels(picture), f"random run {run}: the replay draws another picture")
        seeds.append(first)
        pictures.append(rgb_pixels(picture))
    check(seeds[0] != seeds[1], f"two random runs had one seed: {seeds[0]}")
    check(pictures[0] != pictures[1], "two random runs drew one picture")


def scenario_endings(s):
    # A factor too large for the screen: the window as large as fits, and one line that says so.
    process = subprocess.Popen([s.binary, "--window", "--scale", "16"], env=s.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    window = s.window()
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], env=s.env, capture_output=True,
                              text=True, check=True).stdout
    process.send_signal(signal.SIGTERM)
    _, err = process.communicate(timeout=EXIT_TIMEOUT)
    check("Geometry: 1280x960" in geometry, f"--scale 16: the window is {geometry!r}")
    check(err.decode() == "trazolin: --scale 16 does not fit the 1280 × 1024 screen; the window is scaled by 2\n",
          f"--scale 16: standard error holds {err!r}")

    # Closing the window, as a window manager asks for it.
    picture = s.path("closed.png")
    process = s.start("--png", picture)
    window = s.window()
    time.sleep(0.3)
    subprocess.run([s.x_tool, "close", window], env=s.env, check=True, timeout=10)
    status, _ = s.finish(process)
    check(status == 0, f"window close: exit status {status}")
    check(s.window_gone(), "window close: the window is still there")
    check(os.path.exists(picture), "window close: no picture of the surface")

    # A signal ends the run in order, outputs written, and then the process by that signal, as
    # a shell expects (Popen reports death by signal N as -N).
    for name in ("SIGTERM", "SIGHUP"):
        picture = s.path(f"{name}.png")
        process = s.start("--png", picture)
        s.window()
        process.send_signal(getattr(signal, name))
        status, _ = s.finish(process, timeout=5)
        check(status == -getattr(signal, name), f"{name}: exit status {status}")
        check(s.window_gone(), f"{name}: the window is still there")
        check(os.path.exists(picture), f"{name}: no picture of the surface")

    # SIGINT types the key of code 3, which ends the run after the poll that takes it; the
    # process still ends by SIGINT.
    record = s.path("interrupted.txt")
    process = s.start("--record-keys", record)
    s.window()
    process.send_signal(signal.SIGINT)
    status, _ = s.finish(process, timeout=5)
    check(status == -signal.SIGINT, f"SIGINT: exit status {status}")
    got = [key for _, key in recorded_keys(record)]
    check(got == [b"\x03"], f"SIGINT: polls returned {got!r}")

    # With standard input redirected nothing polls the keyboard: SIGINT ends at once, even while
    # a poll waits for the next byte.
    process = s.start(stdin=subprocess.PIPE)
    s.window()
    process.send_signal(signal.SIGINT)
    status, _ = s.finish(process, timeout=5)
    check(status == -signal.SIGINT, f"SIGINT with redirected input: exit status {status}")
    check(s.window_gone(), "SIGINT with redirected input: the window is still there")


def without_display(s):
    env = dict(s.env)
    env.pop("DISPLAY", None)
    return env


def scenario_no_display(s):
    process = s.start(env=without_display(s))
    status, out = s.finish(process)
    check(status == 1, f"no display: exit status {status}")
    report = out.decode("utf-8", "replace")
    check("Appel de fonction interdit dans module TRAZOLIN \u00e0 l'adresse " in report,
          f"no display: the report is missing from standard output: {report!r}")
    check(PROMPT not in report, "no display: a prompt with standard output redirected")
    check(s.stderr == "trazolin: no display: DISPLAY is not set\n", f"no display: standard error holds {s.stderr!r}")

    # The display tried is named, not the drivers tried.
    unused = next(f":{n}" for n in range(4000, 5000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    process = s.start(env=dict(without_display(s), DISPLAY=unused))
    status, _ = s.finish(process)
    check(status == 1, f"an X server that is not there: exit status {status}")
    check(s.stderr == f'trazolin: no display: cannot open display "{unused}"\n',
          f"an X server that is not there: standard error holds {s.stderr!r}")

    # A driver that shows nothing is fine when it was asked for.
    env = without_display(s)
    env["SDL_VIDEODRIVER"] = "dummy"
    process = s.start("--steps", "50", env=env)
    status, _ = s.finish(process)
    check(status == 0, f"the dummy driver asked for: exit status {status}")


def read_until(fd, text, timeout):
    seen = b""
    deadline = time.monotonic() + timeout
    while text.encode() not in seen:
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        check(ready, f"waited for {text!r}, saw {seen!r}")
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            chunk = b""
        check(chunk, f"the terminal closed before {text!r}; saw {seen!r}")
        seen += chunk
    return seen


def scenario_prompt(s):
    # Both standard streams on a terminal, no display: the prompt waits for a key, read raw.
    env = without_display(s)
    pid, terminal = pty.fork()
    if pid == 0:
        os.execve(s.binary, [s.binary, "--window"], env)
    try:
        read_until(terminal, PROMPT, 20)
        os.write(terminal, b"a")  # typed during the pause: thrown away
        time.sleep(0.8)
        ended, _ = os.waitpid(pid, os.WNOHANG)
        check(ended == 0, "the prompt took a key typed before it was ready")
        attributes = termios.tcgetattr(terminal)
        check(not attributes[3] & termios.ECHO, "the prompt's key would be echoed")
        os.write(terminal, b"z")
        tail = read_until(terminal, "\r\n", 5)
        check(b"z" not in tail, "the key was echoed")
        deadline = time.monotonic() + EXIT_TIMEOUT
        while True:
            ended, status = os.waitpid(pid, os.WNOHANG)
            if ended:
                break
            check(time.monotonic() < deadline, "the prompt did not end the program")
            time.sleep(0.05)
        pid = 0
        check(os.waitstatus_to_exitcode(status) == 1, f"after the prompt: exit status {status}")
        attributes = termios.tcgetattr(terminal)
        check(attributes[3] & termios.ECHO and attributes[3] & termios.ICANON, "the terminal's mode was not restored")
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(terminal)


def scenario_sound(s):
    keys = s.path("tones-on.keys")
    with open(keys, "w") as f:
        f.write("1 c\n")

    # The device's stream, captured by SDL's disk driver, plays the player's tones at their pitch
    # and without gaps.
    captured = s.path("captured.raw")
    rendered = s.path("rendered.wav")
    env = dict(s.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=captured)
    process = s.start("--keys", keys, "--steps", "2500", "--wav", rendered, env=env)
    status, _ = s.finish(process, timeout=60)
    check(status == 0, f"disk audio: exit status {status}")
    check("no sound" not in s.stderr, "disk audio: no sound device")
    expected = tones(wave_samples(rendered))
    # Where the device drifts from the clock, a long run of tones may get whole cycles repeated
    # or left out.
    check_same_tones(tones(raw_samples(captured)), expected, "the device played", 0.05)

    # No device: one line on standard error, the same run in silence, and --wav still rendered.
    silent = s.path("silent.wav")
    env = dict(s.env, SDL_AUDIODRIVER="no-such-driver")
    started = time.monotonic()
    process = s.start("--keys", keys, "--steps", "2500", "--wav", silent, env=env)
    status, _ = s.finish(process, timeout=60)
    took = time.monotonic() - started
    check(status == 0, f"no sound device: exit status {status}")
    lines = [line for line in s.stderr.splitlines() if line.startswith("trazolin: no sound: ")]
    check(len(lines) == 1, f"no sound device: standard error holds {s.stderr!r}")
    check(took >= 4.5, f"no sound device: 2500 steps took {took:.2f} s")
    check_same_tones(tones(wave_samples(silent)), expected, "no sound device: the rendered tones", 0.01,
                     same_run=False)
    # With tones off no tone ever needs the device, and nothing is said of it.
    process = s.start("--steps", "500", env=env)
    status, _ = s.finish(process, timeout=60)
    check(status == 0 and s.stderr == "", f"no sound device, tones off: exit status {status}, {s.stderr!r}")


def scenario_input_pause(s):
    # Keys from a pipe: tones on, then right until the shape bounces off the right edge at step
    # 311; the pipe then pauses 5 s in the middle of that tone. The tone still lasts its 165 ticks
    # (283 ms), in the rendered sound and on the device.
    captured = s.path("captured.raw")
    rendered = s.path("rendered.wav")
    env = dict(s.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=captured)
    process = s.start("--wav", rendered, stdin=subprocess.PIPE, env=env)
    process.stdin.write(b"c" + b"6" * 310)
    process.stdin.flush()
    time.sleep(5)
    process.stdin.write(b"q")
    process.stdin.flush()
    status, _ = s.finish(process, timeout=30)
    check(status == 0, f"paused input: exit status {status}")
    tone_length = 165 * 2048 / 1193180
    for what, samples in (("the rendered sound", wave_samples(rendered)), ("the device", raw_samples(captured))):
        heard = tones(samples)
        check(len(heard) == 1 and len(heard[0]) == 1, f"paused input: {what} holds {describe(heard)}")
        frequency, length = heard[0][0]
        # Measured between its first and last full half-cycles: up to a cycle short; a few
        # milliseconds more for a slow build's ticks (the fault this finds lasts seconds).
        check(abs(length - tone_length) <= 1 / frequency + 0.005,
              f"paused input: {what}'s tone lasts {length * 1000:.1f} ms at {frequency:.1f} Hz")


def scenario_cut_step(s):
    # Tones on, then right into the right edge and held there: from step 312 on every step
    # bounces and waits for the tone before it. SIGTERM cuts a step in that wait, after its
    # drawing; the recorded end names the step that --steps must replay to draw the same picture.
    keys = s.path("edge.keys")
    with open(keys, "w") as f:
        f.write("1 c\n" + "".join(f"{step} 6\n" for step in range(2, 420)))
    record = s.path("cut.keys")
    picture = s.path("cut.png")
    process = s.start("--keys", keys, "--record-keys", record, "--png", picture)
    s.window()
    time.sleep(2.5)
    process.send_signal(signal.SIGTERM)
    status, _ = s.finish(process, timeout=10)
    check(status == -signal.SIGTERM, f"cut step: exit status {status}")
    with open(record) as f:
        last = f.read().splitlines()[-1]
    match = re.fullmatch(r"# ended after step (\d+)", last)
    check(match and int(match.group(1)) > 311, f"cut step: the record ends with {last!r}")
    replay = s.path("replay.png")
    headless = subprocess.run([s.binary, "--headless", "--keys", record, "--steps", match.group(1), "--png", replay],
                              capture_output=True, timeout=60)
    check(headless.returncode == 0, f"cut step: the replay's exit status {headless.returncode}")
    check(rgb_pixels(replay) == rgb_pixels(picture), f"cut step: --steps {match.group(1)} draws another picture")


def gif_frames(path):
    """A digest of each of the GIF's frames (as RGB), the time each one starts and the time the
    last one ends, in hundredths."""
    decoder = subprocess.Popen(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                                "-pix_fmt", "rgb24", "-"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    size = 640 * 480 * 3
    digests = []
    while len(frame := decoder.stdout.read(size)) == size:
        digests.append(hashlib.sha256(frame).digest())
    check(decoder.wait(120) == 0, f"ffmpeg could not decode {path}")
    packets = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                              "packet=pts,duration", "-of", "csv=p=0", path],
                             capture_output=True, text=True, check=True, timeout=60).stdout
    times = [tuple(int(n) for n in line.split(",")) for line in packets.split()]
    check(len(times) == len(digests), f"{path}: {len(digests)} frames decoded, {len(times)} packets")
    return digests, [start for start, _ in times], sum(times[-1])


# The most steps by which any frame of a window's recording may fall behind the run's pace
# (README, "The checks"): a tenth of a second at 500 steps a second. A window that keeps its
# pace shows none; one that runs at half pace falls hundreds behind within a second.
RECORD_LAG_LIMIT = 50


def scenario_record(s):
    # A window's run recorded as a GIF while keys steer it. Each frame shows the picture after
    # the last step that ended by its time on the run's own clock: at the pace, step
    # floor(t * 500), or an earlier one when the window fell behind (a loaded machine, a
    # sanitizer build). So every frame equals the headless picture of the same keys at some step
    # at most RECORD_LAG_LIMIT before that one, never going back from frame to frame.
    video = s.path("window.gif")
    record = s.path("window.keys")
    process = s.start("--record", video, "--record-keys", record, "--stats")
    s.window()
    s.perform([("sleep", 0.5), ("keys", "6"), ("sleep", 0.5), ("keys", "n"), ("sleep", 0.5), ("keys", "8"),
               ("sleep", 0.5), ("keys", "z")])
    status, _ = s.finish(process)
    check(status == 0, f"recorded window: exit status {status}")
    stats = re.search(r"([\d.]+) steps/s, [\d.]+ frames/s \((\d+) steps, \d+ frames in ([\d.]+) s\)", s.stderr)
    check(stats, f"recorded window: no --stats line in {s.stderr!r}")
    steps, seconds = int(stats.group(2)), float(stats.group(3))
    frames, starts, end = gif_frames(video)
    length = end / 100
    # The GIF ends when the run does, a little after the display is given back (--stats counts
    # to there): closing the window takes a while in a slow build.
    check(-0.05 < length - seconds < 0.25, f"recorded window: the GIF lasts {length} s, the run {seconds} s")

    # The same keys headless, without the one that ended the run, so that its pictures reach
    # past the last step.
    replay = s.path("replay.keys")
    with open(record, encoding="ascii") as f, open(replay, "w", encoding="ascii") as out:
        out.writelines(line for line in f if line.split()[1:] != ["z"])
    # A GIF counts in hundredths: a frame's own time lies within one of its start.
    ideals = [min(steps, (start + 1) * 500 // 100) for start in starts]
    steps_showing = {}
    for step, picture in enumerate(step_pictures(s.binary, ["--keys", replay], max(ideals), s.path("headless.gif"))):
        steps_showing.setdefault(hashlib.sha256(picture).digest(), []).append(step)
    # A picture may stand for many steps (the black screen after "n"): a frame may show any of
    # them, so the frame after it may show no earlier one than the first, and its lag is at least
    # that to the last.
    earliest, lags = 0, []
    for frame, (digest, ideal) in enumerate(zip(frames, ideals)):
        shown = [step for step in steps_showing.get(digest, []) if earliest <= step <= ideal]
        check(shown, f"recorded window: frame {frame} is no picture of steps {earliest} to {ideal}")
        earliest = shown[0]
        lags.append(ideal - shown[-1])
    worst = max(range(len(lags)), key=lags.__getitem__)
    print(f"record: {len(frames)} frames over {steps} steps, the furthest behind the pace {lags[worst]} steps "
          f"(frame {worst})")
    check(lags[worst] <= RECORD_LAG_LIMIT,
          f"recorded window: frame {worst} shows step {ideals[worst] - lags[worst]} or an earlier one, "
          f"{lags[worst]} steps behind the pace; at most {RECORD_LAG_LIMIT} may be")


# The caption's box in a 640 × 480 window, as the program lays it out: 4 pixels off the bottom left
# corner, 87 × 11.
CAPTION_BOX = (4, 480 - 4 - 11, 87, 11)


def scenario_frame_rate(s):
    # --fps draws the frame rate over the picture in the window's bottom left corner, after
    # scaling: the window shows it, and neither the picture file nor the recording holds it.
    picture, video = s.path("frame-rate.png"), s.path("frame-rate.gif")
    process = s.start("--fps", "--png", picture, "--record", video, stdin=subprocess.PIPE)
    window = s.window()
    process.stdin.write(b"6" * 200 + b"2" * 150)
    process.stdin.flush()
    # The rate is told once a second.
    time.sleep(2.5)
    shot = s.path("frame-rate-window.png")
    subprocess.run(["import", "-window", window, "png:" + shot], env=s.env, check=True, timeout=30)
    process.stdin.close()
    process.stdin = None
    status, _ = s.finish(process)
    check(status == 0, f"frame rate: exit status {status}")
    check(s.stderr == "", f"frame rate: standard error holds {s.stderr!r}")
    (width, _), shot_pixels = rgb_pixels(shot)
    _, pixels = rgb_pixels(picture)
    x, y, box_width, box_height = CAPTION_BOX
    inside = {3 * (row * width + column) for row in range(y, y + box_height) for column in range(x, x + box_width)}
    outside_differs = [at for at in range(0, len(pixels), 3) if at not in inside and pixels[at:at + 3] != shot_pixels[at:at + 3]]
    check(not outside_differs, f"frame rate: {len(outside_differs)} pixels outside the caption differ from the picture")
    box = [shot_pixels[at:at + 3] for at in sorted(inside)]
    check(set(box) == {b"\0\0\0", b"\xff\xff\xff"}, f"frame rate: the caption holds the colours {set(box)}")
    inked = box.count(b"\xff\xff\xff")
    check(inked > 60, f"frame rate: only {inked} pixels of the caption are inked")
    check(any(pixels[at:at + 3] != shot_pixels[at:at + 3] for at in inside), "frame rate: the picture file holds the caption")
    frames, _, _ = gif_frames(video)
    check(frames[-1] == hashlib.sha256(pixels).digest(), "frame rate: the recording's last frame is not the picture")


def scenario_display_lost(s):
    # The X server goes away under a running window: the run ends as for a closed window, every
    # output written and nothing staged left behind, with one line and status 1.
    folder = s.path("lost")
    os.mkdir(folder)
    outputs = [os.path.join(folder, name) for name in ("lost.keys", "lost.png", "lost.wav")]
    with Xvfb() as doomed:
        env = dict(s.env, DISPLAY=doomed.display)
        process = s.start("--record-keys", outputs[0], "--png", outputs[1], "--wav", outputs[2], env=env)
        find_window(env, "display lost")
        time.sleep(0.5)
        doomed.process.kill()
        status, _ = s.finish(process)
    check(status == 1, f"display lost: exit status {status}")
    check(s.stderr == f"trazolin: display lost: {doomed.display} is gone\n", f"display lost: standard error holds {s.stderr!r}")
    check(sorted(os.listdir(folder)) == sorted(map(os.path.basename, outputs)),
          f"display lost: the folder holds {sorted(os.listdir(folder))}")
    with open(outputs[0]) as f:
        check(f.read().splitlines()[-1].startswith("# ended after step "), "display lost: the key record is not complete")
    rgb_pixels(outputs[1])
    wave_samples(outputs[2])


SCENARIOS = {
    "keys": scenario_keys,
    "picture": scenario_picture,
    "endings": scenario_endings,
    "no_display": scenario_no_display,
    "prompt": scenario_prompt,
    "sound": scenario_sound,
    "input_pause": scenario_input_pause,
    "cut_step": scenario_cut_step,
    "record": scenario_record,
    "display_lost": scenario_display_lost,
    "random_seed": scenario_random_seed,
    "frame_rate": scenario_frame_rate,
}


def main():
    return run_scenarios(SCENARIOS, __doc__.splitlines()[0],
                         lambda args, server, folder: SCENARIOS[args.scenario](Scenario(args, server, folder)))


if __name__ == "__main__":
    sys.exit(main())
