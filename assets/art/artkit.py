"""Drawing helpers for the Quorvelin screens: a cell canvas, the ANSI writer with its SAUCE
record, and the pass that gives blank cells the colour the decoder already has."""

import datetime

COLUMNS = 80


def attr(fg, bg=0, blink=False):
    if not (0 <= fg < 16 and 0 <= bg < 8):
        raise ValueError(f"no text attribute has foreground {fg} on background {bg}")
    return (0x80 if blink else 0) | (bg << 4) | fg


def cp437(text):
    return text.encode("cp437")


class Canvas:
    def __init__(self, rows):
        self.rows = rows
        self.cells = [[(0x20, 0x07) for _ in range(COLUMNS)] for _ in range(rows)]

    def get(self, col, row):
        return self.cells[row - 1][col - 1]

    def set(self, col, row, code, a):
        if not (1 <= col <= COLUMNS and 1 <= row <= self.rows):
            raise ValueError(f"cell {col},{row} is off the canvas")
        self.cells[row - 1][col - 1] = (code, a)

    def text(self, col, row, s, a):
        """Writes `s` from `col`; returns the column after it."""
        for i, b in enumerate(cp437(s)):
            self.set(col + i, row, b, a)
        return col + len(s)

    def runs(self, col, row, parts):
        """Writes (text, attribute) pairs one after another; returns the column after them."""
        for s, a in parts:
            col = self.text(col, row, s, a)
        return col

    def fill(self, col, row, width, height, ch, a):
        for r in range(row, row + height):
            for c in range(col, col + width):
                self.set(c, r, cp437(ch)[0], a)

    def row_text(self, row, first=1, last=COLUMNS):
        return bytes(self.get(c, row)[0] for c in range(first, last + 1)).decode("cp437")


BLANKS = (0x20, 0x00, 0xFF)
FULL_BLOCK = 0xDB


def settle_blanks(canvas, first_row, last_row, first_col=1, last_col=COLUMNS):
    """Gives the parts of a cell that cannot be seen the colour the decoder already holds: the
    foreground (and blink) of a blank, the background of a full block. Same picture, fewer
    colour codes in the crunched form."""
    cur = 0
    for r in range(first_row, last_row + 1):
        for c in range(first_col, last_col + 1):
            code, a = canvas.get(c, r)
            if code in BLANKS:
                a = (a & 0x70) | (cur & 0x8F)
            elif code == FULL_BLOCK and not a & 0x80 and not cur & 0x80:
                a = (a & 0x0F) | (cur & 0x70)
            canvas.set(c, r, code, a)
            cur = a


# ANSI colour numbers for the VGA's colour order.
VGA_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def sgr(old, new):
    """The SGR sequence that changes the terminal's attribute from `old` to `new`."""
    if old == new:
        return b""
    params = []
    if (old & 0x08 and not new & 0x08) or (old & 0x80 and not new & 0x80):
        params.append(0)
        old = 0x07
    if new & 0x08 and not old & 0x08:
        params.append(1)
    if new & 0x80 and not old & 0x80:
        params.append(5)
    if (new & 0x07) != (old & 0x07):
        params.append(30 + VGA_TO_ANSI[new & 0x07])
    if (new & 0x70) != (old & 0x70):
        params.append(40 + VGA_TO_ANSI[(new >> 4) & 0x07])
    return b"\x1b[" + ";".join(map(str, params)).encode() + b"m"


def sauce(title, rows, size):
    def field(s, n):
        return s.encode("cp437")[:n].ljust(n, b" ")

    record = b"SAUCE00"
    record += field(title, 35) + field("Quorvelin", 20) + field("Quorvelin", 20)
    record += datetime.date(1995, 4, 1).strftime("%Y%m%d").encode()
    record += size.to_bytes(4, "little")
    record += bytes([1, 1])  # character art, ANSi
    record += (80).to_bytes(2, "little") + rows.to_bytes(2, "little")
    record += bytes(4)  # TInfo3, TInfo4
    record += bytes([0])  # no comment lines
    record += bytes([0x04])  # blink (no iCE colours), 9-dot letter spacing
    record += field("IBM VGA", 22).replace(b" ", b"\0")
    assert len(record) == 128
    return record


def write_ansi(canvas, path, title):
    """Every row written whole (80 cells, no line end: the cursor wraps by itself), so each cell
    keeps its exact colour in any ANSI editor."""
    out = bytearray(b"\x1b[0m")
    cur = 0x07
    for r in range(1, canvas.rows + 1):
        for c in range(1, COLUMNS + 1):
            code, a = canvas.get(c, r)
            if code < 0x20 or code == 0x7F:
                raise ValueError(f"{path}: control code {code:#x} at {c},{r}")
            out += sgr(cur, a)
            cur = a
            out.append(code)
    out += b"\x1b[0m"
    size = len(out)
    out += b"\x1a" + sauce(title, canvas.rows, size)
    with open(path, "wb") as f:
        f.write(out)
