#!/usr/bin/python3
"""The web page's budgets in Debian's headless Chromium, side by side in one
run, and screenshots.

    web_figures.py BUILD_WEB SHOTS_DIR [LIGHTHOUSE]

The page is served by tools/web-serve.py (the strict policy, gzip) on
127.0.0.1. Prints:
  - the gzipped size of everything the page loads (budget 120 KB);
  - the bytes a first visit takes from the network, the service worker's
    included, headers too, as Chromium's DevTools count them (budget 120 KB);
  - navigation to the first frame of ?sample=first in fresh profiles with the
    CPU slowed 4x and a "Slow 4G" network (562.5 ms latency, 1.4 Mbit/s down):
    the median of 5 (budget 2.0 s), and a repeat visit through the service
    worker under the same conditions, in the same browser session and in a
    new one (budget 300 ms each);
  - the load event to the first screen in 12 fresh profiles without
    throttling: every one within 300 ms;
  - Chromium's installability errors (none, to pass);
  - with LIGHTHOUSE (the lighthouse command), its four scores for
    ?sample=first as a phone (budgets: Performance 95, the others 100), from
    the median of 3 runs by Performance, with that run's longest tasks.
Screenshots go to SHOTS_DIR: the welcome page at phone, laptop and large
sizes, the page opened as file://, and the editor in an installed app's
window (--app).
"""
import gzip
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from devtools import Network  # noqa: E402

BUILD_WEB, SHOTS = sys.argv[1:3]
LIGHTHOUSE = sys.argv[3] if len(sys.argv) > 3 else None
FLAGS = ("--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
         "--disable-background-networking --disable-component-update --disable-sync")
SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "web-serve.py")
SLOW4G = {"offline": False, "latency": 562.5, "downloadThroughput": 1.4e6 / 8,
          "uploadThroughput": 0.75e6 / 8}


def browser(width=1024, height=800, profile=None, app=None):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in FLAGS.split():
        options.add_argument(flag)
    if app:
        # The window an installed app opens in: the page alone, no tabs or
        # address bar.
        options.add_argument("--app=" + app)
    options.add_argument("--user-data-dir=" + (profile or tempfile.mkdtemp()))
    options.add_argument(f"--window-size={width},{height}")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def waitfor(driver, script, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if driver.execute_script(script):
            return
        time.sleep(0.01)
    raise SystemExit("timed out: " + script)


def throttled(driver):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW4G)
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})


def verdict(ok):
    return "within budget" if ok else "OVER BUDGET"


total = 0
for name in sorted(os.listdir(BUILD_WEB)):
    with open(os.path.join(BUILD_WEB, name), "rb") as data:
        raw = data.read()
    packed = len(gzip.compress(raw, 9))
    total += packed
    print(f"  {name:22} {len(raw) / 1024:7.1f} KB, gzipped {packed / 1024:6.1f} KB")
print(f"  everything the page loads, gzipped: {total / 1024:.1f} KB   budget 120 KB: "
      f"{verdict(total <= 120 * 1024)}")

with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
server = subprocess.Popen([sys.executable, SERVE, BUILD_WEB, "--port", str(port)],
                          stdout=subprocess.DEVNULL)
