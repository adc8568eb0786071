#!/usr/bin/env python3
"""The desktop's sound through a real sound server: a PulseAudio daemon of the test's own with a
null sink, whose monitor parec records while the program plays a run with bounce tones in a
window of an X server of its own. Every tone heard must have the pitch and length of the one the
run's --wav holds, and sound within 60 ms of the step that asked for it (the median); no gap may
open inside a tone, even while a parallel build loads every processor. The figures are printed.

    sound_server.py --binary PATH [--source-dir DIR]

The run's clock is tied to real time by its end: SIGTERM, sent while a tone sounds, stops that
tone at once, and the --wav shows where on the run's clock it stopped. Each chunk that parec
hands over is stamped on arrival, which ties the recording to real time within a few ms.
"""

import argparse
import array
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from tone_analysis import QUIET_LEVEL, RATE, check_same_tones, sounding_runs, tones, wave_samples
from x_session import Failure, check, program_env
from xvfb import Xvfb, XvfbFailed

SEED = "33"  # a run whose first ten seconds hold a dozen tones
LATENCY_LIMIT = 0.060
# A stretch of near-silence this long inside a sounding run is a gap: the band-limited square
# wave passes zero in far less.
GAP_SAMPLES = RATE // 2000
TONES_WANTED = 9
SILENCE_SECONDS = 180  # longer than the test
# A tone may come out this much longer or shorter than --wav has it: where the device's pace
# drifts from the run's clock, or a decision comes late, a tone gains or loses whole cycles. A
# loaded machine may hold the sound back further, and the stream then catches up inside a tone
# (as the disk driver's test allows too), without a gap.
LENGTH_TOLERANCE = {"idle": 0.020, "loaded": 0.050}


