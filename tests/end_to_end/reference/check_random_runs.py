#!/usr/bin/env python3
"""Numbered random runs of the program, each held pixel by pixel against the model.

check_random_runs.py TRAZOLIN_BINARY [--cases FIRST-LAST | --case N] [--jobs J] [--keep DIR]

Case N draws, from N alone, a seed, a step count and a key script: keys at random steps, some
held for hundreds of steps to drive the shape into an edge, some several at one step, and now
and then a key that ends the run (with or without a step count). The model and the headless
program run it, and every picture is compared: the last, and each one that a renewal clears.
Prints one line for each case that differs, and how to replay it; `--case N` replays case N
alone, with its key script, its command line and the whole first difference (`--keep DIR` keeps
its files). Exit 0 when every case agrees, 1 otherwise.
"""

import argparse
import os
import sys
import tempfile
import time
from collections import Counter, namedtuple
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from animator_model import SEED_START, run_model  # noqa: E402
from check_picture import ProgramFailed, compare_with_program, program_command  # noqa: E402

MOVES = ("8", "2", "4", "6")
# Keys that end the run: a capital of a used letter, a space, Esc, Ctrl+C and the Up arrow.
ENDING_KEYS = ("N", "C", "q", "\\x20", "\\x1b", "\\x03", "\\x00\\x48")
# The runs stay short, the model being plain Python: a few thousand steps at most.
LONGEST_RUN = 4000

MASK = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15


def mixed(z):
    """SplitMix64's finaliser: 64 bits in, 64 well-mixed bits out."""
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return z ^ (z >> 31)


class CaseDraws:
    """The draws of one case: SplitMix64, the same on every Python. It starts from the case
    number mixed, so that no case's draws are another's shifted by a few."""

    def __init__(self, case):
        self.state = mixed((case * GOLDEN) & MASK)

    def below(self, n):
        self.state = (self.state + GOLDEN) & MASK
        return mixed(self.state) % n

    def one_of(self, choices):
        return choices[self.below(len(choices))]


class Case:
    """A run drawn from its number: seed (None for the program's own start), steps (None when a
    key ends it), and the key script as (step, key token) lines."""

    def __init__(self, number):
        self.number = number
        draw = CaseDraws(number)
        self.seed = None if draw.below(8) == 0 else draw.below(1 << 24)
        length = 1 + draw.below(LONGEST_RUN)
        keys = []
        for _ in range(draw.below(12)):
            step = 1 + draw.below(length)
            kind = draw.below(10)
            if kind < 5:
                keys.append((step, draw.one_of(MOVES)))
            elif kind < 7:
                # Held: the key repeats at every step, into an edge and along it.
                key = draw.one_of(MOVES)
                keys += [(step + k, key) for k in range(20 + draw.below(700))]
            else:
                keys.append((step, draw.one_of(("5", "n", "c"))))
            if draw.below(6) == 0:
                keys.append((step, draw.one_of(MOVES + ("5", "n", "c"))))  # two keys in one step
        self.steps = length
        if draw.below(5) == 0:
            keys.append((1 + draw.below(length), draw.one_of(ENDING_KEYS)))
            if draw.below(2) == 0:
                self.steps = None
        self.keys = sorted(keys, key=lambda entry: entry[0])  # stable: one step's keys keep their order

    def describe(self):
        seed = "the program's own seed" if self.seed is None else "seed %d" % self.seed
        steps = "until its ending key" if self.steps is None else "%d steps" % self.steps
        return "%s, %s, %d keys" % (seed, steps, len(self.keys))

    def key_text(self):
        return "".join("%d %s\n" % entry for entry in self.keys)

    def key_bytes(self):
        """The script as the model takes it: (step, key bytes)."""
        def as_bytes(token):
            if token.startswith("\\x"):
                return bytes(int(token[at + 2:at + 4], 16) for at in range(0, len(token), 4))
            return token.encode("ascii")
        return [(step, as_bytes(token)) for step, token in self.keys]


def one_line(report):
    """The first difference, on one line: its count and the first pixel."""
    lines = report.splitlines()
    return lines[0] + (" " + lines[1].strip() if len(lines) > 1 else "")