base = f"http://127.0.0.1:{port}/"
try:
    time.sleep(0.5)
    first, repeat, session, wire = [], [], [], []
    for _ in range(5):
        profile = tempfile.mkdtemp()
        driver = browser(profile=profile)
        try:
            network = Network(driver, base.rstrip("/"))
            throttled(driver)
            driver.get(base + "?sample=first")
            waitfor(driver, "return pado.firstframe !== null")
            first.append(driver.execute_script("return pado.firstframe"))
            waitfor(driver, "return !!navigator.serviceWorker.controller")
            deadline = time.time() + 30
            while not network.settled() and time.time() < deadline:
                time.sleep(0.01)
            wire.append(sum(request[3] for request in network.requests()))
            network.close()
            driver.get(base + "?sample=first")
            waitfor(driver, "return pado.firstframe !== null")
            repeat.append(driver.execute_script("return pado.firstframe"))
            # The browser closed and started again, as a user comes back
            # another day: the worker starts afresh too.
            driver.quit()
            driver = browser(profile=profile)
            throttled(driver)
            driver.get(base + "?sample=first")
            waitfor(driver, "return pado.firstframe !== null")
            session.append(driver.execute_script("return pado.firstframe"))
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    print(f"  a first visit over the network (DevTools, the service worker's included, "
          f"headers too): median {statistics.median(wire) / 1024:.1f} KB (max "
          f"{max(wire) / 1024:.1f})   budget 120 KB: {verdict(max(wire) <= 120 * 1024)}")
    print(f"  navigation to first frame, CPU 4x slower, Slow 4G, fresh profile: median "
          f"{statistics.median(first):.0f} ms (min {min(first):.0f}, max {max(first):.0f})   "
          f"budget 2000 ms: {verdict(statistics.median(first) <= 2000)}")
    print(f"  the same, a repeat visit through the service worker: median "
          f"{statistics.median(repeat):.0f} ms (max {max(repeat):.0f})   budget 300 ms: "
          f"{verdict(statistics.median(repeat) <= 300)}")
    print(f"  the same, a repeat visit in a new browser session: median "
          f"{statistics.median(session):.0f} ms (max {max(session):.0f})   budget 300 ms: "
          f"{verdict(statistics.median(session) <= 300)}")

    times = []
    for _ in range(12):
        profile = tempfile.mkdtemp()
        driver = browser(profile=profile)
        try:
            driver.get(base + "?sample=first")
            waitfor(driver, "return pado.firstframe !== null && pado.loaded !== null")
            times.append(driver.execute_script("return pado.firstframe - pado.loaded"))
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    print(f"  load event to first screen, 12 fresh profiles: median "
          f"{statistics.median(times):.0f} ms, max {max(times):.0f} ms   budget 300 ms each: "
          f"{verdict(max(times) <= 300)}")

    driver = browser()
    try:
        driver.get(base)
        waitfor(driver, "return !!navigator.serviceWorker.controller")
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        errors = errors.get("installabilityErrors")
        print(f"  installability errors (Chromium): {errors or 'none'}")
    finally:
        driver.quit()

    os.makedirs(SHOTS, exist_ok=True)
    shots = [("phone", 390, 844, base), ("laptop", 1366, 768, base),
             ("large", 1920, 1080, base),
             ("file-url", 1024, 600, "file://" + os.path.abspath(BUILD_WEB) + "/index.html"),
             ("app", 960, 720, base + "?sample=first")]
    for label, width, height, address in shots:
        driver = browser(width, height, app=address if label == "app" else None)
        try:
            if label == "phone":
                # A window cannot be made that narrow: the phone is emulated.
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
            if label == "app":
                waitfor(driver, "return window.pado && pado.idle")
            else:
                driver.get(address)
            time.sleep(1)
            path = os.path.join(SHOTS, f"web-{label}-{width}x{height}.png")
            driver.save_screenshot(path)
            print("  screenshot", path)
        finally:
            driver.quit()

    if LIGHTHOUSE:
        # Lighthouse's scores move with the machine's load from one run to the
        # next: the run of median Performance of three is reported.
        runs = []
        for run in range(3):
            profile = tempfile.mkdtemp()
            report = os.path.join(SHOTS, f"lighthouse-{run + 1}.json")
            flags = FLAGS.replace("--disable-quic ", "") + " --user-data-dir=" + profile
            subprocess.run([LIGHTHOUSE, base + "?sample=first", "--quiet", "--output=json",
                            "--output-path=" + report, "--chrome-flags=" + flags],
                           env=dict(os.environ, CHROME_PATH="/usr/bin/chromium"), check=True)
            shutil.rmtree(profile, ignore_errors=True)
            with open(report) as data:
                result = json.load(data)
            runs.append((result["categories"]["performance"]["score"], report, result))
        runs.sort(key=lambda run: run[0])
        _, report, result = runs[1]
        print("  Lighthouse Performance of the three runs: " +
              ", ".join(str(round(run[0] * 100)) for run in runs))
        budgets = {"performance": 95, "accessibility": 100, "best-practices": 100, "seo": 100}
        for key, budget in budgets.items():
            score = round(result["categories"][key]["score"] * 100)
            print(f"  Lighthouse (mobile) {result['categories'][key]['title']}: {score}   "
                  f"budget {budget}: {verdict(score >= budget)}")
        for audit in ("first-contentful-paint", "largest-contentful-paint",
                      "total-blocking-time", "render-blocking-resources"):
            if audit in result["audits"]:
                print(f"    {audit}: {result['audits'][audit].get('displayValue', '')}")
        tasks = result["audits"].get("long-tasks", {}).get("details", {}).get("items", [])
        print("    long tasks (simulated, ms): " + (", ".join(
            f"{task['duration']:.0f} ({os.path.basename(task['url']) or task['url']})"
            for task in tasks[:6]) or "none"))
        print("  Lighthouse report", report)
finally:
    server.terminate()
    server.wait()
