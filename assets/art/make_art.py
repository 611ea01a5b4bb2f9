#!/usr/bin/env python3
"""Draws the Quorvelin screens and writes them as ANSI art (.ans with SAUCE) next to this file.

The .ans files are the sources the build crunches; this script is how they were made. Run it
after changing the drawing code:  python3 assets/art/make_art.py
"""

import os

from artkit import Canvas, attr, bitmap_cells, settle_blanks, stamp, write_ansi
import logo_font
from screens_layout import (BOTTOM_TEXT, BOTTOM_TEXT_COLUMN, FORMS, GENERAL_FIELDS,
                            GENERAL_LABELS, LABEL_COLON_COLUMN, MENU_ITEMS, MENU_QUESTION,
                            MENU_QUESTION_COLUMN, SOUND_HINT, SOUND_HINT_COLUMN, SYSOP_HEADING)

HERE = os.path.dirname(os.path.abspath(__file__))

# Colours.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)


def logo(canvas, col, row, gradient):
    """Stamps the QUORVELIN letters with one colour per pixel row."""
    pixels = logo_font.word_bitmap("QUORVELIN")
    coloured = []
    for y, line in enumerate(pixels):
        coloured.append("".join("%x" % gradient[y] if p == "#" else "." for p in line))
    cells = bitmap_cells(coloured, {("%x" % i): i for i in range(16)})
    stamp(canvas, col, row, cells)


GRADIENT = [WHITE, WHITE, LCYAN, LCYAN, LCYAN, LCYAN, CYAN, CYAN, CYAN, CYAN, LBLUE, LBLUE,
            BLUE, BLUE]


def main_menu():
    c = Canvas(24)
    logo(c, 5, 4, GRADIENT)
    c.text(1, 20, "─" * 80, attr(BLUE))
    c.text(MENU_QUESTION_COLUMN, 21, MENU_QUESTION, attr(GREY))
    c.text(1, 22, "─" * 80, attr(BLUE))
    for i, (label, column) in enumerate(MENU_ITEMS):
        c.runs(column, 23, [(label[:3], attr(WHITE)), (label[3:], attr(LCYAN))])
        if i < 5:
            c.text(column + len(label), 23, "─", attr(BLUE))
    c.text(1, 24, "─" * 80, attr(BLUE))
    return c


def form(spec):
    c = Canvas(25)
    frame = attr(BLUE)
    c.text(1, 1, "┌" + "─" * 78 + "┐", frame)
    c.runs(2, 1, [("─", frame), ("[", attr(LBLUE)), (" General Information ", attr(WHITE)),
                  ("]", attr(LBLUE))])
    title = "-/ " + spec["title"] + " /─┐"
    c.runs(81 - len(title), 1, [("-/", attr(LBLUE)), (" " + spec["title"] + " ", attr(WHITE)),
                                ("/", attr(LBLUE)), ("─┐", frame)])
    for r in range(2, 25):
        c.text(1, r, "│", frame)
        c.text(80, r, "│", frame)
    for label, (col, row, _) in zip(GENERAL_LABELS, GENERAL_FIELDS):
        c.runs(LABEL_COLON_COLUMN - len(label) + 1, row,
               [(label[:-1], attr(GREY)), (":", attr(LBLUE))])
    c.text(1, 11, "├" + "─" * 78 + "┤", frame)
    if spec["heading"]:
        c.runs(9, 12, [("[", attr(LBLUE)), (spec["heading"][1:-1], attr(WHITE)),
                       ("]", attr(LBLUE))])
    c.runs(9 if spec["sysop_row"] == 22 else 9, spec["sysop_row"],
           [("[", attr(LBLUE)), (SYSOP_HEADING[1:-1], attr(WHITE)), ("]", attr(LBLUE))])
    for row, col, text in spec["questions"]:
        c.text(col, row, text, attr(GREY))
    c.text(1, 25, "└" + "─" * 78 + "┘", frame)
    c.runs(BOTTOM_TEXT_COLUMN, 25, [("[", attr(LBLUE)), (" ESC", attr(WHITE)),
                                    (" To Cancel ", attr(GREY)), ("/", attr(LBLUE)),
                                    (" F10", attr(WHITE)), (" When Done ", attr(GREY)),
                                    ("]", attr(LBLUE))])
    return c


def sound_hint():
    c = Canvas(25)
    c.runs(SOUND_HINT_COLUMN, 25, [("──", attr(BLUE)), ("[", attr(LBLUE)), (" CTRL-S", attr(WHITE)),
                                   (" For Sound Panel ", attr(GREY)), ("/", attr(LBLUE))])
    return c


