#!/usr/bin/env python3
"""The page in headless Chromium, served from this machine as any static folder would be.

Opens the worked case through the page's file input, runs it, reads the five answers and the
stage table off the page, downloads the report and the batch's rows and compares them with the
example's, refuses a case file the program refuses and keeps the form, types a composition in
percent and mends it, dims figures that mean nothing, runs a sweep and optimises, opens and saves
case files that must read back as the same cases, lays the page out at 400, 1280 and 1920 px
(no box over another, nothing wider than the window), runs axe-core on it after a run, a sweep and
an optimisation, and does the same with the keyboard alone; screenshots are kept in the
artefacts folder, and the browser's console must hold no error. Exits 77 (skipped, and says why)
where Chromium, its driver or Selenium is missing, unless SEPFLASH_BROWSER_REQUIRED=1. axe-core
is the file SEPFLASH_AXE_CORE names (npm's axe-core/axe.min.js); without it that part is skipped,
saying so, unless SEPFLASH_BROWSER_REQUIRED=1. SEPFLASH_CASES may name a folder of answer files
(*.in) of which every seventh is opened and saved too.

    browser_test.py --site BUILD/site --source . --artefacts DIR
"""

import argparse
import base64
import functools
import json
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
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="sepflash-cases-"))
    server = serve(args.site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    axe_path = os.environ.get("SEPFLASH_AXE_CORE")
    if not axe_path or not pathlib.Path(axe_path).is_file():
        if os.environ.get("SEPFLASH_BROWSER_REQUIRED") == "1":
            print("FAILED: SEPFLASH_AXE_CORE names no axe.min.js", flush=True)
            return 1
        print("note: no axe-core (SEPFLASH_AXE_CORE): the accessibility checks are skipped",
              flush=True)
        axe_path = None

    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1280,900", "--no-first-run", "--disable-extensions"]:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
        # Many saves one after another, which Chromium would otherwise stop asking about.
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(executable_path=driver_path), options=options)
    try:
        driver.execute_cdp_cmd("Page.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": str(downloads)})
        wait = WebDriverWait(driver, 30)
        by_id = functools.partial(driver.find_element, By.ID)

        def load():
            driver.get(url)
            wait.until(lambda d: by_id("engine-status").text.startswith("Engine"))

        def downloaded(name, again=None):
            # again: the click to make once more if nothing came (Chromium now and then drops
            # one of many downloads in a row).
            file = downloads / name
            start = time.time()
            while time.time() < start + 20 and (not file.exists()
                                                 or list(downloads.glob("*.crdownload"))):
                if again and time.time() > start + 3 and not list(downloads.iterdir()):
                    again()
                    again = None
                time.sleep(0.05)
            check(file.exists(), f"{name} is downloaded")
            data = file.read_bytes()
            file.unlink()
            return data

        def open_file(path):
            by_id("open-file").send_keys(str(pathlib.Path(path).resolve()))

        def shown(id_):
            return by_id(id_).get_attribute("hidden") is None

        def screenshot(name):
            metrics = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
            png = driver.execute_cdp_cmd("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": metrics["width"],
                         "height": metrics["height"], "scale": 1}})["data"]
            shot = args.artefacts / name
            shot.write_bytes(base64.b64decode(png))
            return shot

        load()
        check(True, f"the engine loads: {by_id('engine-status').text}")
        check(by_id("live-warnings").text == "" and "Type a case" in by_id("live-reading").text,
              "the empty page shows no warning before anything is typed or opened")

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
              (e) => e.labels.length
                ? [e.id.slice(6), e.labels[0].textContent, e.nextElementSibling.textContent]
                : [e.id.slice(6), ...e.getAttribute('aria-label').split(', ')]);""")
        check(fields == [row for row in schema if not row[0].startswith("stage_")
                         or row[0].startswith("stage_1_")][:len(fields)]
              and len(fields) == len(schema) - 2 * 9 - 1,
              f"the form's fields, labels and units are the schema's ({len(fields)} fields)")

        open_file(worked_case)
        wait.until(lambda d: by_id("field-carbon_dioxide").get_attribute("value") == "0.0091")
        check(len(driver.find_elements(By.CSS_SELECTOR, "#stage-fields tbody tr")) == 2,
              "the worked case opens with its two stages")

        # A file the program refuses is not opened: the form keeps the worked case.
        lines = worked_case.read_text().splitlines()
        eleven = scratch / "eleven.case"
        eleven.write_text("\n".join(lines[:14] + ["11"] + lines[15:]) + "\n")
        open_file(eleven)
        wait.until(lambda d: "eleven.case was not opened" in by_id("file-name").text)
        said = by_id("file-name").text
        check("line 15" in said and "1274" in said
              and by_id("field-stage_2_pressure").get_attribute("value") == "14.7"
              and by_id("field-reservoir_pressure").get_attribute("value") == "4000",
              f"an eleven-stage file is refused with the program's error, the form kept: {said}")

        by_id("run-button").click()
        wait.until(lambda d: d.find_elements(By.ID, "figure-oil_formation_volume_factor"))
        answers = {key: by_id(key).text for key in expected_answers(worked_results)}
        check(answers == expected_answers(worked_results),
              f"the five answers are the report's: {answers}")
        rows = [[c.text for c in row.find_elements(By.CSS_SELECTOR, "th, td")]
                for row in driver.find_elements(By.CSS_SELECTOR, "#stage-table tbody tr")]
        columns = len(driver.find_elements(By.CSS_SELECTOR, "#stage-table thead th"))
        check([r[:3] for r in rows] == [["1", "500.0", "75.0"], ["2", "14.7", "60.0"]]
              and columns == 10 and all(len(r) == columns and all(r) for r in rows),
              f"the stage table, a column each stage figure: {rows}")
        check(not shown("fatal") and not shown("meaningless"),
              "no error report, and the figures are not marked as meaningless")
        compositions = driver.find_elements(By.CSS_SELECTOR, "#stage-compositions thead th")
        check(len(compositions) == 1 + 2 * 2
              and len(driver.find_elements(By.CSS_SELECTOR, "#composition-bars .bar")) == 4,
              "each stage's liquid and vapour as a table and as stacked bars")

        by_id("download-results").click()
        check(downloaded("Results", by_id("download-results").click) == worked_results,
              "Download Results saves the bytes of examples/worked.results")
        by_id("download-csv").click()
        csv = downloaded("worked.csv", by_id("download-csv").click).decode()
        header, row = csv.split("\r\n")[:2]
        check(header.startswith("case,status,code,message,oil_formation_volume_factor,")
              and header.endswith(",warning_codes")
              and row.startswith("worked.case,ok,,,1.4661864,40.356705,796.8039,0.938759,"),
              f"Download CSV saves the batch's row of the case: {row[:70]}")
        by_id("download-stages").click()
        stages_csv = downloaded("worked-stages.csv",
                                by_id("download-stages").click).decode().split("\r\n")
        check(stages_csv[0].startswith("case,stage,pressure,")
              and "liquid_density" in stages_csv[0] and len(stages_csv) == 4
              and stages_csv[2].startswith("worked.case,2,14.7,60,"),
              "Download stages CSV saves the batch's --stages rows, their figures included")

        # The figures beyond the report's, on Run.
        for box in ("ask-tvp", "ask-vl4", "ask-pb", "ask-oil_mw"):
            by_id(box).click()
        by_id("run-button").click()
        wait.until(lambda d: d.find_elements(By.ID, "figure-bubble_point_pressure"))
        extra = {name: by_id(f"figure-{name}").text for name in
                 ("true_vapor_pressure", "vapor_pressure_vl4", "bubble_point_pressure",
                  "stock_tank_oil_molecular_weight")}
        check(all(re.fullmatch(r"\d+\.\d+", value) for value in extra.values())
              and extra["stock_tank_oil_molecular_weight"] == "182.0",
              f"Run gives the true vapour pressure, the V/L = 4 one, the bubble point and the "
              f"oil's molecular weight: {extra}")
        by_id("download-csv").click()
        csv = downloaded("worked.csv", by_id("download-csv").click).decode()
        check(",true_vapor_pressure,vapor_pressure_vl4,bubble_point_pressure,"
              "stock_tank_oil_molecular_weight," in csv,
              "the CSV has the figures asked for, as the batch's --tvp --vl4 --pb --oil-mw")
        for box in ("ask-tvp", "ask-vl4", "ask-pb", "ask-oil_mw"):
            by_id(box).click()

        percent = ["0.91", "0", "0.16", "36.47", "9.67", "6.95", "1.44", "3.93", "1.44", "1.41",
                   "4.33", "33.29"]
        fraction_fields = driver.find_elements(By.CSS_SELECTOR, "#fractions tbody input")
        original = [field.get_attribute("value") for field in fraction_fields]
        for field, value in zip(fraction_fields, percent):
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
        by_id("run-button").click()
        wait.until(lambda d: shown("meaningless"))
        order = driver.execute_script("""
            const lead = document.getElementById('meaningless');
            const answers = document.getElementById('answers-block');
            return [lead.compareDocumentPosition(answers) & Node.DOCUMENT_POSITION_FOLLOWING,
                    answers.classList.contains('void'), lead.textContent];""")
        check(order[0] and order[1] and "percentages" in order[2],
              "a composition in percent: the warning leads and the figures are dimmed")
        check(shown("composition-actions") and by_id("divide-by-100").is_displayed()
              and not by_id("normalise").is_displayed(),
              "a composition of about 100 offers Divide by 100")
        by_id("divide-by-100").click()
        mended = [field.get_attribute("value") for field in fraction_fields]
        check([float(x) for x in mended] == [float(x) for x in original]
              and "divided by 100" in by_id("composition-done").text
              and by_id("fraction-sum").text == "1.0000",
              f"Divide by 100 gives the fractions back and says so: {mended}, "
              f"{by_id('composition-done').text!r}, {by_id('fraction-sum').text}")
        fraction_fields[3].clear()
        fraction_fields[3].send_keys("0.3447")
        wait.until(lambda d: by_id("normalise").is_displayed())
        by_id("normalise").click()
        check(by_id("fraction-sum").text == "1.0000" and "their sum" in
              by_id("composition-done").text, "Normalise divides by the sum and says so")

        # Stage 1 at -5 psia: the figures mean nothing, and the page says so before them.
        by_id("example-button").click()
        wait.until(lambda d: by_id("field-methane").get_attribute("value") == "0.3647")
        by_id("field-stage_1_pressure").clear()
        by_id("field-stage_1_pressure").send_keys("-5")
        by_id("run-button").click()
        wait.until(lambda d: shown("meaningless"))
        check("at or below 0 psia" in by_id("meaningless").text.replace("0.0 psia", "0 psia")
              or "psia" in by_id("meaningless").text,
              f"a stage at -5 psia leads with its warning: {by_id('meaningless').text[:90]!r}")

        # Add stage: a row that needs its values, said so at Run.
        by_id("add-stage").click()
        by_id("run-button").click()
        said = by_id("run-message").text
        check("Stage 3 needs its pressure and temperature" in said
              and driver.switch_to.active_element.get_attribute("id") == "field-stage_3_pressure",
              f"a stage added and left empty is not run: {said}")

        # Back to the worked case, from the page's own example this time.
        by_id("example-button").click()
        wait.until(lambda d: by_id("field-methane").get_attribute("value") == "0.3647")
        by_id("run-button").click()
        wait.until(lambda d: not shown("meaningless"))
        check(not shown("stale"), "the worked case again: its results stand")

        Select(by_id("sweep-stage")).select_by_value("1")
        by_id("sweep-button").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#sweep-plot svg"))
        plot = driver.execute_script("""
            const svg = document.querySelector('#sweep-plot svg');
            return {count: document.querySelectorAll('#sweep-plot svg').length,
                    curves: svg.querySelectorAll('polyline').length,
                    optima: Array.from(svg.querySelectorAll('.optimum'), (e) => e.id),
                    text: svg.textContent,
                    ticks: Array.from(svg.querySelectorAll('text'), (t) => t.textContent)};""")
        rows = driver.find_elements(By.CSS_SELECTOR, "#sweep-plot details tbody tr")
        check(plot["count"] == 1 and plot["curves"] >= 3 and len(rows) == 41
              and sorted(plot["optima"]) == ["optimum-fvf", "optimum-gravity"]
              and "Dotted: the case, 500 psia" in plot["text"],
              f"the sweep is the library's plot: three curves, both optima marked, the case's "
              f"pressure dotted, its 41 points in the table ({plot['optima']})")
        by_id("download-sweep").click()
        sweep_csv = downloaded("worked-sweep.csv",
                               by_id("download-sweep").click).decode().split("\r\n")
        check(sweep_csv[0].startswith("stage_1_pressure,") and len(sweep_csv) == 43,
              f"Download sweep CSV saves the sweep tool's CSV: {sweep_csv[0][:60]}")
        print(f"sweep: {by_id('sweep-message').text}", flush=True)

        by_id("optimise-button").click()
        wait.until(lambda d: shown("optimise-result"))
        print(f"optimiser: {by_id('optimise-message').text}", flush=True)
        explained = by_id("optimum-explained").text
        check(explained.startswith("Varied: stage 1.") and "No stage was heated" in explained,
              f"the optimum says what it varied and heated: {explained}")
        cells = [c.text for c in
                 by_id("optimum-stages").find_elements(By.CSS_SELECTOR, "tbody tr")[0]
                 .find_elements(By.CSS_SELECTOR, "th, td")]
        found = cells[2]
        check(cells[:2] == ["1 (varied)", "500"] and found != "500",
              f"each stage at the case and at the optimum: {cells}")
        change = [c.text for c in by_id("optimum-answers").find_elements(
            By.CSS_SELECTOR, "tbody tr")[1].find_elements(By.CSS_SELECTOR, "th, td")]
        check(change[0] == "Stock tank oil gravity" and change[3].startswith("+"),
              f"the figures at the case and the optimum, with the change: {change}")
        bars = driver.execute_script("""
            const svg = document.querySelector('#optimum-plot svg');
            return svg ? Array.from(svg.querySelectorAll('.stage'),
              (g) => [g.dataset.stage, g.dataset.varied]) : null;""")
        check(bars == [["1", "true"], ["2", "false"]],
              f"the library's plot of the optimum, each stage at the case and at it: {bars}")
        by_id("apply-optimum").click()
        check(by_id("field-stage_1_pressure").get_attribute("value") == found,
              f"the optimum's stage 1 pressure, {found} psia, goes into the form")
        check(shown("stale"), "the results say the form has changed since they were run")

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
        check("No train of the search meets the limit" in by_id("optimise-message").text,
              f"and the message says so: {by_id('optimise-message').text}")
        by_id("optimise-tvp").clear()
        by_id("optimise-tvp").send_keys("12")
        by_id("optimise-button").click()
        wait.until(lambda d: shown("optimise-result"))
        explained = by_id("optimum-explained").text
        said = by_id("optimise-message").text
        check("the last stage was heated from 60 to 118.7 deg F" in explained
              and "met a fault" in said and "the warnings below say where" in said,
              f"under a limit the optimum says it heated the last stage, and to what, and where "
              f"trains faulted: {explained} / {said}")
        by_id("optimise-tvp").clear()
        # A problem of the request in the words of the form's own fields.
        by_id("optimise-min").send_keys("5000")
        by_id("optimise-button").click()
        wait.until(lambda d: "5000" in by_id("optimise-message").text)
        said = by_id("optimise-message").text
        check(said.startswith("Lowest pressure 5000 psia is not below the default Highest pressure")
              and "--" not in said, f"the optimiser's problem names the form's fields: {said}")
        by_id("optimise-min").clear()

        # Every case file the program reads fills the form so that Save gives it back: the same
        # case, read as the program reads it.
        files = sorted((args.source / "examples").glob("*.case"))
        odd = {"extras.case": lines[:3] + ["0.0016 , 7 psia"] + lines[4:],
               "no_stages.case": lines[:14] + ["-10"] + lines[19:],
               "forms.case": ["9.1D-3", "0", "16E-4"] + lines[3:14] + ["16#2"] + lines[15:]}
        for name, answer_lines in odd.items():
            (scratch / name).write_text("\n".join(answer_lines) + "\n")
            files.append(scratch / name)
        reference = os.environ.get("SEPFLASH_CASES")
        if reference:
            files += sorted(pathlib.Path(reference).glob("*.in"))[::7]
        same = []
        for path in files:
            open_file(path)
            wait.until(lambda d, n=path.name: n in by_id("file-name").text)
            if "was not opened" in by_id("file-name").text:
                continue
            by_id("save-button").click()
            saved = downloaded(path.name, by_id("save-button").click)
            same.append(driver.execute_script("""
                const read = (bytes) => sepflash.toAnswers(sepflash.readCase(
                  Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))));
                return read(arguments[0]) === read(arguments[1]);""",
                base64.b64encode(path.read_bytes()).decode(),
                base64.b64encode(saved).decode()))
        check(same and all(same), f"{len(same)} case files opened and saved read back as "
              f"the same cases ({same.count(False)} differ)")

        # The layout at a phone's, a laptop's and a wide screen's width, after a run, a sweep and
        # an optimisation: no box over another (the Run bar, fixed in view, aside), nothing wider
        # than the window but inside a box that scrolls, a screenshot each.
        def run_everything():
            by_id("example-button").click()
            wait.until(lambda d: by_id("field-methane").get_attribute("value") == "0.3647")
            by_id("run-button").click()
            wait.until(lambda d: d.find_elements(By.ID, "figure-oil_formation_volume_factor"))
            by_id("sweep-button").click()
            wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#sweep-plot svg"))
            by_id("optimise-button").click()
            wait.until(lambda d: shown("optimise-result"))

        violations = {}
        for width in (400, 1280, 1920):
            driver.set_window_size(width, 900)
            load()
            run_everything()
            layout = driver.execute_script("""
                const ids = ['fluid', 'stages', 'conditions', 'live', 'run-figures', 'results',
                             'sweep', 'optimise'];
                const boxes = ids.map((id) => [id, document.getElementById(id)
                  .getBoundingClientRect()]);
                const overlaps = [];
                for (let a = 0; a < boxes.length; ++a) {
                  for (let b = a + 1; b < boxes.length; ++b) {
                    const [p, q] = [boxes[a][1], boxes[b][1]];
                    if (p.left < q.right - 1 && q.left < p.right - 1 && p.top < q.bottom - 1
                        && q.top < p.bottom - 1) {
                      overlaps.push(`${boxes[a][0]}/${boxes[b][0]}`);
                    }
                  }
                }
                const inScroller = (e) => {
                  for (let p = e.parentElement; p && p !== document.body; p = p.parentElement) {
                    if (['auto', 'scroll', 'hidden'].includes(getComputedStyle(p).overflowX)) {
                      return true;
                    }
                  }
                  return false;
                };
                const wide = Array.from(document.querySelectorAll('body *')).filter((e) => {
                  const r = e.getBoundingClientRect();
                  return r.width > 0 && r.right > window.innerWidth + 1 && !inScroller(e);
                }).map((e) => e.id || e.className || e.tagName);
                const run = document.getElementById('run-button').getBoundingClientRect();
                return {overlaps, wide: wide.slice(0, 8),
                        page: document.documentElement.scrollWidth, window: window.innerWidth,
                        runInView: run.top >= 0 && run.bottom <= window.innerHeight};""")
            check(not layout["overlaps"] and not layout["wide"]
                  and layout["page"] <= layout["window"] and layout["runInView"],
                  f"at {width} px no box overlaps another and nothing is wider than the window, "
                  f"Run in view: {layout}")
            shot = screenshot(f"page-{width}.png")
            check(shot.stat().st_size > 10000, f"a screenshot kept as {shot.name}")
            if axe_path and width == 1280:
                driver.execute_script(pathlib.Path(axe_path).read_text())
                found_violations = driver.execute_async_script("""
                    const done = arguments[arguments.length - 1];
                    axe.run(document, {resultTypes: ['violations']}).then((r) => done(
                      r.violations.map((v) => [v.id, v.impact, v.nodes.length])));""")
                violations[width] = found_violations
                serious = [v for v in found_violations if v[1] in ("serious", "critical")]
                check(not serious, f"axe-core after a run, a sweep and an optimisation: no "
                      f"serious or critical violation ({found_violations})")

        # The keyboard alone: the worked example, Run, the sweep and the optimiser, each reached
        # by Tab and pressed with Enter.
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        driver.set_window_size(1280, 900)
        load()

        def tab_to(id_, most=400):
            for _ in range(most):
                ActionChains(driver).send_keys(Keys.TAB).perform()
                if driver.switch_to.active_element.get_attribute("id") == id_:
                    return True
            return False

        reached = []
        for id_, done in [
                ("example-button",
                 lambda d: by_id("field-methane").get_attribute("value") == "0.3647"),
                ("run-button",
                 lambda d: d.find_elements(By.ID, "figure-oil_formation_volume_factor")),
                ("sweep-button", lambda d: d.find_elements(By.CSS_SELECTOR, "#sweep-plot svg")),
                ("optimise-button", lambda d: shown("optimise-result"))]:
            ok = tab_to(id_)
            if ok:
                ActionChains(driver).send_keys(Keys.ENTER).perform()
                wait.until(done)
            reached.append((id_, ok))
        check(all(ok for _, ok in reached),
              f"the keyboard alone opens the example, runs, sweeps and optimises: {reached}")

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
        errors = [entry["message"] for entry in driver.get_log("browser")
                  if entry["level"] == "SEVERE"]
        check(not errors, f"the browser's console holds no error: {errors[:3]}")
        (args.artefacts / "axe.json").write_text(json.dumps(violations))
    except Failure as failure:
        print(f"FAILED: {failure}", flush=True)
        driver.save_screenshot(str(args.artefacts / "failure.png"))
        return 1
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(downloads, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
    print("the page passes in Chromium", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
