"""An X server of its own for a test or a measurement: Xvfb on a free display, which it reports
through -displayfd, with -noreset so that the lock states stay as the caller leaves them."""

import os
import select
import subprocess
import time


class XvfbFailed(Exception):
    pass


def display_given(read_end, server, failure, timeout=20):
    """The display, as ":N", that an X server started with -displayfd writes to `read_end`;
    raises `failure` when it gives none in time."""
    number = b""
    deadline = time.monotonic() + timeout
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            raise failure(f"{server} did not start")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise failure(f"{server} ended before it gave its display")
        number += chunk
    return ":" + number.decode().strip()


class Xvfb:
    def __init__(self, screen="1280x1024x24", extra=()):
        self.arguments = ["-screen", "0", screen, "-nolisten", "tcp", "-noreset", *extra]

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), *self.arguments],
                pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            os.close(read_end)
            raise XvfbFailed("Xvfb is not installed (scripts/install-deps installs it)")
        finally:
            os.close(write_end)
        try:
            self.display = display_given(read_end, "Xvfb", XvfbFailed)
        except XvfbFailed:
            self.process.kill()
            self.process.wait()
            raise
        finally:
            os.close(read_end)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(10)
