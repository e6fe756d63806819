#!/usr/bin/python3
"""Makes the game's icons from a picture of its own shop, so they follow the look of the game.

    tools/icons.py [OUT_DIR] [--picture FILE]

The picture is the grocer a few points in (tools/screenshots.sh's game-mid: the shopkeeper by the
checkout with a stack of apples, a customer at the till), rendered at 1080x1920 with the 3D scene
at full scale. A square of it clear of the HUD becomes a tile with rounded corners and the HUD's
dark frame; the small sizes take a tighter square around the shopkeeper, since the whole counter
is a smear at 16 pixels. Writes OUT_DIR/<N>x<N>/apps/shopgame.png for every size in SIZES
(default OUT_DIR: packaging/icons/hicolor).

--picture takes an existing 1080x1920 picture instead of rendering one (to try other squares
quickly). SHOPGAME picks the program, as for tools/screenshots.sh (build it first).
Needs python3-pil.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

SIZES = (16, 32, 48, 64, 128, 192, 256, 512)
PICTURE = "game-mid"
PICTURE_SIZE = (1080, 1920)
# Squares (left, top, side) in the 540x960 layout the HUD is placed in: clear of the HUD's
# columns of buttons (x < 85 and x > 455) and of the price label over the counter (y < 110).
WHOLE = (125, 180, 330)  # the apple stack, the shopkeeper, the till and the customer
CLOSE = (195, 285, 200)  # the shopkeeper, the till and the lowest apple
CLOSE_UP_TO = 48  # sizes up to this take CLOSE
FRAME = (34, 41, 51, 255)  # the HUD's dark panels
CORNER = 0.18  # corner radius, as a share of the side (the HUD buttons' rounding)
SUPERSAMPLE = 4  # the rounded mask is drawn this much larger and scaled down, for smooth edges


def render(game, work):
    env = dict(os.environ, ONLY=PICTURE, WIDE=PICTURE, SIZES="%dx%d" % PICTURE_SIZE, SCENE_SCALE="1",
               WORK=os.path.join(work, "work"))
    if game:
        env["SHOPGAME"] = game
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(work, "pictures")
    subprocess.run([os.path.join(here, "screenshots.sh"), out], env=env, check=True)
    return os.path.join(out, "%s-%dx%d.png" % ((PICTURE,) + PICTURE_SIZE))


def rounded_mask(side, inset):
    big = side * SUPERSAMPLE
    mask = Image.new("L", (big, big), 0)
    radius = CORNER * (side - 2 * inset) * SUPERSAMPLE
    box = (inset * SUPERSAMPLE, inset * SUPERSAMPLE, big - 1 - inset * SUPERSAMPLE, big - 1 - inset * SUPERSAMPLE)
    ImageDraw.Draw(mask).rounded_rectangle(box, radius=radius, fill=255)
    return mask.resize((side, side), Image.LANCZOS)


def icon(picture, square, side):
    scale = picture.width / 540
    left, top, width = (round(v * scale) for v in square)
    scene = picture.crop((left, top, left + width, top + width)).convert("RGBA")
    scene = scene.resize((side, side), Image.LANCZOS)
    # The frame: a dark rounded tile, the scene inside it, one HUD border's width in.
    border = max(1, round(side / 48))
    tile = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    tile.paste(Image.new("RGBA", (side, side), FRAME), (0, 0), rounded_mask(side, 0))
    tile.paste(scene, (0, 0), rounded_mask(side, border))
    return tile


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               "..", "packaging", "icons", "hicolor"))
    parser.add_argument("--picture", help="an existing %dx%d picture of %s" % (PICTURE_SIZE + (PICTURE,)))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="shopgame-icons.") as work:
        path = args.picture or render(os.environ.get("SHOPGAME"), work)
        picture = Image.open(path)
        picture.load()
    if picture.size != PICTURE_SIZE:
        sys.exit("icons.py: %s is %dx%d, not %dx%d" % ((path,) + picture.size + PICTURE_SIZE))
    for side in SIZES:
        folder = os.path.join(args.out, "%dx%d" % (side, side), "apps")
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "shopgame.png")
        icon(picture, CLOSE if side <= CLOSE_UP_TO else WHOLE, side).save(target, optimize=True)
        print("icon %s (%d bytes)" % (os.path.normpath(target), os.path.getsize(target)))


if __name__ == "__main__":
    main()
