#!/usr/bin/env python3
"""Closing the game's window, on a real X display under a window manager.

Starts Xvfb on a free display and openbox on it, then runs the game in a window twice and closes
it each time a different way:
- from outside: `xdotool windowclose` destroys the X window under the game;
- through the window manager: alt+F4, which openbox turns into a WM_DELETE_WINDOW message.
Each run must end by itself with exit 0 within a few seconds of the close (a game that hangs in
its window's teardown, or ends on an X error, fails). Then it runs one-frame games a few times: each
quits right after its first frame, which can be while the sound device is still being found on its
own thread (it must still end).

Exits 77 (skipped) where Xvfb, openbox or xdotool is missing.
Usage: window_close_test.py GAME
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
START_SECONDS = 60  # for the window to open and the window manager to focus it (a loaded machine)
EXIT_SECONDS = 10  # from the close to the game's exit
TOOLS = ("Xvfb", "openbox", "xdotool")

# Only what the test needs of the window manager: alt+F4 closes the focused window.
OPENBOX_CONFIG = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</openbox_config>
"""

# The session bus library keeps a buffer past SDL's shutdown on purpose (others may still use the
# bus); that is not the game's leak.
LSAN_SUPPRESSIONS = "leak:libdbus-1.so\n"


def start_display(folder):
    """(Xvfb process, display name) on a display number the server picks itself."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1080x1920x24", "-nolisten",
                               "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              cwd=folder)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        server.wait()
        sys.exit("window_close_test: Xvfb did not start")
    return server, f":{number}"


def xdotool(env, *args):
    """xdotool's output, or None when it fails (no such window yet, nothing focused)."""
    result = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def wait_for_focused_window(env, game):
    """The game's X window once the window manager has mapped and focused it, else None."""
    deadline = time.monotonic() + START_SECONDS
    shown_at = None
    while time.monotonic() < deadline and game.poll() is None:
        windows = (xdotool(env, "search", "--onlyvisible", "--pid", str(game.pid)) or "").split()
        focused = xdotool(env, "getactivewindow")
        if focused in windows:
            return focused
        if windows:
            # A window mapped before the window manager was up on a loaded machine is managed but not
            # focused: ask for it, as a click on it would.
            shown_at = shown_at or time.monotonic()
            if time.monotonic() - shown_at > 2:
                xdotool(env, "windowactivate", windows[0])
                shown_at = time.monotonic()
        time.sleep(0.2)
    return None


def close_once(env, game_path, how, folder):
    """Runs the game, closes its window `how`; an error text, or None when it exited 0 in time."""
    data = tempfile.mkdtemp(dir=folder)
    log_path = os.path.join(folder, f"{how}.log")
    with open(log_path, "w") as log:
        game = subprocess.Popen([game_path, "--data-dir", data, "--log-level", "info"], env=env, stdout=log,
                                stderr=subprocess.STDOUT)
    try:
        window = wait_for_focused_window(env, game)
        if window is None:
            return f"the game's window was not shown and focused within {START_SECONDS} s"
        time.sleep(0.5)  # a few frames drawn
        if how == "windowclose":
            xdotool(env, "windowclose", window)
        else:
            xdotool(env, "key", "alt+F4")
        closed = time.monotonic()
        try:
            code = game.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            return f"the game was still running {EXIT_SECONDS} s after the close"
        print(f"{how}: exit {code} {time.monotonic() - closed:.2f} s after the close")
        return None if code == 0 else f"the game exited {code}"
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


def one_frame_runs(env, game_path, folder, runs=4):
    """Runs the game for one frame `runs` times; an error text, or None when each exited 0 in time."""
    for run in range(runs):
        data = tempfile.mkdtemp(dir=folder)
        with open(os.path.join(folder, "one frame.log"), "w") as log:
            try:
                code = subprocess.run([game_path, "--data-dir", data, "--log-level", "info", "--frames", "1"], env=env,
                                      stdout=log, stderr=subprocess.STDOUT, timeout=START_SECONDS).returncode
            except subprocess.TimeoutExpired:
                return f"run {run + 1}: a one-frame run was still going after {START_SECONDS} s"
        if code != 0:
            return f"run {run + 1}: a one-frame run exited {code}"
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"window_close_test: skipped, not installed: {', '.join(missing)}")
        return SKIP
    game_path = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        config = os.path.join(folder, "openbox.xml")
        with open(config, "w") as f:
            f.write(OPENBOX_CONFIG)
        suppressions = os.path.join(folder, "lsan.supp")
        with open(suppressions, "w") as f:
            f.write(LSAN_SUPPRESSIONS)
        server, display = start_display(folder)
        env = dict(os.environ, DISPLAY=display, HOME=folder, XDG_CONFIG_HOME=folder)
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
        manager_log = open(os.path.join(folder, "openbox.log"), "w")
        manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file", config], env=env,
                                   stdout=manager_log, stderr=subprocess.STDOUT)
        failures = []
        try:
            for how in ("windowclose", "alt+F4", "one frame"):
                error = (one_frame_runs(env, game_path, folder) if how == "one frame" else
                         close_once(env, game_path, how, folder))
                if error:
                    with open(os.path.join(folder, f"{how}.log")) as f:
                        tail = f.read()[-4000:]
                    if manager.poll() is not None:
                        manager_log.flush()
                        with open(os.path.join(folder, "openbox.log")) as f:
                            tail += f"\n--- the window manager exited {manager.returncode} ---\n" + f.read()[-2000:]
                    failures.append(f"{how}: {error}\n--- the game's output (end) ---\n{tail}")
        finally:
            manager.kill()
            manager.wait()
            manager_log.close()
            server.kill()
            server.wait()
    for failure in failures:
        print(f"window_close_test: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
