#!/usr/bin/python3
"""The editor as a web page, in Debian's headless Chromium.

    web_test.py BUILD_WEB PADO_HEADLESS PADO_MKGAME

Clicks the canvas as a user does and holds the page to pado-headless given the
same presses: the canvas's pixels, the title, the files a save writes and what
the editor says when it ends. The game's folder is the origin's private file
system, which offers the same directory handles as a folder the user picks.
"""
import base64
import json
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import png
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from devtools import Network

BUILD_WEB, HEADLESS, MKGAME = (os.path.abspath(path) for path in sys.argv[1:4])
CHROMIUM_FLAGS = ("--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                  "--disable-background-networking --disable-component-update --disable-sync")

# Presses inside the regions the editor's own tests use, in mouse units.
TEAM3, TEAM5 = (60, 31), (60, 49)
MINUS, PLUS = (280, 50), (330, 50)
GRID1, GRID2 = (400, 30), (500, 70)
SLOTBACK, SLOTFORWARD = (400, 156), (560, 156)
COPY, PASTE, UNDO = (300, 108), (300, 126), (300, 156)
QSEAT1, NUMBERSEAT2 = (455, 183), (20, 193)
SMALLMINUS, SMALLPLUS = (535, 188), (575, 188)
SAVE, LEAVE = (630, 3), (630, 196)


def freeport():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "web-serve.py")
WORKER = os.path.join(os.path.dirname(SERVE), "web-worker.py")
SWTEMPLATE = os.path.join(os.path.dirname(SERVE), "..", "src", "web", "page", "sw.js")


def serve(directory, port, *options):
    server = subprocess.Popen([sys.executable, SERVE, directory, "--port", str(port)] +
                              list(options), stdout=subprocess.DEVNULL)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            break
        except OSError:
            time.sleep(0.05)
    return server


def headless(gamedir, presses, extra=""):
    """Runs pado-headless on a copy of gamedir with presses; returns (screen RGB
    rows, last title, stdout, status, the copy's files afterwards)."""
    work = tempfile.mkdtemp()
    gamedir = shutil.copytree(gamedir, os.path.join(work, "game"))
    script = os.path.join(work, "script")
    with open(script, "w") as out:
        out.write(extra)
        for x, y in presses:
            out.write(f"press {x} {y}\nrelease\nwait 1000\n")
    screen, trace = os.path.join(work, "screen.png"), os.path.join(work, "trace")
    namefiles = [n for n in os.listdir(gamedir) if n.endswith(".nam")]
    run = subprocess.run([HEADLESS, "--script", script, "--trace", trace, "--screen", screen,
                          "--"] + namefiles[:1], cwd=gamedir, capture_output=True, text=True)
    with open(trace) as lines:
        titles = [line.split(" ", 2)[2] for line in lines if line.split(" ")[1] == "title"]
    rows = None
    if os.path.exists(screen):
        with open(screen, "rb") as data:
            _, _, pixels, _ = png.Reader(file=data).asRGB8()
            rows = [bytes(row) for row in pixels]
    files = readfiles(gamedir)
    shutil.rmtree(work)
    return rows, (titles[-1].rstrip("\n") if titles else "PADO"), run.stdout, run.returncode, files


def killedsave(gamedir, presses):
    """Runs pado-headless in gamedir with presses and kills it as it is about to
    remove pado.jnl: the save's journal is left beside both files, as after a
    crash at that point."""
    script = os.path.join(gamedir, "..", "killed.script")
    with open(script, "w") as out:
        for x, y in presses:
            out.write(f"press {x} {y}\nrelease\nwait 1000\n")
    calls = "unlink,unlinkat"
    log = os.path.join(gamedir, "..", "strace.log")
    command = [HEADLESS, "--script", script, "--", "names.nam"]
    probe = shutil.copytree(gamedir, gamedir + "-probe")
    subprocess.run(["strace", "-o", log, "-e", "trace=" + calls] + command, cwd=probe,
                   capture_output=True)
    with open(log) as lines:
        removals = [line for line in lines if line.startswith(("unlink(", "unlinkat("))]
    nth = 1 + next(i for i, line in enumerate(removals) if '"pado.jnl"' in line)
    subprocess.run(["strace", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                    f"inject={calls}:signal=SIGKILL:when={nth}"] + command, cwd=gamedir,
                   capture_output=True)
    shutil.rmtree(probe)


# A worker that holds a folder's gp.exe with a sync access handle, as another
# program's writer would, until it is told to let go. It is served beside the
# page: the page's policy takes workers from its own origin only.
HOLDER = """
onmessage = async (event) => {
  try {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle(event.data);
    const access = await (await folder.getFileHandle("gp.exe")).createSyncAccessHandle();
    onmessage = () => { access.close(); postMessage("released"); };
    postMessage("held");
  } catch (error) {
    postMessage("error: " + error);
  }
};
"""


def readfiles(directory):
    files = {}
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as data:
            files[name] = data.read()
    return files


