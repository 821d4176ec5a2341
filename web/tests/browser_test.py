#!/usr/bin/env python3
"""The page in headless Chromium, served from this machine as any static folder would be.

Opens the worked case through the page's file input, runs it, reads the five answers and the
stage table off the page, downloads the report and compares its bytes with the example's, types
a composition in percent and waits for the program's warning, runs a sweep and counts the points
of its plot, optimises and applies the optimum, and keeps a screenshot. Exits 77 (skipped, and
says why) where Chromium, its driver or Selenium is missing, unless SEPFLASH_BROWSER_REQUIRED=1.

    browser_test.py --site BUILD/site --source . --artefacts DIR
"""

import argparse
import base64
import functools
import http.server
import os
import pathlib
import re
import shutil
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(why):
    # Where the browser was installed for it (SEPFLASH_BROWSER_REQUIRED=1, as .ci/run sets), a
    # test that cannot run has failed.
    if os.environ.get("SEPFLASH_BROWSER_REQUIRED") == "1":
        print(f"FAILED: the page must be tested here, but {why}", flush=True)
        sys.exit(1)
    print(f"SKIPPED: {why}", flush=True)
    sys.exit(SKIP)


class Failure(AssertionError):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"ok: {what}", flush=True)


def serve(site):
    handler = functools.partial(QuietHandler, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def expected_answers(results):
    """The five answers as the report prints them, by the page's ids (each its figure's)."""
    text = results.decode("latin-1")
    found = {}
    for key, title in [("oil_formation_volume_factor", "Oil Formation Volume Factor"),
                       ("stock_tank_oil_gravity", "Stock Tank Oil Gravity"),
                       ("gas_oil_ratio", "Gas-Oil Ratio"),
                       ("separator_gas_gravity", "Separator Gas Gravity"),
                       ("separator_gas_heating_value", "Separator Gas Gross Heating Value")]:
        found[f"figure-{key}"] = re.search(re.escape(title) + r"\s+(\S+)", text).group(1)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, type=pathlib.Path)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--artefacts", required=True, type=pathlib.Path)
    args = parser.parse_args()

    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = shutil.which("chromedriver")
    if browser is None:
        skip("no Chromium (Debian's chromium) to run the page in")
    if driver_path is None:
        skip("no chromedriver (Debian's chromium-driver) to drive Chromium")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select, WebDriverWait
    except ImportError:
        skip("no Selenium for this Python (Debian's python3-selenium)")

    worked_case = (args.source / "examples/worked.case").resolve()
    worked_results = (args.source / "examples/worked.results").read_bytes()
    args.artefacts.mkdir(parents=True, exist_ok=True)
    downloads = pathlib.Path(tempfile.mkdtemp(prefix="sepflash-downloads-"))
    server = serve(args.site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"

    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1366,900", "--no-first-run", "--disable-extensions"]:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service(executable_path=driver_path), options=options)
    try:
        driver.execute_cdp_cmd("Page.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": str(downloads)})
        wait = WebDriverWait(driver, 30)
        by_id = functools.partial(driver.find_element, By.ID)
        driver.get(url)
        wait.until(lambda d: by_id("engine-status").text.startswith("Engine"))
        check(True, f"the engine loads: {by_id('engine-status').text}")

        unnamed = driver.execute_script("""
            return Array.from(document.querySelectorAll('input:not([type=file]), select, button'))
              .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label')
                             && !e.textContent.trim())
              .map((e) => e.id || e.outerHTML);""")
        check(unnamed == [], f"every field and button has a name to be read by ({unnamed})")

        # The form is the schema's case fields: a field each, in the order of the dialogue.
        schema = driver.execute_script("""
            return sepflash.schema.caseFields.map((f) => [f.name, f.label, f.units.field]);""")
        fields = driver.execute_script("""
            return Array.from(document.querySelectorAll('#case-form input[id^=field-]'),
              (e) => [e.id.slice(6), e.labels.length ? e.labels[0].textContent
                                                      : e.getAttribute('aria-label'),
                      e.nextElementSibling.textContent]);""")
        check(fields == [row for row in schema if not row[0].startswith("stage_")
                         or row[0].startswith("stage_1_")][:len(fields)]
              and len(fields) == len(schema) - 2 * 9 - 1,
              f"the form's fields, labels and units are the schema's ({len(fields)} fields)")

        by_id("open-file").send_keys(str(worked_case))
        wait.until(lambda d: by_id("field-carbon_dioxide").get_attribute("value") == "0.0091")
        check(len(driver.find_elements(By.CSS_SELECTOR, "#stage-fields tbody tr")) == 2,
              "the worked case opens with its two stages")

        by_id("run-button").click()
        wait.until(lambda d: d.find_elements(By.ID, "figure-oil_formation_volume_factor"))
        shown = {key: by_id(key).text for key in expected_answers(worked_results)}
        check(shown == expected_answers(worked_results),
              f"the five answers are the report's: {shown}")
        rows = [[c.text for c in row.find_elements(By.CSS_SELECTOR, "th, td")]
                for row in driver.find_elements(By.CSS_SELECTOR, "#stage-table tbody tr")]
        columns = len(driver.find_elements(By.CSS_SELECTOR, "#stage-table thead th"))
        check([r[:3] for r in rows] == [["1", "500.0", "75.0"], ["2", "14.7", "60.0"]]
              and columns == 10 and all(len(r) == columns and all(r) for r in rows),
              f"the stage table, a column each stage figure: {rows}")
        check(by_id("fatal").get_attribute("hidden") is not None, "no error report")

        by_id("download-results").click()
        report = downloads / "Results"
        deadline = time.time() + 20
        while time.time() < deadline and (not report.exists()
                                           or list(downloads.glob("*.crdownload"))):
            time.sleep(0.1)
        check(report.exists() and report.read_bytes() == worked_results,
              "Download Results saves the bytes of examples/worked.results")

        percent = ["0.91", "0", "0.16", "36.47", "9.67", "6.95", "1.44", "3.93", "1.44", "1.41",
                   "4.33", "33.29"]
        for field, value in zip(
                driver.find_elements(By.CSS_SELECTOR, "#fractions tbody input"), percent):
            field.clear()
            field.send_keys(value)
        wait.until(lambda d: "percentages" in by_id("live-warnings").text)
        warning = by_id("live-warnings").text
        check("sepflash: warning: the mole fractions add up to 100, not 1" in warning
              and by_id("fraction-sum").text == "100.0000",
              f"typed in percent, the sum shows 100 and the program's warning: {warning!r}")
        groups = driver.execute_script("""
            return Array.from(document.querySelectorAll('#live-warnings > li.warning-group'),
              (g) => [g.dataset.code, g.querySelector('.meaning').textContent,
                      g.querySelectorAll('li').length]);""")
        meanings = driver.execute_script(
            "return Object.fromEntries(sepflash.schema.warningCodes"
            ".map((c) => [c.code, c.meaning]))")
        check(groups and groups[0][0] == "percent-composition"
              and all(meaning.lower() == meanings[code].lower() and count >= 1
                      for code, meaning, count in groups)
              and len({code for code, _, _ in groups}) == len(groups),
              f"the warnings, a group each code under its meaning: {groups}")

        # Back to the worked case, from the page's own example this time.
        by_id("example-button").click()
        wait.until(lambda d: by_id("field-methane").get_attribute("value") == "0.3647")
        check(by_id("stale").get_attribute("hidden") is not None,
              "the worked case again: its results stand")

        Select(by_id("sweep-stage")).select_by_value("1")
        by_id("sweep-button").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#sweep-plot svg"))
        plots = driver.find_elements(By.CSS_SELECTOR, "#sweep-plot svg")
        counts = [len(p.find_elements(By.CSS_SELECTOR, "circle.point")) for p in plots]
        check(len(plots) == 3 and counts == [41, 41, 41],
              f"the sweep plots gravity, FVF and GOR at its 41 points: {counts}")
        check(len(plots[0].find_elements(By.CSS_SELECTOR, "circle.at-case")) == 1,
              "the plot marks the case's own pressure")
        print(f"sweep: {by_id('sweep-message').text}", flush=True)

        # The worked case with its run and its sweep, as the README shows it.
        driver.execute_script("window.scrollTo(0, 0)")
        metrics = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
        shot = args.artefacts / "page.png"
        png = driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": metrics["width"], "height": metrics["height"],
                     "scale": 1}})["data"]
        shot.write_bytes(base64.b64decode(png))
        check(shot.stat().st_size > 10000, f"a screenshot kept as {shot}")

        by_id("optimise-button").click()
        wait.until(lambda d: by_id("optimise-result").get_attribute("hidden") is None)
        print(f"optimiser: {by_id('optimise-message').text}", flush=True)
        found = by_id("optimum-stages").find_element(By.CSS_SELECTOR, "tbody td").text
        by_id("apply-optimum").click()
        check(by_id("field-stage_1_pressure").get_attribute("value") == found != "500",
              f"the optimum's stage 1 pressure, {found} psia, goes into the form")
        check(by_id("stale").get_attribute("hidden") is None,
              "the results say the form has changed since they were run")

        # The studies' doubts, as the library words them: the last stage swept, and a limit on
        # the true vapour pressure that no train meets.
        def doubt_groups(list_id):
            return driver.execute_script("""
                return Array.from(document.querySelectorAll(
                  '#' + arguments[0] + ' > li.warning-group'),
                  (g) => [g.dataset.code, g.textContent]);""", list_id)

        Select(by_id("sweep-stage")).select_by_value("2")
        by_id("sweep-button").click()
        wait.until(lambda d: doubt_groups("sweep-warnings"))
        groups = doubt_groups("sweep-warnings")
        check(any(code == "last-stage-swept" and "stage 2 is the last stage" in text
                  for code, text in groups),
              f"a sweep of the last stage says so: {groups}")
        by_id("optimise-tvp").send_keys("1")
        by_id("optimise-button").click()
        wait.until(lambda d: doubt_groups("optimise-warnings"))
        groups = doubt_groups("optimise-warnings")
        check(any(code == "limit-infeasible" and "the lowest reached there" in text
                  and "raise the limit" in text for code, text in groups),
              f"a limit no train meets names the lowest value reached: {groups}")
        by_id("optimise-tvp").clear()
        # A problem of the request in the words of the form's own fields.
        by_id("optimise-min").send_keys("5000")
        by_id("optimise-button").click()
        wait.until(lambda d: "5000" in by_id("optimise-message").text)
        said = by_id("optimise-message").text
        check(said.startswith("Lowest pressure 5000 psia is not below the default Highest pressure")
              and "--" not in said, f"the optimiser's problem names the form's fields: {said}")
        by_id("optimise-min").clear()

        # Timing against the native library: the same call on the same case, many times.
        timing = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('worked.case').then((r) => r.arrayBuffer()).then((buffer) => {
              const bytes = new Uint8Array(buffer);
              const fluid = sepflash.readCase(bytes);
              // The best of five rounds, after a warm-up that lets the compiler finish.
              const time = (f) => {
                for (let i = 0; i < 5000; ++i) f();
                let best = Infinity;
                for (let round = 0; round < 5; ++round) {
                  const n = 5000, t = performance.now();
                  for (let i = 0; i < n; ++i) f();
                  best = Math.min(best, (performance.now() - t) * 1000 / n);
                }
                return best;
              };
              done({answers: time(() => sepflash.evaluate(bytes)),
                    fluid: time(() => sepflash.evaluate(fluid))});
            });""")
        print(f"timing: one evaluation of the worked case through the JavaScript API, "
              f"{timing['answers']:.1f} us from its answers, {timing['fluid']:.1f} us from "
              f"its case", flush=True)

        driver.set_window_size(820, 1180)
        time.sleep(0.3)
        driver.save_screenshot(str(args.artefacts / "page-tablet.png"))
        wide = driver.execute_script(
            "return document.documentElement.scrollWidth > window.innerWidth + 1")
        check(not wide, "on a tablet's width the page needs no sideways scrolling")
    except Failure as failure:
        print(f"FAILED: {failure}", flush=True)
        driver.save_screenshot(str(args.artefacts / "failure.png"))
        return 1
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(downloads, ignore_errors=True)
    print("the page passes in Chromium", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
