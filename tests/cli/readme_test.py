# The README cannot go stale: every `sh` block of it runs, in order, in a scratch folder with the
# build's programs first on PATH and no registry file, and must succeed; a `text` block right after
# an `sh` block is what that block prints (times aside). The `sh setup` blocks build and install,
# which other tests and scripts exercise; here the scripts they name must exist and be executable.
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["VELD_SOURCE"]
TOOLS = os.environ["VELD_TOOLS"]


def blocks(text):
    """(info string, body) of every fenced block, in order."""
    return [(m.group(1).strip(), m.group(2)) for m in re.finditer(r"^```([^\n]*)\n(.*?)^```$", text, re.M | re.S)]


def timeless(text):
    return re.sub(r"\d+\.\d+ s\b", "N s", text)


class Readme(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            self.blocks = blocks(f.read())
        self.scratch = tempfile.mkdtemp(prefix="veld-readme-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def test_every_command_runs_as_shown(self):
        shutil.copytree(os.path.join(SOURCE, "examples"), os.path.join(self.scratch, "examples"))
        env = {k: v for k, v in os.environ.items() if k not in ("VELD_REGISTRY", "XDG_CONFIG_HOME")}
        env.update(HOME=self.scratch, PATH=TOOLS + os.pathsep + env["PATH"])
        # In a sanitized build python3 loads the module with the sanitizer runtimes preloaded.
        python_env = dict(env, LD_PRELOAD=os.environ["VELD_PYTHON_PRELOAD"], ASAN_OPTIONS="detect_leaks=0") \
            if os.environ.get("VELD_PYTHON_PRELOAD") else env
        ran = 0
        for i, (info, body) in enumerate(self.blocks):
            if info != "sh":
                continue
            with self.subTest(body):
                result = subprocess.run(["bash", "-eu", "-c", body], cwd=self.scratch,
                                        env=python_env if "python3" in body else env, capture_output=True,
                                        text=True, timeout=300)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                ran += 1
                if i + 1 < len(self.blocks) and self.blocks[i + 1][0] == "text":
                    self.assertEqual(timeless(result.stdout), timeless(self.blocks[i + 1][1]))
        self.assertGreaterEqual(ran, 8)

    def test_setup_scripts_exist(self):
        scripts = {s for info, body in self.blocks if info == "sh setup" for s in re.findall(r"\./(scripts/\S+)", body)}
        self.assertGreaterEqual(scripts, {"scripts/deps.sh", "scripts/package.sh", "scripts/main.sh", "scripts/test.sh"})
        for script in scripts:
            self.assertTrue(os.access(os.path.join(SOURCE, script), os.X_OK), script)


if __name__ == "__main__":
    unittest.main()
