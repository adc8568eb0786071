"""The sound the desktop scenarios hear: samples read from a WAV or a raw capture, the stretches
of sound between silences, and the square-wave tones in them found from their zero crossings
(frequency estimators are useless on square waves), held against the tones of a run's --wav."""

import struct
import wave

from x_session import check

RATE = 48000
# Samples this close to zero are silence; this many of them in a row part two runs of tones.
QUIET_LEVEL = 50
SILENCE_BETWEEN_RUNS = RATE // 200


def raw_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack(f"<{len(data) // 2}h", data)


def wave_samples(path):
    with wave.open(path) as w:
        check(w.getframerate() == RATE and w.getnchannels() == 1 and w.getsampwidth() == 2, "unexpected WAV format")
        data = w.readframes(w.getnframes())
    return struct.unpack(f"<{len(data) // 2}h", data)


def sounding_runs(samples):
    """(first, end) of each stretch of sound between silences."""
    runs, first, last, quiet = [], None, 0, 0
    for i, v in enumerate(samples):
        if abs(v) > QUIET_LEVEL:
            if first is None:
                first = i
            quiet, last = 0, i
        elif first is not None:
            quiet += 1
            if quiet >= SILENCE_BETWEEN_RUNS:
                runs.append((first, last + 1))
                first = None
    if first is not None:
        runs.append((first, last + 1))
    return runs


def level_changes(samples, first, end, threshold):
    """Times, in samples and interpolated, where the wave passes from one level to the other."""
    times, level, sign_change = [], 0, None
    for i in range(first + 1, end):
        if (samples[i - 1] < 0) != (samples[i] < 0):
            sign_change = i
        now = 1 if samples[i] > threshold else -1 if samples[i] < -threshold else level
        if now != level and level != 0 and sign_change is not None:
            a, b = samples[sign_change - 1], samples[sign_change]
            times.append(sign_change - 1 + a / (a - b))
        level = now
    return times


def tones(samples):
    """The tones as runs between silences, each run a list of (frequency, seconds): consecutive
    half-cycles of one length make one tone. Zero crossings, since the waves are square."""
    threshold = max(map(abs, samples), default=0) / 4
    result = []
    for first, end in sounding_runs(samples):
        times = level_changes(samples, first, end, threshold)
        halves = [b - a for a, b in zip(times, times[1:])]
        groups, current, total = [], [], 0.0
        for k, half in enumerate(halves):
            if current and abs(half - total / len(current)) > 0.02 * half:
                groups.append(current)
                current, total = [], 0.0
            current.append(k)
            total += half
        groups.append(current)
        run = []
        for group in groups:
            if len(group) >= 4:  # the half-cycle where one tone joins the next belongs to neither
                span = times[group[-1] + 1] - times[group[0]]
                run.append((RATE * len(group) / span / 2, span / RATE))
        if run:
            result.append(run)
    return result


def describe(runs):
    return " | ".join(" ".join(f"{f:.1f} Hz {t * 1000:.0f} ms" for f, t in run) for run in runs)


def check_same_tones(heard, reference, what, lengths_within, same_run=True):
    """`heard` plays the tones of `reference` at their pitches and lengths until one of them ends
    (the end may cut the last run short). Within one run of the program, runs of tones are joined
    as in the reference: no gaps inside a run; separate runs of the program may part them
    differently, so then only the order of the tones counts."""
    message = f"{what}: {describe(heard)} for {describe(reference)}"
    if not same_run:
        heard, reference = [sum(heard, [])], [sum(reference, [])]
    check(sum(map(len, heard)) >= 3, f"{message}: too few tones")
    count = min(len(heard), len(reference))
    check(abs(len(heard) - len(reference)) <= 1, f"{message}: runs of tones missing or split")
    for index in range(count):
        played, wanted = heard[index], reference[index]
        last = index == count - 1
        check(len(played) == len(wanted) or last, f"{message}: a run's tones differ")
        compared = min(len(played), len(wanted))
        for tone in range(compared):
            (frequency, length), (wanted_frequency, wanted_length) = played[tone], wanted[tone]
            check(abs(frequency - wanted_frequency) <= wanted_frequency * 0.005, f"{message}: a pitch differs")
            cut = last and tone == compared - 1
            check(abs(length - wanted_length) <= lengths_within or cut, f"{message}: a tone's length differs")