def abbreviation_box():
    c = Canvas(9)
    border, text = attr(LRED, RED), attr(WHITE, RED)
    c.text(13, 4, "╔" + "═" * 55 + "╗", border)
    c.runs(13, 5, [("║", border), (" Enter A 2 Or 3 Letter Abbreviation For Yourself ", text),
                   ("[...]", attr(LCYAN, RED)), (" ", text), ("║", border)])
    c.text(13, 6, "╟" + "─" * 55 + "╢", border)
    c.runs(13, 7, [("║", border), (" " * 55, text), ("║", border)])
    c.runs(13, 8, [("║", border), (" ", text), ("░" * 53, attr(BLACK, RED)), (" ", text),
                   ("║", border)])
    c.text(13, 9, "╚" + "═" * 55 + "╝", border)
    return c


def closing_box():
    c = Canvas(22)
    border, text, value, tree = attr(LRED, RED), attr(WHITE, RED), attr(YELLOW, RED), attr(LRED, RED)
    c.text(18, 11, "╔" + "═" * 46 + "╗", border)
    lines = {
        12: [(" Now that you've completed the application:", text)],
        14: [("┌", tree), (" Call ", text), ("QUORVELIN HQ", value), (" At ", text),
             ("[555]-555-0199", value)],
        15: [("├", tree), (" Logon As ", text), ('"GUEST"', value), (" w/password ", text),
             ('"NEWAPPLIC"', value)],
        16: [("└", tree), (" Upload This Completed Application Form", text)],
        17: [("  To The Board", text)],
        19: [(" We will contact you within several days upon", text)],
        20: [(" receiving your application. Please make sure", text)],
        21: [(" your enclosed information is valid.", text)],
    }
    for r in range(12, 22):
        c.runs(18, r, [("║", border), (" " * 46, text), ("║", border)])
        if r in lines:
            col = 19 if lines[r][0][0].startswith(" ") else 20
            c.runs(col, r, lines[r])
    c.text(18, 22, "╚" + "═" * 46 + "╝", border)
    return c


def sound_panel():
    c = Canvas(25)
    frame, bracket, label = attr(BLUE), attr(LBLUE), attr(WHITE)
    top = 20
    c.text(1, top, "┌" + "─" * 78 + "┐", frame)
    c.runs(33, top, [("[", bracket), (" Sound Panel ", label), ("]", bracket)])
    for r in range(top + 1, top + 5):
        c.text(1, r, "│", frame)
        c.text(80, r, "│", frame)
    c.runs(53, top + 1, [("[", bracket), (" Sound Is Currently ", label), ("[", bracket),
                         ("...", attr(DGREY)), ("]", bracket)])
    for r, name in ((top + 2, " Volume Factor "), (top + 3, " Amplification ")):
        c.runs(11, r, [("[", bracket), (name, label), ("]", bracket), ("──", frame),
                       ("[", bracket), ("·" * 32, attr(DGREY)), ("]", bracket), ("───", frame),
                       ("[", bracket), ("...", attr(BLUE)), ("]", bracket)])
    c.runs(3, top + 4, [("[", bracket), (" S To Toggle Sound ", label), ("]", bracket)])
    c.runs(58, top + 4, [("[", bracket), (" ESCAPE To Return ", label), ("]", bracket)])
    c.text(1, top + 5, "└" + "─" * 78 + "┘", frame)
    c.runs(3, top + 5, [("[", bracket), (" UP/DOWN To Change Amplification ", label),
                        ("]", bracket)])
    c.runs(47, top + 5, [("[", bracket), (" RIGHT/LEFT To Change Volume ", label),
                         ("]", bracket)])
    return c


def exit_screen():
    c = Canvas(18)
    logo(c, 1, 3, GRADIENT)
    frame = attr(BLUE)
    c.text(1, 16, "┌──", frame)
    c.text(78, 16, "──┐", frame)
    c.text(1, 17, "│", frame)
    c.text(80, 17, "│", frame)
    c.text(1, 18, "└──", frame)
    c.text(78, 18, "──┘", frame)
    return c


# name, canvas maker, SAUCE title, rows of it that are shipped (the rest stays blank).
SCREENS = [
    ("main_menu", main_menu, "Quorvelin Main Menu", (1, 24)),
    *[(name, (lambda s=spec: form(s)), spec["title"].title(), (1, 25))
      for name, spec in FORMS.items()],
    ("sound_hint", sound_hint, "Quorvelin Sound Hint", (25, 25), (19, 46)),
    ("abbreviation_box", abbreviation_box, "Quorvelin Abbreviation Box", (4, 9), (13, 69)),
    ("closing_box", closing_box, "Quorvelin Closing Box", (11, 22), (18, 65)),
    ("sound_panel", sound_panel, "Quorvelin Sound Panel", (20, 25)),
    ("exit_screen", exit_screen, "Quorvelin Exit Screen", (1, 18)),
]


def main():
    for name, make, title, rows, *cols in SCREENS:
        canvas = make()
        first, last = cols[0] if cols else (1, 80)
        settle_blanks(canvas, rows[0], rows[1], first, last)
        write_ansi(canvas, os.path.join(HERE, name + ".ans"), title)


if __name__ == "__main__":
    main()
