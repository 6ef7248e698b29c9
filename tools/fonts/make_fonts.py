#!/usr/bin/env python3
"""Makes the bundle's two TrueType fonts and their licence files.

Montserrat-Bold.TTF is Montserrat Bold with icon glyphs at the code points the controls draw as
symbols, and at a few private-use code points for the layout's own buttons: the glyphs come from an
icon font, are scaled onto the letters' cap height and centred on
it, and take over those code points (the letters they displace stay in the font, unmapped, so
nothing that refers to them breaks). OpenSans-Regular.TTF is copied as it is. Each font gets a
licence file beside it. The build fails when a code point of the table below ends up without a
glyph.

Usage: make_fonts.py --montserrat TTF --montserrat-licence FILE --icons TTF --icons-licence FILE
                     --open-sans TTF --open-sans-licence FILE [FILE...] --out-dir DIR
"""
import argparse
import os
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# Code points that controls draw from "Montserrat-Bold" as symbols, with the icon-font code point
# whose glyph goes there. A symbol font's icons sit on a shared grid, so one scale and one vertical
# offset fit them all onto the letters; "scale" enlarges or shrinks a single icon on top of that.
#   code point: (glyph name, icon code point, scale, drawn by)
ICONS = {
    0x0103: ("icon.link", 0xF0C1, 1.0, "link button (size 16), link cells of tables"),
    0x0104: ("icon.bypass", 0xF011, 1.0, "bypass button (size 18), toggle cells of tables"),
    0x010A: ("icon.triangle", 0xF0D7, 1.15, "menu triangle of option and dynamic menus; ascending sort mark"),
    0x010B: ("icon.triangle.up", 0xF0D8, 1.15, "descending sort mark of table headings"),
    0x0112: ("icon.unlocked", 0xF09C, 1.0, "lock menu button, off"),
    0x0113: ("icon.locked", 0xF023, 1.0, "lock menu button, on"),
    0x0145: ("icon.listen", 0xF025, 1.0, "side-chain listen button; listen selector state 0"),
    0x0146: ("icon.listen.quiet", 0xF027, 1.0, "listen selector state 1"),
    0x0147: ("icon.listen.loud", 0xF028, 1.0, "listen selector state 2; listen menu"),
    0xF129: ("icon.info", 0xF129, 1.0, "info mark of the tooltip bar (size 12, in a 19 x 19 disc)"),
    # For the layout's own button texts, at the icon font's code points (private use, no letters).
    0xF013: ("icon.setup", 0xF013, 1.0, "layout: setup button"),
    0xF0E2: ("icon.undo", 0xF0E2, 1.0, "layout: undo button"),
    0xF01E: ("icon.redo", 0xF01E, 1.0, "layout: redo button"),
    0xF07C: ("icon.import", 0xF07C, 1.0, "layout: import button"),
    0xF00D: ("icon.close", 0xF00D, 1.0, "layout: close button of the tooltip bar"),
    0xF0D9: ("icon.previous", 0xF0D9, 1.0, "layout: previous preset"),
    0xF0DA: ("icon.next", 0xF0DA, 1.0, "layout: next preset"),
}

# Code points the text code substitutes or appends, which must keep the letters' own glyphs:
# the glyph atlases show U+2022 for "$", U+2190 for "~" and U+2192 for byte 127; shortened texts
# end in U+2026.
TEXT_GLYPHS = {
    0x2022: "bullet (atlas '$')",
    0x2026: "ellipsis of shortened texts",
    0x2190: "left arrow (atlas '~')",
    0x2192: "right arrow (atlas byte 127)",
}

# Icon grid of the icon font mapped onto the letters: its 0..1408 band (the height of its square
# icons) becomes the cap height, centred on the letters' mid cap height.
ICON_BAND = 1408.0
SIDE_BEARING = 50  # font units on each side of an icon


def glyph_bounds(glyph_set, name):
    pen = BoundsPen(glyph_set)
    glyph_set[name].draw(pen)
    return pen.bounds


def add_icons(font, icons_font):
    """Draws each icon into the font as a new glyph and maps its code point to it."""
    cap_height = font["OS/2"].sCapHeight
    base_scale = cap_height / ICON_BAND
    icon_cmap = icons_font.getBestCmap()
    icon_glyphs = icons_font.getGlyphSet()
    glyf, hmtx = font["glyf"], font["hmtx"]
    order = font.getGlyphOrder()
    missing = [cp for _, cp, _, _ in ICONS.values() if cp not in icon_cmap]
    if missing:
        raise SystemExit("make_fonts: the icon font has no glyph for " + ", ".join("U+%04X" % cp for cp in missing))
    for code_point, (name, icon_code_point, factor, _) in sorted(ICONS.items()):
        source = icon_cmap[icon_code_point]
        x_min, y_min, x_max, y_max = glyph_bounds(icon_glyphs, source)
        k = base_scale * factor
        # Keep the icon's place on the icon grid (so carets stay centred), scaled about the
        # middle of the band onto the middle of the cap height.
        dy = cap_height / 2.0 - (ICON_BAND / 2.0) * k
        dx = SIDE_BEARING - x_min * k
        pen = TTGlyphPen(None)
        icon_glyphs[source].draw(TransformPen(pen, (k, 0, 0, k, dx, dy)))
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        if name in glyf:
            raise SystemExit("make_fonts: the font already has a glyph named " + name)
        order.append(name)
        glyf[name] = glyph
        advance = int(round((x_max - x_min) * k)) + 2 * SIDE_BEARING
        hmtx[name] = (advance, glyph.xMin)
    font.setGlyphOrder(order)
    for table in font["cmap"].tables:
        if table.isUnicode():
            for code_point, (name, _, _, _) in ICONS.items():
                if code_point <= 0xFFFF or table.format in (12, 13):
                    table.cmap[code_point] = name
    font["maxp"].numGlyphs = len(order)