class SoundServer:
    """A PulseAudio daemon in a folder of its own, reached through its own socket."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        self.env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder, PULSE_SERVER="unix:" + self.socket,
                        PULSE_RUNTIME_PATH=os.path.join(folder, "runtime"),
                        PULSE_STATE_PATH=os.path.join(folder, "state"))

    def __enter__(self):
        self.log = open(os.path.join(self.folder, "pulseaudio.log"), "wb")
        # -n: no default modules, so no real device is looked for and the sink never sleeps.
        # Without rewinds, a stream that runs dry is heard as the gap it leaves, and the monitor
        # records exactly what was played.
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.socket}",
             f"--load=module-null-sink sink_name=trazolin rate={RATE} channels=1 norewinds=1"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise Failure(f"PulseAudio did not start (log in {self.folder})")
            time.sleep(0.05)
        # An idle null sink sleeps for its default latency of 2 s, and sees a new stream's wish
        # for less only when it wakes, where a sound card's sink would see it at once: a stream
        # of silence, once the sink has woken to it, keeps it at 50 ms.
        silence = os.path.join(self.folder, "silence.raw")
        with open(silence, "wb") as f:
            f.write(bytes(2 * RATE * SILENCE_SECONDS))
        self.silence = subprocess.Popen(
            ["pacat", "--playback", "-d", "trazolin", f"--rate={RATE}", "--channels=1", "--format=s16le", "--raw",
             "--latency-msec=50", silence], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        while self.sink_latency() > 0.1:
            if time.monotonic() > deadline + 5:
                self.__exit__()
                raise Failure(f"the null sink kept a latency of {self.sink_latency():.3f} s")
            time.sleep(0.1)
        return self

    def sink_latency(self):
        sinks = subprocess.run(["pactl", "list", "sinks"], env=self.env, capture_output=True, text=True).stdout
        for line in sinks.splitlines():
            words = line.split()
            if words[:1] == ["Latency:"]:
                return int(words[1]) / 1e6
        return float("inf")

    def __exit__(self, *exc):
        if getattr(self, "silence", None) is not None:
            self.silence.kill()
            self.silence.wait(10)
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


class Recording:
    """The sink's monitor, as parec hands it over, each chunk stamped with its arrival."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "-d", "trazolin.monitor", f"--rate={RATE}", "--channels=1", "--format=s16le", "--raw",
             "--latency-msec=5"], env=server.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.chunks = []  # (arrival, bytes)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        fd = self.process.stdout.fileno()
        while True:
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                return
            self.chunks.append((time.monotonic(), chunk))

    def so_far(self):
        data = b"".join(chunk for _, chunk in list(self.chunks))
        return memoryview(data[:len(data) // 2 * 2]).cast("h")

    def sounding_now(self, within=0.03):
        """Whether what arrived in the last `within` seconds holds sound."""
        now = time.monotonic()
        recent = b"".join(chunk for arrival, chunk in self.chunks[-20:] if now - arrival <= within)
        samples = memoryview(recent)[:len(recent) // 2 * 2].cast("h")
        return any(abs(v) > QUIET_LEVEL for v in samples)

    def stop(self):
        """The samples, and the real time of the first one."""
        self.process.terminate()
        self.process.wait(10)
        self.reader.join(10)
        data = b"".join(chunk for _, chunk in self.chunks)
        data = data[:len(data) // 2 * 2]
        # A chunk arrives after its last sample was recorded, never before: the earliest
        # arrival against the samples before it ties sample 0 to real time.
        start, total = None, 0
        for arrival, chunk in self.chunks:
            total += len(chunk) // 2
            estimate = arrival - total / RATE
            start = estimate if start is None else min(start, estimate)
        return list(memoryview(data).cast("h")), start


def processors():
    """The processors this test may run on (fewer than the machine's under taskset or a cgroup)."""
    return len(os.sched_getaffinity(0)) or 2


def busy_processors(seconds=0.5):
    """How many processors' worth of work the machine is doing now, from /proc/stat."""
    def times():
        with open("/proc/stat") as f:
            values = [int(v) for v in f.readline().split()[1:]]
        return sum(values), values[3] + values[4]  # all, idle and waiting for I/O

    total, idle = times()
    time.sleep(seconds)
    total_after, idle_after = times()
    share = 1 - (idle_after - idle) / max(1, total_after - total)
    return share * processors()


class ParallelBuild:
    """A build that keeps every processor busy: the project's own sources compiled again and
    again, by as many compilers as there are processors not busy already (one at least), so
    that a machine that others load as well is loaded as much as a build would load it. The
    compilers run a little below the ordinary priority (nice 10): the test's own sound server
    has none of the realtime priority that a desktop's has, and would otherwise be the one
    starved."""

    def __init__(self, source_dir, folder):
        sources = sorted(glob.glob(os.path.join(source_dir, "src", "runtime", "*.cpp")) +
                         glob.glob(os.path.join(source_dir, "src", "animator", "*.cpp")))
        check(sources, f"no sources under {source_dir}")
        available = processors()
        self.count = max(1, available - round(busy_processors()))
        print(f"loaded: a parallel build of {self.count} compilers on {available} processors")
        self.jobs = []
        for job in range(self.count):
            source = sources[job % len(sources)]
            out = os.path.join(folder, f"build-{job}.o")
            # Below the sound's own priority, as on a desktop, where the sound server runs above
            # a build; the program itself keeps the ordinary priority a user's program has.
            command = f"while :; do nice -n 10 g++ -std=c++20 -O2 -I{source_dir}/src -c {source} -o {out}; done"
            self.jobs.append(subprocess.Popen(["sh", "-c", command], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, start_new_session=True))
        time.sleep(1.0)  # the compilers under way

    def stop(self):
        for job in self.jobs:
            os.killpg(job.pid, signal.SIGKILL)
            job.wait()


def pauses_inside(samples, first, end):
    """Stretches of near-silence of GAP_SAMPLES or more between `first` and `end`."""
    pauses, quiet = 0, 0
    for v in samples[first:end]:
        if abs(v) <= QUIET_LEVEL:
            quiet += 1
            pauses += quiet == GAP_SAMPLES
        else:
            quiet = 0
    return pauses


def gaps_heard(heard, heard_runs, played, played_runs):
    """Pauses heard inside a run of tones that the run did not play (the player may leave a few
    ms between two tones of a run), and runs of tones heard in more pieces than were played."""
    gaps = max(0, len(heard_runs) - len(played_runs))
    for (heard_first, heard_end), (played_first, played_end) in zip(heard_runs, played_runs):
        gaps += max(0, pauses_inside(heard, heard_first, heard_end) - pauses_inside(played, played_first, played_end))
    return gaps


def play(args, server, display, directory, name):
    """One run through the sound server, checked; the latencies of its tones."""
    wav = os.path.join(directory, f"{name}.wav")
    env = program_env(display, server.env, SDL_AUDIODRIVER="pulseaudio")
    recording = Recording(server)
    time.sleep(0.3)
    run = subprocess.Popen([args.binary, "--window", "--scale", "1", "--tones", "--seed", SEED, "--wav", wav],
                           env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        # Enough tones; then the end, while one sounds.
        deadline = time.monotonic() + 30
        while len(sounding_runs(recording.so_far())) < TONES_WANTED:
            check(time.monotonic() < deadline and run.poll() is None, f"{name}: too few tones came")
            time.sleep(0.5)
        # The end comes just after a tone begins to be heard, well inside it.
        while recording.sounding_now():
            check(time.monotonic() < deadline, f"{name}: no silence came")
            time.sleep(0.002)
        while not recording.sounding_now(within=0.005):
            check(time.monotonic() < deadline, f"{name}: no tone to end in")
            time.sleep(0.001)
        ended_at = time.monotonic()
        run.send_signal(signal.SIGTERM)
        _, errors = run.communicate(timeout=10)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
    time.sleep(0.2)
    heard, heard_start = recording.stop()
    with open(os.path.join(directory, f"{name}-heard.raw"), "wb") as f:
        f.write(memoryview(array.array("h", heard)))
    check(run.returncode in (0, -signal.SIGTERM), f"{name}: exit status {run.returncode}")
    check(errors == b"", f"{name}: standard error holds {errors!r}")

    played = wave_samples(wav)
    played_runs = sounding_runs(played)
    played_tones, heard_tones = tones(played), tones(heard)
    # The last tone stopped where SIGTERM came, which ties the run's clock to real time.
    check(played_tones and played_tones[-1][-1][1] < 0.25, f"{name}: the end came after the last tone")
    run_start = ended_at - played_runs[-1][1] / RATE
    heard_runs = sounding_runs(heard)
    # The last tone, cut by the end, is left out.
    whole = len(played_runs) - 1
    gaps = gaps_heard(heard, heard_runs, played, played_runs)
    latencies = [heard_start + heard_first / RATE - (run_start + played_first / RATE)
                 for (heard_first, _), (played_first, _) in zip(heard_runs, played_runs[:whole])]
    lengths = [abs(h[1] - p[1]) for hr, pr in zip(heard_tones[:whole], played_tones[:whole]) for h, p in zip(hr, pr)]
    print(f"{name}: {len(latencies)} runs of tones; onset after the step that asked for it: median "
          f"{statistics.median(latencies) * 1000:.1f} ms, from {min(latencies) * 1000:.1f} to "
          f"{max(latencies) * 1000:.1f} ms; tone lengths within {max(lengths, default=0) * 1000:.1f} ms of --wav; "
          f"{gaps} gaps inside tones")
    check(len(heard_runs) >= whole, f"{name}: {len(heard_runs)} runs of tones heard, {len(played_runs)} played")
    check(gaps == 0, f"{name}: {gaps} gaps inside tones")
    check_same_tones(heard_tones, played_tones, f"{name}: the tones heard", LENGTH_TOLERANCE[name])
    return latencies


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source-dir", default=os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    parser.add_argument("--keep", action="store_true", help="keep the files of the run")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    directory = tempfile.mkdtemp(prefix="trazolin-sound-server-")
    try:
        with Xvfb() as x_server, SoundServer(directory) as server:
            latencies = play(args, server, x_server.display, directory, "idle")
            build = ParallelBuild(os.path.abspath(args.source_dir), directory)
            try:
                loaded_latencies = play(args, server, x_server.display, directory, "loaded")
            finally:
                build.stop()
        for name, figures in (("idle", latencies), ("loaded", loaded_latencies)):
            median = statistics.median(figures)
            check(0 <= median <= LATENCY_LIMIT, f"{name}: the median onset is {median * 1000:.1f} ms after its step")
    except (Failure, XvfbFailed, subprocess.SubprocessError, FileNotFoundError) as failure:
        print(f"FAILED sound server: {failure} (files in {directory})", file=sys.stderr)
        return 1
    print("passed sound server")
    if not args.keep:
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
