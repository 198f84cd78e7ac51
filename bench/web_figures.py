#!/usr/bin/python3
"""Figures of the web page in Debian's headless Chromium, and screenshots.

    web_figures.py BUILD_WEB SHOTS_DIR

Prints the gzipped size of everything the page loads, and the time from the
page's load event to the first screen drawn (?sample=first, 10 fresh loads);
saves screenshots of the page at a small and a large window size.
"""
import gzip
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

BUILD_WEB, SHOTS = sys.argv[1:3]
FLAGS = ("--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
         "--disable-background-networking --disable-component-update --disable-sync")


def browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in FLAGS.split():
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp())
    options.add_argument(f"--window-size={width},{height}")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def waitfor(driver, script):
    for _ in range(500):
        if driver.execute_script(script):
            return
        time.sleep(0.01)
    raise SystemExit("timed out: " + script)


total = 0
for name in ("index.html", "pado.js", "pado.wasm"):
    with open(os.path.join(BUILD_WEB, name), "rb") as data:
        raw = data.read()
    packed = len(gzip.compress(raw, 9))
    total += packed
    print(f"  {name:10} {len(raw) / 1024:7.1f} KB, gzipped {packed / 1024:6.1f} KB")
print(f"  everything the page loads, gzipped: {total / 1024:.1f} KB   budget 200 KB")

with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
server = subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
                           "-d", BUILD_WEB], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    time.sleep(0.5)
    driver = browser(1024, 800)
    try:
        times = []
        for _ in range(10):
            driver.get(f"http://127.0.0.1:{port}/index.html?sample=first")
            waitfor(driver, "return pado.firstframe !== null && pado.loaded !== null")
            times.append(driver.execute_script("return pado.firstframe - pado.loaded"))
        print(f"  load event to first screen: median {statistics.median(times):.1f} ms "
              f"(min {min(times):.1f}, max {max(times):.1f})   budget 300 ms")
    finally:
        driver.quit()
    os.makedirs(SHOTS, exist_ok=True)
    for label, width, height in (("small", 480, 400), ("large", 1600, 1000)):
        driver = browser(width, height)
        try:
            driver.get(f"http://127.0.0.1:{port}/index.html?sample=second")
            waitfor(driver, "return pado.idle")
            path = os.path.join(SHOTS, f"web-{label}-{width}x{height}.png")
            driver.save_screenshot(path)
            print("  screenshot", path)
        finally:
            driver.quit()
finally:
    server.terminate()
    server.wait()
