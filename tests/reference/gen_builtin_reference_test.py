#!/usr/bin/env python3
"""The built-in reference generator's reading and checking of signature rows
and its document, over a small listing and rows written here."""
import importlib.util
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts/gen_builtin_reference.py"
spec = importlib.util.spec_from_file_location("gen_builtin_reference", SCRIPT)
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)

LISTING = "\n".join([
    "core\tsqrt\t\tbuilt\t根\tجذر",
    "core\tread_file\tfs\tbuilt",
    "core\tblob_i32\t\tarm of blob_f32",
    "store\tst_get\t\tbuilt",
    "workstation\tdaw_play\t\tbuilt",
    "workstation daw_mix_\tdaw_mix_gain\tfs [with a file argument or the sf2 kind]\tbuilt",
]) + "\n"


class Generator(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = Path(self.tmp.name)
        (self.dir / "listing.tsv").write_text(LISTING, encoding="utf-8")
        self.builtins = gen.read_listing(self.dir / "listing.tsv")
        self.known = {b["name"] for b in self.builtins}
        self.aliases = {a: b["name"] for b in self.builtins for a in b["aliases"]}

    def tearDown(self):
        self.tmp.cleanup()

    def rows(self, text):
        (self.dir / "rows.txt").write_text(text, encoding="utf-8")
        return gen.read_rows(self.known, self.aliases, self.dir)

    def test_row_faults_are_each_reported(self):
        cases = [
            ("nope | - | Unit | x.", "no built-in is called nope"),
            ("根 | x | Number | x.", "no built-in is called 根 (an alias of sqrt)"),
            ("sqrt | x | Number", "not a row of four fields"),
            ("sqrt |  | Number | x.", "not a row of four fields"),
            ("sqrt | x | Number | a.\nsqrt | x | Number | b.", "sqrt already has a row at"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                _, errors = self.rows("# a comment\n\n" + text + "\n")
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(message, errors[0])

    def test_document_lists_every_builtin_with_or_without_a_row(self):
        rows, errors = self.rows("sqrt | x? | Number: the root | Square root.\nst_get | key, default? | "
                                 "the value | Reads <a key>.\n")
        self.assertEqual(errors, [])
        doc = gen.render(self.builtins, rows)
        self.assertIn("- **`sqrt`**(x?) → Number: the root. Square root.\n  Other names: 根, جذر", doc)
        self.assertIn("- **`read_file`**(): not yet described. *(needs fs)*", doc)
        self.assertIn("*(shares the code of `blob_f32`)*", doc)
        self.assertIn("Reads &lt;a key>.", doc)
        self.assertIn("*(needs fs [with a file argument or the sf2 kind])*", doc)
        self.assertIn("2 of 6 built-ins are described so far.", doc)
        # Index: the core table's own heading, then the families; one
        # workstation heading over its prefix families.
        index = doc.split("## Index")[1].split("\n## ")[0]
        self.assertIn("- [Maths, time, random and hashing](#maths-time-random-and-hashing) (1)", index)
        self.assertIn("(#workstation-commands-daw_) (2)", index)
        self.assertEqual(doc.count("## Workstation commands (daw_)"), 1)
        self.assertIn("### daw_mix_", doc)

    def test_a_family_the_script_does_not_place_fails(self):
        (self.dir / "listing.tsv").write_text("gizmo\tgz_on\t\tbuilt\n", encoding="utf-8")
        with self.assertRaises(SystemExit):
            gen.render(gen.read_listing(self.dir / "listing.tsv"), {})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
