"""A Wayland compositor of its own for a test: sway with its headless backend and the pixman
renderer, no input devices and no XWayland. sway refuses to run as root, so as root it runs as
`nobody`, with a runtime folder (its sockets, its HOME) of its own that the test's clients reach
too."""

import glob
import json
import os
import shutil
import subprocess
import tempfile
import time


class SwayFailed(Exception):
    pass


class Sway:
    def __init__(self, outputs=((1280, 1024),), config=()):
        """`outputs` are the monitors' sizes, laid side by side from the left; `config` more lines
        of sway's configuration."""
        self.outputs = list(outputs)
        x, lines = 0, ["xwayland disable"]
        for number, (width, height) in enumerate(self.outputs, start=1):
            lines.append(f"output HEADLESS-{number} resolution {width}x{height} position {x} 0")
            x += width
        self.config = lines + list(config)

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="trazolin-sway-")
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("\n".join(self.config) + "\n")
        os.chmod(config, 0o644)
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chown(self.folder, 65534, 65534)
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder, "XDG_RUNTIME_DIR": self.folder,
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_HEADLESS_OUTPUTS": str(len(self.outputs))}
        self.log = open(os.path.join(self.folder, "sway.log"), "wb")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        try:
            self._wait_for_sockets()
            self._wait_for_outputs()
        except SwayFailed:
            self.__exit__()
            raise
        return self

    def _wait_for_sockets(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise SwayFailed(f"sway ended at once (status {self.process.returncode}); see {self.log.name}")
            displays = [p for p in glob.glob(os.path.join(self.folder, "wayland-*")) if not p.endswith(".lock")]
            ipc = glob.glob(os.path.join(self.folder, "sway-ipc.*.sock"))
            if displays and ipc:
                self.wayland_display = os.path.basename(displays[0])
                self.ipc = ipc[0]
                return
            time.sleep(0.05)
        raise SwayFailed("sway gave no Wayland socket in time")

    def _wait_for_outputs(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                outputs = self.message("get_outputs")
            except subprocess.SubprocessError:
                outputs = []
            if len([o for o in outputs if o.get("active")]) == len(self.outputs):
                return
            time.sleep(0.05)
        raise SwayFailed("sway's outputs did not come up")

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def env(self, base=None):
        """The environment of a client of this compositor (from `base`, else this one's): no X
        display, no sound, nothing chosen for SDL."""
        env = dict(os.environ if base is None else base)
        for name in ("DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "XSCREENSAVER_WINDOW", "WAYLAND_SOCKET"):
            env.pop(name, None)
        env.update(WAYLAND_DISPLAY=self.wayland_display, XDG_RUNTIME_DIR=self.folder, SWAYSOCK=self.ipc,
                   SDL_AUDIODRIVER="dummy")
        return env

    def message(self, kind, *words):
        """The JSON answer of swaymsg -t KIND [WORDS]."""
        out = subprocess.run(["swaymsg", "-r", "-t", kind, *words], env=self.env(), capture_output=True,
                             text=True, timeout=10, check=True).stdout
        return json.loads(out) if out.strip() else None

    def command(self, *words):
        return self.message("command", *words)

    def windows(self):
        """Every application window, each as sway's tree node with the name of its output."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("type") in ("con", "floating_con") and node.get("shell"):
                found.append(dict(node, output=output))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.message("get_tree"), None)
        return found

    def type(self, *words):
        """wtype with these words (give it -s pauses: a key typed before the client has bound the
        keyboard is lost)."""
        subprocess.run(["wtype", *words], env=self.env(), check=True, timeout=30)

    def screenshot(self, path, rect=None):
        """The whole layout, or `rect` (x, y, width, height) of it, as a PNG file."""
        where = ["-g", "{},{} {}x{}".format(*rect)] if rect else []
        subprocess.run(["grim", "-t", "png", *where, path], env=self.env(), check=True, timeout=30)