# How a case went: its report is None when it agrees, else the whole of its first difference.
Result = namedtuple("Result", "case report seen steps pictures model_seconds program_seconds")


def check_case(binary, number, folder):
    case = Case(number)
    keys = os.path.join(folder, "case%d.keys" % number)
    with open(keys, "w", encoding="ascii") as stream:
        stream.write(case.key_text())
    started = time.monotonic()
    try:
        modelled = run_model(case.steps, case.key_bytes(), SEED_START if case.seed is None else case.seed)
    except (ArithmeticError, ValueError) as failure:
        return Result(case, "the model refused the run: %r" % failure, Counter(), 0, 0, 0, 0)
    model_time = time.monotonic() - started
    started = time.monotonic()
    try:
        reports, compared = compare_with_program(binary, case.steps, keys, case.seed, modelled, folder,
                                                 runs_at_once=1)
    except ProgramFailed as failure:
        reports, compared = [str(failure)], 0
    return Result(case, reports[0] if reports else None, modelled[2], modelled[1], compared, model_time,
                  time.monotonic() - started)


def check_in_own_folder(binary, number):
    with tempfile.TemporaryDirectory() as folder:
        return check_case(binary, number, folder)


def case_range(text):
    first, _, last = text.partition("-")
    first, last = int(first), int(last or first)
    if not 1 <= first <= last:
        raise argparse.ArgumentTypeError("cases are FIRST-LAST, from 1")
    return range(first, last + 1)


def replay(binary, number, keep):
    """Case N alone, all said about it; its key script and pictures kept in `keep` if given."""
    if keep is None:
        with tempfile.TemporaryDirectory() as folder:
            return replay_in(binary, number, folder, kept=False)
    os.makedirs(keep, exist_ok=True)
    return replay_in(binary, number, keep, kept=True)


def replay_in(binary, number, folder, kept):
    result = check_case(binary, number, folder)
    keys = os.path.join(folder, "case%d.keys" % number)
    print("case %d: %s; its key script%s:" % (number, result.case.describe(), ", " + keys if kept else ""))
    sys.stdout.write(result.case.key_text())
    print("the program: %s" % " ".join(program_command(binary, result.case.steps, keys, result.case.seed,
                                                       os.path.join(folder, "picture.png"))))
    print("the run did: %s" % ", ".join("%s %d" % (what, result.seen[what]) for what in sorted(result.seen)))
    if result.report:
        print(result.report)
        return 1
    print("%d pictures agree after %d steps (model %.2f s, program %.2f s)" % (
        result.pictures, result.steps, result.model_seconds, result.program_seconds))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    chosen = parser.add_mutually_exclusive_group()
    chosen.add_argument("--cases", type=case_range, default=case_range("1-100"), help="FIRST-LAST (default 1-100)")
    chosen.add_argument("--case", type=int, help="replay case N alone, and say all about it")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--keep", help="with --case: the folder for its key script and pictures")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    if options.case is not None:
        return replay(binary, options.case, options.keep)

    started = time.monotonic()
    failed, steps, pictures, did = 0, 0, 0, Counter()
    with ProcessPoolExecutor(max_workers=options.jobs) as pool:
        results = pool.map(check_in_own_folder, [binary] * len(options.cases), options.cases)
        for result in results:
            steps += result.steps
            pictures += result.pictures
            did.update(result.seen)
            if result.report:
                failed += 1
                print("case %d: %s: %s (replay: %s %s --case %d)" % (
                    result.case.number, result.case.describe(), one_line(result.report), sys.argv[0],
                    options.binary, result.case.number), flush=True)
    cases = "cases %d to %d" % (options.cases[0], options.cases[-1])
    print("the runs did: %s" % ", ".join("%s %d" % (what, did[what]) for what in sorted(did)))
    if failed:
        print("%d of %d random runs differ (%s)" % (failed, len(options.cases), cases))
        return 1
    print("%d random runs agree, %s: %d steps, %d pictures, in %.1f s" % (
        len(options.cases), cases, steps, pictures, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
