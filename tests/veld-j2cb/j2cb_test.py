# veld-j2cb check, convert --report / --merge-duplicates and verify on catalogs with duplicates and
# awkward cases, and on input that is no catalog: exit statuses, messages, the JSON report, and
# that check (and a convert that is refused) leaves every file as it was. Run by ctest with
# VELD_J2CB_TOOL and VELD_MKCATALOG naming the programs.
import json
import os
import subprocess
import tempfile
import unittest

TOOL = os.environ["VELD_J2CB_TOOL"]
MKCATALOG = os.environ["VELD_MKCATALOG"]

# Two pairs of images with the same path (letter case aside), one pair of album titles equal
# without regard to case; the images of the second of each pair are referred to everywhere.
DUPLICATES = {"tables": {
    "administrativeInfo": [{"version": 3, "vacuumNeeded": False}],
    "pathnameTable": [{"pathnameID": 1, "pathname": "C:\\Photos\\"}],
    "imageTable": [{"imageID": 1, "pathnameID": 1, "fileName": "a.jpg"},
                   {"imageID": 2, "pathnameID": 1, "fileName": "b.jpg"},
                   {"imageID": 3, "pathnameID": 1, "fileName": "A.JPG"},
                   {"imageID": 4, "pathnameID": 1, "fileName": "b.jpg"}],
    "EXIFTable": [{"imageID": 3, "cameraMake": "M"}],
    "albumTable": [{"albumID": 1, "title": "Trip", "coverImageID": 3},
                   {"albumID": 2, "title": "TRIP", "coverImageID": 4}],
    "albumImagesTable": [{"albumID": 1, "imageID": 1, "albumOrder": 1},
                         {"albumID": 1, "imageID": 3, "albumOrder": 2},
                         {"albumID": 2, "imageID": 4, "albumOrder": 1, "caption": "second"}],
    "keywordTable": [{"keywordID": 1, "title": "K"}],
    "keywordImagesTable": [{"keywordID": 1, "imageID": 3}, {"keywordID": 1, "imageID": 2}]}}


# Nothing the new catalog cannot hold as it is.
PLAIN = {"tables": {
    "administrativeInfo": [{"version": 3, "vacuumNeeded": False}],
    "pathnameTable": [{"pathnameID": 1, "pathname": "C:\\Photos\\"}],
    "imageTable": [{"imageID": 1, "pathnameID": 1, "fileName": "a.jpg"}],
    "albumTable": [{"albumID": 1, "title": "Trip", "coverImageID": 1}],
    "albumImagesTable": [{"albumID": 1, "imageID": 1, "albumOrder": 1}]}}


def snapshot(path):
    files = {}
    for root, _, names in os.walk(path):
        for name in names:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                files[os.path.relpath(full, path)] = (os.stat(full).st_mtime_ns, f.read())
    return files


