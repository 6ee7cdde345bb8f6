#!/usr/bin/env python3
"""Stand-in artwork generator.

The plug-in draws its panels from artwork that is installed on the user's machine and from a few
images compiled into the plug-in. Neither exists in this repository: this script draws stand-ins
of the right place, name, pixel size, format, frame count and halves, so that the window code can
be built, run and tested. The pictures are simple and machine-readable:

- every frame of a film strip, and each half of a two-state image, carries a code block at its
  centre (an installed front plate carries it again in a 32-pixel cell in each corner, four pixels
  in, so that a plate whose centre lies under a control still shows it): a flat block 2s wide and 2s high whose upper half encodes an image tag (derived from
  the image's path) and whose lower half encodes the frame number, 12 bits each, four bits per
  colour channel in steps of 16 (so a JPEG decode within +-7 still reads back; JPEGs are saved
  at full quality without chroma subsampling to stay well within that);
- a knob strip shows a pointer turning from lower left (frame 0) to lower right (last frame) and
  the frame number; a fader strip shows its cap rising from the bottom; two-state images use two
  distinct flat colours for off (upper half) and on (lower half);
- meter bars are plain gradients, orange at the top to green at the bottom.

Images are described by manifest files, one row per image:
    path  kind  frames  width  height  [label...]
width and height are those of one frame (one half of a two-state image); the image is
width x (frames * height). Kinds: knob, fader, switch, bar, plate, icon, logo, thumb, title
(the label in orange on a transparent ground), display (a black field inside a bevelled grey
frame).
The file extension picks the format (.png or .jpg). '#' starts a comment.

Usage:
    artwork.py embedded --manifest FILE [FILE ...] --out DIR
        writes each row of every manifest to DIR/<path> (the images compiled into the plug-in)
    artwork.py install --root ROOT --manifests DIR [DIR ...] [--presets FILE] [--stamp FILE]
        writes every row of every *.txt in the DIRs under
        ROOT/Application Support/Morlade/Tessivar/Images/<path>, and copies the factory preset
        file FILE (a hand-written stand-in, tools/artwork/presets.xml) to
        ROOT/Application Support/Morlade/Tessivar/presets.xml
"""
import argparse
import math
import os
import shutil
import sys

from PIL import Image, ImageDraw, ImageFont

IMAGES_FOLDER = os.path.join("Application Support", "Morlade", "Tessivar", "Images")
PRESETS_FILE = os.path.join("Application Support", "Morlade", "Tessivar", "presets.xml")
KINDS = ("knob", "fader", "switch", "bar", "plate", "icon", "logo", "thumb", "title", "display")
TITLE_ORANGE = (229, 103, 40, 255)


def tag_of(path):
    """The image tag: FNV-1a (32 bit) of the path's UTF-8 bytes, folded into 1..4095."""
    h = 0x811C9DC5
    for b in path.encode("utf-8"):
        h ^= b
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h % 4095 + 1


def code_colour(value):
    """Twelve bits as a colour: four bits per channel, each at the middle of its step of 16."""
    return tuple(16 * ((value >> shift) & 15) + 8 for shift in (8, 4, 0))


