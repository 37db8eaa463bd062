#!/usr/bin/env python3
"""Each shipped preset's objective, true of its sheets: for every preset `sumforge presets` lists,
what its objective promises (the operations, the ranges of the numbers, regrouping, the tables,
facts that every sheet holds) is written below, and checked against the dump of a class set of 30
drawn from it. A preset with no row, or whose objective is not the one its row was written for,
fails: the promise is read again when the objective changes.

Usage: preset_objectives_e2e.py BIN_DIR"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from decimal import Decimal
from fractions import Fraction

BIN = os.path.join(os.path.abspath(sys.argv[1]), "sumforge")


def digits(number, places):
    """The digits of a number at `places` decimal places, ones of the smallest place first."""
    scaled = int(number.scaleb(places))
    return [int(digit) for digit in reversed(str(scaled))]


def carries(first, second, places):
    """Column by column, from the smallest place: whether the column's sum carries."""
    a, b = digits(first, places), digits(second, places)
    carried, columns = 0, []
    for column in range(max(len(a), len(b))):
        total = (a[column] if column < len(a) else 0) + (b[column] if column < len(b) else 0) + carried
        carried = 1 if total >= 10 else 0
        columns.append(bool(carried))
    return columns


def borrows(first, second, places):
    """Column by column, from the smallest place: whether the column borrows from the next."""
    a, b = digits(first, places), digits(second, places)
    borrowed, columns = 0, []
    for column in range(len(a)):
        taken = (b[column] if column < len(b) else 0) + borrowed
        borrowed = 1 if a[column] < taken else 0
        columns.append(bool(borrowed))
    return columns


def across_zeros(first, second):
    """A borrow passes through an inner zero of the minuend."""
    a, steps = digits(first, 0), borrows(first, second, 0)
    return any(steps[column - 1] and a[column] == 0 for column in range(1, len(a) - 1))


def places_of(problem):
    return max(len(text.partition(".")[2]) for text in problem["operands"] + [problem["answer"]])


def within(low, high):
    return lambda value: low <= value <= high


def one_digit(value):
    return 0 <= value <= 9 and value == int(value)


def times_fact(tables, facts):
    """A times fact of one of `tables`, the other factor in `facts`, printed either way round."""
    return lambda a, b: (a in tables and b in facts) or (b in tables and a in facts)


def bond(total):
    """"p + ___ = total": the part shown and the part missing make the total."""
    return lambda p: p["operation"] == "add" and Decimal(p["answer"]) == total and \
        0 <= Decimal(p["operands"][0]) <= total


# Each preset's objective and what it promises of every problem, and of every sheet.
# problem: a test of one problem of the dump; sheet: a test of a sheet's problems together.
def every_problem(test):
    return {"problem": test}


def arithmetic(operations, first=None, second=None, answer=None, rule=None):
    def test(p):
        a, b = (Decimal(operand) for operand in p["operands"])
        c = Decimal(p["answer"])
        places = places_of(p)
        return p["operation"] in operations and (first is None or first(a)) and (second is None or second(b)) and \
            (answer is None or answer(c)) and (rule is None or rule(p, a, b, c, places))
    return every_problem(test)


def all_products_of_one_digit_numbers(sheet):
    shown = {tuple(sorted(Decimal(operand) for operand in p["operands"])) for p in sheet}
    wanted = {tuple(sorted((Decimal(a), Decimal(b)))) for a in range(1, 10) for b in range(0, 10)}
    return wanted <= shown


def missing_number(operations, first=None, second=None):
    """"□ + 7 = 12": the answer in the box makes the equation, its operands within their ranges."""
    signs = {"+": "add", "\u2212": "subtract", "\u00d7": "multiply", "\u00f7": "divide"}

    def test(p):
        words = p["text"].split(" ")
        if p.get("kind") != "missing" or len(words) != 5 or words.count("\u25a1") != 1 or words[3] != "=":
            return False
        a, b, c = (Decimal(p["answer"] if word == "\u25a1" else word) for word in (words[0], words[2], words[4]))
        return signs.get(words[1]) in operations and p["operation"] == signs[words[1]] and \
            (first is None or first(a)) and (second is None or second(b))
    return every_problem(test)