class J2cbTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="veld-j2cb-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.env = dict(os.environ, VELD_REGISTRY=os.path.join(self.scratch, "registry.txt"))
        if " register" in self.run_tool("--help").stdout:
            self.assertEqual(self.run_tool("register").returncode, 0)

    def run_tool(self, *args):
        return subprocess.run([TOOL, *args], env=self.env, capture_output=True, text=True)

    def catalog(self, name, *options, tables=None):
        path = os.path.join(self.scratch, name)
        if tables is not None:
            description = os.path.join(self.scratch, name + ".json")
            with open(description, "w") as f:
                json.dump(tables, f)
            options = ("--json", description) + options
        subprocess.run([MKCATALOG, path, "--seed", "4", *options], check=True, stdout=subprocess.DEVNULL)
        return path

    def test_check_lists_every_duplicate_and_merge_converts(self):
        catalog = self.catalog("dups", tables=DUPLICATES)
        before = snapshot(catalog)
        checked = self.run_tool("check", catalog)
        self.assertEqual(checked.returncode, 1, checked.stdout + checked.stderr)
        blockers = [line for line in checked.stdout.splitlines() if line.startswith("blocker:")]
        self.assertEqual(len(blockers), 3, checked.stdout)
        self.assertIn("images 1 and 3", checked.stdout)
        self.assertIn("images 2 and 4", checked.stdout)
        self.assertIn("album 2 \"TRIP\"", checked.stdout)
        self.assertEqual(snapshot(catalog), before)

        refused = self.run_tool("convert", catalog)
        self.assertEqual(refused.returncode, 1)
        for text in ("images 1 and 3", "images 2 and 4", "Duplicate image name"):
            self.assertIn(text, refused.stderr)
        self.assertEqual(snapshot(catalog).keys(), before.keys())

        report = os.path.join(self.scratch, "report.json")
        merged = self.run_tool("convert", "--merge-duplicates", "--report", report, catalog)
        self.assertEqual(merged.returncode, 0, merged.stderr)
        self.assertIn("images of the same path merged into the first", merged.stderr)
        with open(report) as f:
            kinds = {k["kind"]: k for k in json.load(f)["alterations"]}
        self.assertEqual(kinds["image-merged"]["count"], 2)
        self.assertEqual(kinds["album-renamed"]["count"], 1)
        self.assertEqual(kinds["album-renamed"]["examples"][0]["after"], "TRIP (2)")
        verified = self.run_tool("verify", catalog)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)

    def test_convert_prints_the_summary_and_writes_the_report(self):
        catalog = self.catalog("awkward", "--images", "300", "--awkward")
        clean = self.catalog("plain", tables=PLAIN)
        checked = self.run_tool("check", catalog)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertIn("texts cut to their field's width", checked.stdout)

        report = os.path.join(self.scratch, "report.json")
        converted = self.run_tool("convert", "--report", report, catalog)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        self.assertIn("texts cut to their field's width", converted.stderr)
        self.assertIn("report written to " + report, converted.stdout)
        with open(report) as f:
            written = json.load(f)
        self.assertEqual(written["blockers"], [])
        for kind in written["alterations"]:
            self.assertGreater(kind["count"], 0)
            self.assertLessEqual(len(kind["examples"]), 20)
            self.assertLessEqual(len(kind["examples"]), kind["count"])
        # The check's summary is the conversion's.
        self.assertIn(checked.stdout.split("hold it:\n")[1].split("\n" + catalog)[0], converted.stderr)
        self.assertEqual(self.run_tool("verify", catalog).returncode, 0)

        plain = self.run_tool("convert", clean)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertNotIn("altered", plain.stdout + plain.stderr)

    def test_a_report_that_cannot_be_written_refuses_the_conversion(self):
        catalog = self.catalog("refused", "--images", "20")
        before = snapshot(catalog)
        result = self.run_tool("convert", "--report", os.path.join(self.scratch, "no", "such", "r.json"), catalog)
        self.assertEqual(result.returncode, 1)
        self.assertIn("nothing was converted", result.stderr)
        self.assertEqual(snapshot(catalog), before)

    def test_check_of_what_is_no_catalog_exits_2(self):
        good = self.catalog("good", "--images", "200")
        with open(os.path.join(good, "ImageCatalog.mdb"), "rb") as f:
            content = f.read()
        cases = {
            "not a catalog": b"this is a text file, not a catalog\n" * 200,
            "truncated": content[: len(content) // 3],
            "cut in its first page": content[:1000],
        }
        for name, data in cases.items():
            folder = os.path.join(self.scratch, name.replace(" ", "-"))
            os.mkdir(folder)
            with open(os.path.join(folder, "ImageCatalog.mdb"), "wb") as f:
                f.write(data)
            before = snapshot(folder)
            result = self.run_tool("check", folder)
            self.assertEqual(result.returncode, 2, name + ": " + result.stdout + result.stderr)
            self.assertIn("cannot be read", result.stderr, name)
            self.assertEqual(snapshot(folder), before, name)
        locked = self.catalog("password", "--images", "10", "--password", "other")
        result = self.run_tool("check", locked)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("password", result.stderr.lower())
        self.assertEqual(self.run_tool("check", os.path.join(self.scratch, "nothing")).returncode, 1)
        self.assertEqual(self.run_tool("check", self.scratch).returncode, 2)  # a directory without old catalog


if __name__ == "__main__":
    unittest.main()
