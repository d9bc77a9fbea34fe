#!/usr/bin/env python3
"""What a screen reader says in the real window.

usage: screen_reader.py PROGRAM [--keep]

Starts, all in a temporary folder and gone at the end: an X server, a
session bus of its own and the accessibility bus under it, Orca with its
debug log on, speaking through a speech server that makes no sound (braille
off), a window manager, and PROGRAM (the window). Presses keys with xdotool and checks the sentences Orca would speak,
read from its log. Exit status 0 when every case holds, 1 when one does not,
77 (a skip) only when Orca cannot start here or no PID namespace of its own
can be made for it. --keep leaves the folder.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WAIT = 15.0  # seconds for one sentence; Orca answers a key in well under one

# Orca opens its debug log with the default buffering and writes it only in
# blocks; this hook, on a private PYTHONPATH, opens that one file line by line
# so that each sentence can be read as it is logged.
SITECUSTOMIZE = '''
import builtins, os
_open = builtins.open
_log = os.environ.get("OM7_ORCA_LOG")
def _open_log_by_line(file, mode="r", buffering=-1, *args, **kwargs):
    if _log and file == _log and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)
builtins.open = _open_log_by_line
'''

# A speech server that makes no sound. Orca logs every sentence it gives its
# speech server, but with speech disabled it returns from most of its
# presentation calls (messages, announcements, flat review) before it logs
# them; with this server speech stays on, so the log holds what a user hears.
SILENT_SPEECH = '''
from orca import speechserver


class SpeechServer(speechserver.SpeechServer):
    _active = None

    @staticmethod
    def getFactoryName():
        return "Silent"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.get_speech_server()]

    @staticmethod
    def get_speech_server(info=None):
        if SpeechServer._active is None:
            SpeechServer._active = SpeechServer()
        return SpeechServer._active

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._active = None

    def get_info(self):
        return ["Silent", "silent"]

    def getVoiceFamilies(self):
        return []

    def list_output_modules(self):
        return []

    def getOutputModule(self):
        return ""

    def say_all(self, utterance_iterator, progress_callback):
        for context, _acss in utterance_iterator:
            progress_callback(context, speechserver.SayAllContext.PROGRESS)
            progress_callback(context, speechserver.SayAllContext.COMPLETED)

    # Orca 43 names them in camel case.
    getSpeechServer = get_speech_server
    getInfo = get_info
    sayAll = say_all
'''

# Orca's own settings file: speech on, through the silent server. Whatever
# it leaves out keeps Orca's default.
ORCA_SETTINGS = {
    "general": {
        "enableSpeech": True,
        "speechServerFactory": "om7silentspeech",
        "speechServerInfo": None,
        "enableBraille": False,
        "profile": ["Default", "default"],
        "activeProfile": ["Default", "default"],
        "startingProfile": ["Default", "default"],
    },
    "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}},
    "pronunciations": {},
    "keybindings": {},
}

SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(voice=\w+)?\[?\{")


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


class Log:
    """Orca's debug log, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.partial = ""
        self.offset = 0

    def poll(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                chunk = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        text = self.partial + chunk
        parts = text.split("\n")
        self.partial = parts.pop()
        self.lines.extend(parts)

    def mark(self):
        self.poll()
        return len(self.lines)

    def settle(self, quiet=0.4, timeout=3.0):
        """Waits until Orca has logged nothing for `quiet` seconds. Orca 48
        handles focus events before selection events, so a selection event
        of a page change long past can otherwise come after the next key
        and move its focus back to the tab."""
        end = time.monotonic() + timeout
        count, still = self.mark(), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = self.mark()
            if now != count:
                count, still = now, time.monotonic()
            elif time.monotonic() - still >= quiet:
                return

    def spoken(self, since=0):
        self.poll()
        return [m.group(1) for line in self.lines[since:] for m in [SPOKEN.search(line)] if m]

    def wait_line(self, pattern, since=0, timeout=WAIT, alive=None):
        wanted = re.compile(pattern)
        end = time.monotonic() + timeout
        while True:
            self.poll()
            for line in self.lines[since:]:
                if wanted.search(line):
                    return line
            if alive and not alive():
                return None
            if time.monotonic() > end:
                return None
            time.sleep(0.05)

    def wait_spoken(self, pattern, since, timeout=WAIT):
        """The first sentence since `since` that matches; fails after timeout."""
        wanted = re.compile(pattern)
        end = time.monotonic() + timeout
        while True:
            for sentence in self.spoken(since):
                if wanted.search(sentence):
                    return sentence
            if time.monotonic() > end:
                raise Failed("Orca did not say /%s/; it said %r" % (pattern, self.spoken(since)))
            time.sleep(0.05)


class Session:
    def __init__(self, program, folder, own_x_sockets=False):
        self.program = program
        self.folder = folder
        # X servers of other namespaces share /tmp: with a socket folder of
        # its own the server needs no lock file, and cannot take another's
        # display for stale (their processes are not seen from here).
        self.own_x_sockets = own_x_sockets
        self.procs = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "AT_SPI_", "XDG_", "QT_", "GTK_", "WAYLAND"))
                    and k not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER")}
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                     "XDG_RUNTIME_DIR"):
            path = os.path.join(folder, name.lower())
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        self.home = self.env["HOME"]
        # Nothing reaches the machine's own settings store.
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.env["NO_AT_BRIDGE"] = "0"
        self.log = Log(os.path.join(folder, "orca.log"))

    def spawn(self, name, argv, env=None, **kwargs):
        out = open(os.path.join(self.folder, name + ".out"), "w")
        proc = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True, **kwargs)
        proc.name = name
        self.procs.append(proc)
        return proc

    def read_fd_line(self, fd, what):
        data = b""
        end = time.monotonic() + 10
        while not data.endswith(b"\n"):
            if time.monotonic() > end:
                raise Failed("no %s within 10 s" % what)
            chunk = os.read(fd, 1000)
            if not chunk:
                break
            data += chunk
        os.close(fd)
        return data.decode().strip()

    def start(self):
        # The X server picks a free display and says which.
        r, w = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                            "-auth", "/dev/null"] + (["-nolock"] if self.own_x_sockets else []), pass_fds=[w])
        os.close(w)
        self.env["DISPLAY"] = ":" + self.read_fd_line(r, "X display")

        bus = os.path.join(self.folder, "bus")
        r, w = os.pipe()
        self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus,
                            "--print-address=%d" % w], pass_fds=[w])
        os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.read_fd_line(r, "session bus")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise Skipped("no %s (at-spi2-core)" % launcher)
        self.spawn("at-spi-bus", [launcher, "--launch-immediately"])
        self.spawn("openbox", ["openbox"])

        site = os.path.join(self.folder, "site")
        os.makedirs(site)
        with open(os.path.join(site, "sitecustomize.py"), "w") as f:
            f.write(SITECUSTOMIZE)
        with open(os.path.join(site, "om7silentspeech.py"), "w") as f:
            f.write(SILENT_SPEECH)
        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump(ORCA_SETTINGS, f)
        orca_env = dict(self.env, PYTHONPATH=site, OM7_ORCA_LOG=self.log.path)
        orca = self.spawn("orca", ["orca", "--user-prefs", prefs, "--disable", "braille",
                                   "--debug", "--debug-file=" + self.log.path], env=orca_env)
        if not self.log.wait_line(r"ORCA: Starting (registry|Atspi main event loop)", timeout=30, alive=lambda: orca.poll() is None):
            raise Skipped("Orca did not start: " + self.tail("orca"))
        if not self.log.wait_line(r"SPEECH: Using speech server factory: om7silentspeech", timeout=1):
            raise Failed("Orca did not take the silent speech server")

        app_env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        since = self.log.mark()
        # The file dialogs start in the working folder: the session's own.
        self.app = self.spawn("xrom7k", [self.program], env=app_env, cwd=self.home)
        if not self.log.wait_line(r"(?i)Changing locus ?of ?focus .* to \[page tab", since, timeout=30,
                                  alive=lambda: self.app.poll() is None):
            raise Failed("the window never had the focus: " + self.tail("xrom7k"))

    def tail(self, name, lines=15):
        try:
            with open(os.path.join(self.folder, name + ".out"), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def press(self, keys):
        """Presses keys (xdotool names), once Orca is idle, and returns the
        log's mark before them."""
        self.log.settle()
        since = self.log.mark()
        result = subprocess.run(["xdotool", "key", "--delay", "80"] + keys.split(), env=self.env,
                                capture_output=True, text=True)
        if result.returncode:
            raise Failed("xdotool key %s: %s" % (keys, result.stderr))
        return since

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for proc in self.procs:
            try:
                proc.wait(3)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()


def orca_major():
    out = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    found = re.search(r"(\d+)\.\d+", out)
    return int(found.group(1)) if found else 0


def check(session, report):
    log = session.log

    def case(name, keys, *patterns, absent=None, also=None, once=None):
        """Presses keys and waits for each pattern to be spoken. `absent`
        must not be spoken; each of `once` is heard exactly once, also when
        a little more time has passed (what a burst of changes gives)."""
        since = session.press(keys) if keys else 0
        if also:
            # Either spoken, or the line that shows the reader was told.
            line = log.wait_line("SPEECH OUTPUT: '.*(%s)|%s" % (patterns[0], also), since)
            if not line:
                raise Failed("%s: Orca neither said nor was told /%s/; it said %r"
                             % (name, patterns[0], log.spoken(since)))
            patterns = ()
        said = [log.wait_spoken(p, since) for p in patterns]
        said += [log.wait_spoken(p, since) for p in once or ()]
        # What else it says comes with the same events; a short grace for it,
        # longer for what must not come twice.
        time.sleep(1.5 if once else 0.3)
        for pattern in once or ():
            heard = [sentence for sentence in log.spoken(since) if re.search(pattern, sentence)]
            if len(heard) != 1:
                raise Failed("%s: Orca said /%s/ %d times: %r" % (name, pattern, len(heard), heard))
        if absent:
            for sentence in log.spoken(since):
                if re.search(absent, sentence):
                    raise Failed("%s: Orca said %r" % (name, sentence))
        report.append((name, keys, [s for s in log.spoken(since) if not s.endswith(" ")]))
        return said

    case("start-up", "", r"page tab")
    case("Ctrl+Tab to Metering", "ctrl+Tab", r"^Metering page tab")
    # Orca 43 says the value as a sentence of its own, Orca 48 after the role.
    # Entering a page names the page, not the stack that holds the pages;
    # Orca 48 says no container for a drop-down it enters (only its label,
    # role and value), so there the picture below shows the page's name.
    page = [r"^Metering panel"] if orca_major() < 48 else []
    case("Tab onto a drop-down", "Tab", *page, r"^Current Transformer Primary: combo box",
         r"(^|combo box )5\.?$", absent=r"layered pane")
    case("Down on a drop-down", "Down", r"^10\.?$")
    case("Ctrl+Tab from a drop-down", "ctrl+Tab", r"^Configuration page tab", absent=r"^15\.?$")
    case("Ctrl+Shift+Tab back", "ctrl+shift+Tab", r"^Metering page tab")
    case("Ctrl+Page Down twice to Alarm1", "ctrl+Next ctrl+Next", r"^Alarm1 page tab")
    # Each level reads out the voltages it gives, on Tab, in "where am I"
    # and in flat review; a change is heard once, after the value, by name.
    since = session.press("Tab " * 9)
    log.wait_spoken(r"^Alarm1 Reset Threshold:? combo box", since)
    case("Tab onto a level", "Tab", r"^Alarm1 Overvoltage:? combo box",
         r"Alarm1 overvoltage: trip 126\.0 V, reset 126\.0 V")
    case("a level change on Alarm1", "Down", r"(^|combo box )110\.?$",
         once=[r"^(notification )?Alarm1 overvoltage: trip 132\.0 V, reset 132\.0 V\.?$"])
    case("fast arrows on a level", "Down Down Down", r"(^|combo box )125\.?$",
         once=[r"Alarm1 overvoltage: trip 150\.0 V, reset 150\.0 V"], absent=r"trip 1[34][48]\.0 V")
    case("where am I on a level", "KP_Enter", r"Alarm1 overvoltage: trip 150\.0 V, reset 150\.0 V")
    # Typing "60" into the ratio is one burst: the final values, once, for
    # every level the ratio moves, never those of a ratio of 6 on the way.
    case("Ctrl+Page Up twice to Metering", "ctrl+Prior ctrl+Prior", r"^Metering page tab")
    since = session.press("Tab Tab")
    log.wait_spoken(r"^Voltage Transformer Ratio:? combo box", since)
    case("typing 60 into the ratio", "6 0", r"(^|combo box )60\.?$",
         once=[r"Alarm1 overvoltage: trip 9000 V, reset 9000 V\. .*Alarm2 overvoltage: trip 7560 V, reset 7560 V"],
         absent=r"756\.0|900\.0")
    # Alarm2 has not been shown yet: flat review still finds its voltages.
    case("Ctrl+Page Down thrice to Alarm2", "ctrl+Next ctrl+Next ctrl+Next", r"^Alarm2 page tab")
    since = session.press("Tab")
    log.wait_spoken(r"^Alarm2 Activation: Current Phase Loss", since)
    flat = session.press("KP_Up")
    log.wait_line(r"SPEECH OUTPUT", flat, timeout=5)
    for _ in range(25):
        if any(re.search(r"Trip: +7560V +Reset: +7560V|Alarm2 overvoltage: trip 7560 V", sentence)
               for sentence in log.spoken(flat)):
            break
        # Each line read before the next key, also when Orca is slow.
        log.wait_line(r"SPEECH OUTPUT", session.press("KP_Page_Up"), timeout=5)
    else:
        # Orca 48 may keep a page it asked about while hidden as "not
        # visible" (Qt tells it the page shows, never that it is visible),
        # and flat review then skips the whole page; Orca 48 clears that
        # only for unnamed fillers. Reported, not failed, there.
        if orca_major() < 48:
            raise Failed("flat review on Alarm2 never read its voltages; it read %r" % log.spoken(flat))
        report.append(("flat review on Alarm2", "KP_Up KP_Page_Up...",
                       ["NOT READ (page kept as not visible): %r" % log.spoken(flat)]))
    report.append(("flat review on Alarm2", "KP_Up KP_Page_Up...",
                   [s for s in log.spoken(flat) if re.search("Trip|trip", s)]))
    case("Ctrl+Page Down past the last page", "ctrl+Next ctrl+Next", r"^Switches page tab")
    case("Tab into the picture", "Tab", r"^Switches panel", r"^Position 1, switch 1: System Wiring check box (not )?checked",
         absent=r"layered pane")
    case("Down in the picture", "Down", r"^Position 1, switch 2: Frequency Selection check box checked")
    case("Space on a switch", "space", r"^not checked")
    case("Space again", "space", r"^checked")
    case("Shift+F1 on a switch", "shift+F1", r"Position 1, switch 2: Frequency Selection, ON")
    # The about box is read as it opens: its title, then its labels, the
    # version among them.
    case("Help/About", "alt+h a", r"^XR OM7000 Configuration Utility dialog", r"Version 1\.03",
         r"Switch settings for the XR OM7000")
    # Every dialog after the save prompt is heard, however the prompt was
    # answered, and nothing of the main window comes between the menu, the
    # prompt and the dialogs that follow.
    between = r"UNTITLED\.OM7( frame)?\.?$|page tab|check box"
    case("OK closes the about box", "Return", r"page tab|check box")
    case("File/Open asks first", "alt+f o", r"^Save changes to configuration\?", r"^Yes (push )?button",
         absent=between)
    case("Tab, Return: No", "Tab Return", r"^Open dialog", r"^File name:? text", absent=between)
    case("Escape closes it", "Escape", r"page tab|check box")
    case("No by its key", "alt+f o n", r"^Open dialog", r"^File name:? text", absent=between)
    case("Escape closes it again", "Escape", r"page tab|check box")
    since = session.press("alt+f o")
    log.wait_spoken(r"^Yes (push )?button", since)
    case("Return: Yes, save first", "Return", r"^Save As dialog", r"^File name:? text", absent=between)
    case("a name, Return", "a Return", r"^(alert )?Information", r"^Configuration saved to .*a\.om7", absent=between)
    case("OK, then the Open dialog", "Return", r"^Open dialog", r"^File name:? text", absent=between)
    case("Escape closes the Open dialog", "Escape", r"page tab|check box")
    # Help by ear: the contents alone, not the whole file as one utterance;
    # Tab speaks a link's text, Enter opens its topic alone, heard by title.
    case("Help/Contents", "alt+h c", r"^XR OM7000 Configuration Utility Help\.?$", absent=r"three-phase power meter")
    case("Tab to a link", "Tab", r"What the utility does link")
    case("Enter on the link", "Return", r"^(notification )?What the utility does\.?$", absent=r"Getting started")


X_SOCKETS = "/tmp/.X11-unix"


def own_x_sockets():
    """A folder of X sockets of this namespace's own, where its mounts are
    private (never in a chroot's namespace, whose mounts may reach the
    machine's)."""
    if not os.path.isdir(X_SOCKETS):
        try:
            os.mkdir(X_SOCKETS)
            os.chmod(X_SOCKETS, 0o1777)  # as an X server makes it
        except OSError:
            return False
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777,size=1m,nosuid,nodev", "om7-x11", X_SOCKETS],
                          capture_output=True).returncode == 0


