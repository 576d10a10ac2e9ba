"""Every physics function, called with generated arguments of every shape and
value class, returns a result or raises ValueError/TypeError; it never crashes."""
import os
import re

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import plovis

PHYSICS = ["math", "optics", "population", "thermodynamics", "transition"]


def physics_functions():
    for top in PHYSICS:
        for qname, q in vars(getattr(plovis, top)).items():
            if type(q) is not type(plovis) or qname.startswith("__"):
                continue
            for fname, f in vars(q).items():
                if callable(f) and not fname.startswith("__"):
                    yield f"{top}.{qname}.{fname}", f


def split_top_level(s):
    """Split an argument list at the commas outside brackets and quotes."""
    parts, depth, quoted, start = [], 0, False, 0
    for k, ch in enumerate(s):
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch in "[(":
            depth += 1
        elif not quoted and ch in "])":
            depth -= 1
        elif not quoted and ch == "," and depth == 0:
            parts.append(s[start:k])
            start = k + 1
    parts.append(s[start:])
    return [p.strip() for p in parts if p.strip()]


def argument_kinds(f):
    """(name, kind, list depth) for each parameter, read from the signature line."""
    line = f.__doc__.splitlines()[0]
    inner = line[line.index("(") + 1 : line.rindex(") ->")]
    kinds = []
    for part in split_top_level(inner):
        name, annotation = part.split(":", 1)
        annotation = annotation.split("=")[0]
        depth = len(re.findall(r"(?:list|Sequence)\[", annotation))
        if '"[m, 1]"' in annotation:
            leaf = "vector"
        elif '"[2, n]"' in annotation:
            leaf = "table"
        elif '"[m, n]"' in annotation:
            leaf = "matrix"
        elif "SupportsInt" in annotation or annotation.strip() == "int":
            leaf = "int"
        else:
            leaf = "float"
        kinds.append((name.strip(), leaf, depth))
    return kinds


FUNCTIONS = sorted(physics_functions())
# Fewer examples under the sanitizers, where every call is slower.
EXAMPLES = int(os.environ.get("PLOVIS_EXAMPLES", "200"))
special = st.sampled_from([0.0, -0.0, 1.0, -1.0, np.nan, np.inf, -np.inf, 1e308, -1e308, 1e-308, 5e-324])
values = st.one_of(st.floats(1e-3, 1e5), special, st.floats(allow_nan=True, allow_infinity=True))


def consistent_or_any(n, upper):
    """Mostly the shared size n, so that many calls get past the size checks."""
    return st.one_of(st.just(n), st.just(n), st.just(n), st.just(n), st.integers(0, upper))


@st.composite
def argument(draw, leaf, depth, n):
    if depth > 0:
        length = draw(consistent_or_any(n, 3))
        return [draw(argument(leaf, depth - 1, n)) for _ in range(length)]
    size = lambda: draw(consistent_or_any(n, 4))  # noqa: E731
    if leaf == "float":
        return draw(values)
    if leaf == "int":
        return draw(st.integers(-3, 300))
    if leaf == "vector":
        data = [draw(values) for _ in range(size())]
        return np.array(sorted(data) if draw(st.booleans()) else data, dtype=float)
    if leaf == "table":
        m = size()
        x = [draw(values) for _ in range(m)]
        order = draw(st.sampled_from(["ascending", "descending", "raw"]))
        if order != "raw":
            x = sorted(x, reverse=order == "descending")
        return np.array([x, [draw(values) for _ in range(m)]], dtype=float).reshape(2, m)
    rows = size()
    cols = draw(consistent_or_any(rows, 4))
    return np.array([draw(values) for _ in range(rows * cols)], dtype=float).reshape(rows, cols)


@pytest.mark.parametrize("name, f", FUNCTIONS, ids=[n for n, _ in FUNCTIONS])
def test_no_input_crashes(name, f):
    kinds = argument_kinds(f)

    @settings(max_examples=EXAMPLES, deadline=None, suppress_health_check=list(HealthCheck))
    @given(st.data())
    def run(data):
        n = data.draw(st.integers(0, 4))
        args = [data.draw(argument(leaf, depth, n)) for _, leaf, depth in kinds]
        try:
            result = f(*args)
        except (ValueError, TypeError) as e:
            assert str(e)
            return
        assert isinstance(result, (np.ndarray, list, float))

    run()
