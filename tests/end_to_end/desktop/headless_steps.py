"""The headless pictures of a run, every step of it in one go, to hold what a window showed
against: the run recorded as a GIF at 50 steps and 50 frames a second, frame k of which shows
step k."""

import subprocess

from x_session import check

RASTER = (640, 480)
RATE = "50"


def step_pictures(binary, options, last_step, path):
    """The RGB picture after each step from 0 (start-up) to `last_step`, in order, of a headless
    run with `options`, recorded at `path`."""
    subprocess.run([binary, "--headless", *options, "--steps", str(last_step + 1), "--pace", RATE,
                    "--record", path, "--record-fps", RATE], stdin=subprocess.DEVNULL, check=True, timeout=120)
    # The GIF holds a changed picture once, for as long as it stands: decoded at its rate, each
    # frame is one step again.
    decoder = subprocess.Popen(["ffmpeg", "-v", "error", "-i", path, "-vf", "fps=" + RATE,
                                "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    size = 3 * RASTER[0] * RASTER[1]
    try:
        for _ in range(last_step + 1):
            picture = decoder.stdout.read(size)
            check(len(picture) == size, "the headless recording ended early")
            yield picture
    finally:
        decoder.kill()
        decoder.wait()