def withouttagline(text):
    # The third line of the banner is chosen by the clock.
    lines = text.split("\n")
    banner = [i for i, line in enumerate(lines) if line.startswith("PADO v")]
    return "\n".join(lines[:banner[0] + 2] + lines[banner[0] + 3:]) if banner else text


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.port = freeport()
        # The page as tools/web-demo.sh serves it: under the strict policy.
        cls.site = tempfile.mkdtemp()
        shutil.copytree(BUILD_WEB, cls.site, dirs_exist_ok=True)
        with open(os.path.join(cls.site, "holder.js"), "w") as out:
            out.write(HOLDER)
        cls.server = serve(cls.site, cls.port)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS.split():
            options.add_argument(flag)
        cls.profile = tempfile.mkdtemp()
        options.add_argument("--user-data-dir=" + cls.profile)
        options.add_argument("--window-size=1024,800")
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", cls.port)).close()
                break
            except OSError:
                time.sleep(0.05)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.site, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    # ---- the page

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def jsasync(self, body, *args):
        # body is an async function's body; its value comes back.
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "(async (...args) => {" + body + "})(...Array.from(arguments).slice(0, -1))"
            ".then(done, (error) => done('error: ' + error));", *args)

    def until(self, condition, what, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.02)
        self.fail("timed out waiting for " + what)

    def leavingasks(self):
        # Whether the page asks the browser to ask before it is left.
        return self.js("const event = new Event('beforeunload', {cancelable: true});"
                       "window.dispatchEvent(event); return event.defaultPrevented")

    def waitidle(self, before=0):
        self.until(lambda: self.js("return pado.exited || (pado.idle && pado.idlecount > "
                                   "arguments[0])", before), "the editor to wait for a press")

    def open(self, query):
        self.driver.get(f"http://127.0.0.1:{self.port}/index.html{query}")
        self.waitidle()

    def click(self, point, wait=True):
        """A click at the window pixel that the page maps to the mouse point;
        waits until the editor waits for the next one, unless told not to."""
        x, y = self.pixelof(point)
        before = self.js("return pado.idlecount")
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(x, y).pointer_down().pointer_up()
        actions.perform()
        self.assertEqual(self.js("return pado.lastpress"), list(point), "press position")
        if wait:
            self.waitidle(before)

    def pixelof(self, point):
        left, top, width, height = self.js(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height]")
        # The middle of the window pixels that the desktop's mapping,
        # floor(offset * units / size), gives this mouse unit.
        def pixel(unit, units, start, size):
            size = round(size)
            low, high = math.ceil(unit * size / units), math.ceil((unit + 1) * size / units) - 1
            return math.ceil(start + (low + high) // 2)
        return pixel(point[0], 640, left, width), pixel(point[1], 200, top, height)

    def canvasrows(self):
        data = self.js("const c = document.getElementById('screen');"
                       "return Array.from(c.getContext('2d').getImageData(0, 0, 320, 200).data)")
        return [bytes(v for i, v in enumerate(data[y * 1280:(y + 1) * 1280]) if i % 4 != 3)
                for y in range(200)]

    def pagefiles(self):
        files = self.js("const FS = pado.session.module.FS; const out = {};"
                        "for (const n of FS.readdir('.')) if (FS.isFile(FS.stat(n).mode))"
                        "  { let text = ''; for (const b of FS.readFile(n)) text += String.fromCharCode(b);"
                        "    out[n] = btoa(text); }"
                        "return out")
        return {name: base64.b64decode(data) for name, data in files.items()}

    # ---- the origin's private file system as the game's folder

    def putfolder(self, name, files):
        # The private file system belongs to the page's origin.
        self.driver.get(f"http://127.0.0.1:{self.port}/index.html")
        encoded = {n: base64.b64encode(b).decode() for n, b in files.items()}
        self.assertIsNone(self.jsasync(
            "const [name, files] = args; const root = await navigator.storage.getDirectory();"
            "try { await root.removeEntry(name, {recursive: true}); } catch (e) {}"
            "const dir = await root.getDirectoryHandle(name, {create: true});"
            "for (const [n, b64] of Object.entries(files)) {"
            "  const w = await (await dir.getFileHandle(n, {create: true})).createWritable();"
            "  await w.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));"
            "  await w.close(); }"
            "return null;", name, encoded))

    def readfolder(self, name):
        files = self.jsasync(
            "const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(args[0]);"
            "const out = {};"
            "for await (const [n, h] of dir.entries()) {"
            "  const bytes = new Uint8Array(await (await h.getFile()).arrayBuffer());"
            "  let text = ''; for (const b of bytes) text += String.fromCharCode(b);"
            "  out[n] = btoa(text); }"
            "return out;", name)
        return {n: base64.b64decode(b) for n, b in files.items()}

    def openfolder(self, name):
        self.driver.get(f"http://127.0.0.1:{self.port}/index.html")
        self.until(lambda: self.js("return !!window.pado"), "the page")
        self.js("navigator.storage.getDirectory().then((root) => root.getDirectoryHandle("
                "arguments[0])).then((dir) => pado.openfolder(dir))", name)

    def startchosen(self):
        try:
            self.until(lambda: self.driver.find_element(By.ID, "chooser").is_displayed(), "chooser")
        except AssertionError:
            print(self.driver.get_log("browser"))
            raise
        self.driver.find_element(By.ID, "chooserstart").click()

    def game(self, build, directory=None):
        directory = directory or os.path.join(self.work, "game-" + build)
        subprocess.run([MKGAME, directory, build], check=True)
        return directory

    def files(self, directory):
        return readfiles(directory)

    def assertsame(self, gamedir, presses, what, saved=r"^PADO - saved \d\d:\d\d:\d\d$"):
        # saved: the page's title where the desktop's says it saved.
        rows, title, _, _, _ = headless(gamedir, presses)
        self.assertTrue(rows == self.canvasrows(), "canvas differs after " + what)
        shown = self.js("return document.title")
        if title.startswith("PADO - saved "):
            self.assertRegex(shown, saved, what)
        else:
            self.assertEqual(shown, title, "title after " + what)

    # ---- the tests

    def test_sample_edited_and_saved_as_on_the_desktop(self):
        self.open("?sample=second")
        gamedir = self.game("second")
        steps = [("select a team", TEAM3), ("step the performance", PLUS),
                 ("step it back twice", MINUS), ("pick a colour", GRID1),
                 ("step a slot", SLOTFORWARD), ("pick another", GRID2), ("step back", SLOTBACK),
                 ("copy", COPY), ("select another team", TEAM5), ("paste", PASTE),
                 ("undo", UNDO), ("paste again", PASTE), ("choose Q of seat 1", QSEAT1),
                 ("step it up", SMALLPLUS), ("and down", SMALLMINUS), ("save", SAVE)]
        presses = []
        self.assertsame(gamedir, presses, "start")
        for what, point in steps:
            presses.append(point)
            self.click(point)
            if what == "step it back twice":
                presses.append(point)
                self.click(point)
            self.assertsame(gamedir, presses, what)
        saved = headless(gamedir, presses)[4]
        page, want = self.pagefiles(), saved
        self.assertEqual(sorted(page), sorted(want))
        for name in want:
            self.assertTrue(page[name] == want[name], name + " as the desktop saves it")

        # A driver number on two seats: refused, as on the desktop.
        for point in [NUMBERSEAT2] + [SMALLPLUS] * 3 + [SAVE]:
            presses.append(point)
            self.click(point)
        self.assertsame(gamedir, presses, "a refused save")
        self.assertRegex(self.js("return document.title"), "not saved: two seats")

        self.click(LEAVE)
        self.assertTrue(self.js("return pado.exited"))
        self.assertEqual(self.js("return pado.exitcode"), 0)
        _, _, stdout, status, _ = headless(gamedir, presses + [LEAVE])
        self.assertEqual(status, 0)
        self.assertEqual(withouttagline(self.js("return pado.console")), withouttagline(stdout))
        self.assertTrue(self.driver.find_element(By.ID, "ended").is_displayed())

        # Open again: the editor starts afresh on the files as saved.
        self.driver.find_element(By.ID, "openagain").click()
        self.until(lambda: self.js("return pado.running && pado.idle"), "the editor again")
        savedgame = os.path.join(self.work, "saved")
        os.mkdir(savedgame)
        for name, data in saved.items():
            with open(os.path.join(savedgame, name), "wb") as out:
                out.write(data)
        rows = headless(savedgame, [])[0]
        self.assertTrue(rows == self.canvasrows(), "the saved game opened again")
        self.assertEqual(self.js("return document.title"), "PADO")

    def test_bar_buttons_end_an_edit_as_the_close_button_does(self):
        self.open("?sample=first")
        gamedir = self.game("first")
        # Unchanged: the button does what it says at once.
        self.driver.find_element(By.ID, "trysample").click()
        self.until(lambda: self.js("return pado.running && pado.idle && pado.idlecount > 0"),
                   "a new session")
        self.click(TEAM5)
        self.click(PLUS)
        question = self.driver.find_element(By.ID, "question")
        self.driver.find_element(By.ID, "trysample").click()
        self.until(question.is_displayed, "the question")
        self.assertIn("Save the changed team table", question.text)
        self.driver.find_element(By.ID, "answercancel").click()
        self.waitidle()
        self.assertTrue(self.js("return pado.running"))
        self.assertsame(gamedir, [TEAM5, PLUS], "a cancelled end")
        self.assertEqual(self.js("return document.title"), "PADO *")

        self.driver.find_element(By.ID, "openfiles").click()
        self.until(question.is_displayed, "the question again")
        self.driver.find_element(By.ID, "answerdiscard").click()
        self.until(lambda: self.driver.find_element(By.ID, "picker").is_displayed(), "the picker")
        self.assertFalse(self.js("return pado.running"))

    def test_first_build_sample(self):
        self.open("?sample=first")
        gamedir = self.game("first")
        self.assertsame(gamedir, [], "start")
        self.click(TEAM5)
        self.click(PLUS)
        self.assertsame(gamedir, [TEAM5, PLUS], "an edit")
        self.assertEqual(self.js("return document.title"), "PADO *")
        self.assertTrue(self.leavingasks(), "leaving with a changed table asks")
        # A second click within the wait after the first runs nothing, as on
        # the desktop: presses latch only while the editor is idle.
        x, y = self.pixelof(PLUS)
        before = self.js("return pado.idlecount")
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(x, y).pointer_down().pointer_up().pause(0.05)
        actions.pointer_action.pointer_down().pointer_up()
        actions.perform()
        self.waitidle(before)
        self.assertsame(gamedir, [TEAM5, PLUS, PLUS], "two clicks within one wait")
        self.click(SAVE)
        self.assertFalse(self.leavingasks(), "leaving after a save does not ask")

    def test_keys_as_on_the_desktop(self):
        """Every key of the editor typed in the page, held to pado-headless's
        keypress lines: the canvas after each, the files after Ctrl+S."""
        self.open("?sample=first")
        gamedir = self.game("first")
        strokes = [("Down", [], Keys.ARROW_DOWN), ("Down", [], Keys.ARROW_DOWN), ("=", [], "="),
                   ("+", [], "+"), ("-", [], "-"), ("Right", [], Keys.ARROW_RIGHT),
                   ("Shift+Right", [Keys.SHIFT], Keys.ARROW_RIGHT),
                   ("Shift+Down", [Keys.SHIFT], Keys.ARROW_DOWN), ("Tab", [], Keys.TAB),
                   ("Page Up", [], Keys.PAGE_UP), ("Shift+Tab", [Keys.SHIFT], Keys.TAB),
                   ("Page Down", [], Keys.PAGE_DOWN), ("Ctrl+C", [Keys.CONTROL], "c"),
                   ("Up", [], Keys.ARROW_UP), ("Ctrl+V", [Keys.CONTROL], "v"),
                   ("Shift+Left", [Keys.SHIFT], Keys.ARROW_LEFT),
                   ("Ctrl+Z", [Keys.CONTROL], "z"), ("Left", [], Keys.ARROW_LEFT),
                   ("Ctrl+S", [Keys.CONTROL], "s")]
        script = ""
        for name, modifiers, key in strokes:
            before = self.js("return pado.idlecount")
            actions = ActionChains(self.driver)
            for modifier in modifiers:
                actions.key_down(modifier)
            actions.send_keys(key)
            for modifier in modifiers:
                actions.key_up(modifier)
            actions.perform()
            self.waitidle(before)
            script += f"keypress {name}\nwait 1000\n"
            rows, title, _, _, saved = headless(gamedir, [], script)
            self.assertTrue(rows == self.canvasrows(), "canvas differs after " + name)
        self.assertRegex(self.js("return document.title"), r"^PADO - saved \d\d:\d\d:\d\d$")
        page = self.pagefiles()
        self.assertEqual(sorted(page), sorted(saved))
        for filename in saved:
            self.assertTrue(page[filename] == saved[filename], filename + " as the desktop saves it")

        # F1: the key list in the page's message, and back to editing.
        ActionChains(self.driver).send_keys(Keys.F1).perform()
        self.until(lambda: self.driver.find_element(By.ID, "message").is_displayed(), "key list")
        self.assertIn("Ctrl+S: save", self.driver.find_element(By.ID, "messagetext").text)
        before = self.js("return pado.idlecount")
        self.driver.find_element(By.ID, "messageok").click()
        self.waitidle(before)

    def test_quick_taps_and_a_click_after_them(self):
        """Ten taps of Down and a click on "+" sent at once: the canvas shows
        team 11 a step up, the click neither lost nor run before the keys.
        How soon is printed; the scripted test holds the passes' times."""
        self.open("?sample=first")
        rows = headless(self.game("first"), [PLUS], "keypress Down\n" * 10)[0]
        x, y = self.pixelof(PLUS)
        actions = ActionChains(self.driver)
        actions.w3c_actions.pointer_action.move_to_location(x, y)
        actions.w3c_actions.key_action.pause()
        actions.send_keys(Keys.ARROW_DOWN * 10).click()
        began = time.monotonic()
        actions.perform()
        self.until(lambda: rows == self.canvasrows(), "ten taps and the click")
        print(f"ten taps and a click shown after {time.monotonic() - began:.2f} s", file=sys.stderr)

    def test_the_pages_own_keys(self):
        """F1 lists the page's keys: the desktop's, but for Ctrl+O, which offers
        the bar's Open game folder; Alt+Enter is full screen, as F11 is."""
        gamedir = self.game("first")
        self.putfolder("other", self.files(gamedir))
        self.open("?sample=first")
        self.assertTrue(self.driver.find_element(By.ID, "openfolder").is_enabled())
        self.assertFalse(self.driver.find_element(By.ID, "openfolderwhy").is_displayed())
        ActionChains(self.driver).send_keys(Keys.F1).perform()
        self.until(lambda: self.driver.find_element(By.ID, "message").is_displayed(), "key list")
        page = self.driver.find_element(By.ID, "messagetext").text.split("\n")
        script = os.path.join(self.work, "f1.script")
        with open(script, "w") as out:
            out.write("keypress F1\n")
        run = subprocess.run([HEADLESS, "--script", script, "--", "names.nam"], cwd=gamedir,
                             capture_output=True, text=True)
        desktop = re.search(r"message box <<(.*?)>>", run.stderr, re.S).group(1).split("\n")
        self.assertEqual(len(page), len(desktop))
        differ = [(mine, theirs) for mine, theirs in zip(page, desktop) if mine != theirs]
        self.assertEqual(len(differ), 1, differ)
        self.assertTrue(differ[0][1].startswith("Ctrl+O: "), differ)
        self.assertIn("Open game folder", differ[0][0])
        self.assertIn("F11, Alt+Enter: full screen and back", page)
        before = self.js("return pado.idlecount")
        self.driver.find_element(By.ID, "messageok").click()
        self.waitidle(before)

        for state, what in (("!!", "full screen"), ("!", "full screen left")):
            ActionChains(self.driver).key_down(Keys.ALT).send_keys(Keys.ENTER)\
                .key_up(Keys.ALT).perform()
            self.until(lambda: self.js("return " + state + "document.fullscreenElement"), what)

        # Ctrl+O: the folder the browser's picker gives, opened as the bar's
        # button opens it.
        self.js("window.showDirectoryPicker = async (options) => {"
                "  pado.pickedwith = options;"
                "  return (await navigator.storage.getDirectory()).getDirectoryHandle('other'); }")
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("o").key_up(Keys.CONTROL)\
            .perform()
        self.until(lambda: self.driver.find_element(By.ID, "chooser").is_displayed(), "chooser")
        self.assertEqual(self.js("return pado.pickedwith"), {"mode": "readwrite"})
        self.assertIn("other", self.driver.find_element(By.ID, "choosertext").text)
        self.startchosen()
        self.waitidle()
        self.assertsame(gamedir, [], "the folder opened by Ctrl+O")

    def test_a_browser_without_folders_says_so_up_front(self):
        """As in Firefox and Safari, which give a page no folder picker: Open
        game folder is disabled with the reason beside it, and Ctrl+O offers
        Open files."""
        added = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "delete window.showDirectoryPicker;"})
        self.addCleanup(self.driver.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        added)
        self.open("?sample=first")
        button = self.driver.find_element(By.ID, "openfolder")
        self.assertFalse(button.is_enabled())
        why = self.driver.find_element(By.ID, "openfolderwhy")
        self.assertTrue(why.is_displayed())
        self.assertEqual(why.text, "needs Chrome or Edge")
        if os.environ.get("PADO_SHOTS"):
            self.driver.save_screenshot(os.path.join(os.environ["PADO_SHOTS"],
                                                     "web-no-folder-picker.png"))
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("o").key_up(Keys.CONTROL)\
            .perform()
        self.until(lambda: self.driver.find_element(By.ID, "picker").is_displayed(), "the picker")
        self.assertFalse(self.js("return pado.running"))

    def test_folder_without_a_name_file_told_as_such(self):
        base = self.files(self.game("first"))
        told = ("No name file in {}: choose the game's folder, the one that holds gp.exe and "
                "the game's name file")
        cases = [
            ("other files", "notes", {"gp.exe": base["gp.exe"], "PADO.DTA": b"x" * 10,
                                      "readme.txt": b"x", "teams.txt": b"x"},
             ["readme.txt", "teams.txt"]),
            ("the game's files alone", "bare", {"gp.exe": base["gp.exe"]}, []),
            ("nothing", "empty", {}, []),
        ]
        self.putfolder("gprix", base)
        for what, folder, files, listed in cases:
            with self.subTest(what):
                self.putfolder(folder, files)
                self.openfolder(folder)
                self.until(lambda: self.driver.find_element(By.ID, "chooser").is_displayed(),
                           "chooser")
                self.assertIn(told.format(folder),
                              self.driver.find_element(By.ID, "choosertext").text)
                shown = self.js("return Array.from(document.querySelectorAll("
                                "'#chooserlist input'), (radio) => radio.value)")
                self.assertEqual(shown, listed, "every file but the game's")
                start = self.driver.find_element(By.ID, "chooserstart")
                self.assertFalse(start.is_enabled(), "Start waits for a choice")
                if listed:
                    if os.environ.get("PADO_SHOTS"):
                        self.driver.save_screenshot(os.path.join(os.environ["PADO_SHOTS"],
                                                                 "web-no-name-file.png"))
                    # Names kept in a file of another name can still be chosen.
                    self.driver.find_element(By.CSS_SELECTOR, "#chooserlist input").click()
                    self.assertTrue(start.is_enabled(), "Start once a file is chosen")
        # The way on: the game's folder chosen from the chooser itself.
        self.js("window.showDirectoryPicker = async () =>"
                "  (await navigator.storage.getDirectory()).getDirectoryHandle('gprix');")
        self.driver.find_element(By.ID, "chooseragain").click()
        self.until(lambda: "Which file in gprix" in
                   self.driver.find_element(By.ID, "choosertext").text, "the game's folder")
        self.startchosen()
        self.waitidle()
        self.assertTrue(self.js("return pado.running"))

    def test_game_folder_edited_in_place(self):
        gamedir = self.game("first")
        # Letters of any case, and other files beside the game's.
        files = self.files(gamedir)
        files["GP.EXE"] = files.pop("gp.exe")
        files["readme.txt"] = b"not a name file"
        self.putfolder("gprix", files)
        self.openfolder("gprix")
        self.until(lambda: self.driver.find_element(By.ID, "chooser").is_displayed(), "chooser")
        checked = self.js("const c = document.querySelector('#chooserlist input:checked');"
                          "return c && c.value")
        self.assertEqual(checked, "names.nam", "the only name file is chosen")
        self.startchosen()
        self.waitidle()
        presses = [TEAM3, PLUS, GRID1, SAVE, PLUS, SAVE]
        for point in presses:
            self.click(point)
        want = headless(gamedir, presses)[4]
        after = self.readfolder("gprix")
        self.assertEqual(sorted(after), sorted(["GP.EXE", "gp.bak", "names.nam", "pado.dta",
                                                "readme.txt"]))
        self.assertTrue(after["GP.EXE"] == want["gp.exe"], "gp.exe as the desktop saves it")
        self.assertTrue(after["pado.dta"] == want["pado.dta"], "pado.dta as the desktop saves it")
        self.assertTrue(after["gp.bak"] == want["gp.bak"], "gp.bak as the desktop makes it")
        self.assertEqual(after["readme.txt"], b"not a name file")

    def test_game_folder_written_whole_or_not_at_all(self):
        gamedir = self.game("first")
        files = self.files(gamedir)
        self.putfolder("held", files)
        self.openfolder("held")
        self.startchosen()
        self.waitidle()
        self.js("window.holder = new Worker('holder.js');"
                "holder.onmessage = (event) => { window.holding = event.data; };"
                "holder.postMessage('held');")
        self.until(lambda: self.js("return window.holding") == "held", "gp.exe held")
        presses = [TEAM3, PLUS, SAVE]
        for point in presses:
            self.click(point)
        self.until(lambda: self.js("return document.title") ==
                   "PADO - not saved: cannot write gp.exe", "the title")
        self.js("holder.postMessage('let go')")
        self.until(lambda: self.js("return window.holding") == "released", "gp.exe let go")
        # The browser drops the worker's lock a moment after close() returns;
        # a writer of the page's own shows when gp.exe can be written again.
        self.until(lambda: self.jsasync(
            "const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle("
            "args[0]); try { const w = await (await dir.getFileHandle('gp.exe'))"
            ".createWritable(); await w.abort(); return true; } catch (e) { return false; }",
            "held") is True, "gp.exe writable again")
        after = self.readfolder("held")
        self.assertEqual(sorted(after), sorted(files), "no file made or left")
        for name in files:
            self.assertTrue(after[name] == files[name], name + " not half-written")

        # Let go, "W" writes both files.
        self.click(SAVE)
        self.assertRegex(self.js("return document.title"), r"^PADO - saved \d\d:\d\d:\d\d$")
        want = headless(gamedir, presses + [SAVE])[4]
        after = self.readfolder("held")
        self.assertEqual(sorted(after), sorted(want), "no journal left")
        for name in want:
            self.assertTrue(after[name] == want[name], name + " as the desktop saves it")

    def holdgame(self, folder):
        # gp.exe held by another program's writer (holder.js) until letgogame.
        self.js("window.holder = new Worker('holder.js');"
                "holder.onmessage = (event) => { window.holding = event.data; };"
                "holder.postMessage(arguments[0]);", folder)
        self.until(lambda: self.js("return window.holding") == "held", "gp.exe held")

    def letgogame(self, folder):
        self.js("holder.postMessage('let go')")
        self.until(lambda: self.js("return window.holding") == "released", "gp.exe let go")
        # The browser drops the worker's lock a moment after close() returns;
        # a writer of the page's own shows when gp.exe can be written again.
        self.until(lambda: self.jsasync(
            "const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle("
            "args[0]); try { const w = await (await dir.getFileHandle('gp.exe'))"
            ".createWritable(); await w.abort(); return true; } catch (e) { return false; }",
            folder) is True, "gp.exe writable again")

    def newtones(self, since):
        return self.js("return pado.tones.slice(arguments[0])", since)

    def test_failed_folder_write_keeps_the_table_unsaved(self):
        gamedir = self.game("first")
        self.putfolder("refused", self.files(gamedir))
        self.openfolder("refused")
        self.startchosen()
        self.waitidle()
        # One second of the clock from here on: the retry lands in the second
        # of the failed save.
        self.js("const now = Date.now(); Date.now = () => now;")
        self.holdgame("refused")
        self.click(TEAM3)
        self.click(PLUS)
        tones = self.js("return pado.tones.length")
        # The editor waits for the next press once the save is over, the
        # folder's write included.
        self.click(SAVE)
        self.assertEqual(self.js("return document.title"), "PADO - not saved: cannot write gp.exe")
        self.assertEqual(self.newtones(tones), [100], "the low tone of a failed save")
        notice = self.driver.find_element(By.ID, "notice")
        self.assertIn("Click W to save again", notice.text)
        self.assertTrue(self.leavingasks(), "the table is in no folder")
        # An edit and its undoing come back to the table the save did not write.
        self.click(PLUS)
        self.click(MINUS)
        self.assertEqual(self.js("return document.title"), "PADO *")
        question = self.driver.find_element(By.ID, "question")
        for button in ("trysample", "openfiles"):
            with self.subTest(button):
                self.driver.find_element(By.ID, button).click()
                self.until(question.is_displayed, "the question")
                self.driver.find_element(By.ID, "answercancel").click()
                self.waitidle()
                self.assertTrue(self.js("return pado.running"))
        # So does "X", which leaves at once where nothing leaves the page.
        self.click(LEAVE, wait=False)
        self.until(question.is_displayed, "the question of X")
        self.driver.find_element(By.ID, "answercancel").click()
        self.waitidle()
        self.assertTrue(self.js("return pado.running"))

        self.letgogame("refused")
        tones = self.js("return pado.tones.length")
        self.click(SAVE)
        self.assertRegex(self.js("return document.title"), r"^PADO - saved \d\d:\d\d:\d\d$")
        self.assertEqual(self.newtones(tones), [600])
        self.assertFalse(notice.is_displayed(), "the notice gone")
        self.assertFalse(self.leavingasks())
        want = headless(gamedir, [TEAM3, PLUS, SAVE])[4]
        after = self.readfolder("refused")
        self.assertEqual(sorted(after), sorted(want), "no journal left")
        for name in want:
            self.assertTrue(after[name] == want[name], name + " as the desktop saves it")
        # Saved: "X" leaves without a question.
        self.click(LEAVE)
        self.assertTrue(self.js("return pado.exited"))
        self.assertFalse(question.is_displayed())

    def test_title_kept_while_the_overwrite_question_is_open(self):
        gamedir = self.game("second")
        files = self.files(gamedir)
        self.putfolder("asked", files)
        self.openfolder("asked")
        self.startchosen()
        self.waitidle()
        self.assertIsNone(self.jsasync(
            "const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle("
            "args[0]); const w = await (await dir.getFileHandle('pado.dta', {create: true}))"
            ".createWritable(); await w.write(new Uint8Array([1, 2, 3])); await w.close();"
            "return null;", "asked"))
        self.click(TEAM5)
        self.click(PLUS)
        self.js("window.titles = []; new MutationObserver(() => titles.push(document.title))"
                ".observe(document.querySelector('title'), {childList: true, subtree: true,"
                " characterData: true});")
        self.click(SAVE, wait=False)
        question = self.driver.find_element(By.ID, "overwrite")
        self.until(question.is_displayed, "the question")
        self.assertIn("Overwrite them with this table? What the other program saved will be lost.",
                      question.text)
        self.assertEqual(self.js("return document.title"), "PADO *")
        tones = self.js("return pado.tones.length")
        self.driver.find_element(By.ID, "answeroverwrite").click()
        self.until(lambda: self.js("return document.title").startswith("PADO - saved"), "the save")
        self.assertEqual(len(self.js("return titles")), 1, "one title, once answered")
        self.assertEqual(self.newtones(tones), [600])

    def test_open_files_asks_until_both_downloads_are_taken(self):
        gamedir = self.game("second")
        downloads = os.path.join(self.work, "downloads")
        os.mkdir(downloads)
        self.driver.get(f"http://127.0.0.1:{self.port}/index.html")
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})
        self.addCleanup(self.driver.execute_cdp_cmd, "Browser.setDownloadBehavior",
                        {"behavior": "default"})
        self.driver.find_element(By.ID, "openfiles").click()
        self.driver.find_element(By.ID, "pickgame").send_keys(os.path.join(gamedir, "gp.exe"))
        self.driver.find_element(By.ID, "pickname").send_keys(os.path.join(gamedir, "names.nam"))
        self.driver.find_element(By.ID, "pickstart").click()
        self.waitidle()
        presses = [TEAM3, PLUS, SAVE]
        for point in presses:
            self.click(point)
        want = headless(gamedir, presses)[4]
        bar = self.driver.find_element(By.ID, "downloads")
        self.assertEqual(self.js("return document.title"),
                         "PADO - ready: download gp.exe and pado.dta")
        self.assertTrue(bar.text.startswith("Ready: download gp.exe and pado.dta"), bar.text)
        self.screenshot("web-open-files-ready.png")
        self.assertTrue(self.leavingasks(), "nothing taken yet")
        question = self.driver.find_element(By.ID, "question")
        for taken in ("gp.exe", "pado.dta"):
            # Before each download, the bar's buttons ask.
            self.driver.find_element(By.ID, "trysample").click()
            self.until(question.is_displayed, "the question before " + taken)
            self.driver.find_element(By.ID, "answercancel").click()
            self.waitidle()
            self.assertTrue(self.leavingasks(), "before " + taken)
            bar.find_element(By.LINK_TEXT, taken).click()
            path = os.path.join(downloads, taken)
            self.until(lambda: os.path.exists(path), taken + " downloaded")
            with open(path, "rb") as data:
                self.assertTrue(data.read() == want[taken], taken + " as the desktop saves it")
        self.until(lambda: self.js("return document.title") ==
                   "PADO - downloaded gp.exe and pado.dta", "the title after both")
        self.assertFalse(self.leavingasks(), "both taken")
        self.assertTrue(bar.text.startswith("Downloaded gp.exe and pado.dta"), bar.text)
        self.screenshot("web-open-files-downloaded.png")
        # Both taken, the sample starts without a question, and the bar goes
        # with the session it belonged to.
        self.driver.find_element(By.ID, "trysample").click()
        self.until(lambda: self.js("return pado.running && pado.idle && "
                                   "pado.session.dir === 'sample'"), "the sample")
        self.assertFalse(question.is_displayed())
        self.assertFalse(bar.is_displayed(), "the bar gone with its session")

    def test_open_files_ended_before_the_downloads_asks_before_the_bar_goes(self):
        gamedir = self.game("first")
        self.driver.get(f"http://127.0.0.1:{self.port}/index.html")
        self.driver.find_element(By.ID, "openfiles").click()
        self.driver.find_element(By.ID, "pickgame").send_keys(os.path.join(gamedir, "gp.exe"))
        self.driver.find_element(By.ID, "pickname").send_keys(os.path.join(gamedir, "names.nam"))
        self.driver.find_element(By.ID, "pickstart").click()
        self.waitidle()
        for point in (TEAM5, MINUS, SAVE):
            self.click(point)
        # "X" asks too, and its "Don't save" ends the session.
        self.click(LEAVE, wait=False)
        self.until(self.driver.find_element(By.ID, "question").is_displayed, "the question")
        self.driver.find_element(By.ID, "answerdiscard").click()
        self.until(lambda: self.js("return pado.exited"), "the end")
        self.assertTrue(self.leavingasks(), "the downloads not taken")
        bar = self.driver.find_element(By.ID, "downloads")
        untaken = self.driver.find_element(By.ID, "untaken")
        for button in ("openagain", "trysample"):
            with self.subTest(button):
                self.driver.find_element(By.ID, button).click()
                self.until(untaken.is_displayed, "the question")
                self.driver.find_element(By.ID, "answerstay").click()
                self.assertTrue(self.driver.find_element(By.ID, "ended").is_displayed())
                self.assertTrue(bar.is_displayed())
        self.driver.find_element(By.ID, "trysample").click()
        self.until(untaken.is_displayed, "the question")
        self.driver.find_element(By.ID, "answerleave").click()
        self.until(lambda: self.js("return pado.running && pado.idle && "
                                   "pado.session.dir === 'sample'"), "the sample")
        self.assertFalse(bar.is_displayed(), "the bar gone with its session")
        self.assertFalse(self.leavingasks())

    def screenshot(self, name):
        if os.environ.get("PADO_SHOTS"):
            self.driver.save_screenshot(os.path.join(os.environ["PADO_SHOTS"], name))

    def test_save_over_another_programs_files_asks(self):
        gamedir = self.game("first")
        files = self.files(gamedir)
        self.putfolder("shared", files)
        self.openfolder("shared")
        self.startchosen()
        self.waitidle()
        # Another program writes gp.exe after the page loaded it.
        theirs = dict(files, **{"gp.exe": files["gp.exe"][:-1] + b"\x7f"})
        self.assertIsNone(self.jsasync(
            "const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle("
            "args[0]); const w = await (await dir.getFileHandle(args[1])).createWritable();"
            "await w.write(Uint8Array.from(atob(args[2]), (c) => c.charCodeAt(0)));"
            "await w.close(); return null;", "shared", "gp.exe",
            base64.b64encode(theirs["gp.exe"]).decode()))
        presses = [TEAM3, PLUS, SAVE]
        self.click(TEAM3)
        self.click(PLUS)
        # The save waits for the answer before the editor goes on.
        self.click(SAVE, wait=False)
        question = self.driver.find_element(By.ID, "overwrite")
        self.until(question.is_displayed, "the question")
        self.assertEqual(question.find_element(By.ID, "overwritetext").text,
                         "gp.exe and pado.dta were changed by another program since pado "
                         "loaded them.")
        self.driver.find_element(By.ID, "answerkeep").click()
        self.until(lambda: self.js("return document.title") ==
                   "PADO - not saved: the files were changed by another program", "the title")
        self.assertEqual(self.readfolder("shared"), theirs, "nothing written")

        self.waitidle()
        self.click(SAVE, wait=False)
        self.until(question.is_displayed, "the question again")
        self.driver.find_element(By.ID, "answeroverwrite").click()
        self.until(lambda: self.js("return document.title").startswith("PADO - saved"),
                   "the save")
        want = headless(gamedir, presses + [SAVE])[4]
        after = self.readfolder("shared")
        self.assertEqual(sorted(after), sorted(want))
        for name in want:
            self.assertTrue(after[name] == want[name], name + " as this table saves it")

    def test_journal_in_the_folder_rolled_back_when_opened(self):
        gamedir = self.game("second")
        before = self.files(gamedir)
        killedsave(gamedir, [TEAM5, PLUS, GRID2, SAVE])
        left = self.files(gamedir)
        self.assertIn("pado.jnl", left)
        self.assertNotEqual(left["gp.exe"], before["gp.exe"], "the save got to gp.exe")
        rows, title, _, _, want = headless(gamedir, [])
        self.assertEqual(title, "PADO - the last save was interrupted; nothing was changed")
        self.assertTrue(want["gp.exe"] == before["gp.exe"])
        self.putfolder("killed", left)
        self.openfolder("killed")
        self.startchosen()
        self.waitidle()
        self.assertEqual(self.js("return document.title"), title)
        self.assertTrue(rows == self.canvasrows(), "the table as it was before the save")
        after = self.readfolder("killed")
        self.assertEqual(sorted(after), sorted(want))
        for name in want:
            self.assertTrue(after[name] == want[name], name + " rolled back as on the desktop")

    def test_bad_input_told_as_on_the_desktop_and_nothing_written(self):
        base = self.files(self.game("second"))
        cases = [
            ("no gp.exe", {"names.nam": base["names.nam"]}, 1),
            ("gp.exe of neither size", {"gp.exe": base["gp.exe"][:-1],
                                        "names.nam": base["names.nam"]}, 1),
            ("short name file", {"gp.exe": base["gp.exe"], "names.nam": base["names.nam"][:700]},
             7),
        ]
        for what, files, code in cases:
            with self.subTest(what):
                gamedir = os.path.join(self.work, what.replace(" ", "-"))
                os.mkdir(gamedir)
                for name, data in files.items():
                    with open(os.path.join(gamedir, name), "wb") as out:
                        out.write(data)
                _, _, stdout, status, _ = headless(gamedir, [])
                self.assertEqual(status, code)
                self.putfolder("bad", files)
                self.openfolder("bad")
                self.startchosen()
                self.until(lambda: self.driver.find_element(By.ID, "message").is_displayed(),
                           "the message")
                message = self.driver.find_element(By.ID, "messagetext").text
                self.assertIn(stdout.strip().split("\n")[-1], message)
                # In the page's words: the reason printed before the banner in
                # the same box, the folder as the user chose it.
                reason = stdout.split("PADO v")[0].strip()
                if reason:
                    self.assertIn(reason, message)
                if code == 1:
                    self.assertIn('The folder searched: "bad", the folder you chose.', message)
                self.assertNotIn("/bad", message)
                self.driver.find_element(By.ID, "messageok").click()
                self.until(lambda: self.js("return pado.exited"), "the end")
                self.assertEqual(self.js("return pado.exitcode"), code)
                self.assertEqual(withouttagline(self.js("return pado.console")),
                                 withouttagline(stdout))
                self.assertEqual(self.readfolder("bad"), files, "nothing written")

    def test_damaged_settings_file_asked_about_then_ignored(self):
        gamedir = self.game("second")
        with open(os.path.join(gamedir, "pado.dta"), "wb") as out:
            out.write(b"\x01" * 50)
        files = self.files(gamedir)
        self.putfolder("damaged", files)
        self.openfolder("damaged")
        self.startchosen()
        self.until(lambda: self.driver.find_element(By.ID, "message").is_displayed(), "prompt")
        self.assertEqual(self.driver.find_element(By.ID, "messagetext").text,
                         "PADO.DTA corrupt, proceeding with defaults from GP.EXE.")
        self.driver.find_element(By.ID, "messageok").click()
        self.waitidle()
        rows, _, _, _, _ = headless(gamedir, [], extra="key\n")
        self.assertTrue(rows == self.canvasrows(), "the game's own tables shown")
        self.assertEqual(self.readfolder("damaged"), files, "nothing written")

    def test_open_files_offers_the_saved_files_as_downloads(self):
        gamedir = self.game("first")
        # The test reads the links' files with fetch, which the page's policy
        # (connect-src 'self') refuses for blob: addresses; a download is no
        # fetch, and the policy holds for it.
        self.driver.execute_cdp_cmd("Page.setBypassCSP", {"enabled": True})
        self.addCleanup(self.driver.execute_cdp_cmd, "Page.setBypassCSP", {"enabled": False})
        self.driver.get(f"http://127.0.0.1:{self.port}/index.html")
        self.driver.find_element(By.ID, "openfiles").click()
        self.driver.find_element(By.ID, "pickgame").send_keys(os.path.join(gamedir, "gp.exe"))
        self.driver.find_element(By.ID, "pickname").send_keys(os.path.join(gamedir, "names.nam"))
        self.driver.find_element(By.ID, "pickstart").click()
        self.waitidle()
        presses = [TEAM5, MINUS, SAVE]
        for point in presses:
            self.click(point)
        want = headless(gamedir, presses)[4]
        links = self.jsasync(
            "const out = {};"
            "for (const a of document.querySelectorAll('#downloads a')) {"
            "  const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());"
            "  let text = ''; for (const b of bytes) text += String.fromCharCode(b);"
            "  out[a.download] = btoa(text); }"
            "return out;")
        self.assertEqual(sorted(links), ["gp.exe", "pado.dta"])
        for name, data in links.items():
            self.assertTrue(base64.b64decode(data) == want[name], name + " as the desktop saves it")
        self.assertIn("in place of the old ones", self.driver.find_element(By.ID, "downloads").text)
        # The bar of downloads took its room from the screen's area: the whole
        # screen is still in the window, its bottom row within reach.
        bottom = self.js("return document.getElementById('screen').getBoundingClientRect().bottom")
        self.assertLessEqual(bottom, self.js("return window.innerHeight"))
        self.click(NUMBERSEAT2)
        self.assertsame(gamedir, presses + [NUMBERSEAT2], "a press on the bottom row",
                        saved="^PADO - ready: download gp.exe and pado.dta$")


