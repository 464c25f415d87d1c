#!/usr/bin/env python3
"""Walks the Standalone as a user would, under an X display, and screenshots each step.

A manual/QA tool, not a CI test. Run it under Xvfb:

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 tools/standalone-walk.py --walk account
    xvfb-run -a -s "-screen 0 1280x1024x24" python3 tools/standalone-walk.py --walk effects

It starts the service stand-in (tools/service-standin) and the Standalone with a fresh user,
machine and home folder of its own, finds controls through the screen map the Standalone
writes when LUMENARA_SCREEN_MAP names a file (positions, names and titles of everything shown,
menu rows included), and drives them with xdotool: a move that waits for the pointer to arrive,
a short pause so JUCE sees the pointer enter, then the click. Screenshots go to --shots.

Walks:
  account  sign up, sign in, user strip and profile, news, update panel, library tree and
           clip preview, audio search, sign out, stand-in stopped (the offline box)
  effects  each effect loaded into a slot from the slot's menu (one the menu does not offer
           through a saved session, as a host restores it), its editor opened, a control
           moved, the Standalone quit (state saved) and the saved state rendered with
           lumenara-render --load-state, once before and once after the move
  offline  the browser's search with the stand-in stopped (the offline box) and started again
  library  a preset loaded from the browser, then the library tree with its presets and a pack
           open, the pointer wandering over the rows for --minutes; says whether the Standalone
           is still there and how many requests the stand-in received meanwhile, by endpoint
  sizes    the main window at its opening size, dragged by the editor's corner to its smallest
           and to its largest size (run on a screen of 3840x2400 for the 2.5x size)
  modrow   the synthesizer's modulator row filled with "+" until it greys at the processor's
           limit, with shots at 12 and 27 slots and at the limit (scrolled to its start and its
           end), then a restart, after which every slot is back
  mixmods  the "Mix Mods" panel: its parameter chooser, its list open, and the filter
           envelope's Attack chosen from it
  glitch   the Glitch Machine in the first slot (its two volumes' names), the Compressor in the
           second (its name beside the menu arrow), then another preset that empties both
  fit      the main window on a small screen (run on 1280x720): whether it fits with its
           keyboard and resize corner, at its opening and its smallest size
  library-pages  the Library's audio search for "loop" through the stand-in's pages forwards
           and back, Return on the same text, a search with no match, the stand-in stopped
  dialogs  a dialog closed by a click beside it, by its title strip and by "X", each followed
           by a click on the menu button that must open it; "Change Colors" and its chooser
  account-form  sign-up with two different passwords, sign-in by Return, the user strip, the
           update panel, its product's name and "Download" with no web browser (no finished
           child left behind)
  small-controls  the browser's search with no match, the SFZ chooser, the plug-in list, a
           dialog's "X"
  close-windows  each effect of --effects chosen in the first slot from its menu, its editor
           opened, its mix (or first) knob dragged and its window closed by its close button,
           --rounds times each; fails when the Standalone ends on the way
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def log(*words):
    print("[walk]", *words, flush=True)


class Entry:
    def __init__(self, fields):
        self.x, self.y, self.w, self.h, self.depth = (int(v) for v in fields[:5])
        self.cls = fields[5] if len(fields) > 5 else ""
        self.name = fields[6] if len(fields) > 6 else ""
        self.title = fields[7] if len(fields) > 7 else ""

    @property
    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def __repr__(self):
        return "%s %s/%s @%d,%d %dx%d" % (self.cls, self.name, self.title, self.x, self.y, self.w, self.h)


# A row of an open popup menu (a control elsewhere may carry the same words).
MENU_ROW = "juce::PopupMenu::HelperClasses::ItemComponent"


class Standalone:
    """The Standalone process and the display it runs on."""

    def __init__(self, binary, env, shots):
        self.binary, self.env, self.shots = binary, env, shots
        self.map_file = env["LUMENARA_SCREEN_MAP"]
        self.process = None

    # -- process ------------------------------------------------------------------------------
    def start(self):
        if os.path.exists(self.map_file):
            os.remove(self.map_file)
        self.process = subprocess.Popen([self.binary], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.wait_for(lambda: self.find(name="menu"), 60, "the editor's menu button")
        time.sleep(1.0)

    def quit(self):
        """Closes the main window as a user does (its close button): the state is saved."""
        for attempt in range(3):
            main = self.find(cls="StandaloneWindow")
            closes = [e for e in self.find_all(name="close", depth=1, inside=main) if main and e.y < main.y + 30]
            if closes:
                self.click(closes[0])
            try:
                self.process.wait(8)
                return
            except subprocess.TimeoutExpired:
                pass
        log("the Standalone did not quit; stopping it")
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(10)

    # -- the screen map -----------------------------------------------------------------------
    def entries(self):
        try:
            with open(self.map_file, encoding="utf-8") as f:
                return [Entry(line.rstrip("\n").split("\t")) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def find_all(self, name=None, title=None, depth=None, inside=None, cls=None, min_width=0):
        found = []
        for e in self.entries():
            if cls is not None and e.cls != cls:
                continue
            if e.w < min_width:
                continue
            if name is not None and e.name != name:
                continue
            if title is not None and e.title != title:
                continue
            if depth is not None and e.depth != depth:
                continue
            if inside is not None and not (inside.x <= e.x < inside.x + inside.w and inside.y <= e.y < inside.y + inside.h):
                continue
            if e.w > 0 and e.h > 0:
                found.append(e)
        return found

    def descendants(self, parent, **kw):
        """What the map lists inside a component: the entries after it that lie deeper. (A
        window over the main window covers controls of it that a search by place would find.)"""
        entries, found, inside = self.entries(), [], False
        for e in entries:
            if inside and e.depth <= parent.depth:
                break
            if inside and all(getattr(e, k) == v for k, v in kw.items()) and e.w > 0 and e.h > 0:
                found.append(e)
            if (e.cls, e.x, e.y, e.w, e.h, e.depth) == (parent.cls, parent.x, parent.y, parent.w, parent.h, parent.depth):
                inside = True
        return found

    def find(self, **kw):
        found = self.find_all(**kw)
        return found[-1] if found else None

    def wait_for(self, condition, seconds=10, what="it"):
        end = time.time() + seconds
        while time.time() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.2)
        raise RuntimeError("waited %ds for %s" % (seconds, what))

    def settle(self, seconds=3):
        """Waits until the map stops changing: a view that has just opened lays itself out."""
        end, last = time.time() + seconds, None
        while time.time() < end:
            now = self.entries_text()
            if now == last:
                return
            last = now
            time.sleep(0.35)

    def entries_text(self):
        try:
            with open(self.map_file, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_find(self, seconds=10, **kw):
        self.wait_for(lambda: self.find(**kw), seconds, repr(kw))
        self.settle()
        return self.wait_for(lambda: self.find(**kw), seconds, repr(kw))

    # -- input --------------------------------------------------------------------------------
    def move(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        time.sleep(0.15)   # JUCE sees the pointer enter before the button goes down

    def click(self, target, dx=0, dy=0, double=False):
        x, y = target.centre if isinstance(target, Entry) else target
        # Two moves: JUCE takes a component as entered only after a motion event inside it.
        self.move(x + dx - 4, y + dy)
        self.move(x + dx, y + dy)
        time.sleep(0.1)
        subprocess.run(["xdotool", "click"] + (["--repeat", "2", "--delay", "80"] if double else []) + ["1"], check=True)
        time.sleep(0.4)

    def click_until(self, find_target, done, seconds=4, attempts=3):
        """Clicks until `done` finds what the click should bring up. A click that lands while
        the application is busy (a request on the message thread) can come too early for a
        view that is still being laid out; the target is found afresh for each attempt."""
        for attempt in range(attempts):
            self.click(find_target())
            try:
                return self.wait_for(done, seconds, "the click's result")
            except RuntimeError:
                if attempt + 1 == attempts:
                    raise

    def drag(self, start, end):
        self.move(*start)
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        steps = 12
        for i in range(1, steps + 1):
            subprocess.run(["xdotool", "mousemove", "--sync", str(start[0] + (end[0] - start[0]) * i // steps),
                            str(start[1] + (end[1] - start[1]) * i // steps)], check=True)
            time.sleep(0.03)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        time.sleep(0.4)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
        time.sleep(0.2)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), check=True)
        time.sleep(0.3)

    def open_menu(self, opener, *path):
        """Clicks what opens a popup menu until its first row shows (a click that lands while
        the window is still settling opens nothing), then walks the menu."""
        for attempt in range(3):
            self.click(self.wait_find(**opener))
            try:
                self.wait_find(seconds=3, title=path[0], cls=MENU_ROW)
                break
            except RuntimeError:
                self.key("Escape")
        self.menu_choose(*path)

    def menu_choose(self, *path):
        """Walks an open popup menu: hovers each submenu row, then clicks the last row."""
        for i, title in enumerate(path):
            try:
                row = self.wait_find(title=title, cls=MENU_ROW)
            except RuntimeError:
                self.key("Escape")   # leaves no menu open for the next step
                raise
            # A popup menu polls the pointer: it highlights a row only after it has seen the pointer
            # move over it, and a click on a row it has not highlighted does nothing.
            x, y = row.centre
            self.move(x - 6, y)
            time.sleep(0.25)
            self.move(x, y)
            time.sleep(0.35)
            if i + 1 < len(path):
                time.sleep(0.5)   # a submenu opens after the pointer rests on its row
            else:
                for attempt in range(3):
                    subprocess.run(["xdotool", "click", "1"], check=True)
                    time.sleep(0.6)
                    if self.find(title=title, cls=MENU_ROW) is None:
                        break

    def menu_choose_row(self, row):
        """Clicks one row of an open popup menu, found beforehand (among rows of one title)."""
        x, y = row.centre
        self.move(x - 6, y)
        time.sleep(0.25)
        self.move(x, y)
        time.sleep(0.35)
        subprocess.run(["xdotool", "click", "1"], check=True)
        time.sleep(0.6)

    # -- pictures -----------------------------------------------------------------------------
    def shot(self, name, area=None):
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name + ".png")
        time.sleep(0.5)
        command = ["import", "-window", "root"]
        if area is not None:
            command += ["-crop", "%dx%d+%d+%d" % (area.w, area.h, area.x, area.y)]
        subprocess.run(command + [path], check=True)
        log("shot", path)
        return path


class Standin:
    def __init__(self, folder):
        self.port_file = os.path.join(folder, "standin-port")
        self.process = None

    def start(self, port=0):
        """Starts the stand-in (again on `port`, when given) and returns its address."""
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.process = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools/service-standin/standin.py"),
                                         "--port", str(port), "--port-file", self.port_file])
        end = time.time() + 20
        while not os.path.exists(self.port_file) and time.time() < end:
            time.sleep(0.1)
        time.sleep(0.1)
        with open(self.port_file) as f:
            self.port = int(f.read().strip())
        return "http://127.0.0.1:%d/" % self.port

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(10)
            self.process = None


# -- the saved state ---------------------------------------------------------------------------
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    """juce::MemoryBlock::fromBase64Encoding: "<size>.<6-bit characters, low bits first>"."""
    size, _, data = text.partition(".")
    out = bytearray(int(size))
    bit = 0
    for c in data:
        value = JUCE_BASE64.index(c)
        for k in range(6):
            if bit + k < len(out) * 8 and value & (1 << k):
                out[(bit + k) // 8] |= 1 << ((bit + k) % 8)
        bit += 6
    return bytes(out)


def juce_base64_encode(data):
    """juce::MemoryBlock::toBase64Encoding, the inverse of juce_base64_decode."""
    bits = len(data) * 8
    chars = []
    for start in range(0, bits, 6):
        value = 0
        for k in range(6):
            bit = start + k
            if bit < bits and data[bit // 8] & (1 << (bit % 8)):
                value |= 1 << k
        chars.append(JUCE_BASE64[value])
    return "%d.%s" % (len(data), "".join(chars))


def session_with_effect(build, home, effect, env):
    """Leaves the Standalone a saved session whose first free slot holds the internal effect,
    as a session saved by a host does: for the effects a slot's menu does not offer."""
    state = os.path.join(home, effect.lower().replace(" ", "-") + "-session.state")
    command = [os.path.join(build, "bin", "lumenara-render"), "--no-midi", "--seconds", "0.1",
               "--effect", effect, "--save-state", state, "-o", os.path.join(home, "session.wav")]
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
    with open(state, "rb") as f:
        encoded = juce_base64_encode(f.read())
    settings = os.path.join(home, ".config", "Lumenara Synth.settings")
    os.makedirs(os.path.dirname(settings), exist_ok=True)
    root = ET.parse(settings).getroot() if os.path.exists(settings) else ET.Element("PROPERTIES")
    for value in list(root.iter("VALUE")):
        if value.get("name") == "filterState":
            root.remove(value)
    ET.SubElement(root, "VALUE", name="filterState", val=encoded)
    ET.ElementTree(root).write(settings, encoding="UTF-8", xml_declaration=True)


