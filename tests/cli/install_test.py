# An installation as a user makes it: `cmake --install` of this build to a temporary prefix gives
# the four programs, the versioned module with its SONAME, the guide, the Python example and the
# man pages, and nothing of the tests; the installed veld-j2cb converts a generated catalog with no
# registry file anywhere (it loads the module installed beside it) and verify finds no difference;
# the installed Python example converts another one through the installed module.
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ["VELD_BUILD"]
SOURCE = os.environ["VELD_SOURCE"]
PROGRAMS = ["veld-catalog", "veld-j2cb", "veld-mkcatalog", "veld-table"]


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="veld-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, capture_output=True)
        # No registry anywhere: neither VELD_REGISTRY nor a file under HOME or XDG_CONFIG_HOME.
        cls.env = {k: v for k, v in os.environ.items() if k not in ("VELD_REGISTRY", "XDG_CONFIG_HOME")}
        cls.env["HOME"] = os.path.join(cls.scratch, "home")
        os.mkdir(cls.env["HOME"])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def installed(self):
        return sorted(os.path.relpath(os.path.join(d, f), self.prefix)
                      for d, _, files in os.walk(self.prefix) for f in files)

    def test_layout(self):
        files = self.installed()
        self.assertEqual(sorted(f for f in files if f.startswith("bin/")), ["bin/" + p for p in PROGRAMS])
        modules = [f for f in files if "/libVELD_J2CB.so" in f]
        self.assertRegex(" ".join(modules), r"^lib/([a-z0-9_]+-linux-gnu[a-z0-9]*/)?libVELD_J2CB\.so\.1 "
                                            r"lib/([a-z0-9_]+-linux-gnu[a-z0-9]*/)?libVELD_J2CB\.so\.1\.0\.0$")
        self.assertTrue(os.path.islink(os.path.join(self.prefix, modules[0])))
        dynamic = subprocess.run(["readelf", "-d", os.path.join(self.prefix, modules[1])], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("Library soname: [libVELD_J2CB.so.1]", dynamic)
        for doc in ("README.md", "convert_catalog.py"):
            self.assertIn("share/doc/veld/" + doc, files)
        pages = sorted(f for f in files if f.startswith("share/man/"))
        self.assertEqual(pages, ["share/man/man1/%s.1.gz" % p for p in PROGRAMS])
        with gzip.open(os.path.join(self.prefix, "share/man/man1/veld-j2cb.1.gz"), "rt") as page:
            text = page.read()
        self.assertIn(".SH SYNOPSIS", text)
        self.assertIn("veld-j2cb", text)
        self.assertFalse([f for f in files if "test" in f or "bench" in f or "fuzz" in f or f.endswith(".a")])

    def test_convert_without_registration_then_verify(self):
        bin_dir = os.path.join(self.prefix, "bin")
        catalog = os.path.join(self.scratch, "photos")
        subprocess.run([os.path.join(bin_dir, "veld-mkcatalog"), catalog, "--images", "300", "--awkward"],
                       check=True, capture_output=True, env=self.env)
        converted = subprocess.run([os.path.join(bin_dir, "veld-j2cb"), "convert", catalog], capture_output=True,
                                   text=True, env=self.env)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        module = glob.glob(os.path.join(self.prefix, "lib", "**", "libVELD_J2CB.so.1"), recursive=True)[0]
        notes = [line for line in converted.stderr.splitlines() if "is not registered" in line]
        self.assertEqual(len(notes), 1, converted.stderr)  # said once, naming the installed module
        self.assertIn(module, notes[0])
        self.assertIn("imageTable                  300", converted.stdout)
        verified = subprocess.run([os.path.join(bin_dir, "veld-j2cb"), "verify", catalog], capture_output=True,
                                  text=True, env=self.env)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("no differences", verified.stdout)
        self.assertEqual(os.listdir(self.env["HOME"]), [])  # nothing registered behind the user's back

    def test_python_example_with_the_installed_module(self):
        bin_dir = os.path.join(self.prefix, "bin")
        catalog = os.path.join(self.scratch, "example")
        subprocess.run([os.path.join(bin_dir, "veld-mkcatalog"), catalog, "--images", "120"], check=True,
                       capture_output=True, env=self.env)
        module = glob.glob(os.path.join(self.prefix, "lib", "**", "libVELD_J2CB.so.1"), recursive=True)[0]
        example = os.path.join(self.prefix, "share/doc/veld/convert_catalog.py")
        python_env = dict(self.env)
        if os.environ.get("VELD_PYTHON_PRELOAD"):  # a sanitized module needs its runtimes first
            python_env.update(LD_PRELOAD=os.environ["VELD_PYTHON_PRELOAD"], ASAN_OPTIONS="detect_leaks=0")
        ran = subprocess.run([sys.executable, example, "--module", module, catalog], capture_output=True, text=True,
                             env=python_env)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertTrue(ran.stdout.endswith(catalog + ": converted\n"), ran.stdout)
        self.assertIn("100 %", ran.stdout)
        again = subprocess.run([sys.executable, example, "--module", module, catalog], capture_output=True,
                               text=True, env=python_env)
        self.assertEqual((again.returncode, again.stdout), (0, catalog + ": nothing to convert\n"))
        verified = subprocess.run([os.path.join(bin_dir, "veld-j2cb"), "verify", catalog], capture_output=True,
                                  text=True, env=self.env)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)


if __name__ == "__main__":
    unittest.main()
