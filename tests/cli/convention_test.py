# The command-line convention of veld-j2cb, veld-catalog, veld-table and veld-mkcatalog: --help on
# standard output with exit 0, --version, usage errors on standard error with the usage and exit 2,
# and every bad input (missing, a directory where a file is expected, a file of the wrong kind, a
# truncated file) a failure with exit 1 and one line naming it, never a crash or exit 0.
import os
import shutil
import subprocess
import tempfile
import unittest

TOOLS = os.environ["VELD_TOOLS"]
PROGRAMS = ["veld-j2cb", "veld-catalog", "veld-table", "veld-mkcatalog"]


def tool(name):
    return os.path.join(TOOLS, name)


class Convention(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="veld-cli-")
        cls.env = dict(os.environ, VELD_REGISTRY=os.path.join(cls.scratch, "registry.txt"))
        s = cls.scratch
        cls.old = os.path.join(s, "old")  # an old catalog, converted into the new one below
        subprocess.run([tool("veld-mkcatalog"), cls.old, "--images", "30", "--seed", "5"], check=True,
                       stdout=subprocess.DEVNULL)
        cls.catalog = os.path.join(s, "catalog")
        shutil.copytree(cls.old, cls.catalog)
        subprocess.run([tool("veld-j2cb"), "convert", cls.catalog], env=cls.env, check=True, capture_output=True)
        # Inputs of the wrong kind and truncated ones.
        cls.text = os.path.join(s, "text.dbf")
        with open(cls.text, "w") as f:
            f.write("this is not a table\n" * 20)
        cls.truncated_table = os.path.join(s, "truncated.dbf")
        with open(os.path.join(cls.catalog, "imageTable.dbf"), "rb") as f:
            data = f.read()
        with open(cls.truncated_table, "wb") as f:
            f.write(data[:20])
        cls.wrong_dir = os.path.join(s, "wrong")  # a catalog directory whose tables are text
        os.mkdir(cls.wrong_dir)
        for name in os.listdir(cls.catalog):
            if name.endswith(".dbf"):
                shutil.copy(cls.text, os.path.join(cls.wrong_dir, name))
        cls.truncated_dir = os.path.join(s, "truncated")
        shutil.copytree(cls.catalog, cls.truncated_dir)
        with open(os.path.join(cls.truncated_dir, "imageTable.dbf"), "r+b") as f:
            f.truncate(40)
        cls.wrong_mdb = os.path.join(s, "wrong-mdb")
        os.mkdir(cls.wrong_mdb)
        shutil.copy(cls.text, os.path.join(cls.wrong_mdb, "ImageCatalog.mdb"))
        cls.truncated_mdb = os.path.join(s, "truncated-mdb")
        os.mkdir(cls.truncated_mdb)
        with open(os.path.join(cls.old, "ImageCatalog.mdb"), "rb") as f:
            data = f.read()
        with open(os.path.join(cls.truncated_mdb, "ImageCatalog.mdb"), "wb") as f:
            f.write(data[: len(data) // 3])
        cls.wrong_json = os.path.join(s, "wrong.json")
        with open(cls.wrong_json, "w") as f:
            f.write("{ not json")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def run_tool(self, name, *args):
        return subprocess.run([tool(name), *args], env=self.env, capture_output=True, text=True, timeout=120)

    def test_help_and_version(self):
        for name in PROGRAMS:
            with self.subTest(name):
                shown = self.run_tool(name, "--help")
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertTrue(shown.stdout.startswith("Usage: " + name), shown.stdout)
                self.assertIn("Exit status", shown.stdout)
                self.assertEqual(shown.stderr, "")
                version = self.run_tool(name, "--version")
                self.assertEqual(version.returncode, 0)
                self.assertRegex(version.stdout, r"^%s \(veld\) \d+\.\d+\.\d+\n$" % name)

    def test_usage_errors(self):
        cases = [
            ("veld-j2cb",), ("veld-j2cb", "bogus", "dir"), ("veld-j2cb", "convert"),
            ("veld-j2cb", "convert", "a", "b"), ("veld-j2cb", "register", "a", "b"),
            ("veld-catalog",), ("veld-catalog", "dump"), ("veld-catalog", "bogus", "dir"),
            ("veld-catalog", "dump", "--yaml", "dir"),
            ("veld-table",), ("veld-table", "bogus"), ("veld-table", "dump"),
            ("veld-table", "dump", "--memo-encoding", "klingon", self.catalog + "/imageTable.dbf"),
            ("veld-mkcatalog",), ("veld-mkcatalog", "dir", "--images"), ("veld-mkcatalog", "dir", "--bogus"),
            ("veld-mkcatalog", "dir", "--images", "many"),
        ]
        for name, *args in cases:
            with self.subTest(" ".join([name, *args])):
                result = self.run_tool(name, *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith(name + ": "), result.stderr)
                self.assertIn("Usage: " + name, result.stderr)

    def test_bad_inputs_fail_with_one_line_naming_them(self):
        s = self.scratch
        missing = os.path.join(s, "no", "such")
        cases = [
            # (program and arguments, the path the line names, what it says)
            (["veld-j2cb", "needed", missing], missing, "does not exist"),
            (["veld-j2cb", "convert", missing], missing, "does not exist"),
            (["veld-j2cb", "verify", missing], missing, "does not exist"),
            (["veld-j2cb", "convert", self.text], self.text, "is not a directory"),
            (["veld-j2cb", "verify", self.old], self.old + "/ImageCatalog.orig", "does not exist"),
            (["veld-j2cb", "convert", self.wrong_mdb], self.wrong_mdb, ""),
            (["veld-j2cb", "convert", self.truncated_mdb], self.truncated_mdb, ""),
            (["veld-j2cb", "register", missing], missing, ""),
            (["veld-catalog", "dump", missing], missing, "does not exist"),
            (["veld-catalog", "check", missing], missing, "does not exist"),
            (["veld-catalog", "create", missing], missing, "does not exist"),
            (["veld-catalog", "dump", self.text], self.text, "is not a directory"),
            (["veld-catalog", "dump", self.wrong_dir], self.wrong_dir + "/", "error -"),
            (["veld-catalog", "dump", "--json", self.truncated_dir], self.truncated_dir + "/imageTable.dbf", "error -"),
            (["veld-table", "dump", missing], missing, "error -"),
            (["veld-table", "dump", s], s, "is a directory"),
            (["veld-table", "dump", self.text], self.text, "error -"),
            (["veld-table", "dump", self.truncated_table], self.truncated_table, "error -"),
            (["veld-table", "check", self.truncated_table], self.truncated_table, "error -"),
            (["veld-mkcatalog", self.text], self.text, ""),
            (["veld-mkcatalog", os.path.join(s, "out"), "--json", missing], missing, "does not exist"),
            (["veld-mkcatalog", os.path.join(s, "out"), "--json", s], s, "is a directory"),
            (["veld-mkcatalog", os.path.join(s, "out"), "--json", self.wrong_json], self.wrong_json, ""),
        ]
        for args, path, cause in cases:
            with self.subTest(" ".join(args)):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                lines = [line for line in result.stderr.splitlines() if line.startswith(args[0] + ": ")]
                self.assertTrue(lines, result.stderr)
                self.assertIn(path, lines[-1])
                self.assertIn(cause, lines[-1])
                self.assertNotIn("\\", lines[-1])  # one separator in paths

    def test_dump_reports_what_the_files_hold(self):
        dumped = self.run_tool("veld-catalog", "dump", "--json", self.catalog)
        self.assertEqual(dumped.returncode, 0, dumped.stderr)
        self.assertIn('"unique": 20', dumped.stdout)  # as the catalog made its unique tags
        self.assertNotIn('"unique": 25', dumped.stdout)
        self.assertIn('"directory": "%s/"' % self.catalog, dumped.stdout)

    def test_table_memo_encodings(self):
        # A table as other xBase programs write it (python3-dbf here): memo text in 8-bit, in the
        # code page its header marks; the catalog's own memos hold UTF-16.
        try:
            import dbf
        except ImportError:
            self.skipTest("python3-dbf is not installed")
        path = os.path.join(self.scratch, "notes.dbf")
        table = dbf.Table(path, "id I; notes M", dbf_type="vfp", codepage="cp1252")
        table.open(dbf.READ_WRITE)
        table.append((1, "Café déjà vu"))
        table.close()
        for args, shown in [((), True), (("--memo-encoding", "codepage"), True), (("--memo-encoding", "1252"), True),
                            (("--json",), True), (("--memo-encoding", "utf16"), False)]:
            with self.subTest(" ".join(args)):
                result = self.run_tool("veld-table", "dump", *args, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual("Café déjà vu" in result.stdout, shown, result.stdout)
        # A table named as one of the catalog's holds UTF-16 memos (veld-table append writes them so).
        os.mkdir(os.path.join(self.scratch, "utf16"))
        ours = os.path.join(self.scratch, "utf16", "keywordTable.dbf")
        for args in (("create", ours, "NOTE:M"), ("append", ours, "Grüße, 東京")):
            made = self.run_tool("veld-table", *args)
            self.assertEqual(made.returncode, 0, made.stderr)
        self.assertIn("Grüße, 東京", self.run_tool("veld-table", "dump", ours).stdout)
        self.assertNotIn("Grüße", self.run_tool("veld-table", "dump", "--memo-encoding", "codepage", ours).stdout)


if __name__ == "__main__":
    unittest.main()