def partition(number):
    """"956 = 900 + □ + 6": the parts are the number's places other than 0, one of them missing."""
    def test(p):
        words = p["text"].split(" ")
        whole = Decimal(words[0])
        parts = [Decimal(p["answer"] if word == "\u25a1" else word) for word in words[2::2]]
        wanted = [Decimal(digit) * 10 ** place for place, digit in enumerate(reversed(words[0])) if digit != "0"]
        return p.get("kind") == "missing" and p["operation"] == "partition" and number(whole) and \
            words.count("\u25a1") == 1 and parts == sorted(wanted, reverse=True) and len(parts) >= 2
    return every_problem(test)


def arithmetic_paper(sheet):
    """The paper's 36 questions in its proportions, section by section, easier first: whole-number
    sums and products, place value, the order of operations, decimals, fractions, percentages,
    mixed numbers, then long multiplication and division."""
    def what(p):
        if "kind" in p:
            return p["kind"]
        return "decimal" if any("." in operand for operand in p["operands"]) else "whole"
    runs = [(what(p), p["section"]) for p in sheet]
    counts = {}
    for kind, section in runs:
        counts[(section, kind)] = counts.get((section, kind), 0) + 1
    return sorted(counts.items()) == [
        ((1, "whole"), 6), ((2, "whole"), 7), ((3, "place-value"), 2), ((4, "order"), 2), ((5, "decimal"), 4),
        ((6, "fraction"), 3), ((7, "percent"), 2), ((8, "fraction"), 3), ((9, "mixed"), 3), ((10, "whole"), 4)]


