# veld-j2cb as a COM host: register and unregister through the module's exports, needed and
# convert through the object created from the registry (with the failure's description), the
# build's module used when nothing is registered, and the clear failure when the registry cannot
# be written. Run by ctest with
# VELD_J2CB_TOOL and VELD_MKCATALOG naming the programs.
import os
import subprocess
import tempfile
import unittest

TOOL = os.environ["VELD_J2CB_TOOL"]
MKCATALOG = os.environ["VELD_MKCATALOG"]


class ToolTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="veld-tool-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.env = dict(os.environ, VELD_REGISTRY=os.path.join(self.scratch, "registry.txt"))

    def run_tool(self, *args):
        return subprocess.run([TOOL, *args], env=self.env, capture_output=True, text=True)

    def catalog(self, name, *options):
        path = os.path.join(self.scratch, name)
        subprocess.run([MKCATALOG, path, "--seed", "3", *options], check=True, stdout=subprocess.DEVNULL)
        return path

    def test_register_convert_verify_unregister(self):
        good = self.catalog("good", "--images", "200", "--awkward")
        bad = self.catalog("bad", "--images", "20", "--duplicate-paths")
        unregistered = self.run_tool("needed", good)  # the build's module, without registration
        self.assertEqual((unregistered.returncode, unregistered.stdout), (0, "1\n"), unregistered.stderr)
        self.assertIn("VELD_J2CB.ConvertJ2CB is not registered in", unregistered.stderr)
        self.assertIn("libVELD_J2CB.so", unregistered.stderr)

        self.assertEqual(self.run_tool("register").returncode, 0)
        self.assertEqual(self.run_tool("needed", good).stdout, "1\n")
        converted = self.run_tool("convert", good)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        self.assertIn("imageTable                  200", converted.stdout)
        self.assertEqual(self.run_tool("verify", good).returncode, 0)
        self.assertEqual(self.run_tool("needed", good).stdout, "0\n")

        failed = self.run_tool("convert", bad)
        self.assertEqual(failed.returncode, 1)
        self.assertIn("0x80040214", failed.stderr)
        self.assertIn("Duplicate image name", failed.stderr)

        self.assertEqual(self.run_tool("unregister").returncode, 0)
        self.assertEqual(self.run_tool("convert", bad).returncode, 1)

    def test_registry_that_cannot_be_written(self):
        blocker = os.path.join(self.scratch, "file")
        open(blocker, "w").close()
        self.env["VELD_REGISTRY"] = os.path.join(blocker, "registry.txt")
        result = self.run_tool("register")
        self.assertEqual(result.returncode, 1)
        self.assertIn("the registry file cannot be written", result.stderr)
        missing = self.run_tool("register", os.path.join(self.scratch, "nothing.so"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("cannot load", missing.stderr)


if __name__ == "__main__":
    unittest.main()
