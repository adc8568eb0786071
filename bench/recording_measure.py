#!/usr/bin/env python3
"""--record's speed and size on each of the first three minutes of the default run, every format
in one run: minute 1 is the first pattern (squares that travel: light), minute 2 scattered
circles (busy), minute 3 the pattern after them; headless, at 30 frames a second.

A minute's time is that of a recording of its end less that of a recording of its start (runs
of 30000 steps a minute), each the best of --repeat runs, since other work on the machine only
ever adds to it; minute 1 carries the program's start. A minute's size is what the packets of
that minute hold in the three-minute file. Before anything is timed, each three-minute file is
checked: 5401 frames (the last the picture at the end), and for GIF and MKV the frames at 1,
2700 and the end equal to --png of the same steps.

    recording_measure.py [--binary build/release/trazolin] [--repeat 3] [--memory]

Targets: GIF and MKV at least 50x real time on every minute, MP4 and WebM at least 25x, MKV
at most 100 MB a minute; with --memory, a 10-minute MP4 recording peaking within 10 % of a
10-second one. Exit status 0 when every target is met.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

PACE = 500
FPS = 30
MINUTES = 3
STEPS_A_MINUTE = 60 * PACE
FORMATS = ("gif", "mkv", "mp4", "webm")
FASTEST = {"gif": 50, "mkv": 50, "mp4": 25, "webm": 25}  # x real time, at least
LARGEST_MB = {"mkv": 100}  # a minute, at most


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak_kilobytes(command):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{command} failed")
    return usage.ru_maxrss


def packets(path):
    """(stream type, time in seconds, bytes) of every packet."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "packet=codec_type,pts_time,size", "-of",
                          "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split(",")
        if len(fields) >= 3 and fields[1] != "N/A":  # a side-data line, or a packet with no time
            found.append((fields[0], float(fields[1]), int(fields[2])))
    return found


def frame_at(path, seconds, directory):
    """The frame shown at `seconds`: the last to start by then, every frame before it decoded (a
    GIF's frame holds only what changed, so one seeked to would miss the frames before it)."""
    last = os.path.join(directory, "frame.rgb")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-t", f"{seconds + 0.1:.4f}", "-i", path, "-vf",
                    f"select=lte(t\\,{seconds:.4f})", "-pix_fmt", "rgb24", "-c:v", "rawvideo", "-f", "image2",
                    "-update", "1", last], check=True)
    with open(last, "rb") as frame:
        return frame.read()


def png_after(binary, steps, directory):
    png = os.path.join(directory, f"step{steps}.png")
    subprocess.run([binary, "--headless", "--steps", str(steps), "--png", png], check=True, stdin=subprocess.DEVNULL)
    return subprocess.run(["ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def check(binary, extension, path, directory):
    frames = [p for p in packets(path) if p[0] == "video"]
    if extension != "gif" and len(frames) != MINUTES * 60 * FPS + 1:
        sys.exit(f"{path}: {len(frames)} frames, not {MINUTES * 60 * FPS + 1}")
    if extension in ("gif", "mkv"):
        last = MINUTES * 60 * FPS
        for k in (1, last // 2, last):
            # A GIF's frame starts within 5 ms of its time.
            at = k / FPS + 0.006
            if frame_at(path, at, directory) != png_after(binary, min(k * PACE // FPS, MINUTES * STEPS_A_MINUTE), directory):
                sys.exit(f"{extension}: frame {k} is not the picture of its step")


def record(binary, extension, minutes, directory):
    path = os.path.join(directory, f"run.{extension}")
    seconds = timed([binary, "--headless", "--steps", str(minutes * STEPS_A_MINUTE), "--record", path])
    return path, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default="build/release/trazolin")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each length; the best counts")
    parser.add_argument("--memory", action="store_true", help="also the 10-minute MP4's peak memory")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    ok = True
    directory = tempfile.mkdtemp(prefix="trazolin-recording-")
    try:
        load = os.getloadavg()[0]
        print(f"The default run's first {MINUTES} minutes at {FPS} frames a second, {os.cpu_count()} processors, "
              f"load average {load:.1f} at the start\n")
        print("| format | " + " | ".join(f"minute {m}: x real time | MB" for m in range(1, MINUTES + 1)) + " |")
        print("|---|" + "---|---|" * MINUTES)
        for extension in FORMATS:
            path, _ = record(binary, extension, MINUTES, directory)
            check(binary, extension, path, directory)
            sizes = [0] * MINUTES
            for _, at, size in packets(path):
                sizes[min(int(at // 60), MINUTES - 1)] += size
            ends = [0.0]
            for minutes in range(1, MINUTES + 1):
                ends.append(min(record(binary, extension, minutes, directory)[1] for _ in range(args.repeat)))
            cells = []
            for m in range(MINUTES):
                speed = 60 / max(ends[m + 1] - ends[m], 1e-6)
                megabytes = sizes[m] / 1e6
                ok &= speed >= FASTEST[extension] and megabytes <= LARGEST_MB.get(extension, float("inf"))
                cells.append(f"{speed:.0f} | {megabytes:.1f}")
            print(f"| {extension.upper()} | " + " | ".join(cells) + " |", flush=True)
        if args.memory:
            short = peak_kilobytes([binary, "--headless", "--steps", str(10 * PACE), "--record",
                                    os.path.join(directory, "short.mp4")])
            long = peak_kilobytes([binary, "--headless", "--steps", str(600 * PACE), "--record",
                                   os.path.join(directory, "long.mp4")])
            print(f"\nMP4 peak memory: 10 s {short} KB, 10 min {long} KB ({(long / short - 1) * 100:+.1f} %)")
            ok &= long <= short * 1.10
    finally:
        shutil.rmtree(directory)
    print("\nevery target met" if ok else "\nsome target missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