PROMISES = {
    "drill-bonds-to-5": ("CCSS K.OA.A.5: fluently add and subtract within 5", every_problem(bond(5))),
    "drill-bonds-to-10": ("CCSS 1.OA.C.6: add and subtract fluently within 10; number bonds to 10",
                          every_problem(bond(10))),
    "drill-bonds-to-20": ("CCSS 2.OA.B.2: fluently add and subtract within 20; number bonds to 20",
                          every_problem(bond(20))),
    "drill-times-0-5": (
        "CCSS 3.OA.C.7: know from memory products of one-digit numbers, one factor 0 to 5",
        arithmetic({"multiply"}, one_digit, one_digit,
                   rule=lambda p, a, b, c, places: times_fact(range(0, 10), range(0, 6))(a, b))),
    "drill-times-0-10": (
        "CCSS 3.OA.C.7: know from memory all products of two one-digit numbers, and the tens",
        {**arithmetic({"multiply"}, within(0, 10), within(0, 10)), "sheet": all_products_of_one_digit_numbers}),
    "drill-times-0-12": (
        "England Year 4: recall multiplication facts for tables up to 12 x 12",
        arithmetic({"multiply"}, within(0, 12), within(0, 12),
                   rule=lambda p, a, b, c, places: times_fact(range(2, 13), range(0, 13))(a, b))),
    "g1-add-within-20": ("CCSS 1.OA.C.6: add within 20: sums of two one-digit numbers",
                         arithmetic({"add"}, one_digit, one_digit, within(0, 20))),
    "g1-missing-numbers-within-20": (
        "CCSS 1.OA.D.8: the unknown number in an addition or subtraction equation within 20",
        missing_number({"add", "subtract"}, within(0, 20), one_digit)),
    "g1-subtract-within-20": (
        "CCSS 1.OA.C.6: subtract within 20, making ten",
        arithmetic({"subtract"}, within(11, 20), one_digit, within(0, 9),
                   rule=lambda p, a, b, c, places: borrows(a, b, 0)[0])),
    "g2-add-within-100-no-regrouping": (
        "CCSS 2.NBT.B.5: fluently add within 100, no regrouping",
        arithmetic({"add"}, within(10, 99), within(10, 99), within(0, 100),
                   rule=lambda p, a, b, c, places: not any(carries(a, b, 0)))),
    "g2-add-within-100-regrouping": (
        "CCSS 2.NBT.B.5: fluently add within 100, regrouping ones",
        arithmetic({"add"}, within(10, 99), within(10, 99), within(0, 100),
                   rule=lambda p, a, b, c, places: carries(a, b, 0)[0])),
    "g2-subtract-within-100-regrouping": (
        "CCSS 2.NBT.B.5: fluently subtract within 100, regrouping a ten",
        arithmetic({"subtract"}, within(10, 99), within(10, 99), within(0, 100),
                   rule=lambda p, a, b, c, places: borrows(a, b, 0)[0])),
    "g3-add-subtract-within-1000": (
        "CCSS 3.NBT.A.2: fluently add and subtract within 1000",
        arithmetic({"add", "subtract"}, within(0, 1000), within(0, 1000), within(0, 1000))),
    "g3-multiply-divide-within-100": (
        "CCSS 3.OA.C.7: fluently multiply and divide within 100",
        arithmetic({"multiply", "divide"}, within(0, 100), within(1, 100), within(0, 100),
                   rule=lambda p, a, b, c, places: p["operation"] == "multiply" and a * b <= 100 and one_digit(a)
                   and one_digit(b) or p["operation"] == "divide" and p["remainder"] is None and one_digit(b))),
    "g3-subtract-across-zeros": (
        "CCSS 3.NBT.A.2: subtract within 1000, regrouping across zeros",
        arithmetic({"subtract"}, within(100, 999), within(0, 999), within(0, 1000),
                   rule=lambda p, a, b, c, places: across_zeros(a, b))),
    "g4-long-division-remainders": (
        "CCSS 4.NBT.B.6: quotients and remainders of up to four-digit dividends and one-digit divisors",
        arithmetic({"divide"}, within(0, 9999), within(1, 9),
                   rule=lambda p, a, b, c, places: p["remainder"] is not None and
                   0 < Decimal(p["remainder"]) < b and c * b + Decimal(p["remainder"]) == a)),
    "g4-multiply-by-one-digit": (
        "CCSS 4.NBT.B.5: multiply a number of up to four digits by a one-digit number",
        arithmetic({"multiply"}, within(0, 9999), one_digit)),
    "g5-add-subtract-decimals": (
        "CCSS 5.NBT.B.7: add and subtract decimals to hundredths",
        arithmetic({"add", "subtract"},
                   rule=lambda p, a, b, c, places: all(re.fullmatch(r"\d+\.\d\d", text) for text in p["operands"]))),
    "g5-multiply-multi-digit": (
        "CCSS 5.NBT.B.5: fluently multiply multi-digit whole numbers",
        arithmetic({"multiply"}, within(10, 10**9), within(10, 10**9))),
    "g6-long-division": (
        "CCSS 6.NS.B.2: fluently divide multi-digit numbers",
        arithmetic({"divide"}, within(10, 10**9), within(10, 10**9),
                   rule=lambda p, a, b, c, places: p["remainder"] is None and c * b == a)),
    "y4-partition-four-digit-numbers": (
        "England Year 4: the place value of each digit in a four-digit number, as its parts",
        partition(within(1000, 9999))),
    "arithmetic-paper": (
        "England Year 6: a 36-question arithmetic paper, easier first",
        {"problem": lambda p: True, "sheet": arithmetic_paper}),
    "y3-column-addition-carrying": (
        "England Year 3: column addition of three-digit numbers, with carrying",
        arithmetic({"add"}, within(100, 999), within(100, 999),
                   rule=lambda p, a, b, c, places: any(carries(a, b, 0)))),
    "y3-column-addition-no-carrying": (
        "England Year 3: column addition of three-digit numbers, without carrying",
        arithmetic({"add"}, within(100, 999), within(100, 999),
                   rule=lambda p, a, b, c, places: not any(carries(a, b, 0)))),
}


def worked(text):
    """A kind's problem worked out exactly from its text: "2 1/3 + 3/4", "25% of 240",
    "(12 − 4) ÷ 2", "0.7 ÷ 10"; brackets first, then ×, ÷ and "of", then + and −, from the left."""
    tokens = re.findall(r"\d+ \d+/\d+|\d+/\d+|\d+(?:\.\d+)?%?|[()+\u2212\u00d7\u00f7]|of", text)

    def number(token):
        if "%" in token:
            return Fraction(token[:-1]) / 100
        whole, _, fraction = token.rpartition(" ")
        return Fraction(whole or 0) + Fraction(fraction)

    def factor(at):
        if tokens[at] == "(":
            value, at = total(at + 1)
            return value, at + 1
        return number(tokens[at]), at + 1

    def product(at):
        value, at = factor(at)
        while at < len(tokens) and tokens[at] in ("\u00d7", "\u00f7", "of"):
            right, after = factor(at + 1)
            value, at = (value / right if tokens[at] == "\u00f7" else value * right), after
        return value, at

    def total(at):
        value, at = product(at)
        while at < len(tokens) and tokens[at] in ("+", "\u2212"):
            right, after = product(at + 1)
            value, at = (value + right if tokens[at] == "+" else value - right), after
        return value, at

    return total(0)[0]


