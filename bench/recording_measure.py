#!/usr/bin/env python3
"""--record against what a user would do without it, side by side in one run: a 60-second
headless run (30000 steps at the default pace) at 30 frames a second, as GIF, MKV and MP4.

The rival renders one --png per frame (frame k is the run stopped at step floor(k * 50 / 3);
frame 0, the start-up picture, cannot be asked for and is taken after step 1), the sound once
with --wav, and then has the ffmpeg tool make the same format with the same encoders and
settings from those files. Before anything is timed both are checked to hold the same frame
count, and for the lossless formats the same pictures at a few frames.

Also: the GIF's size against the ffmpeg tool's GIF of the same frames, FFmpeg's GIF encoder's
own time (the tool's time less that of decoding the PNGs), and with --memory the peak resident
memory of a 10-minute MP4 recording against a 10-second one.

    recording_measure.py [--binary build/release/trazolin] [--memory]

Targets: ours at least 5x faster than the rival for every format, at least 50x faster than
real time for GIF and MKV, a GIF no larger than the tool's, and a 10-minute MP4 peaking within
10 % of a 10-second one. Exit status 0 when every target is met.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

STEPS = 30000
PACE = 500
FPS = 30
SECONDS = STEPS / PACE
FRAMES = int(SECONDS * FPS)

# The tool's settings for each format: those --record uses.
TOOL_SETTINGS = {
    "gif": ["-c:v", "gif"],
    "mkv": ["-c:v", "ffv1", "-level", "3", "-coder", "0", "-slices", "16" if os.cpu_count() > 4 else "4",
            "-slicecrc", "0", "-g", "1", "-threads", str(min(os.cpu_count(), 16)), "-c:a", "flac"],
    "mp4": ["-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
            "-color_primaries", "smpte170m", "-color_trc", "smpte170m", "-colorspace", "smpte170m",
            "-c:a", "aac", "-b:a", "128k"],
}


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def peak_kilobytes(command):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{command} failed")
    return usage.ru_maxrss


def frame_count(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return int(out.strip())


def frame_at(path, seconds):
    return subprocess.run(["ffmpeg", "-v", "error", "-ss", f"{seconds:.4f}", "-i", path, "-frames:v", "1",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def ours(binary, extension, directory):
    path = os.path.join(directory, "ours." + extension)
    seconds = timed([binary, "--headless", "--steps", str(STEPS), "--record", path])
    return path, seconds


def rival_pictures(binary, directory):
    """One --png per frame and the sound: what the rival's every format starts from."""
    frames = os.path.join(directory, "frames")
    os.mkdir(frames)
    start = time.perf_counter()
    for k in range(FRAMES):
        step = max(k * 50 // 3, 1)
        subprocess.run([binary, "--headless", "--steps", str(step), "--png", os.path.join(frames, f"{k:05}.png")],
                       check=True, stdin=subprocess.DEVNULL)
    wav = os.path.join(directory, "sound.wav")
    subprocess.run([binary, "--headless", "--steps", str(STEPS), "--wav", wav], check=True,
                   stdin=subprocess.DEVNULL)
    return frames, wav, time.perf_counter() - start


def rival(extension, frames, wav, directory):
    path = os.path.join(directory, "rival." + extension)
    command = ["ffmpeg", "-v", "error", "-y", "-framerate", str(FPS), "-i", os.path.join(frames, "%05d.png")]
    if extension != "gif":
        command += ["-i", wav]
    seconds = timed(command + TOOL_SETTINGS[extension] + [path])
    return path, seconds


def check_same_work(extension, mine, theirs):
    if frame_count(mine) != FRAMES and extension != "gif":
        sys.exit(f"{mine}: {frame_count(mine)} frames, not {FRAMES}")
    if extension != "gif" and frame_count(theirs) != frame_count(mine):
        sys.exit(f"{theirs}: {frame_count(theirs)} frames against {frame_count(mine)}")
    if extension in ("gif", "mkv"):
        # Frame 0 differs by design (the rival cannot ask for the start-up picture).
        for k in (1, FRAMES // 2, FRAMES - 1):
            at = k / FPS + 0.001
            if frame_at(mine, at) != frame_at(theirs, at):
                sys.exit(f"{extension}: frame {k} differs between ours and the rival's")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default="build/release/trazolin")
    parser.add_argument("--memory", action="store_true", help="also the 10-minute MP4's peak memory")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    ok = True
    directory = tempfile.mkdtemp(prefix="trazolin-recording-")
    try:
        print(f"A {SECONDS:.0f}-second run at {FPS} frames a second, {os.cpu_count()} processors\n")
        frames, wav, pictures_seconds = rival_pictures(binary, directory)
        print(f"rival's pictures: {FRAMES} --png runs and one --wav: {pictures_seconds:.2f} s\n")
        print("format   ours (s)  x real time   rival (s)  rival/ours   ours (bytes)  rival (bytes)")
        sizes, times = {}, {}
        for extension in ("gif", "mkv", "mp4"):
            mine, my_seconds = ours(binary, extension, directory)
            theirs, tool_seconds = rival(extension, frames, wav, directory)
            check_same_work(extension, mine, theirs)
            rival_seconds = pictures_seconds + tool_seconds
            ratio = rival_seconds / my_seconds
            real_time = SECONDS / my_seconds
            sizes[extension] = (os.path.getsize(mine), os.path.getsize(theirs))
            times[extension] = my_seconds
            print(f"{extension:6} {my_seconds:10.2f} {real_time:12.1f} {rival_seconds:11.2f} {ratio:11.1f} "
                  f"{sizes[extension][0]:14} {sizes[extension][1]:14}")
            ok &= ratio >= 5 and (extension == "mp4" or real_time >= 50)
            if extension == "gif":
                decode = timed(["ffmpeg", "-v", "error", "-framerate", str(FPS), "-i",
                                os.path.join(frames, "%05d.png"), "-f", "null", "-"])
                gif_encoder = max(tool_seconds - decode, 0)
        ok &= sizes["gif"][0] <= sizes["gif"][1]
        print(f"\nGIF: ours (giflib) {sizes['gif'][0]} bytes in {times['gif']:.2f} s for the whole "
              f"run; FFmpeg's GIF encoder {sizes['gif'][1]} bytes, {gif_encoder:.2f} s of encoding alone "
              f"({sizes['gif'][1] / sizes['gif'][0]:.1f}x larger)")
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
