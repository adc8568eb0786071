#!/usr/bin/env python3
"""The lossless video codecs of this FFmpeg on the same frames: minutes 1 (light) and 2 (busy)
of the default run at 30 frames a second, each coded into Matroska by the ffmpeg tool, timed,
sized, and decoded back to check that every frame is exact (the MD5 of all decoded frames as
RGB against that of the frames). Each codec reads raw frames already in the pixel format it
takes, so that no conversion is timed with it. The frames come from the program's own lossless
recording.

    lossless_codecs.py [--binary build/release/trazolin] [--timeout 120]

Prints a table; a codec that takes longer than the timeout on a minute, or fails, is shown as
such.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

FPS = 30
STEPS_A_MINUTE = 30000
FRAME_BYTES = 640 * 480 * 3

# Name, the pixel format handed to the codec, the codec's options.
CANDIDATES = [
    ("libx264rgb qp 0 ultrafast (ours)", "rgb24", ["-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast", "-g", "300",
                                                 "-threads", "6"]),
    ("libx264rgb qp 0 ultrafast, CABAC", "rgb24", ["-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast",
                                                  "-x264-params", "cabac=1", "-g", "300", "-threads", "6"]),
    ("libx264rgb qp 0 superfast", "rgb24", ["-c:v", "libx264rgb", "-qp", "0", "-preset", "superfast", "-g", "300",
                                           "-threads", "6"]),
    ("FFV1 (before)", "bgr0", ["-c:v", "ffv1", "-level", "3", "-coder", "0", "-slices", "16", "-slicecrc", "0",
                               "-g", "1", "-threads", str(min(os.cpu_count(), 16))]),
    ("FFV1 range coder, large contexts", "bgr0", ["-c:v", "ffv1", "-level", "3", "-coder", "1", "-context", "1",
                                                  "-slices", "16", "-slicecrc", "0", "-g", "300",
                                                  "-threads", str(min(os.cpu_count(), 16))]),
    ("libx265 lossless ultrafast", "gbrp", ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                            "lossless=1:log-level=error"]),
    ("libvpx-vp9 lossless realtime", "gbrp", ["-c:v", "libvpx-vp9", "-lossless", "1", "-deadline", "realtime",
                                              "-cpu-used", "8", "-row-mt", "1", "-threads", "8"]),
    ("Ut Video", "gbrp", ["-c:v", "utvideo", "-pred", "median"]),
    ("MagicYUV", "gbrp", ["-c:v", "magicyuv"]),
    ("FFvHuff", "rgb24", ["-c:v", "ffvhuff", "-threads", str(os.cpu_count())]),
    ("PNG", "rgb24", ["-c:v", "png", "-pred", "mixed"]),
    ("ZMBV", "bgr0", ["-c:v", "zmbv"]),
    ("QuickTime RLE", "rgb24", ["-c:v", "qtrle"]),
]


def decoded_digest(path):
    digest = hashlib.md5()
    with subprocess.Popen(["ffmpeg", "-v", "quiet", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE) as decoder:
        for chunk in iter(lambda: decoder.stdout.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest() if decoder.returncode == 0 else "does not decode"


def recording(binary, directory):
    path = os.path.join(directory, "run.mkv")
    subprocess.run([binary, "--headless", "--steps", str(2 * STEPS_A_MINUTE), "--record", path], check=True)
    return path


def minute_frames(path, minute, pixels, directory):
    """Minute `minute` of `path` as raw frames in `pixels`."""
    raw = os.path.join(directory, f"minute{minute}.{pixels}")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-ss", str(60 * (minute - 1)), "-frames:v",
                    str(60 * FPS), "-f", "rawvideo", "-pix_fmt", pixels, raw], check=True)
    return raw


def digest_of(raw_rgb):
    if os.path.getsize(raw_rgb) != 60 * FPS * FRAME_BYTES:
        sys.exit(f"{raw_rgb}: not {60 * FPS} frames")
    with open(raw_rgb, "rb") as frames:
        return hashlib.file_digest(frames, "md5").hexdigest()


def measure(raw, pixels, options, digest, timeout, directory):
    """The cell of one codec on one minute, and whether it came back exact."""
    out = os.path.join(directory, "candidate.mkv")
    command = ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", pixels, "-s", "640x480", "-r", str(FPS),
               "-i", raw] + options + [out]
    start = time.perf_counter()
    try:
        subprocess.run(command, check=True, timeout=timeout, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return f"under {60 / timeout:.1f} | -", "-"
    except subprocess.CalledProcessError as failure:
        return f"fails ({failure.returncode}) | -", "-"
    seconds = time.perf_counter() - start
    return f"{60 / seconds:.1f} | {os.path.getsize(out) / 1e6:.1f}", "yes" if decoded_digest(out) == digest else "no"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default="build/release/trazolin")
    parser.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()
    directory = tempfile.mkdtemp(prefix="trazolin-codecs-")
    try:
        path = recording(os.path.abspath(args.binary), directory)
        print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.1f} at the start\n")
        cells = {name: [] for name, _, _ in CANDIDATES}
        exact = {name: [] for name, _, _ in CANDIDATES}
        for minute in (1, 2):
            # One minute at a time, in each pixel format some codec takes: some 5 GB.
            raws = {pixels: minute_frames(path, minute, pixels, directory) for pixels in {p for _, p, _ in CANDIDATES}}
            digest = digest_of(raws["rgb24"])
            for name, pixels, options in CANDIDATES:
                cell, same = measure(raws[pixels], pixels, options, digest, args.timeout, directory)
                cells[name].append(cell)
                exact[name].append(same)
            for raw in raws.values():
                os.remove(raw)
        print("| codec | light minute: x real time | MB | busy minute: x real time | MB | exact |")
        print("|---|---|---|---|---|---|")
        for name, _, _ in CANDIDATES:
            print(f"| {name} | {' | '.join(cells[name])} | {', '.join(exact[name])} |")
    finally:
        shutil.rmtree(directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
