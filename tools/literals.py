"""The text of numbers in the data tables.

Every table value is a decimal literal that reads back to the value meant.
`sig` is the one formatter: x rounded to a number of significant digits, in
one of the forms the tables use."""
import math


def round_sig(x, digits=3):
    """x rounded to `digits` significant digits (0 and non-finite values unchanged)."""
    if x == 0 or not math.isfinite(x):
        return x
    return float(f"{x:.{digits - 1}e}")


def sig(x, digits, form="shortest"):
    """Decimal text of x rounded to `digits` significant digits.

    form "shortest": the shortest text that reads back to the rounded value
    (Python's repr: "0.0123", "1.23e-05", "12300.0");
    "g": the %g form with the exponent's leading zeros and plus sign dropped
    ("0.0123", "1.23e-5", "1.23e4"), and ".0" after an integer;
    "e": exponent notation, trailing zeros dropped ("2.76836e15", "1.2e-17");
    "%g": C's %g text exactly ("1.234567e+15", "1000");
    "printf": the %g text as printed ("1.23e+04", "1.23e-05"), and where it
    has no exponent the shortest text of its value ("0.0123", "12.0");
    zero is "0.0" in every form but "%g" ("0")."""
    if form == "shortest":
        return repr(round_sig(x, digits))
    if x == 0.0:
        return "0.0"
    if form == "e":
        mant, exp = f"{x:.{digits - 1}e}".split("e")
        if "." in mant:
            mant = mant.rstrip("0").rstrip(".")
        return f"{mant}e{int(exp)}"
    if form == "g":
        s = f"{x:.{digits}g}"
        if "e" in s:
            m, e = s.split("e")
            return m + "e" + str(int(e))
        return s if "." in s else s + ".0"
    if form == "%g":
        return f"{x:.{digits}g}"
    if form == "printf":
        s = f"{x:.{digits}g}"
        return s if "e" in s else repr(float(s))
    raise ValueError(f"form must be 'shortest', 'g', 'e', '%g' or 'printf', not {form!r}")
