"""The type stubs of the built extension: the PEP 561 stub package
plovis-stubs (one .pyi per submodule), written by pybind11-stubgen from the
module itself, so that they always match its functions and docstrings.
CMake runs it after linking the module, with the build's Python:

    python cmake/stubs.py MODULE_DIR OUTPUT_DIR

MODULE_DIR holds the built module; OUTPUT_DIR/plovis-stubs is replaced. The
module is imported from MODULE_DIR before anything else on the path.
"""
import os
import re
import shutil
import subprocess
import sys


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    module_dir, output_dir = (os.path.abspath(a) for a in sys.argv[1:])
    stubs = os.path.join(output_dir, "plovis-stubs")
    shutil.rmtree(stubs, ignore_errors=True)
    path = [module_dir] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    # Any name it cannot resolve or expression it cannot parse is an error:
    # no stub is written, and the build fails.
    subprocess.run([sys.executable, "-m", "pybind11_stubgen", "--exit-code", "--root-suffix=-stubs", "-o", output_dir,
                    "plovis"], env=env, check=True)
    # plovis._kernels names the variant that the importing CPU runs: a type,
    # not the building CPU's value.
    init = os.path.join(stubs, "__init__.pyi")
    with open(init) as f:
        text = f.read()
    text, n = re.subn(r"^_kernels: str = .*$", "_kernels: str", text, flags=re.M)
    if n != 1:
        raise SystemExit(f"{init}: no _kernels attribute")
    with open(init, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