def saved_state(home, out_file):
    """Writes the state the Standalone saved on quitting to out_file, for --load-state."""
    settings = os.path.join(home, ".config", "Lumenara Synth.settings")
    tree = ET.parse(settings)
    for value in tree.getroot().iter("VALUE"):
        if value.get("name") == "filterState":
            with open(out_file, "wb") as f:
                f.write(juce_base64_decode(value.get("val")))
            return out_file
    raise RuntimeError("no saved state in " + settings)


def render(build, state, out_wav, env):
    command = [os.path.join(build, "bin", "lumenara-render"), "--load-state", state, "-o", out_wav, "--seconds", "4"]
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
    return out_wav


def wav_difference(a, b):
    """RMS of the difference of two renders relative to the first one's RMS."""
    import wave
    import struct

    def samples(path):
        with wave.open(path) as w:
            frames = w.readframes(w.getnframes())
            width = w.getsampwidth()
        if width == 2:
            return [s / 32768.0 for s in struct.unpack("<%dh" % (len(frames) // 2), frames)]
        if width == 3:
            return [int.from_bytes(frames[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(frames), 3)]
        return list(struct.unpack("<%df" % (len(frames) // 4), frames))

    x, y = samples(a), samples(b)
    n = min(len(x), len(y))
    if n == 0:
        return 0.0, 0.0
    rms = (sum(v * v for v in x[:n]) / n) ** 0.5
    diff = (sum((x[i] - y[i]) ** 2 for i in range(n)) / n) ** 0.5
    return rms, diff


# -- a library with a clip ---------------------------------------------------------------------
def standin_module():
    """The stand-in's own encoders (JUCE's value tree form, WAV bytes), loaded as a module."""
    import importlib.util
    spec = importlib.util.spec_from_file_location("standin", os.path.join(ROOT, "tools/service-standin/standin.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def seed_library(user_root):
    """Gives the fresh user's library one sample, as a scan of a folder of loops leaves it: a
    two-second sine loop in "Walk Loops" and its entry in the library's "Samples" list, so the
    library tree has a clip to preview. Returns the sample's title."""
    standin = standin_module()
    folder = os.path.join(user_root, "Walk Loops")
    os.makedirs(folder, exist_ok=True)
    clip = os.path.join(folder, "walk-loop-330.wav")
    with open(clip, "wb") as f:
        f.write(standin.wav_bytes(330, seconds=2.0))

    title = "walk-loop-330"
    sample = standin.value_tree("Sample", [("title", title), ("filename", title), ("path", clip), ("source", clip),
                                           ("originalFile", clip), ("artist", "Walk Loops")])
    # A list with one child: the child's bytes stand where an empty list ends with none.
    samples = standin.value_tree("Samples", [])[:-1] + standin.compressed_int(1) + sample
    library = os.path.join(user_root, "Library")
    os.makedirs(library, exist_ok=True)
    with open(os.path.join(library, "Samples"), "wb") as f:
        f.write(samples)
    return title


# -- the walks ---------------------------------------------------------------------------------
class Step:
    """Runs one step of a walk; a failing step is reported and the walk goes on."""

    failures = []

    def __init__(self, name):
        self.name = name

    def __enter__(self):
        log("step:", self.name)
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            Step.failures.append("%s: %s" % (self.name, value))
            log("FAILED", self.name, value)
        return True


def submit_unless_signed_in(app, find_button, seconds=8):
    """Return in the form's last field submits it: clicks the form's button only when the
    account's pages have not come up by themselves."""
    signed_in = lambda: app.find(cls="AccountUI::SectionSelector")
    try:
        app.wait_for(signed_in, 3, "the account's pages after Return")
    except RuntimeError:
        app.click_until(find_button, signed_in, seconds=seconds)


def account_walk(app, standin, picture_file, sample_title, scale=1.25):
    with Step("start"):
        app.shot("40-01-start")

    with Step("open the account window"):
        app.open_menu(dict(name="menu"), "Account")
        app.wait_find(cls="LoginLayout")
        app.shot("40-02-account-signed-out")

    def field(form, index):
        """The form's fields lie 30 pixels apart from its top (unnamed, so found by place)."""
        return form.x + form.w // 2, form.y + int((30 + 30 * index + 10) * scale)

    def fill(form, index, text):
        app.click(field(form, index))
        app.type(text)
        app.key("Return")

    with Step("sign up"):
        form = app.wait_find(cls="LoginLayout")
        for index, text in enumerate(["walker@example.org", "walker", "walk-pass-1", "walk-pass-1"]):
            fill(form, index, text)
        app.shot("40-03-sign-up-filled-masked")
        # Return in the last field has submitted the form; "Register" is there only if it has not.
        submit_unless_signed_in(app, lambda: app.find(title="Register", inside=form))
        app.settle()
        app.shot("40-04-signed-up-news")

    def section(index, expect):
        def row():
            selector = app.wait_find(cls="AccountUI::SectionSelector")
            height = selector.h // 3
            return selector.x + selector.w // 2, selector.y + height * index + height // 2
        app.click_until(row, lambda: app.find(cls=expect, inside=app.find(cls="AccountUI")))
        app.settle()

    with Step("sign out from the profile page"):
        section(1, "UserProfileLayout")
        app.shot("40-05-profile")
        app.click_until(lambda: app.wait_find(title="Logout"), lambda: app.find(cls="LoginLayout"))
        app.settle()
        app.shot("40-06-signed-out")

    with Step("sign in"):
        form = app.wait_find(cls="LoginLayout")
        login_tab = app.find(title="Login", inside=form)
        app.click(app.find_all(title="Login", inside=form)[0])
        fill(form, 1, "walker")
        fill(form, 2, "walk-pass-1")
        submit_unless_signed_in(app, lambda: (app.find_all(title="Login", inside=form) or [None])[-1])
        app.settle()
        app.shot("40-07-signed-in-news")

    with Step("profile and picture"):
        section(1, "UserProfileLayout")
        profile = app.wait_find(cls="UserProfileLayout")
        app.shot("40-08-profile")
        picture = app.wait_find(cls="UserImageBox", inside=profile)
        for attempt in range(3):
            app.click(picture)
            try:
                chooser = app.wait_find(cls="juce::FileChooserDialogBox", seconds=4)
                break
            except RuntimeError:
                if attempt == 2:
                    raise
        # JUCE's own file chooser: type the picture's path into its file name box.
        app.shot("40-09-picture-chooser")
        name_box = app.find(cls="juce::TextEditor", inside=chooser)
        app.click(name_box)
        app.key("ctrl+a")
        app.type(picture_file)
        app.key("Return")      # the chooser moves to the file's folder and selects it
        app.key("Return")      # and takes it
        time.sleep(2)
        if app.find(cls="juce::FileChooserDialogBox") is not None:
            app.key("Escape")
            raise RuntimeError("the chooser did not take " + picture_file)
        app.shot("40-10-picture-changed")

    with Step("latest presets page"):
        section(2, "SearchLayout")
        app.shot("40-11-latest-presets")

    with Step("news"):
        section(0, "NewsList")
        app.shot("40-12-news")

    with Step("close the account window"):
        window = app.find(cls="SettingsWindow")
        app.click(app.find(title="X", inside=window))

    with Step("user strip in the editor"):
        strip = app.wait_find(cls="UserLayoutStrip")
        app.shot("40-12b-user-strip", Entry([strip.x - 6, strip.y - 4, 420, 60, 0]))

    with Step("update panel"):
        app.open_menu(dict(name="menu"), "Get Updates")
        app.wait_find(cls="UpdatePanel", seconds=10)
        app.shot("40-13-update-panel")
        window = app.find(cls="SettingsWindow")
        app.click(app.find(title="X", inside=window))

    with Step("library tree and a clip preview"):
        app.open_menu(dict(name="menu"), "Library")
        panel = app.wait_find(cls="LibraryPanel", seconds=10)
        app.shot("40-14-library")
        # Samples, then the folder it is filed under, each opened by the mark at the start of
        # its row; then the clip itself: a press on its row previews it.
        for title, opens in [("Samples", "Walk Loops"), ("Walk Loops", sample_title)]:
            def arrow():
                row = app.wait_find(cls="CustomTreeComponent", title=title)
                return row.x + 6, row.y + row.h // 2
            app.click_until(arrow, lambda: app.find(cls="CustomTreeComponent", title=opens))
        app.click(app.wait_find(cls="CustomTreeComponent", title=sample_title))
        time.sleep(0.5)
        app.shot("40-15-library-clip-previewing", app.find(cls="LibraryPanel"))

    with Step("audio search"):
        search = app.wait_find(cls="AudioSearchUI")
        box = app.find(cls="SearchBox", inside=search)
        app.click(box)
        app.type("beat")
        app.key("Return")
        time.sleep(2)
        app.shot("40-16-audio-search")
        window = app.find(cls="SettingsWindow")
        app.click(app.find(title="X", inside=window))

    with Step("sign out"):
        app.open_menu(dict(name="menu"), "Account")
        section(1, "UserProfileLayout")
        app.click_until(lambda: app.wait_find(title="Logout"), lambda: app.find(cls="LoginLayout"))
        app.settle()
        app.shot("40-17-signed-out-again")
        window = app.find(cls="SettingsWindow")
        app.click(app.find(title="X", inside=window))

    offline_walk(app, standin)


def offline_walk(app, standin):
    """The browser's search with the stand-in stopped (the offline box) and started again."""
    def search_presets(text):
        search = app.wait_find(cls="SearchLayout")
        # The first click after a window closes may only bring the main window to the front.
        app.click(app.find(cls="SearchBox", inside=search))
        time.sleep(0.5)
        app.click(app.find(cls="SearchBox", inside=search))
        app.key("ctrl+a")
        app.type(text)
        app.key("Return")
        time.sleep(1)
        app.key("Tab")        # the box also commits when it loses the focus
        time.sleep(4)
        return app.find(cls="SearchLayout")

    with Step("the stand-in stops: the offline box"):
        standin.stop()
        # A search finds the service gone; the search view then shows the offline box.
        app.shot("40-18-offline-box", search_presets("night"))

    with Step("the stand-in is back: the box goes"):
        standin.start(standin.port)
        app.shot("40-19-online-again", search_presets("standin"))


def library_walk(app, standin_base, minutes, pack="Night Pack", preset="Standin Preset 03"):
    """The library tree left open with a pack expanded, as a user browses it: whatever the tree
    rebuilds meanwhile, the Standalone stays, and it asks the service nothing over and over."""
    import json
    import urllib.request

    def requests():
        with urllib.request.urlopen(standin_base + "_control/requests") as reply:
            return json.load(reply)["requests"]

    def mark(title):
        row = app.wait_find(cls="CustomTreeComponent", title=title)
        return row.x + 6, row.y + row.h // 2

    with Step("load a preset from the browser"):
        row = app.wait_find(cls="SearchCols::PresetColumn::PresetItem", title=preset, seconds=30)
        app.click(row, double=True)
        app.wait_for(lambda: app.find(cls="PresetsComboBox"), 10, "the preset box")
        time.sleep(3)
        app.shot("42-01-preset-loaded")

    with Step("open the library, its presets and " + pack):
        app.open_menu(dict(name="menu"), "Library")
        app.wait_find(cls="LibraryPanel", seconds=10)
        app.click_until(lambda: mark("Presets"), lambda: app.find(cls="CustomTreeComponent", title=pack))
        app.click_until(lambda: mark(pack), lambda: app.find(cls="CustomTreeComponent", title=preset))
        app.shot("42-02-library-pack-open", app.find(cls="LibraryPanel"))

    with Step("the library open for %g minute(s)" % minutes):
        before = len(requests())
        start, i = time.time(), 0
        while time.time() < start + 60 * minutes:
            if app.process.poll() is not None:
                raise RuntimeError("the Standalone ended (%s) after %.0f s" % (app.process.returncode, time.time() - start))
            rows = app.find_all(cls="CustomTreeComponent")
            if rows:
                r = rows[i % len(rows)]
                subprocess.run(["xdotool", "mousemove", str(r.x + 2 + (i % 3) * 20), str(r.y + r.h // 2)], check=True)
            i += 1
            time.sleep(0.1)
        elapsed = time.time() - start
        during = requests()[before:]
        counts = {}
        for r in during:
            counts[r["path"]] = counts.get(r["path"], 0) + 1
        log("the Standalone is still there after %.0f s; %d request(s) meanwhile (%.2f a second): %s"
            % (elapsed, len(during), len(during) / elapsed, counts or "none"))
        app.shot("42-03-library-after", app.find(cls="LibraryPanel"))


# Effects that a new instance has switched off: they pass their input until switched on.
STARTS_SWITCHED_OFF = {"Zestora", "Ruveziriz 5"}
# Effects whose mix is not heard at their defaults, and the control moved instead (dragged
# down): the compressor's threshold lies above most of the rendered tune, so its wet signal
# is nearly its dry one until the threshold comes down.
MOVED_INSTEAD_OF_MIX = {"Compressor": "Threshold", "Envelope Follower": "Threshold"}

# Effects whose output is their input: the envelope follower's envelope is a control signal
# that is never applied to the audio. The move is checked in the saved state instead.
PASSES_AUDIO_UNCHANGED = {"Envelope Follower"}


def saved_value(build, state, effect, control, env):
    """The value the saved state gives the slot's control (a slot shows its effect's first
    four parameters to the host as "(<effect>) <name>"), or None when it is not among them."""
    command = [os.path.join(build, "bin", "lumenara-render"), "--load-state", state, "--list-params",
               "-o", os.path.join(os.path.dirname(state), "unused.wav")]
    listing = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = line.split("\t")
        if len(fields) >= 6 and fields[2] == "(%s) %s" % (effect, control):
            return fields[5]
    return None


def effects_walk(app, build, env, home, shots, effects):
    states = os.path.join(shots, "states")
    os.makedirs(states, exist_ok=True)
    for effect in effects:
        key = effect.lower().replace(" ", "-")
        with Step("load " + effect):
            app.start()
            selector = app.wait_find(cls="EffectSelector")
            # The first slot's menu, sorted by maker (the default), else by category or by name.
            first_slot = lambda: app.find_all(cls="EffectSelector")[0]
            for path in [("Harrowmint Software", effect), ("Native", effect), (effect,)]:
                try:
                    app.click_until(first_slot, lambda: app.find(title=path[0], cls=MENU_ROW), seconds=6)
                    app.menu_choose(*path)
                    break
                except RuntimeError:
                    app.key("Escape")
            else:
                log("no %s from the slot menu (not offered there, or the menu did not answer): "
                    "loading it through a saved session" % effect)
                app.quit()
                session_with_effect(build, home, effect, env)
                app.start()
            app.wait_for(lambda: app.find_all(cls="EffectSelector"), 10, "the slots")
            app.shot("38-%s-slot" % key)

        def open_editor():
            # A click while the window still lays itself out (the preset list arriving) can wait
            # in the queue and land with the next one, opening and closing the editor again; and
            # a loaded machine can take seconds to build an editor's window.
            app.settle(6)
            app.click_until(lambda: app.find_all(name="viewPlugin")[0], lambda: app.find(cls="PluginWindow"),
                            seconds=10)
            window = app.wait_find(cls="PluginWindow", seconds=10)
            return window, app.wait_find(cls="AP_Editor", inside=window)

        with Step("open the editor of " + effect):
            window, editor = open_editor()
            app.shot("38-%s-editor-default" % key, window)
            if effect in STARTS_SWITCHED_OFF:
                # Switched on first, so that the two renders differ only by the move.
                app.click(app.wait_find(cls="VQ_Button", name="Enabled", inside=window))
                app.shot("38-%s-switched-on" % key, window)

        with Step("save and render before the move: " + effect):
            app.quit()
            before = render(build, saved_state(home, os.path.join(states, key + "-before.state")),
                            os.path.join(states, key + "-before.wav"), env)
            app.start()
            window, editor = open_editor()

        with Step("move a control of " + effect):
            # A control that every user hears. A graphic equaliser is flat, so transparent, at its
            # defaults, and its mix changes nothing: its middle bands are drawn down to the
            # bottom, across the bars, as a user draws them. Otherwise the mix turned down, else
            # the first named control up.
            moved = None
            bands = [e for e in app.descendants(window, cls="EQSlider")
                     if e.name.startswith("Freq ") and 200 <= float(e.name[5:]) <= 2000]
            sliders = [e for e in app.descendants(window, cls="VQ_Slider") if e.name not in ("", "-")]
            toggles = sorted(app.descendants(window, cls="juce::DrawableButton", name="controls"), key=lambda e: e.x)
            if not bands and not sliders and toggles:
                # An editor that opens with its controls folded away (the space effect).
                app.click(toggles[0])
                app.settle()
                sliders = [e for e in app.descendants(window, cls="VQ_Slider") if e.name not in ("", "-")]
            rows = app.descendants(window, cls="BandedAudioLevelIndicators")
            if rows:
                # The multiband compressor's middle band, its threshold dragged to the bottom.
                middle = rows[0].y + rows[0].h // 2
                app.drag((rows[0].x + rows[0].w * 9 // 10, middle), (rows[0].x + 2, middle))
                log("dragged the middle band's threshold down")
            elif bands:
                bottom = bands[0].y + bands[0].h - 3
                app.drag((bands[0].centre[0], bottom), (bands[-1].centre[0], bottom))
                log("drew down", bands[0].name, "to", bands[-1].name)
            elif sliders:
                instead = [e for e in sliders if e.name == MOVED_INSTEAD_OF_MIX.get(effect)]
                mix = instead or [e for e in sliders if e.name.lower() in ("mix", "wet", "dry/wet", "wet/dry")]
                slider = mix[0] if mix else sliders[0]
                app.drag(slider.centre, (slider.centre[0], slider.centre[1] + (70 if mix else -70)))
                moved = slider.name
                log("moved", moved)
            else:
                raise RuntimeError("no control in the editor")
            app.shot("38-%s-control-moved" % key, window)

        with Step("smallest size of " + effect):
            corner = app.find(cls="juce::ResizableCornerComponent", inside=window)
            if corner is None:
                raise RuntimeError("the editor window has no resize corner: %r" % app.find_all(inside=window))
            app.drag(corner.centre, (window.x + 40, window.y + 40))
            app.shot("38-%s-editor-smallest" % key, app.wait_find(cls="PluginWindow"))

        with Step("save and render after the move: " + effect):
            app.quit()
            after = render(build, saved_state(home, os.path.join(states, key + "-after.state")),
                           os.path.join(states, key + "-after.wav"), env)
            rms, diff = wav_difference(before, after)
            log("%s: render RMS %.4f, difference after the move %.4f" % (effect, rms, diff))
            if moved is not None:
                values = [saved_value(build, os.path.join(states, key + "-%s.state" % when), effect, moved, env)
                          for when in ("before", "after")]
                log("%s: saved \"%s\" before and after the move: %s -> %s" % (effect, moved, values[0], values[1]))
            if effect in PASSES_AUDIO_UNCHANGED:
                if diff > 1e-4:
                    raise RuntimeError("an effect that passes its audio unchanged changed the render")
                if moved is None or values[0] is None or values[0] == values[1]:
                    raise RuntimeError("the move is not in the saved state")
            elif diff <= 1e-4:
                raise RuntimeError("the move is not heard in the render")


def close_windows_walk(app, effects, rounds):
    app.start()
    first_slot = lambda: app.find_all(cls="EffectSelector")[0]
    for effect in effects:
        with Step("choose " + effect):
            app.click_until(first_slot, lambda: app.find(title="Harrowmint Software", cls=MENU_ROW), seconds=6)
            app.menu_choose("Harrowmint Software", effect)
        for round in range(rounds):
            with Step("open, turn and close the window of %s (%d)" % (effect, round + 1)):
                app.settle(2)
                app.click_until(lambda: app.find_all(name="viewPlugin")[0], lambda: app.find(cls="PluginWindow"),
                                seconds=10)
                window = app.wait_find(cls="PluginWindow", seconds=10)
                sliders = [e for e in app.descendants(window, cls="VQ_Slider") if e.name not in ("", "-")]
                mix = [e for e in sliders if e.name.lower() in ("mix", "wet", "dry/wet", "wet/dry")] or sliders
                if mix:
                    app.drag(mix[0].centre, (mix[0].centre[0], mix[0].centre[1] + 40))
                close = [e for e in app.descendants(window, name="close") if e.y < window.y + 30]
                if not close:
                    raise RuntimeError("the window has no close button: %r" % app.find_all(inside=window))
                app.click(close[0])
                app.wait_for(lambda: app.process.poll() is not None or not app.find(cls="PluginWindow"), 10,
                             "the window to close")
                if app.process.poll() is not None:
                    raise RuntimeError("the Standalone ended (exit %d) as the window closed" % app.process.returncode)
    app.quit()


def sizes_walk(app):
    """The main window at its opening size, dragged by the editor's own corner to the smallest
    size its limits allow and then to the largest (2.5 times the layout, on a screen big enough
    for it), with a shot at each size and the sizes the window and editor took."""
    def sizes(tag):
        window, editor = app.wait_find(cls="StandaloneWindow"), app.wait_find(cls="AP_Editor")
        log("%s: window %dx%d, editor %dx%d" % (tag, window.w, window.h, editor.w, editor.h))
        return window, editor

    def drag_corner_to(point):
        corner = app.wait_find(cls="juce::ResizableCornerComponent", inside=app.find(cls="AP_Editor"))
        app.drag(corner.centre, point)
        time.sleep(1.0)
        app.settle()

    with Step("opening size"):
        window, editor = sizes("opening size")
        app.shot("36-standalone-opening-size", window)

    with Step("smallest size"):
        drag_corner_to((window.x + 60, window.y + 60))
        window, smallest = sizes("smallest size")
        app.shot("36-standalone-smallest", window)

    with Step("largest size"):
        drag_corner_to((window.x + 10000, window.y + 10000))
        window, largest = sizes("largest size")
        log("scale of the largest size: %.2f" % (largest.w / float(smallest.w)))
        app.shot("36-standalone-largest", window)


# -- the modulator row, the Mods panel, the effect slots and a small screen ------------------------
def row_containers(app):
    row = app.wait_find(cls="ModRow")
    return row, app.descendants(row, cls="ModRow::ModContainer")


def modrow_walk(app, shots_at=(12, 27)):
    """Fills the modulator row with "+" as the issue's user did, until "+" adds no more, and
    checks at each shot that every container keeps a width at which its title and switches
    stand apart (100 pixels at the editor's own scale)."""
    def plus():
        row = app.wait_find(cls="ModRow")
        return [e for e in app.descendants(row, cls="juce::TextButton") if e.name == "+"][-1]

    def check_widths(count):
        row, containers = row_containers(app)
        editor = app.find(cls="AP_Editor")
        narrowest = min(c.w for c in containers)
        log("%d slots: %d containers, the narrowest %d pixels wide (editor %dx%d)" % (count, len(containers), narrowest, editor.w, editor.h))
        if narrowest < 90:
            raise RuntimeError("a container %d pixels wide at %d slots" % (narrowest, count))

    def scroll_row(to_end):
        """Drags the row's scroll bar by its thumb, which lies at the other end, to one end."""
        row = app.wait_find(cls="ModRow")
        bar = app.descendants(row, cls="juce::ScrollBar")
        if not bar:
            raise RuntimeError("the row shows no scroll bar")
        bar = bar[0]
        y = bar.y + bar.h // 2
        if to_end:
            app.drag((bar.x + 3, y), (bar.x + bar.w + 60, y))
        else:
            app.drag((bar.x + bar.w - 3, y), (bar.x - 60, y))
        app.settle()

    limit = None
    with Step("fill the modulator row with +"):
        count = len(row_containers(app)[1])
        while True:
            before = count
            app.click(plus())
            try:
                count = app.wait_for(lambda: len(row_containers(app)[1]) if len(row_containers(app)[1]) > before else None, 4,
                                     "a new container")
            except RuntimeError:
                limit = before
                break
            if count in shots_at:
                app.settle()
                check_widths(count)
                app.shot("74b-modrow-%02d-slots" % count, app.find(cls="ModRow"))
        log("+ adds no more at %d slots" % limit)
        check_widths(limit)
        app.shot("74b-modrow-limit-end", app.find(cls="ModRow"))
        scroll_row(to_end=False)
        app.shot("74b-modrow-limit-start", app.find(cls="ModRow"))
        scroll_row(to_end=True)
        app.shot("74b-modrow-limit-scrolled-end", app.find(cls="ModRow"))
        app.shot("74b-modrow-limit-window", app.find(cls="StandaloneWindow"))

    with Step("restart: every slot is back"):
        app.quit()
        app.start()
        app.settle()
        count = len(row_containers(app)[1])
        log("after a restart: %d containers" % count)
        app.shot("74b-modrow-after-restart", app.find(cls="ModRow"))
        if limit is not None and count != limit:
            raise RuntimeError("%d slots before the restart, %d after" % (limit, count))


def mixmods_walk(app):
    """The Mods panel from the main menu's "Mix Mods": its chooser, its list, and the filter
    envelope's Attack (the list's second "Attack") chosen."""
    with Step("open Mix Mods"):
        app.open_menu(dict(name="menu"), "Mods")
        panel = app.wait_find(cls="AutoModLayout")
        chooser = app.wait_find(name="parameters")
        log("chooser %dx%d showing %r" % (chooser.w, chooser.h, chooser.title))
        app.shot("74b-mixmods-panel", app.find(cls="SettingsWindow") or panel)

    with Step("the chooser's list"):
        app.click_until(lambda: app.wait_find(name="parameters"), lambda: app.find(cls=MENU_ROW, title="Attack"))
        app.settle()
        rows = sorted(app.find_all(cls=MENU_ROW), key=lambda e: e.y)
        log("list rows:", ", ".join(e.title for e in rows))
        app.shot("74b-mixmods-list")

    with Step("choose the filter envelope's Attack"):
        height = int(subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True).stdout.split()[1])
        second = lambda: sorted(app.find_all(cls=MENU_ROW, title="Attack"), key=lambda e: e.y)[1:2]
        for attempt in range(20):   # a list taller than the screen scrolls under the wheel
            if second() and second()[0].y + second()[0].h < height - 30:
                break
            app.move(*sorted(app.find_all(cls=MENU_ROW), key=lambda e: e.y)[0].centre)
            subprocess.run(["xdotool", "click", "--repeat", "3", "--delay", "60", "5"], check=True)
            time.sleep(0.4)
        if not second():
            raise RuntimeError("the list shows no second Attack")
        app.shot("74b-mixmods-list-filter-envelope")
        app.menu_choose_row(second()[0])
        app.settle()
        chooser = app.wait_find(name="parameters")
        log("chooser now %dx%d showing %r" % (chooser.w, chooser.h, chooser.title))
        app.shot("74b-mixmods-filter-attack", app.find(cls="SettingsWindow") or app.find(cls="AutoModLayout"))


def glitch_walk(app, preset="Four Preset 1"):
    """The Glitch Machine in the first slot, the Compressor in the second, then a preset that
    leaves the slots empty: no knob of an emptied slot stays a switch (a switch shows no name
    under it)."""
    def slot_menu(index, effect):
        selector = lambda: sorted(app.find_all(cls="EffectSelector"), key=lambda e: e.x)[index]
        app.click_until(selector, lambda: app.find(title="Harrowmint Software", cls=MENU_ROW), seconds=6)
        app.menu_choose("Harrowmint Software", effect)
        app.settle()

    def panels():
        return sorted(app.find_all(cls="EffectPanel"), key=lambda e: e.x)

    def knobs(panel):
        return [e.name for e in app.descendants(panel, cls="VQ_Slider")], len(app.descendants(panel, cls="NameAndValueLabel"))

    with Step("the Glitch Machine in the first slot, the Compressor in the second"):
        slot_menu(0, "Glitch Machine")
        slot_menu(1, "Compressor")
        names, labels = knobs(panels()[0])
        log("the Glitch Machine's knobs:", names)
        if len(set(names)) != len(names):
            raise RuntimeError("two knobs share a name: %s" % names)
        app.shot("74b-glitch-slots", app.find(cls="EffectsRack"))

    with Step("another preset empties the slots"):
        row = app.wait_find(cls="SearchCols::PresetColumn::PresetItem", title=preset, seconds=30)
        app.click(row, double=True)
        app.wait_for(lambda: all(e.name == "-" for e in app.descendants(panels()[0], cls="VQ_Slider")), 10, "the slot emptied")
        app.settle()
        names, labels = knobs(panels()[0])
        log("the emptied slot's knobs:", names, "with", labels, "name labels")
        app.shot("74b-glitch-emptied", app.find(cls="EffectsRack"))
        if labels != len(names):
            raise RuntimeError("%d of the emptied slot's %d knobs show as switches" % (len(names) - labels, len(names)))


def fit_walk(app):
    """The main window on the screen it opens on: whether it fits, with the keyboard's bottom and
    the resize corner on the screen, at its opening size and at its smallest."""
    screen = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True).stdout.split()
    sw, sh = int(screen[0]), int(screen[1])

    def check(tag):
        window, editor = app.wait_find(cls="StandaloneWindow"), app.wait_find(cls="AP_Editor")
        keyboard = app.find(cls="LumenaraSynthUI::KeyboardContainer") or app.find(cls="VQ_MidiKeyboardComponent")
        corner = app.find(cls="juce::ResizableCornerComponent", inside=editor)
        inside = lambda e: e is not None and e.x >= 0 and e.y >= 0 and e.x + e.w <= sw and e.y + e.h <= sh
        log("%s on %dx%d: window %dx%d at %d,%d, editor %dx%d; keyboard on screen: %s, corner on screen: %s"
            % (tag, sw, sh, window.w, window.h, window.x, window.y, editor.w, editor.h, inside(keyboard), inside(corner)))
        if not (inside(window) and inside(keyboard) and inside(corner)):
            raise RuntimeError("%s: the window does not fit the screen" % tag)
        return window, editor

    with Step("opening size"):
        window, editor = check("opening size")
        app.shot("74b-fit-opening", window)

    with Step("smallest size"):
        window, editor = app.wait_find(cls="StandaloneWindow"), app.wait_find(cls="AP_Editor")
        corner = app.wait_find(cls="juce::ResizableCornerComponent", inside=editor)
        app.drag(corner.centre, (window.x + 60, window.y + 60))
        time.sleep(1.0)
        app.settle()
        window, editor = check("smallest size")
        app.shot("74b-fit-smallest", window)


# -- pages, dialogs, forms and small controls ---------------------------------------------------
def standin_fields(base, path):
    """The form fields of every request the stand-in received on an endpoint, oldest first."""
    import json
    import urllib.request
    with urllib.request.urlopen(base + "_control/requests") as reply:
        return [dict(r["fields"]) for r in json.load(reply)["requests"] if r["path"] == path]


def close_dialog(app):
    window = app.find(cls="SettingsWindow")
    if window is not None:
        app.click(app.find(title="X", inside=window))
        app.wait_for(lambda: app.find(cls="SettingsWindow") is None, 5, "the dialog to close")


def search_in(app, box, text):
    """Types into a search box (nothing when text is None: Return on what it holds)."""
    app.click(box)
    if text is not None:
        app.key("ctrl+a")
        app.type(text)
    app.key("Return")


def library_pages_walk(app, standin):
    """The Library's audio search: "loop" (the stand-in has 25, ten a page) through its pages
    forwards and back, Return on the same text, a search that finds nothing, and one with the
    stand-in stopped. The table's rows are not in the screen map: the pages come from the
    stand-in's log, and the shots show them."""
    base = "http://127.0.0.1:%d/" % standin.port
    pages = lambda: [f.get("page") for f in standin_fields(base, "audioclip/search_audio/")]

    def asked(expected, what):
        app.wait_for(lambda: pages() == expected, 10, what)
        time.sleep(1.0)   # the reply on its way to the table
        app.settle()

    with Step("open the Library and search for loop"):
        app.open_menu(dict(name="menu"), "Library")
        search = app.wait_find(cls="AudioSearchUI", seconds=10)
        search_in(app, app.find(cls="SearchBox", inside=search), "loop")
        asked(["1"], "the first page")
        app.shot("44-01-library-loop-page-1", app.find(cls="LibraryPanel"))

    for i, (button, expected) in enumerate([("next >", ["1", "2"]), ("next >", ["1", "2", "3"]),
                                            ("< prev", ["1", "2", "3", "2"])]):
        with Step("%s asks for page %s" % (button, expected[-1])):
            search = app.wait_find(cls="AudioSearchUI")
            app.click(app.wait_find(cls="juce::TextButton", name=button, inside=search))
            asked(expected, "page " + expected[-1])
            app.shot("44-%02d-library-page-%s" % (i + 2, expected[-1]), app.find(cls="LibraryPanel"))

    with Step("Return on the same text searches again"):
        search_in(app, app.find(cls="SearchBox", inside=app.wait_find(cls="AudioSearchUI")), None)
        asked(["1", "2", "3", "2", "1"], "a new search")
        log("pages asked for: %s" % pages())
        app.shot("44-05-library-return-again", app.find(cls="LibraryPanel"))

    with Step("a search that finds nothing says No results"):
        search_in(app, app.find(cls="SearchBox", inside=app.wait_find(cls="AudioSearchUI")), "zzz")
        time.sleep(2)
        app.shot("44-06-library-no-results", app.find(cls="LibraryPanel"))

    with Step("the stand-in stopped: the panel says the service cannot be reached"):
        standin.stop()
        search_in(app, app.find(cls="SearchBox", inside=app.wait_find(cls="AudioSearchUI")), "drum")
        time.sleep(3)
        app.shot("44-07-library-offline", app.find(cls="LibraryPanel"))
        standin.start(standin.port)
        close_dialog(app)


def dialogs_walk(app):
    """Dialogs closed by a click beside them, by their title strip and "X", and by "X": the
    next click on the editor (the main menu button) works the first time. "Change Colors"
    shows its chooser, which stays until a click beside it."""
    def menu_opens_at_once():
        app.click(app.wait_find(name="menu"))
        try:
            app.wait_for(lambda: app.find(cls=MENU_ROW), 3, "the menu")
            return True
        except RuntimeError:
            return False
        finally:
            app.key("Escape")
            time.sleep(0.5)

    for how in ["a click beside it", "a press on its title strip, then X", "X"]:
        with Step("the Library closed by %s: the next click opens the menu" % how):
            app.open_menu(dict(name="menu"), "Library")
            window = app.wait_find(cls="SettingsWindow", seconds=10)
            if how == "a click beside it":
                app.click((max(5, window.x // 2), window.y + window.h // 2))
            else:
                if how != "X":
                    app.click((window.x + 60, window.y + 10))
                    window = app.wait_find(cls="SettingsWindow")
                app.click(app.find(title="X", inside=window))
            app.wait_for(lambda: app.find(cls="LibraryPanel") is None, 5, "the Library to close")
            if not menu_opens_at_once():
                raise RuntimeError("the first click after closing the dialog was lost")

    with Step("Change Colors shows the chooser and keeps it"):
        app.open_menu(dict(name="menu"), "Change Colors")
        time.sleep(1.0)
        chooser = app.wait_find(cls="ColorShifter", seconds=2)
        app.shot("45-01-colour-chooser", Entry([chooser.x - 20, chooser.y - 20, chooser.w + 40, chooser.h + 40, 0]))

    with Step("a click beside the chooser takes it away"):
        main = app.find(cls="StandaloneWindow")
        app.click((main.x + main.w // 2, main.y + 8))
        app.wait_for(lambda: app.find(cls="ColorShifter") is None, 5, "the chooser to go")


def account_form_walk(app, scale=1.25):
    """The sign-up form with two different passwords, sign-in by Return in the password field,
    the user strip signed in, the update panel's installed version, and "Download" with no web
    browser on the machine (the panel says so; no finished child is left behind)."""
    def field(form, index):
        return form.x + form.w // 2, form.y + int((30 + 30 * index + 10) * scale)

    with Step("sign up with two different passwords: the form says so"):
        app.open_menu(dict(name="menu"), "Account")
        form = app.wait_find(cls="LoginLayout")
        app.click(app.find_all(title="Sign Up", inside=form)[0])
        for index, text in enumerate(["walker@example.org", "walker", "walk-pass-1", "walk-pass-2"]):
            app.click(field(form, index))
            app.type(text)
            app.key("Return")
        time.sleep(1.0)
        if app.find(cls="AccountUI::SectionSelector"):
            raise RuntimeError("signed up with two different passwords")
        app.shot("46-01-sign-up-passwords-differ", app.find(cls="SettingsWindow"))

    with Step("sign in with Return in the password field"):
        form = app.wait_find(cls="LoginLayout")
        app.click(app.find_all(title="Login", inside=form)[0])
        app.click(field(form, 1))
        app.key("ctrl+a")
        app.type("ann@example.org")
        app.key("Return")
        app.click(field(form, 2))
        app.key("ctrl+a")   # the password typed for the sign-up is still there
        app.type("correct horse")
        app.key("Return")
        app.wait_for(lambda: app.find(cls="AccountUI::SectionSelector"), 10, "the account's pages")
        app.settle()
        app.shot("46-02-signed-in-by-return", app.find(cls="SettingsWindow"))
        close_dialog(app)

    with Step("the user strip: name, balance and a sign-out button that can be read"):
        strip = app.wait_find(cls="UserLayoutStrip")
        sign_out = [e for e in app.descendants(strip, cls="juce::TextButton") if e.title == "X"]
        log("user strip %dx%d; sign-out button %s" % (strip.w, strip.h, sign_out))
        if not sign_out or sign_out[0].w < 20 or sign_out[0].h < 20:
            raise RuntimeError("the sign-out button is too small: %s" % sign_out)
        app.shot("46-03-user-strip", Entry([strip.x - 6, strip.y - 4, strip.w + 12, strip.h + 8, 0]))

    with Step("Get Updates: the version installed"):
        app.open_menu(dict(name="menu"), "Get Updates")
        panel = app.wait_find(cls="UpdatePanel", seconds=10)
        app.wait_find(cls="juce::TextButton", title="Get Update", inside=panel, seconds=10)
        app.shot("46-04-updates", app.find(cls="SettingsWindow"))

    with Step("the product's name without a browser: a passing message says so, no finished child"):
        panel = app.wait_find(cls="UpdatePanel")
        app.click(app.wait_find(cls="WebLink", inside=panel))
        time.sleep(1)
        app.shot("46-05-updates-name-no-browser")
        time.sleep(4)
        states = subprocess.run(["ps", "--ppid", str(app.process.pid), "-o", "stat=,comm="],
                                capture_output=True, text=True).stdout.split("\n")
        defunct = [line for line in states if line.strip().startswith("Z")]
        if defunct:
            raise RuntimeError("finished children left behind: %s" % defunct)

    with Step("Download without a browser: the panel says so and leaves no finished child"):
        panel = app.wait_find(cls="UpdatePanel")
        app.click(app.wait_find(cls="juce::TextButton", title="Get Update", inside=panel))
        time.sleep(5)
        app.shot("46-06-updates-no-browser", app.find(cls="SettingsWindow"))
        if app.find(cls="UpdatePanel") is None:
            raise RuntimeError("the panel closed without a word")
        states = subprocess.run(["ps", "--ppid", str(app.process.pid), "-o", "stat=,comm="],
                                capture_output=True, text=True).stdout.split("\n")
        defunct = [line for line in states if line.strip().startswith("Z")]
        if defunct:
            raise RuntimeError("finished children left behind: %s" % defunct)
        close_dialog(app)


def small_controls_walk(app):
    """Small and faint things: the browser's search with no match, the SFZ chooser with its
    "Open" disabled, the plug-in list's columns, the user strip's "Sign Up", a dialog's "X"."""
    with Step("the browser's search with no match says No results"):
        search = app.wait_find(cls="SearchLayout")
        box = app.find(cls="SearchBox", inside=search)
        app.click(box)
        time.sleep(0.5)
        search_in(app, box, "zzz")
        time.sleep(3)
        app.shot("47-01-browser-no-results", app.find(cls="SearchLayout"))
        search_in(app, box, "")

    with Step("the SFZ chooser: Open disabled but there"):
        app.click(app.wait_find(cls="juce::TextButton", name="sfz"))
        chooser = app.wait_find(cls="juce::FileChooserDialogBox", seconds=10)
        app.shot("47-02-sfz-chooser", chooser)
        app.key("Escape")
        app.wait_for(lambda: app.find(cls="juce::FileChooserDialogBox") is None, 5, "the chooser to close")

    with Step("the plug-in list shows every column"):
        app.click_until(lambda: app.find_all(cls="EffectSelector")[0], lambda: app.find(title="Manage Plugins", cls=MENU_ROW), seconds=6)
        app.menu_choose("Manage Plugins")
        window = app.wait_find(cls="PluginListWindow", seconds=10)
        app.shot("47-03-plugin-list", window)
        closes = [e for e in app.descendants(window) if e.cls == "juce::LookAndFeel_V4_DocumentWindowButton"]
        if closes:
            app.click(closes[-1])

    with Step("the user strip's Sign Up"):
        strip = app.wait_find(cls="UserLayoutStrip")
        app.shot("47-05-sign-up-button", Entry([strip.x - 6, strip.y - 4, strip.w + 12, strip.h + 8, 0]))

    with Step("a dialog's X"):
        app.open_menu(dict(name="menu"), "Library")
        window = app.wait_find(cls="SettingsWindow", seconds=10)
        close = app.find(title="X", inside=window)
        app.shot("47-04-dialog-close-button", Entry([close.x - 60, close.y - 4, close.w + 64, close.h + 8, 0]))
        close_dialog(app)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--shots", default=os.path.join(os.getcwd(), "walk-shots"))
    parser.add_argument("--walk", choices=["account", "effects", "sizes", "offline", "library",
                                           "modrow", "mixmods", "glitch", "fit",
                                           "library-pages", "dialogs", "account-form", "small-controls",
                                           "close-windows"],
                        default="account")
    parser.add_argument("--minutes", type=float, default=1.0, help="how long the library walk keeps the tree open")
    parser.add_argument("--effects", default="Zestora,Ruveziriz 5,Delay,Chorus,Flanger,Wispcatch")
    parser.add_argument("--rounds", type=int, default=5, help="how often the close-windows walk closes each window")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run under xvfb-run -a -s \"-screen 0 1280x1024x24\"")

    binary = os.path.join(args.build, "LumenaraSynthPlugin_artefacts", "Release", "Standalone", "Lumenara Synth")
    if not os.path.exists(binary):
        sys.exit("no Standalone at " + binary)

    work = tempfile.mkdtemp(prefix="lumenara-walk-")
    env = dict(os.environ)
    for name, sub in [("HOME", "home"), ("LUMENARA_USER_ROOT", "user"), ("LUMENARA_MACHINE_ROOT", "machine"),
                      ("LUMENARA_DESKTOP", "desktop")]:
        env[name] = os.path.join(work, sub)
        os.makedirs(env[name], exist_ok=True)
    env["LUMENARA_SCREEN_MAP"] = os.path.join(work, "screen-map.txt")

    standin = Standin(work)
    env["LUMENARA_SERVICE_URL"] = standin.start()
    app = Standalone(binary, env, args.shots)
    try:
        if args.walk == "account":
            sample_title = seed_library(env["LUMENARA_USER_ROOT"])
            app.start()
            picture = os.path.join(work, "new-profile-picture.png")
            subprocess.run(["convert", "-size", "160x120", "gradient:orange-purple", picture], check=True)
            account_walk(app, standin, picture, sample_title)
            app.quit()
        elif args.walk == "offline":
            app.start()
            offline_walk(app, standin)
            app.quit()
        elif args.walk == "library":
            app.start()
            library_walk(app, env["LUMENARA_SERVICE_URL"], args.minutes)
            app.quit()
        elif args.walk == "sizes":
            app.start()
            sizes_walk(app)
            app.quit()
        elif args.walk in ("modrow", "mixmods", "glitch", "fit"):
            app.start()
            {"modrow": modrow_walk, "mixmods": mixmods_walk, "glitch": glitch_walk, "fit": fit_walk}[args.walk](app)
            app.quit()
        elif args.walk in ("library-pages", "dialogs", "account-form", "small-controls"):
            app.start()
            {"library-pages": lambda: library_pages_walk(app, standin), "dialogs": lambda: dialogs_walk(app),
             "account-form": lambda: account_form_walk(app), "small-controls": lambda: small_controls_walk(app)}[args.walk]()
            app.quit()
        elif args.walk == "close-windows":
            close_windows_walk(app, [e.strip() for e in args.effects.split(",")], args.rounds)
        else:
            effects_walk(app, args.build, env, env["HOME"], args.shots, [e.strip() for e in args.effects.split(",")])
    finally:
        if app.process is not None and app.process.poll() is None:
            app.process.terminate()
        standin.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    if Step.failures:
        log("%d step(s) failed:" % len(Step.failures))
        for f in Step.failures:
            log("  " + f)
        sys.exit(1)
    log("every step passed")


if __name__ == "__main__":
    main()
