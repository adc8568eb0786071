"""An X server with several monitors, for the tests that need them: Xorg with its dummy video
driver, whose virtual outputs xrandr turns on side by side. Xvfb cannot stand in: it has one
output, and SDL counts outputs (a monitor made with xrandr --setmonitor is not a display to it).

Xorg is run only as root, without input devices of its own (xdotool's keys and pointer come
through the XTEST extension) and without switching virtual terminals."""

import os
import shutil
import subprocess
import tempfile

from xvfb import display_given

CONFIG = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
"""


class XorgFailed(Exception):
    pass


def runs_here():
    """Whether this user may run the server: Xorg with the dummy driver is run only as root."""
    return os.geteuid() == 0


def missing_tool():
    """What the server needs that this machine lacks (scripts/install-deps installs it), or None."""
    if shutil.which("Xorg") is None:
        return "Xorg (xserver-xorg-core) is not installed"
    if not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        return "the dummy video driver (xserver-xorg-video-dummy) is not installed"
    if shutil.which("xrandr") is None:
        return "xrandr (x11-xserver-utils) is not installed"
    return None


class XorgDummy:
    """`monitors` is a list of (width, height), laid left to right on outputs DUMMY0, DUMMY1..."""

    def __init__(self, monitors):
        self.monitors = monitors

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="trazolin-xorg-")
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as f:
            f.write(CONFIG)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_end), "-config", config, "-logfile", os.path.join(self.folder, "log"),
             "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts", "-keeptty"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            self.display = display_given(read_end, f"Xorg (log in {self.folder})", XorgFailed)
            self.lay_out()
        except BaseException:
            self.__exit__()
            raise
        finally:
            os.close(read_end)
        return self

    def xrandr(self, *words):
        done = subprocess.run(["xrandr", *words], env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                              text=True, timeout=20)
        if done.returncode != 0:
            raise XorgFailed(f"xrandr {' '.join(words)}: {done.stderr.strip()}")
        return done.stdout

    def lay_out(self):
        x = 0
        for number, (width, height) in enumerate(self.monitors):
            output, mode = f"DUMMY{number}", f"{width}x{height}"
            if mode not in self.xrandr("--query"):
                raise XorgFailed(f"the dummy driver has no mode {mode}")
            # Every output lists the modes of the first; the others must be told they have them.
            if number > 0:
                self.xrandr("--addmode", output, mode)
            self.xrandr("--output", output, "--mode", mode, "--pos", f"{x}x0")
            x += width
        # Until a client asks the server to look at its outputs again, those just turned on are
        # missing from what SDL reads; listing the monitors makes it look.
        listed = self.xrandr("--listmonitors").splitlines()
        if listed[0] != f"Monitors: {len(self.monitors)}":
            raise XorgFailed(f"xrandr lists {listed}")

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