def block_size(width, height):
    """Half the code block's side for a frame of this size."""
    return max(1, min(8, min(width, height) // 4))


def draw_code(draw, ox, oy, width, height, tag, frame):
    s = block_size(width, height)
    cx, cy = ox + width // 2, oy + height // 2
    draw.rectangle([cx - s, cy - s, cx + s - 1, cy - 1], fill=code_colour(tag))
    draw.rectangle([cx - s, cy, cx + s - 1, cy + s - 1], fill=code_colour(frame))


PLATE_CELL, PLATE_CELL_INSET = 32, 4


def draw_corner_codes(draw, oy, width, height, tag, frame):
    """The plate's code again in each corner cell (plates too small for four cells get none)."""
    if width < 2 * (PLATE_CELL + PLATE_CELL_INSET) or height < 2 * (PLATE_CELL + PLATE_CELL_INSET):
        return
    for x in (PLATE_CELL_INSET, width - PLATE_CELL_INSET - PLATE_CELL):
        for y in (PLATE_CELL_INSET, height - PLATE_CELL_INSET - PLATE_CELL):
            draw_code(draw, x, oy + y, PLATE_CELL, PLATE_CELL, tag, frame)


def font():
    return ImageFont.load_default()


def draw_label(draw, ox, oy, width, height, text, fill, where="top"):
    if not text:
        return
    box = draw.textbbox((0, 0), text, font=font())
    tw, th = box[2] - box[0], box[3] - box[1]
    # The label keeps clear of the code block at the frame's centre.
    s = block_size(width, height)
    room = height // 2 - s - 2 if where == "top" else height - (height // 2 + s) - 3
    if tw > width or th > room:
        return
    x = ox + (width - tw) // 2
    y = oy + 1 if where == "top" else oy + height - th - 2
    draw.text((x, y - box[1]), text, fill=fill, font=font())


def knob(img, draw, row, tag):
    n, w, h = row["frames"], row["width"], row["height"]
    for f in range(n):
        oy = f * h
        r = min(w, h) // 2 - 1
        cx, cy = w // 2, oy + h // 2
        draw.rectangle([0, oy, w - 1, oy + h - 1], fill=(30, 30, 34))
        draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(60, 60, 66), outline=(150, 150, 150))
        # The pointer turns through 270 degrees, from lower left to lower right.
        angle = math.radians(-135 + (270 * f / (n - 1) if n > 1 else 0))
        inner = block_size(w, h) * 1.5 + 1
        x0, y0 = cx + inner * math.sin(angle), cy - inner * math.cos(angle)
        x1, y1 = cx + r * math.sin(angle), cy - r * math.cos(angle)
        draw.line([x0, y0, x1, y1], fill=(255, 255, 255), width=max(1, r // 8))
        draw_code(draw, 0, oy, w, h, tag, f)
        draw_label(draw, 0, oy, w, h, str(f), (255, 220, 120), "bottom")


def fader(img, draw, row, tag):
    n, w, h = row["frames"], row["width"], row["height"]
    cap = max(4, h // 12)
    for f in range(n):
        oy = f * h
        draw.rectangle([0, oy, w - 1, oy + h - 1], fill=(20, 20, 22))
        draw.rectangle([w // 2 - 1, oy + 2, w // 2, oy + h - 3], fill=(70, 70, 70))
        travel = h - cap - 4
        top = oy + 2 + round(travel * (1 - (f / (n - 1) if n > 1 else 0)))
        draw.rectangle([1, top, w - 2, top + cap - 1], fill=(210, 210, 215))
        draw_code(draw, 0, oy, w, h, tag, f)
        draw_label(draw, 0, oy, w, h, str(f), (255, 220, 120), "top")


def switch(img, draw, row, tag):
    n, w, h = row["frames"], row["width"], row["height"]
    colours = [(70, 40, 40), (40, 170, 60)]
    for f in range(n):
        oy = f * h
        draw.rectangle([0, oy, w - 1, oy + h - 1], fill=colours[f % 2])
        draw_code(draw, 0, oy, w, h, tag, f)
        draw_label(draw, 0, oy, w, h, row["label"] or ("ON" if f % 2 else "OFF"), (235, 235, 235), "top")


def bar(img, draw, row, tag):
    w, h = row["width"], row["height"] * row["frames"]
    for y in range(h):
        t = y / max(1, h - 1)
        colour = (round(240 * (1 - t) + 40 * t), round(120 * (1 - t) + 200 * t), 40)
        draw.line([0, y, w - 1, y], fill=colour)


def plate(img, draw, row, tag, background=(45, 47, 52), corners=False):
    n, w, h = row["frames"], row["width"], row["height"]
    for f in range(n):
        oy = f * h
        draw.rectangle([0, oy, w - 1, oy + h - 1], fill=background, outline=(110, 110, 115))
        for x in range(0, w, 40):
            draw.line([x, oy, x, oy + h - 1], fill=(55, 57, 62))
        draw_code(draw, 0, oy, w, h, tag, f)
        if corners:
            draw_corner_codes(draw, oy, w, h, tag, f)
        draw_label(draw, 0, oy, w, h, row["label"] or os.path.basename(row["path"]), (200, 200, 200), "top")


def icon(img, draw, row, tag):
    w, h = row["width"], row["height"]
    r = min(w, h) // 2 - 2
    cx, cy = w // 2, h // 2
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], outline=(255, 255, 255, 255), width=max(1, r // 8))
    arm = r // 2
    draw.line([cx - arm, cy, cx + arm, cy], fill=(255, 255, 255, 255), width=max(1, r // 8))
    if row["label"] == "+":
        draw.line([cx, cy - arm, cx, cy + arm], fill=(255, 255, 255, 255), width=max(1, r // 8))


def logo(img, draw, row, tag):
    w, h = row["width"], row["height"]
    draw.rounded_rectangle([2, 2, w - 3, h - 3], radius=min(w, h) // 6, outline=(255, 255, 255, 200), width=3)
    draw_code(draw, 0, 0, w, h, tag, 0)
    draw_label(draw, 0, 0, w, h, row["label"] or "Tessivar", (255, 255, 255, 255), "top")


def title(img, draw, row, tag):
    w, h = row["width"], row["height"]
    text = row["label"] or os.path.basename(row["path"])
    box = draw.textbbox((0, 0), text, font=font())
    tw, th = box[2] - box[0], box[3] - box[1]
    draw.text(((w - tw) // 2, (h - th) // 2 - box[1]), text, fill=TITLE_ORANGE, font=font())
    draw.line([(w - tw) // 2, (h + th) // 2 + 3, (w + tw) // 2, (h + th) // 2 + 3], fill=TITLE_ORANGE)


def display(img, draw, row, tag):
    w, h = row["width"], row["height"]
    # Two pixels of bevel: light above and left, dark below and right, black inside.
    draw.rectangle([0, 0, w - 1, h - 1], fill=(120, 120, 124))
    draw.line([0, 0, w - 1, 0], fill=(200, 200, 205))
    draw.line([0, 0, 0, h - 1], fill=(200, 200, 205))
    draw.line([0, h - 1, w - 1, h - 1], fill=(50, 50, 54))
    draw.line([w - 1, 0, w - 1, h - 1], fill=(50, 50, 54))
    draw.rectangle([2, 2, w - 3, h - 3], fill=(0, 0, 0))


def make_image(row, plate_corners=False):
    w, h = row["width"], row["height"] * row["frames"]
    kind = row["kind"]
    tag = tag_of(row["path"])
    alpha = kind in ("icon", "logo", "title")
    img = Image.new("RGBA" if alpha else "RGB", (w, h), (0, 0, 0, 0) if alpha else (0, 0, 0))
    draw = ImageDraw.Draw(img)
    if kind == "knob":
        knob(img, draw, row, tag)
    elif kind == "fader":
        fader(img, draw, row, tag)
    elif kind == "switch":
        switch(img, draw, row, tag)
    elif kind == "bar":
        bar(img, draw, row, tag)
    elif kind == "plate":
        plate(img, draw, row, tag, corners=plate_corners)
    elif kind == "thumb":
        plate(img, draw, row, tag, background=(70, 62, 50))
    elif kind == "icon":
        icon(img, draw, row, tag)
    elif kind == "logo":
        logo(img, draw, row, tag)
    elif kind == "title":
        title(img, draw, row, tag)
    elif kind == "display":
        display(img, draw, row, tag)
    return img


def save(img, target):
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    ext = os.path.splitext(target)[1].lower()
    if ext in (".jpg", ".jpeg"):
        img.convert("RGB").save(target, "JPEG", quality=100, subsampling=0)
    elif ext == ".png":
        img.save(target, "PNG", optimize=True)
    else:
        raise ValueError("unsupported image format: " + target)


def read_manifest(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            where = "%s:%d" % (path, number)
            if len(parts) < 5:
                raise ValueError(where + ": expected path, kind, frames, width, height")
            rel, kind = parts[0], parts[1]
            if kind not in KINDS:
                raise ValueError(where + ": unknown kind " + kind)
            if rel.startswith("/") or ".." in rel.split("/"):
                raise ValueError(where + ": the path must stay inside the image folder")
            frames, width, height = (int(p) for p in parts[2:5])
            if frames < 1 or width < 1 or height < 1:
                raise ValueError(where + ": frames and sizes must be positive")
            rows.append({"path": rel, "kind": kind, "frames": frames, "width": width,
                         "height": height, "label": " ".join(parts[5:])})
    return rows


def manifests_in(folders):
    found = []
    for folder in folders:
        found += sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".txt"))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description="Stand-in artwork generator")
    sub = parser.add_subparsers(dest="command", required=True)
    e = sub.add_parser("embedded")
    e.add_argument("--manifest", nargs="+", required=True)
    e.add_argument("--out", required=True)
    i = sub.add_parser("install")
    i.add_argument("--root", required=True)
    i.add_argument("--manifests", nargs="+", required=True)
    i.add_argument("--presets")
    i.add_argument("--stamp")
    args = parser.parse_args(argv)

    try:
        if args.command == "embedded":
            for manifest in args.manifest:
                for row in read_manifest(manifest):
                    save(make_image(row), os.path.join(args.out, row["path"]))
        else:
            seen = {}
            for manifest in manifests_in(args.manifests):
                for row in read_manifest(manifest):
                    if row["path"] in seen:
                        raise ValueError("%s: %s is already made by %s" % (manifest, row["path"], seen[row["path"]]))
                    seen[row["path"]] = manifest
                    save(make_image(row, plate_corners=True), os.path.join(args.root, IMAGES_FOLDER, row["path"]))
            if args.presets:
                target = os.path.join(args.root, PRESETS_FILE)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(args.presets, target)
            if args.stamp:
                with open(args.stamp, "w", encoding="utf-8") as f:
                    f.write("%d images\n" % len(seen))
    except (ValueError, OSError) as error:
        print("artwork: " + str(error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
