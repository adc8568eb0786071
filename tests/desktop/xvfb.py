"""An X server of its own for a test or a measurement: Xvfb on a free display, which it reports
through -displayfd, with -noreset so that the lock states stay as the caller leaves them."""

import os
import select
import subprocess
import time


class XvfbFailed(Exception):
    pass


class Xvfb:
    def __init__(self, screen="1280x1024x24", extra=()):
        self.arguments = ["-screen", "0", screen, "-nolisten", "tcp", "-noreset", *extra]

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), *self.arguments],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
                if not ready:
                    raise XvfbFailed("Xvfb did not start")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise XvfbFailed("Xvfb ended before it gave its display")
                number += chunk
        except XvfbFailed:
            self.process.kill()
            self.process.wait()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(10)
