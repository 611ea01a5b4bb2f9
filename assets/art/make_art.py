#!/usr/bin/env python3
"""Draws the Quorvelin screens and writes them as ANSI art (.ans with SAUCE) next to this file.

The .ans files are the sources the build crunches; this script is how they were made. Run it
after changing the drawing code:  python3 assets/art/make_art.py
With --check it writes nothing and fails, naming each .ans file that differs from what it draws
(make test runs this).
"""

import os
import sys
import tempfile

from artkit import Canvas, attr, settle_blanks, write_ansi
import logo_font
from screens_layout import (BOTTOM_TEXT, BOTTOM_TEXT_COLUMN, FORMS, GENERAL_FIELDS,
                            GENERAL_LABELS, LABEL_COLON_COLUMN, MENU_ITEMS, MENU_QUESTION,
                            MENU_QUESTION_COLUMN, SOUND_HINT, SOUND_HINT_COLUMN, SYSOP_HEADING)

HERE = os.path.dirname(os.path.abspath(__file__))

# Colours.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)


def logo(canvas, col, row, bands, narrow=False, shadow=None, word="QUORVELIN", last_col=80):
    """Stamps the QUORVELIN letters. `bands` gives each text row's face: a colour for solid
    blocks, or (shade character, foreground, background, colour of half blocks) for a row that
    blends two colours. `shadow` (a dark colour) drops a shade one cell right and half a cell
    down from the letters."""
    px = logo_font.word_bitmap(word, narrow=narrow)
    height, width = len(px), len(px[0])
    on = lambda x, y: 0 <= y < height and 0 <= x < width and px[y][x] == "#"
    dark = lambda x, y: shadow is not None and not on(x, y) and on(x - 1, y - 1)
    for y in range((height + 2) // 2):
        band = bands[min(y, len(bands) - 1)]
        if isinstance(band, int):
            full, half = (0xDB, attr(band)), band
        else:
            shade, fg, bg, half = band
            full = (shade, attr(fg, bg))
        for x in range(min(width + 1, last_col - col + 1)):
            top, bottom = on(x, 2 * y), on(x, 2 * y + 1)
            if top and bottom:
                canvas.set(col + x, row + y, *full)
            elif top:
                under = shadow if dark(x, 2 * y + 1) and shadow < 8 else BLACK
                canvas.set(col + x, row + y, 0xDF, attr(half, under))
            elif bottom:
                over = shadow if dark(x, 2 * y) and shadow < 8 else BLACK
                canvas.set(col + x, row + y, 0xDC, attr(half, over))
            elif dark(x, 2 * y) and dark(x, 2 * y + 1):
                canvas.set(col + x, row + y, 0xB0, attr(shadow))
            elif dark(x, 2 * y):
                canvas.set(col + x, row + y, 0xDF, attr(shadow))
            elif dark(x, 2 * y + 1):
                canvas.set(col + x, row + y, 0xDC, attr(shadow))


# Chrome: bright top, a blue horizon, a bright foot.
ICE = [WHITE, LCYAN, (0xB1, LCYAN, CYAN, LCYAN), CYAN, (0xB2, BLUE, CYAN, CYAN), LBLUE,
       (0xB1, LCYAN, BLUE, LBLUE), LCYAN]


def rail(canvas, row, char, colours, first=1, last=80):
    """A horizontal line of `char` that brightens towards its middle: `colours` from the ends
    inwards, each taking an equal share of each half."""
    width = last - first + 1
    for i in range(width):
        d = min(i, width - 1 - i)  # distance from the nearer end
        band = min(len(colours) - 1, d * 2 * len(colours) // width)
        canvas.text(first + i, row, char, attr(colours[band]))


def centered(canvas, row, parts):
    """Writes (text, attribute) pairs centred on the 80 columns."""
    width = sum(len(t) for t, _ in parts)
    return canvas.runs(1 + (80 - width) // 2, row, parts)


def main_menu():
    c = Canvas(24)
    logo(c, 2, 4, ICE, shadow=DGREY)
    tag = [("m e m b e r s h i p", attr(LCYAN)), ("   ", attr(GREY)),
           ("a p p l i c a t i o n", attr(CYAN))]
    rail(c, 15, "─", [BLACK, DGREY, BLUE, LBLUE], 2, 79)
    centered(c, 15, [("[  ", attr(LBLUE))] + tag + [("  ]", attr(LBLUE))])
    rail(c, 20, "─", [DGREY, BLUE, BLUE, LBLUE])
    c.runs(MENU_QUESTION_COLUMN, 21, [("Which Position In ", attr(GREY)),
                                      ("Quorvelin", attr(WHITE)),
                                      (" Are You Applying For?", attr(GREY))])
    rail(c, 22, "─", [DGREY, BLUE, BLUE, LBLUE])
    for i, (label, column) in enumerate(MENU_ITEMS):
        c.runs(column, 23, [(label[:3], attr(LBLUE)), (label[3:], attr(GREY))])
        if i < 5:
            c.text(column + len(label), 23, "─", attr(DGREY))
    rail(c, 24, "─", [DGREY, BLUE, BLUE, LBLUE])
    return c


def free_columns(layout):
    """Per row, the columns that the form's texts and answer fields use, with a blank cell of
    margin on either side."""
    used = {r: set() for r in range(1, 26)}
    def take(col, row, length):
        used[row].update(range(col - 1, col + length + 1))
    for label, (col, row, length) in zip(GENERAL_LABELS, GENERAL_FIELDS):
        take(LABEL_COLON_COLUMN - len(label) + 1, row, len(label))
        take(col, row, length)
    for col, row, length in layout["fields"]:
        take(col, row, length)
    for row, col, text in layout["questions"]:
        take(col, row, len(text))
    if layout["heading"]:
        take(9, 12, len(layout["heading"]))
    take(9, layout["sysop_row"], len(SYSOP_HEADING))
    return used


def bar(c, col, first, last, width=3, shadow=DGREY):
    """A vertical chrome bar of `width` columns from row `first` to `last`: the logo's bands
    stretched over its height, half-block caps at both ends and a drop shadow on its right."""
    rows = last - first + 1
    for i in range(rows):
        band = ICE[min(len(ICE) - 1, i * len(ICE) // rows)]
        if isinstance(band, int):
            full, half = (0xDB, attr(band)), band
        else:
            full, half = (band[0], attr(band[1], band[2])), band[3]
        for x in range(width):
            if i == 0:
                c.set(col + x, first, 0xDC, attr(half))
            elif i == rows - 1:
                c.set(col + x, last, 0xDF, attr(half))
            else:
                c.set(col + x, first + i, *full)
        if i > 0:
            c.set(col + width, first + i, 0xB0 if i < rows - 1 else 0xDF, attr(shadow))


def bar_rows(used, columns, first, last):
    """The longest run of rows from `first` to `last` on which all of `columns` are free, as
    (top, bottom), or None."""
    runs, start = [], None
    for row in range(first, last + 2):
        free = row <= last and not any(col in used[row] for col in columns)
        if free and start is None:
            start = row
        elif not free and start is not None:
            runs.append((start, row - 1))
            start = None
    return max(runs, key=lambda r: r[1] - r[0], default=None)


def pillars(c, layout):
    """Chrome bars down the edges inside the frame, on the rows where no text or field needs the
    columns: right of the general questions, right of the position's, left of the position's."""
    used = free_columns(layout)
    for columns, first, last, col in ((range(76, 80), 2, 10, 76), (range(76, 80), 12, 24, 76),
                                      (range(2, 7), 12, 24, 3)):
        rows = bar_rows(used, columns, first, last)
        if rows and rows[1] - rows[0] >= 3:
            bar(c, col, *rows)


FORM_FRAME = LBLUE  # the forms' frame; the sound hint continues its bottom line


def form(layout):
    c = Canvas(25)
    frame = attr(FORM_FRAME)
    c.text(1, 1, "┌" + "─" * 78 + "┐", frame)
    c.runs(2, 1, [("─", frame), ("[", attr(LBLUE)), (" General Information ", attr(WHITE)),
                  ("]", attr(LBLUE))])
    title = "-/ " + layout["title"] + " /─┐"
    name, rest = layout["title"].split(" ", 1)
    c.runs(81 - len(title), 1, [("-/ ", attr(LBLUE)), (name, attr(LCYAN)),
                                (" " + rest + " ", attr(WHITE)), ("/", attr(LBLUE)),
                                ("─┐", frame)])
    for r in range(2, 25):
        c.text(1, r, "│", frame)
        c.text(80, r, "│", frame)
    pillars(c, layout)
    logo(c, 4, 2, ICE, shadow=DGREY, word="Q")
    for label, (col, row, _) in zip(GENERAL_LABELS, GENERAL_FIELDS):
        c.runs(LABEL_COLON_COLUMN - len(label) + 1, row,
               [(label[:-1], attr(GREY)), (":", attr(LBLUE))])
    c.text(1, 11, "├", frame)
    c.text(80, 11, "┤", frame)
    rail(c, 11, "─", [BLUE, BLUE, LBLUE, LBLUE], 2, 79)
    if layout["heading"]:
        c.runs(9, 12, [("[", attr(LBLUE)), (layout["heading"][1:-1], attr(WHITE)),
                       ("]", attr(LBLUE))])
    c.runs(9, layout["sysop_row"],
           [("[", attr(LBLUE)), (SYSOP_HEADING[1:-1], attr(WHITE)), ("]", attr(LBLUE))])
    for row, col, text in layout["questions"]:
        c.text(col, row, text, attr(GREY))
    c.text(1, 25, "└" + "─" * 78 + "┘", frame)
    c.runs(BOTTOM_TEXT_COLUMN, 25, [("[", attr(LBLUE)), (" ESC", attr(WHITE)),
                                    (" To Cancel ", attr(GREY)), ("/", attr(LBLUE)),
                                    (" F10", attr(WHITE)), (" When Done ", attr(GREY)),
                                    ("]", attr(LBLUE))])
    return c


def sound_hint():
    c = Canvas(25)
    c.runs(SOUND_HINT_COLUMN, 25, [("──", attr(FORM_FRAME)), ("[", attr(LBLUE)),
                                   (" CTRL-S", attr(WHITE)), (" For Sound Panel ", attr(GREY)),
                                   ("/", attr(LBLUE))])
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


# What the closing box shows until the program writes its settings over rows 14 and 15.
SAMPLE_BOARD, SAMPLE_NUMBER, SAMPLE_PASSWORD = "QUORVELIN HQ", "[555]-555-0199", "NEWAPPLIC"


def closing_box():
    c = Canvas(22)
    border, text = attr(LRED, RED), attr(WHITE, RED)
    value, tree = attr(YELLOW, RED), attr(LRED, RED)
    c.text(18, 11, "╔" + "═" * 46 + "╗", border)
    for r in range(12, 22):
        c.runs(18, r, [("║", border), (" " * 46, text), ("║", border)])
    c.text(18, 22, "╚" + "═" * 46 + "╝", border)
    # (row, column, pieces). Rows 14 and 15 are laid out the way the program rewrites them.
    lines = [
        (12, 20, [("Now that you've completed the application:", text)]),
        (14, 20, [("┌", tree), (" Call ", text), (SAMPLE_BOARD, value), (" At ", text),
                  (SAMPLE_NUMBER, value)]),
        (15, 20, [("├", tree), (" Logon As ", text), ('"GUEST"', value), (" w/password ", text),
                  ('"' + SAMPLE_PASSWORD + '"', value)]),
        (16, 20, [("└", tree), (" Upload This Completed Application Form", text)]),
        (17, 22, [("To The Board", text)]),
        (19, 20, [("We will contact you within several days upon", text)]),
        (20, 20, [("receiving your application. Please make sure", text)]),
        (21, 20, [("your enclosed information is valid.", text)]),
    ]
    for row, col, pieces in lines:
        c.runs(col, row, pieces)
    return c


def sound_panel():
    c = Canvas(25)
    top = 20  # the panel's first row as seen on screen (text row 27)
    frame = bracket = attr(LBLUE)
    label, dim = attr(WHITE), attr(GREY)
    c.text(1, top, "╔" + "═" * 78 + "╗", frame)
    c.runs(33, top, [("[", bracket), (" Sound Panel ", label), ("]", bracket)])
    for r in range(top + 1, top + 5):
        c.text(1, r, "║", frame)
        c.text(80, r, "║", frame)
    # A little level meter in colour 5, which pulses red with the sliders while the panel is open.
    heights = [3, 6, 4, 5]  # in half rows, for bars in every other column
    for i, h in enumerate(heights):
        for j in range(3):
            fill = h - 2 * (2 - j)  # half rows of this bar inside text row j (0 = top)
            ch = "█" if fill >= 2 else "▄" if fill == 1 else " "
            c.text(3 + 2 * i, top + 1 + j, ch, attr(MAGENTA))
    c.runs(53, top + 1, [("[", bracket), (" Sound Is Currently ", label), ("[", bracket),
                         ("...", attr(DGREY)), ("]", bracket)])
    for r, name in ((top + 2, " Volume Factor "), (top + 3, " Amplification ")):
        c.runs(12, r, [("[", bracket), (name, label), ("]", bracket), ("─", attr(BLUE)),
                       ("[", bracket), ("·" * 32, attr(DGREY)), ("]", bracket),
                       ("───", attr(BLUE)), ("[", bracket), ("...", attr(BLUE)), ("]", bracket)])
    c.runs(3, top + 4, [("[", bracket), (" S", label), (" To Toggle Sound ", dim), ("]", bracket)])
    c.runs(59, top + 4, [("[", bracket), (" ESCAPE", label), (" To Return ", dim), ("]", bracket)])
    c.text(1, top + 5, "╚" + "═" * 78 + "╝", frame)
    c.runs(3, top + 5, [("[", bracket), (" UP/DOWN", label), (" To Change Amplification ", dim),
                        ("]", bracket)])
    c.runs(47, top + 5, [("[", bracket), (" RIGHT/LEFT", label), (" To Change Volume ", dim),
                         ("]", bracket)])
    return c


def exit_screen():
    c = Canvas(18)
    logo(c, 1, 4, ICE, narrow=True, shadow=DGREY, last_col=71)
    # The credits frame: corner pieces in columns 1-3 and 78-80 only, so that the rising
    # letters of the credits line pass through empty cells.
    frame, bracket = attr(LBLUE), attr(WHITE)
    c.runs(1, 16, [("▄▄", attr(BLUE)), ("▄", frame)])
    c.runs(78, 16, [("▄", frame), ("▄▄", attr(BLUE))])
    c.runs(1, 17, [("█ ", attr(BLUE)), ("[", bracket)])
    c.runs(78, 17, [("]", bracket), (" █", attr(BLUE))])
    c.runs(1, 18, [("▀▀", attr(BLUE)), ("▀", frame)])
    c.runs(78, 18, [("▀", frame), ("▀▀", attr(BLUE))])
    return c


# name, canvas maker, SAUCE title, rows of it that are shipped (the rest stays blank).
SCREENS = [
    ("main_menu", main_menu, "Quorvelin Main Menu", (1, 24)),
    *[(name, (lambda s=layout: form(s)), layout["title"].title(), (1, 25))
      for name, layout in FORMS.items()],
    ("sound_hint", sound_hint, "Quorvelin Sound Hint", (25, 25), (19, 46)),
    ("abbreviation_box", abbreviation_box, "Quorvelin Abbreviation Box", (4, 9), (13, 69)),
    ("closing_box", closing_box, "Quorvelin Closing Box", (11, 22), (18, 65)),
    ("sound_panel", sound_panel, "Quorvelin Sound Panel", (20, 25)),
    ("exit_screen", exit_screen, "Quorvelin Exit Screen", (1, 18)),
]


def check(name, canvas):
    """The texts the program relies on, where it relies on them (the tests check them again on
    the crunched screens)."""
    if name == "main_menu":
        assert canvas.row_text(21, MENU_QUESTION_COLUMN).startswith(MENU_QUESTION)
        menu = canvas.row_text(23)
        for label, column in MENU_ITEMS:
            assert menu[column - 1:column - 1 + len(label)] == label, label
    elif name in FORMS:
        assert canvas.row_text(25, BOTTOM_TEXT_COLUMN, 78) == BOTTOM_TEXT
        for label, (_, row, _) in zip(GENERAL_LABELS, GENERAL_FIELDS):
            assert canvas.row_text(row, 1, LABEL_COLON_COLUMN).endswith(" " + label), label
        for col, row, length in GENERAL_FIELDS + FORMS[name]["fields"]:
            assert canvas.row_text(row, col - 1, col + length - 1).strip() == "", (name, row)
    elif name == "sound_hint":
        assert canvas.row_text(25, SOUND_HINT_COLUMN, 46) == SOUND_HINT


def write_screens(folder):
    """Draws every screen and writes it as folder/NAME.ans; returns the names written."""
    names = []
    for name, make, title, rows, *cols in SCREENS:
        canvas = make()
        check(name, canvas)
        first, last = cols[0] if cols else (1, 80)
        settle_blanks(canvas, rows[0], rows[1], first, last)
        write_ansi(canvas, os.path.join(folder, name + ".ans"), title)
        names.append(name + ".ans")
    return names


def check_committed():
    """Draws the screens into a scratch folder and compares them byte for byte with the .ans
    files beside this script: 1, naming each file that differs, when the drawing code and the
    committed art have drifted apart."""
    with tempfile.TemporaryDirectory() as scratch:
        drifted = []
        for name in write_screens(scratch):
            with open(os.path.join(scratch, name), "rb") as drawn:
                fresh = drawn.read()
            try:
                with open(os.path.join(HERE, name), "rb") as committed:
                    same = committed.read() == fresh
            except FileNotFoundError:
                same = False
            if not same:
                drifted.append(name)
    for name in drifted:
        print(f"assets/art/{name} is not what make_art.py draws: run python3 assets/art/make_art.py "
              "and commit the result (or undo the drawing change)", file=sys.stderr)
    return 1 if drifted else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check_committed())
    if sys.argv[1:]:
        sys.exit("usage: make_art.py [--check]")
    write_screens(HERE)
