#!/usr/bin/env python3
"""Draws the 16-pixel pictures of the image strips that the icon theme has no picture for.

Each picture is drawn here from simple shapes, sometimes over a picture of the icon theme that
the program already installs (adwaita-icon-theme), and written to resources/neutral/pictures as
an 8-bit RGBA PNG. The pictures are kept in the tree; run this again after changing a drawing:

    python3 tools/pictures.py [--theme DIR]

Pictures of one kind in several states share a shape and differ in colour and mark, so that
they tell apart at a glance: an account in the national currency is green, one in another
currency blue with a dollar sign, an account out of use grey and faded with a red cross.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402

SIZE = 16
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "neutral", "pictures")

# Colours: (fill, outline).
GOLD = ((252, 200, 70), (196, 120, 0))
GREEN = ((138, 226, 52), (78, 154, 6))
BLUE = ((114, 159, 207), (32, 74, 135))
GREY = ((211, 215, 207), (136, 138, 133))
RED = ((239, 41, 41), (164, 0, 0))
BROWN = ((233, 185, 110), (143, 89, 2))
PURPLE = ((173, 127, 168), (92, 53, 102))
ORANGE = ((252, 175, 62), (206, 92, 0))
PAPER = ((255, 255, 255), (136, 138, 133))
DARK = (46, 52, 54)
WHITE = (255, 255, 255)
# The seven colour sets of the misc analytics: analytic 1 and 8 share the first.
SEVEN = [BLUE, GREEN, ORANGE, PURPLE, RED, BROWN, ((114, 210, 207), (6, 120, 130))]

FONT = {  # 3 by 5 glyphs
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"], "3": ["##.", "..#", ".#.", "..#", "##."],
    "$": [".##", "##.", ".#.", ".##", "##."], "x": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "#": ["#.#", "###", "#.#", "###", "#.#"],
}


def canvas():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def put(c, x, y, colour, alpha=255):
    """Draws one pixel over what is there (source over)."""
    if not (0 <= x < SIZE and 0 <= y < SIZE) or alpha <= 0:
        return
    r, g, b = colour[:3]
    a = alpha / 255
    dr, dg, db, da = c[y][x]
    out = a + da / 255 * (1 - a)
    if out <= 0:
        return
    mix = lambda s, d: round((s * a + d * da / 255 * (1 - a)) / out)  # noqa: E731
    c[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), round(out * 255))


def rect(c, x0, y0, x1, y1, fill, outline=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            put(c, x, y, outline if edge and outline else fill)


def coverage(inside, x, y):
    """How much of pixel (x, y) a shape covers, sampled 4 by 4."""
    return sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4)) / 16


def disc(c, cx, cy, radius, fill, outline):
    for y in range(SIZE):
        for x in range(SIZE):
            outer = coverage(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= radius**2, x, y)
            inner = coverage(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= (radius - 1) ** 2, x, y)
            put(c, x, y, outline, round(255 * (outer - inner)))
            put(c, x, y, fill, round(255 * inner))


def polygon(c, points, colour):
    def inside(px, py):
        hit, j = False, len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    for y in range(SIZE):
        for x in range(SIZE):
            put(c, x, y, colour, round(255 * coverage(inside, x, y)))


def line(c, x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        put(c, round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)


def text(c, x, y, chars, colour):
    for k, ch in enumerate(chars):
        for j, row in enumerate(FONT[ch]):
            for i, bit in enumerate(row):
                if bit == "#":
                    put(c, x + 4 * k + i, y + j, colour)


def paste(c, picture, dx=0, dy=0):
    for y, row in enumerate(picture):
        for x, p in enumerate(row):
            put(c, x + dx, y + dy, p[:3], p[3])


def theme_picture(theme, name, colour=None):
    rows = pngfile.read(os.path.join(theme, "16x16", name))
    return [[(colour + (p[3],)) if colour else p for p in row] for row in rows]


def halved(picture):
    """The picture at half size, for a mark in a corner."""
    out = []
    for y in range(0, len(picture), 2):
        row = []
        for x in range(0, len(picture[0]), 2):
            ps = [picture[y + j][x + i] for j in (0, 1) for i in (0, 1)]
            a = sum(p[3] for p in ps)
            row.append(tuple(round(sum(p[k] * p[3] for p in ps) / a) if a else 0 for k in range(3)) + (a // 4,))
        out.append(row)
    return out


def faded(picture):
    """Grey and pale: the look of a thing out of use."""
    out = []
    for row in picture:
        new = []
        for r, g, b, a in row:
            v = round(0.3 * r + 0.59 * g + 0.11 * b)
            new.append((v, v, v, a * 3 // 5))
        out.append(new)
    return out


# ---- marks in a corner ----------------------------------------------------------------------------

def star(c, x=8, y=0, colours=GOLD):
    pts = []
    for k in range(10):
        r = 4 if k % 2 == 0 else 1.8
        ang = -math.pi / 2 + k * math.pi / 5
        pts.append((x + 4 + r * math.cos(ang), y + 4.2 + r * math.sin(ang)))
    polygon(c, [(px + 0.5 * (px - x - 4) / 4, py) for px, py in pts], colours[1])
    polygon(c, pts, colours[0])


def cross_mark(c):
    disc(c, 12, 12, 4, RED[0], RED[1])
    for d in (-1, 0, 1):
        put(c, 12 + d, 12 + d, WHITE)
        put(c, 12 + d, 12 - d, WHITE)


def box_mark(c, colours, x=9, y=9):
    rect(c, x, y, x + 6, y + 6, colours[0], colours[1])
    line(c, x + 1, y + 2, x + 5, y + 2, colours[1])


def paper(c, x0=2, y0=0, x1=13, y1=15, lines=True):
    rect(c, x0, y0, x1, y1, PAPER[0], PAPER[1])
    if lines:
        for y in range(y0 + 3, y1 - 1, 2):
            line(c, x0 + 2, y, x1 - 2, y, GREY[1])


# ---- the pictures ------------------------------------------------------------------------------------

def bank(theme):
    c = canvas()
    polygon(c, [(0.5, 6), (8, 1), (15.5, 6)], BLUE[1])
    polygon(c, [(2.5, 5.4), (8, 2.3), (13.5, 5.4)], BLUE[0])
    for x in (2, 6, 10):
        rect(c, x, 7, x + 3, 12, GREY[0], GREY[1])
    rect(c, 0, 13, 15, 15, BLUE[0], BLUE[1])
    return c


def account(colours, mark=None, out_of_use=False):
    def draw(theme):
        c = canvas()
        rect(c, 0, 2, 15, 13, colours[0], colours[1])
        rect(c, 1, 4, 14, 5, colours[1])
        rect(c, 2, 8, 5, 10, GOLD[0], GOLD[1])
        if mark:
            text(c, 9, 7, mark, WHITE if colours is BLUE else DARK)
        if out_of_use:
            c = faded(c)
            cross_mark(c)
        return c

    return draw


def coin(colours, mark):
    def draw(theme):
        c = canvas()
        disc(c, 8, 8, 7.5, colours[0], colours[1])
        disc(c, 8, 8, 5.5, colours[0], colours[1])
        text(c, 7 if len(mark) == 1 else 6, 6, mark, colours[1])
        return c

    return draw


def rate(default):
    def draw(theme):
        c = canvas()
        paper(c, 0, 1, 13, 15, lines=False)
        line(c, 2, 13, 11, 13, DARK)
        line(c, 2, 3, 2, 13, DARK)
        for (x0, y0), (x1, y1) in zip([(3, 11), (6, 8), (8, 9)], [(6, 8), (8, 9), (11, 5)]):
            line(c, x0, y0, x1, y1, GREEN[1])
        if default:
            star(c)
        return c

    return draw


def tag(colours):
    def draw(theme):
        c = canvas()
        polygon(c, [(0.5, 8), (7, 1.5), (15.5, 1.5), (15.5, 14.5), (7, 14.5)], colours[1])
        polygon(c, [(2, 8), (7.5, 2.6), (14.4, 2.6), (14.4, 13.4), (7.5, 13.4)], colours[0])
        disc(c, 6.5, 8, 1.6, WHITE, colours[1])
        return c

    return draw


def price_list(default):
    def draw(theme):
        c = canvas()
        paper(c, 1, 0, 12, 15)
        polygon(c, [(7, 12), (10, 9), (15.5, 9), (15.5, 15.5), (10, 15.5)], GOLD[1])
        polygon(c, [(8.3, 12.2), (10.4, 10), (14.6, 10), (14.6, 14.6), (10.4, 14.6)], GOLD[0])
        if default:
            star(c)
        return c

    return draw


def recipe(theme):
    c = canvas()
    paper(c, 2, 0, 13, 15, lines=False)
    for y in (3, 7, 11):
        disc(c, 5, y + 0.5, 1.5, ORANGE[0], ORANGE[1])
        line(c, 7, y, 11, y, GREY[1])
    return c


def counter(theme):
    c = canvas()
    rect(c, 0, 3, 15, 12, PAPER[0], BLUE[1])
    text(c, 2, 5, "123", BLUE[1])
    return c


def enum_list(theme):
    return theme_picture(theme, "actions/view-list-ordered-symbolic.symbolic.png", PURPLE[1])


def enum_value(theme):
    c = canvas()
    polygon(c, [(8, 2), (14, 8), (8, 14), (2, 8)], PURPLE[1])
    polygon(c, [(8, 3.6), (12.4, 8), (8, 12.4), (3.6, 8)], PURPLE[0])
    return c


def users(theme):
    return theme_picture(theme, "legacy/system-users-symbolic.symbolic.png", BLUE[1])


def window(theme):
    c = canvas()
    rect(c, 0, 1, 15, 14, PAPER[0], BLUE[1])
    rect(c, 1, 2, 14, 4, BLUE[0])
    rect(c, 9, 10, 13, 12, GREY[0], GREY[1])
    line(c, 2, 7, 8, 7, GREY[1])
    return c


def design_position(theme):
    """The place of an item: a cross on the top-left corner of a dashed frame."""
    c = canvas()
    for x in range(6, 15, 2):
        put(c, x, 6, BLUE[1])
        put(c, x, 14, BLUE[1])
    for y in range(6, 15, 2):
        put(c, 6, y, BLUE[1])
        put(c, 14, y, BLUE[1])
    line(c, 1, 6, 10, 6, DARK)
    line(c, 6, 1, 6, 10, DARK)
    rect(c, 5, 5, 7, 7, RED[0], RED[1])
    return c


def design_size(theme):
    """The size of an item: a frame with a double arrow from corner to corner."""
    c = canvas()
    rect(c, 0, 0, 15, 15, PAPER[0], BLUE[1])
    line(c, 3, 12, 12, 3, DARK)
    for x, y in ((9, 3), (10, 3), (11, 3), (12, 4), (12, 5), (12, 6), (3, 9), (3, 10), (3, 11), (4, 12), (5, 12), (6, 12)):
        put(c, x, y, DARK)
    return c


def folder(theme, colours=None):
    base = theme_picture(theme, "places/folder.png")
    if not colours:
        return base
    out = []
    for row in base:
        new = []
        for r, g, b, a in row:
            v = (0.3 * r + 0.59 * g + 0.11 * b) / 255
            tone = colours[0] if v > 0.55 else colours[1]
            new.append(tuple(round(t * (0.55 + 0.45 * v)) for t in tone) + (a,))
        out.append(new)
    return out


def marked_folder(theme):
    c = folder(theme)
    polygon(c, [(9.5, 0), (14.5, 0), (14.5, 9.5), (12, 7), (9.5, 9.5)], RED[1])
    polygon(c, [(10.5, 0), (13.5, 0), (13.5, 7.3), (12, 5.8), (10.5, 7.3)], RED[0])
    return c


def folder_with(mark):
    def draw(theme):
        c = folder(theme)
        mark(c, theme)
        return c

    return draw


def form_mark(c, theme):
    rect(c, 8, 6, 15, 15, PAPER[0], BLUE[1])
    for y in (9, 11, 13):
        line(c, 10, y, 13, y, BLUE[1])


def entity_group(colours):
    return folder_with(lambda c, theme: box_mark(c, colours))


def banknote(theme):
    c = canvas()
    rect(c, 0, 3, 15, 12, GREEN[0], GREEN[1])
    disc(c, 8, 7.5, 3, GOLD[0], GREEN[1])
    put(c, 2, 5, GREEN[1])
    put(c, 13, 10, GREEN[1])
    return c


def symbol(name, colours):
    return lambda theme: theme_picture(theme, name, colours[1])


def bricks(theme):
    c = canvas()
    for x0, y0 in [(0, 10), (8, 10), (4, 5), (12, 5), (0, 5), (8, 0), (0, 0)]:
        rect(c, x0, y0, min(x0 + 7, 15), y0 + 4, BROWN[0], BROWN[1])
    return c


def hammer(theme):
    c = canvas()
    polygon(c, [(1, 13.5), (10, 4.5), (11.5, 6), (2.5, 15)], BROWN[1])
    polygon(c, [(6, 3), (10, -1), (16, 5), (12, 9)], GREY[1])
    polygon(c, [(7.4, 3), (10, 0.4), (14.6, 5), (12, 7.6)], GREY[0])
    return c


def cube(theme):
    c = canvas()
    polygon(c, [(8, 1), (15, 4.5), (8, 8), (1, 4.5)], BLUE[0])
    polygon(c, [(1, 4.5), (8, 8), (8, 15), (1, 11.5)], (52, 101, 164))
    polygon(c, [(8, 8), (15, 4.5), (15, 11.5), (8, 15)], BLUE[1])
    return c


def building(theme):
    c = canvas()
    rect(c, 2, 1, 13, 15, GREY[0], DARK)
    for y in (3, 6, 9):
        for x in (4, 7, 10):
            rect(c, x, y, x + 1, y + 1, BLUE[0])
    rect(c, 7, 12, 8, 15, BROWN[1])
    return c


def truck(theme):
    c = canvas()
    rect(c, 0, 3, 9, 11, ORANGE[0], ORANGE[1])
    polygon(c, [(10, 5), (13, 5), (15.5, 8), (15.5, 11.5), (10, 11.5)], BLUE[1])
    rect(c, 11, 6, 13, 8, WHITE)
    for x in (3, 12):
        disc(c, x + 0.5, 12.5, 2.2, GREY[1], DARK)
    return c


def chair(theme):
    c = canvas()
    rect(c, 3, 0, 5, 14, BROWN[1])
    rect(c, 3, 7, 13, 9, BROWN[0], BROWN[1])
    rect(c, 11, 9, 12, 15, BROWN[1])
    rect(c, 3, 9, 4, 15, BROWN[1])
    return c


def crate(theme):
    c = canvas()
    rect(c, 1, 2, 14, 14, BROWN[0], BROWN[1])
    for x in (5, 10):
        line(c, x, 3, x, 13, BROWN[1])
    line(c, 1, 2, 14, 14, BROWN[1])
    return c


def package_with(mark):
    def draw(theme):
        c = theme_picture(theme, "mimetypes/package-x-generic.png")
        mark(c)
        return c

    return draw


def half_mark(c):
    disc(c, 12, 12, 4, WHITE, ORANGE[1])
    polygon(c, [(12, 8.5), (15.5, 12), (12, 15.5)], ORANGE[1])


def done_mark(c):
    disc(c, 12, 12, 4, GREEN[0], GREEN[1])
    line(c, 10, 12, 11, 13, WHITE)
    line(c, 11, 13, 14, 10, WHITE)


def logs(theme):
    c = canvas()
    for cx, cy in [(4, 11), (12, 11), (8, 5)]:
        disc(c, cx, cy, 4, BROWN[0], BROWN[1])
        disc(c, cx, cy, 1.6, BROWN[1], BROWN[1])
    return c


def security(theme):
    c = canvas()
    paper(c, 1, 0, 12, 15)
    disc(c, 11.5, 11.5, 4, RED[0], RED[1])
    star(c, 7.5, 7.3, ((255, 240, 200), RED[1]))
    return c


def misc_item(colours):
    def draw(theme):
        c = canvas()
        rect(c, 2, 2, 13, 13, colours[0], colours[1])
        rect(c, 4, 4, 11, 5, WHITE)
        rect(c, 4, 8, 9, 9, WHITE)
        return c

    return draw


def misc_root(colours):
    def draw(theme):
        c = canvas()
        for y in (1, 6, 11):
            rect(c, 0, y, 15, y + 4, colours[0], colours[1])
            rect(c, 6, y + 2, 9, y + 2, colours[1])
        return c

    return draw


def chart_default(theme):
    c = theme_picture(theme, "places/folder-templates.png")
    star(c, 8, 8)
    return c


PICTURES = {
    "bank": bank,
    "account": account(GREEN),
    "account-foreign": account(BLUE, "$"),
    "account-closed": account(GREY, out_of_use=True),
    "coin": coin(GOLD, "1"),
    "coin-foreign": coin(((200, 212, 230), BLUE[1]), "$"),
    "rate": rate(False),
    "rate-default": rate(True),
    "price-kind": tag(GOLD),
    "price-kind-foreign": tag(BLUE),
    "price-list": price_list(False),
    "price-list-default": price_list(True),
    "recipe": recipe,
    "numbering": counter,
    "enum": enum_list,
    "enum-value": enum_value,
    "users": users,
    "dialog": window,
    "folder-marked": marked_folder,
    "folder-form": folder_with(form_mark),
    "entity-group": entity_group(BROWN),
    "entity-group-2": entity_group(BLUE),
    "money": banknote,
    "service": symbol("emblems/emblem-system-symbolic.symbolic.png", BLUE),
    "material": bricks,
    "low-value": hammer,
    "asset": cube,
    "asset-building": building,
    "asset-vehicle": truck,
    "asset-furniture": chair,
    "asset-appliance": symbol("devices/tv-symbolic.symbolic.png", PURPLE),
    "asset-tools": symbol("categories/applications-engineering-symbolic.symbolic.png", GREEN),
    "container": crate,
    "semi-finished": package_with(half_mark),
    "finished": package_with(done_mark),
    "raw": logs,
    "security": security,
    "chart-default": chart_default,
    "design-position": design_position,
    "design-size": design_size,
}
for k, colours in enumerate(SEVEN, start=1):
    PICTURES[f"misc-group-{k}"] = lambda theme, colours=colours: folder(theme, colours)
    PICTURES[f"misc-root-{k}"] = misc_root(colours)
    PICTURES[f"misc-item-{k}"] = misc_item(colours)


def main(argv):
    theme = argv[argv.index("--theme") + 1] if "--theme" in argv else "/usr/share/icons/Adwaita"
    os.makedirs(OUT, exist_ok=True)
    for name, draw in PICTURES.items():
        pngfile.write(os.path.join(OUT, name + ".png"), draw(theme))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
