"""The QUORVELIN logo letters as half-block bitmaps: '#' is a pixel, '.' is none. A pixel is one
character cell wide and half a cell tall, so the 16 pixel rows of a letter make 8 text rows;
the Q's tail hangs into a ninth.
Strokes are three cells wide; corners are cut at top left and bottom right."""

LETTERS = {
    "Q": """
..#######
.########
#########
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
#########
#########
########.
.....####
""",
    "U": """
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
#########
########.
#######..
""",
    "O": """
..#######
.########
#########
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
#########
########.
#######..
""",
    "R": """
..#######
.########
#########
###...###
###...###
###...###
###...###
#########
########.
#######..
###.###..
###..###.
###...###
###...###
###...###
###...###
""",
    "V": """
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
.#######.
.#######.
..#####..
..#####..
...###...
...###...
""",
    "E": """
..####
.#####
######
###...
###...
###...
#####.
#####.
#####.
###...
###...
###...
###...
######
#####.
####..
""",
    "L": """
###...
###...
###...
###...
###...
###...
###...
###...
###...
###...
###...
###...
###...
######
#####.
####..
""",
    "I": """
###
###
###
###
###
###
###
###
###
###
###
###
###
###
###
###
""",
    "N": """
..##..###
.###..###
####..###
####..###
#####.###
#####.###
#####.###
#####.###
###.#####
###.#####
###.#####
###.#####
###..####
###..####
###..###.
###..##..
""",
}

HEIGHT = 17  # the Q's tail hangs one pixel row below the others


def glyph(ch, narrow=False):
    """The letter's pixel rows. `narrow` drops the middle column of the nine-wide letters."""
    rows = [line for line in LETTERS[ch].strip("\n").split("\n")]
    width = max(len(r) for r in rows)
    rows = [r.ljust(width, ".") for r in rows] + ["." * width] * (HEIGHT - len(rows))
    if narrow and width == 9:
        rows = [r[:4] + r[5:] for r in rows]
    return rows


def word_bitmap(word, gap=1, narrow=False):
    """The word's pixel rows, letters side by side with `gap` blank columns."""
    out = ["" for _ in range(HEIGHT)]
    for i, ch in enumerate(word):
        g = glyph(ch, narrow)
        for y in range(HEIGHT):
            out[y] += ("." * gap if i else "") + g[y]
    return out