class Served(unittest.TestCase):
    """The page as hosts serve it, broken ones included, each on an origin of
    its own in a fresh browser."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.servers = []
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS.split():
            options.add_argument(flag)
        options.add_argument("--user-data-dir=" + os.path.join(self.work, "profile"))
        options.add_argument("--window-size=1024,800")
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    def tearDown(self):
        self.driver.quit()
        for server in self.servers:
            server.terminate()
            server.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def until(self, condition, what, seconds=10):
        return Page.until(self, condition, what, seconds)

    def site(self, without=(), name="site"):
        site = os.path.join(self.work, name)
        shutil.copytree(BUILD_WEB, site, ignore=shutil.ignore_patterns(*without))
        return site

    def serve(self, directory, port=None, *options):
        port = port or freeport()
        self.servers.append(serve(directory, port, *options))
        return port

    def failure(self):
        self.until(lambda: self.driver.find_element(By.ID, "failure").is_displayed(),
                   "the page's failure")
        return (self.driver.find_element(By.ID, "failurereason").text,
                self.driver.find_element(By.ID, "failureremedy").text)

    def test_a_page_that_cannot_start_says_why(self):
        nowasm = self.serve(self.site(without=["pado.wasm"]))
        nowasmpolicy = self.serve(BUILD_WEB, None, "--policy",
                                  "default-src 'self'; script-src 'self'; style-src 'self'")
        cases = [
            ("served without pado.wasm", f"http://127.0.0.1:{nowasm}/index.html",
             "404", "Put pado.wasm beside index.html"),
            ("a policy without wasm-unsafe-eval", f"http://127.0.0.1:{nowasmpolicy}/index.html",
             "Content-Security-Policy", "'wasm-unsafe-eval'"),
            ("opened as a file", "file://" + os.path.join(BUILD_WEB, "index.html"),
             "opened as a file", "sh tools/web-demo.sh"),
        ]
        for what, address, reason, remedy in cases:
            with self.subTest(what):
                self.driver.get(address)
                told, todo = self.failure()
                self.assertIn(reason, told)
                self.assertIn(remedy, todo)
                # The buttons are not dead: they tell it again.
                self.driver.find_element(By.ID, "trysample").click()
                self.assertTrue(self.driver.find_element(By.ID, "failure").is_displayed())
                if what == "opened as a file" and os.environ.get("PADO_SHOTS"):
                    self.driver.save_screenshot(os.path.join(os.environ["PADO_SHOTS"],
                                                             "web-file-url.png"))

    def test_strict_policy_app_offline_and_replaced_by_a_new_build(self):
        site = self.site()
        port = self.serve(site)
        base = f"http://127.0.0.1:{port}/"
        self.driver.get(base + "?sample=first")
        self.until(lambda: self.js("return pado.idle"), "the editor")
        self.assertEqual(self.js("return pado.violations"), [], "nothing the policy refused")
        # The manifest and its icons, as the browser installs the page.
        manifest = self.js("return fetch('manifest.webmanifest').then((r) => r.json())")
        self.assertEqual((manifest["name"], manifest["display"]), ("pado", "standalone"))
        for icon in manifest["icons"]:
            size = self.js("const image = new Image(); image.src = arguments[0];"
                           "return image.decode().then(() => image.naturalWidth + 'x' + "
                           "image.naturalHeight)", icon["src"])
            self.assertEqual(size, icon["sizes"], icon["src"])
        self.assertIn("maskable", [icon["purpose"] for icon in manifest["icons"]])
        self.until(lambda: self.js("return !!navigator.serviceWorker.controller"),
                   "the service worker", 20)
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors.get("installabilityErrors"), [], "installable")

        # The server stopped: the page comes from the worker's cache.
        server = self.servers.pop()
        server.terminate()
        server.wait()
        self.driver.get(base + "?sample=second")
        self.until(lambda: self.js("return window.pado && pado.idle"), "the editor offline")
        self.assertEqual(self.js("return document.getElementById('samplebuild').value"), "second")

        # A new build: its worker replaces the page's files and the old cache.
        with open(os.path.join(site, "index.html"), encoding="utf-8") as page:
            text = page.read()
        with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as page:
            page.write(text.replace("<h1>pado</h1>", "<h1>pado, built again</h1>"))
        # The browser may still hold the old page.js for as long as the host
        # said: the new worker must not take that one.
        with open(os.path.join(site, "page.js"), "a", encoding="utf-8") as script:
            script.write("// built again\n")
        # Its worker written as the build writes it, for the files as they are.
        subprocess.run([sys.executable, WORKER, SWTEMPLATE, site], check=True)
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as worker:
            version = re.search(r'const version = "([^"]+)"', worker.read()).group(1)
        self.servers.append(serve(site, port))
        self.driver.get(base)
        self.until(lambda: self.js("return caches.keys()") == ["pado-" + version],
                   "the new build's cache alone", 20)
        self.driver.get(base)
        self.until(lambda: "built again" in self.driver.find_element(By.ID, "welcome").text,
                   "the new build's page")
        self.assertTrue(self.js("return caches.match('page.js').then((r) => r.text())")
                        .endswith("// built again\n"), "the new build's page.js kept")

    def test_maskable_icon_keeps_the_car_inside_the_safe_circle(self):
        # A launcher may cut it down to the circle of 40 % of its side: past
        # that, the page's file holds the background alone, to every edge.
        with open(os.path.join(BUILD_WEB, "manifest.webmanifest")) as data:
            icon = next(icon for icon in json.load(data)["icons"] if icon["purpose"] == "maskable")
        with open(os.path.join(BUILD_WEB, icon["src"]), "rb") as data:
            width, height, rows, _ = png.Reader(file=data).asRGBA8()
            rows = [bytes(row) for row in rows]
        background = rows[0][:4]
        self.assertEqual(background[3], 255)
        outside = car = 0
        for y, row in enumerate(rows):
            for x in range(width):
                distance = math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2)
                pixel = row[4 * x:4 * x + 4]
                if distance > 0.4 * width + 0.71:
                    outside += pixel != background
                elif pixel != background:
                    car += 1
        self.assertEqual(outside, 0, "pixels of the car outside the circle")
        self.assertGreater(car, width * height // 8, "the car is there")

    def test_first_visit_downloads_each_file_once_and_the_next_none(self):
        site = self.site()
        port = self.serve(site)
        origin = f"http://127.0.0.1:{port}"
        network = Network(self.driver, origin)
        self.addCleanup(network.close)
        self.driver.get(origin + "/?sample=first")
        self.until(lambda: self.js("return !!navigator.serviceWorker.controller") and
                   network.settled(), "the service worker with every file", 20)
        first = network.requests()
        # The page's own address is index.html, under any query.
        names = [path.lstrip("/") or "index.html" for _, path, _, _, _, _ in first]
        workerfiles = set(name for name in os.listdir(site) if name != "sw.js")
        self.assertEqual(set(names), workerfiles | {"sw.js"}, "every file of the build")
        bodies = [name for name, (_, _, _, _, body, _) in zip(names, first) if body > 0]
        self.assertEqual(sorted(bodies), sorted(set(bodies)), "no file downloaded twice")
        wire = sum(request[3] for request in first)
        self.assertLessEqual(wire, 120 * 1024, f"a first visit's {wire} bytes")
        kept = self.js("return caches.keys().then((names) => caches.open(names[0]))"
                       ".then((cache) => cache.keys()).then((requests) => requests.map("
                       "(request) => new URL(request.url).pathname.slice(1)))")
        self.assertEqual(sorted(kept), sorted(workerfiles), "the worker keeps every file")

        # A new browser session: the page and all it loads come from the
        # worker, nothing from the network.
        network.close()
        self.driver.quit()
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS.split():
            options.add_argument(flag)
        options.add_argument("--user-data-dir=" + os.path.join(self.work, "profile"))
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        network = Network(self.driver, origin)
        self.addCleanup(network.close)
        self.driver.get(origin + "/?sample=first")
        self.until(lambda: self.js("return window.pado && pado.firstframe !== null") and
                   network.settled(), "the first frame")
        page = [request for request in network.requests() if request[0] == "page"]
        # What the page itself loads comes from the worker; the browser's own
        # requests for it (a favicon) may come from its HTTP cache, never
        # from the network.
        itsown = {"/", "/page.css", "/compile.js", "/pado.js", "/page.js", "/pado.wasm"}
        self.assertEqual(itsown - {path for _, path, _, _, _, _ in page}, set(), "all seen")
        for _, path, _, wire, _, fromworker in page:
            if path in itsown:
                self.assertTrue(fromworker, path + " from the worker")
            self.assertEqual(wire, 0, path + " without a byte over the network")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