def mark_as_modified(font):
    """Says in the name table that this font carries the icons; family names stay."""
    name_table = font["name"]
    for record in list(name_table.names):
        text = record.toUnicode()
        if record.nameID == 0:
            name_table.setName(text + " Icon glyphs: Copyright Dave Gandy 2016 (Font Awesome 4.7), SIL Open Font "
                               "License 1.1.", record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 3:
            name_table.setName(text + ";Quintara icons", record.nameID, record.platformID, record.platEncID,
                               record.langID)
        elif record.nameID == 5:
            name_table.setName(text + "; with icon glyphs", record.nameID, record.platformID, record.platEncID,
                               record.langID)


def has_outline(font, glyph_name):
    glyph = font["glyf"][glyph_name]
    return glyph.numberOfContours != 0


def check_font(path, required, label):
    """Problems of a written font: code points without a glyph, or icon code points that do not
    show their icon."""
    font = TTFont(path)
    cmap = font.getBestCmap()
    problems = []
    for code_point, what in sorted(required.items()):
        name = cmap.get(code_point)
        if name is None or not has_outline(font, name):
            problems.append("%s: no glyph for U+%04X (%s)" % (label, code_point, what))
        elif code_point in ICONS and name != ICONS[code_point][0]:
            problems.append("%s: U+%04X shows %s, not its icon" % (label, code_point, name))
    return problems


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def montserrat_licence(montserrat_licence, icons_licence):
    lines = ["Montserrat-Bold.TTF: Montserrat Bold with icon glyphs added.", "",
             "The icon glyphs at these code points come from Font Awesome 4.7 by Dave Gandy:"]
    for code_point, (_, icon_code_point, _, _) in sorted(ICONS.items()):
        lines.append("  U+%04X <- U+%04X" % (code_point, icon_code_point))
    lines += ["", "Both fonts, and so this font, are licensed under the SIL Open Font License 1.1.", "",
              "=" * 72, "Montserrat", "=" * 72, "", read_text(montserrat_licence).rstrip(), "",
              "=" * 72, "Font Awesome (icon glyphs)", "=" * 72, "", read_text(icons_licence).rstrip(), ""]
    return "\n".join(lines)


def open_sans_licence(parts):
    lines = ["OpenSans-Regular.TTF: Open Sans Regular, unchanged.", ""]
    for path in parts:
        lines += ["=" * 72, os.path.basename(path), "=" * 72, "", read_text(path).rstrip(), ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--montserrat", required=True)
    parser.add_argument("--montserrat-licence", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--icons-licence", required=True)
    parser.add_argument("--open-sans", required=True)
    parser.add_argument("--open-sans-licence", required=True, nargs="+")
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args(argv[1:])

    os.makedirs(args.out_dir, exist_ok=True)
    montserrat_out = os.path.join(args.out_dir, "Montserrat-Bold.TTF")
    open_sans_out = os.path.join(args.out_dir, "OpenSans-Regular.TTF")

    # The source's own time stamp stays, so that the same inputs make the same bytes.
    font = TTFont(args.montserrat, recalcTimestamp=False)
    add_icons(font, TTFont(args.icons))
    mark_as_modified(font)
    font.save(montserrat_out)

    with open(args.open_sans, "rb") as src, open(open_sans_out, "wb") as dst:
        dst.write(src.read())

    required = {cp: what for cp, (_, _, _, what) in ICONS.items()}
    required.update(TEXT_GLYPHS)
    problems = check_font(montserrat_out, required, "Montserrat-Bold")
    # Open Sans has no arrows; the tooltips and text fields that use it draw neither.
    problems += check_font(open_sans_out, {0x2022: TEXT_GLYPHS[0x2022], 0x2026: TEXT_GLYPHS[0x2026]},
                           "OpenSans-Regular")
    if problems:
        for p in problems:
            sys.stderr.write("make_fonts: %s\n" % p)
        for path in (montserrat_out, open_sans_out):
            os.remove(path)
        return 1

    write_text(os.path.join(args.out_dir, "Montserrat-Bold-LICENSE.txt"),
               montserrat_licence(args.montserrat_licence, args.icons_licence))
    write_text(os.path.join(args.out_dir, "OpenSans-Regular-LICENSE.txt"), open_sans_licence(args.open_sans_licence))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
