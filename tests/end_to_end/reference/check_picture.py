#!/usr/bin/env python3
"""Runs the program headless and compares its picture, pixel by pixel, with the model's.

check_picture.py TRAZOLIN_BINARY [--steps N] [--keys FILE]

Besides the picture at the end of the run, every picture that a renewal clears is compared, from
a run of the program that stops at that step. Exit 0 with the last picture's SHA-256 when every
colour number agrees, 1 on a difference.
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from animator_model import HEIGHT, WIDTH, parse_key_script, run_model  # noqa: E402
from png import read_png  # noqa: E402

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
SHOWN_DIFFERENCES = 20
PROGRAM_RUNS_AT_ONCE = 4


class ProgramFailed(Exception):
    pass


def program_command(binary, steps, keys, seed, png_path):
    """The headless run of the program whose picture is compared."""
    command = [binary, "--headless", "--pace", "0"]
    if seed is not None:
        command += ["--seed", str(seed)]
    if steps is not None:
        command += ["--steps", str(steps)]
    if keys is not None:
        command += ["--keys", keys]
    return command + ["--png", png_path]


def run_program(binary, steps, keys, seed, png_path):
    command = program_command(binary, steps, keys, seed, png_path)
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    if result.returncode != 0:
        raise ProgramFailed("%s exited with %d: %s" % (" ".join(command), result.returncode,
                                                        result.stderr.decode("latin-1").strip()))


def first_differences(picture, expected, label):
    """None when the pictures agree, else a report of where they first differ."""
    if (picture.width, picture.height) != (WIDTH, HEIGHT):
        return "the picture %s is %d x %d, not %d x %d" % (label, picture.width, picture.height,
                                                            WIDTH, HEIGHT)
    if picture.palette[:len(PALETTE)] != PALETTE:
        return "the palette of the picture %s differs: %s" % (label, picture.palette)
    if picture.pixels == expected:
        return None
    differences = [i for i in range(WIDTH * HEIGHT) if picture.pixels[i] != expected[i]]
    lines = ["%d pixels differ in the picture %s; the first:" % (len(differences), label)]
    for i in differences[:SHOWN_DIFFERENCES]:
        lines.append("  (%d, %d): program %d, model %d"
                     % (i % WIDTH, i // WIDTH, picture.pixels[i], expected[i]))
    return "\n".join(lines)


def compare_with_program(binary, steps, keys, seed, modelled, folder, runs_at_once=PROGRAM_RUNS_AT_ONCE):
    """The reports of the pictures where the program differs from `modelled` (what run_model
    returned), earliest first: the last picture, and each one that a renewal cleared, taken from
    a run that stops there. With the number of pictures compared."""
    last, steps_run, _, pattern_ends = modelled
    runs = [(step, "after step %d, before a renewal" % step, pattern_ends[step]) for step in sorted(pattern_ends)]
    runs.append((steps, "at the end, after step %d" % steps_run, last))

    def compare(index):
        run_steps, label, expected = runs[index]
        png_path = os.path.join(folder, "picture%d.png" % index)
        run_program(binary, run_steps, keys, seed, png_path)
        return first_differences(read_png(png_path), expected, label)

    with ThreadPoolExecutor(max_workers=runs_at_once) as pool:
        reports = [report for report in pool.map(compare, range(len(runs))) if report]
    return reports, len(runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--steps", type=int)
    parser.add_argument("--keys")
    options = parser.parse_args()

    script = []
    if options.keys is not None:
        with open(options.keys, encoding="ascii") as stream:
            script = parse_key_script(stream.read())

    started = time.monotonic()
    modelled = run_model(options.steps, script)
    model_time = time.monotonic() - started
    last, steps_run, seen, _ = modelled
    print("steps run: %d; the run did: %s" % (steps_run, ", ".join(
        "%s %d" % (what, seen[what]) for what in sorted(seen))))

    started = time.monotonic()
    with tempfile.TemporaryDirectory() as folder:
        try:
            reports, compared = compare_with_program(options.binary, options.steps, options.keys, None, modelled,
                                                     folder)
        except ProgramFailed as failure:
            print(failure)
            return 1
    program_time = time.monotonic() - started
    if reports:
        print(reports[0])
        return 1
    print("%d pictures agree (model %.2f s, program %.2f s)" % (compared, model_time, program_time))
    print("sha256 %s, %d pixels set" % (hashlib.sha256(last).hexdigest(),
                                        sum(1 for value in last if value)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