def written(answer):
    whole, _, fraction = answer.rpartition(" ")
    return Fraction(whole or 0) + Fraction(fraction)


def exact(p):
    """The answer is the operation's: what every sheet promises whatever its objective; a missing
    number's text, with the answer in its box, holds; another kind's text, worked out, is its answer."""
    if p.get("kind") == "missing":
        words = [p["answer"] if word == "\u25a1" else word for word in p["text"].split(" ")]
        if p["operation"] == "partition":
            return Decimal(words[0]) == sum(Decimal(word) for word in words[2::2])
        a, b, c = Decimal(words[0]), Decimal(words[2]), Decimal(words[4])
        return {"add": a + b == c, "subtract": a - b == c, "multiply": a * b == c, "divide": c * b == a}[p["operation"]]
    if "kind" in p:
        return worked(p["text"]) == written(p["answer"])
    a, b = (Decimal(operand) for operand in p["operands"])
    c = Decimal(p["answer"])
    r = Decimal(p["remainder"]) if p["remainder"] is not None else 0
    return {"add": a + b == c, "subtract": a - b == c, "multiply": a * b == c,
            "divide": c * b + r == a}[p["operation"]]


def listed_presets():
    """The shipped presets as `sumforge presets` lists them: name and objective. No journal, so that
    neither the user's own presets nor their journal's state come into the list."""
    out = subprocess.run([BIN, "presets"], check=True, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                         env={**os.environ, "SUMFORGE_JOURNAL": "off"}).stdout
    return dict(re.findall(r"^  (\S+) +(.+)$", out, re.MULTILINE))


def main():
    faults = []
    listed = listed_presets()
    if not listed:
        faults.append("sumforge presets lists nothing")
    for name in sorted(set(PROMISES) - set(listed)):
        faults.append(f"{name}: a promise for a preset that is not shipped")
    seed = random.randrange(1, 10**9)
    with tempfile.TemporaryDirectory() as work:
        for name, objective in sorted(listed.items()):
            if name not in PROMISES:
                faults.append(f"{name}: no promise written for its objective {objective!r}")
                continue
            written_for, promise = PROMISES[name]
            if objective != written_for:
                faults.append(f"{name}: the objective is now {objective!r}; its promise was written for "
                              f"{written_for!r}")
                continue
            dump = os.path.join(work, name + ".json")
            subprocess.run([BIN, "make", "practice", "--preset", name, "--copies", "30", "--seed", str(seed),
                            "-o", os.path.join(work, name + ".pdf"), "--dump", dump],
                           check=True, capture_output=True, stdin=subprocess.DEVNULL, cwd=work,
                           env={**os.environ, "SUMFORGE_JOURNAL": os.path.join(work, "journal.sqlite")})
            sheets = json.load(open(dump))
            if len(sheets) != 30:
                faults.append(f"{name}: {len(sheets)} sheets, not 30")
            for sheet in sheets:
                broken = [p for p in sheet["problems"] if not exact(p) or not promise["problem"](p)]
                if broken:
                    faults.append(f"{name}, sheet {sheet['sheet']} (seed {seed}): {broken[0]} breaks "
                                  f"{objective!r}")
                if "sheet" in promise and not promise["sheet"](sheet["problems"]):
                    faults.append(f"{name}, sheet {sheet['sheet']} (seed {seed}): the sheet falls short of "
                                  f"{objective!r}")
    if faults:
        print("preset_objectives_e2e:\n  " + "\n  ".join(faults), file=sys.stderr)
        sys.exit(1)
    print(f"preset_objectives_e2e: {len(listed)} presets keep their objectives")


main()