def run_inside(program, keep, private_mounts):
    folder = tempfile.mkdtemp(prefix="om7-screen-reader-")
    own_sockets = private_mounts and own_x_sockets()
    session = Session(program, folder, own_sockets)
    report = []
    status = 0
    try:
        session.start()
        check(session, report)
    except Skipped as why:
        print("SKIP:", why)
        status = SKIP
    except Failed as why:
        print("FAIL:", why)
        status = 1
    finally:
        session.stop()
        if own_sockets:
            subprocess.run(["umount", X_SOCKETS], capture_output=True)
        for name, keys, said in report:
            print("%-34s %-28s %s" % (name, keys or "-", " | ".join(said)))
        if status == 1:
            print("--- window output\n" + session.tail("xrom7k"))
            print("--- kept in", folder)
            keep = True
        if keep:
            print("kept", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return status


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(argv[1])
    keep = "--keep" in argv
    if "--inside" in argv:
        # Only as the first process of a namespace of its own: Orca ends, or
        # will not start beside, any other Orca of its user, and other runs
        # of this test may be going on at the same time.
        if os.getpid() != 1:
            print("SKIP: --inside runs only as the first process of its own PID namespace")
            return SKIP
        return run_inside(program, keep, "--private-mounts" in argv)
    for tool in ("orca", "Xvfb", "dbus-daemon", "xdotool", "openbox", "unshare"):
        if not shutil.which(tool):
            print("SKIP: no %s (scripts/install-deps --test installs it)" % tool)
            return SKIP
    # In a PID namespace of its own, with its own /proc, so that Orca sees no
    # other Orca, and whatever the session started ends with it. The test
    # becomes unshare itself: when it is killed (a time limit), --kill-child
    # ends the namespace and everything in it. In a chroot, whose root is no
    # mount point, unshare cannot make the mounts private; there the new
    # /proc goes on a /proc made private first, so that nothing reaches the
    # machine's own mounts.
    own = [sys.executable, os.path.abspath(__file__), program, "--inside"] + (["--keep"] if keep else [])
    own_proc = "mount --make-private /proc && mount -t proc -o nosuid,nodev,noexec proc /proc"
    for unshare, then in (
            (["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"], None),
            (["unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "--kill-child"], None),
            (["unshare", "--pid", "--fork", "--mount", "--propagation", "unchanged", "--kill-child"], own_proc)):
        probe = unshare + (["sh", "-c", then] if then else ["true"])
        if subprocess.run(probe, capture_output=True).returncode == 0:
            sys.stdout.flush()
            if then:
                os.execvp(unshare[0], unshare + ["sh", "-c", then + ' && exec "$@"', "sh"] + own)
            # unshare makes the new namespace's mounts private.
            os.execvp(unshare[0], unshare + own + ["--private-mounts"])
    print("SKIP: no PID namespace can be made here (unshare --pid --fork --mount-proc)")
    return SKIP

if __name__ == "__main__":
    sys.exit(main(sys.argv))
