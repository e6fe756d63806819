# The goods of the three stores, the coin and the banknote: small low-poly
# models in vertex colours, centred where the game's objects are (the middle of each good), in
# the sizes of the looks they replace. No skeleton: they move with their objects. The packed goods
# (milk, juice, flour) carry a printed label and the pizza its topping as a small picture.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402

LEAF = "#43a047"
STEM = "#6d4c41"


def apple(p):
    p.sphere((0, 0, 0), (0.39, 0.39, 0.36), "#d32f2f", segments=8, rings=6)
    p.cylinder((0, 0, 0.4), 0.03, 0.16, STEM, segments=5)
    p.sphere((0.1, 0, 0.42), (0.1, 0.04, 0.05), LEAF, segments=6, rings=4, rot=(0, -20, 0))


def banana(p):
    for i, (dx, rz) in enumerate(((-0.12, 8), (0, 0), (0.12, -8))):
        for k in range(4):
            a = math.radians(-45 + 30 * k)
            x, z = 0.46 * math.sin(a), 0.46 * (math.cos(a) - 1) * 0.8 + 0.1
            p.cylinder((x, dx, z + 0.05 * i), 0.1, 0.34, "#fdd835" if k not in (0,) else "#cddc39", segments=6,
                       rot=(0, 90 + math.degrees(a) * 0.8, rz))
    p.cylinder((-0.52, 0, 0.02), 0.05, 0.14, STEM, segments=5, rot=(0, 60, 0))


def carrot(p):
    p.cylinder((0, 0, -0.05), 0.22, 0.8, "#ef6c00", segments=8, top=0.02, rot=(180, 0, 0))
    for a in (-25, 0, 25):
        p.cylinder((math.sin(math.radians(a)) * 0.08, 0, 0.48), 0.05, 0.34, LEAF, segments=4, top=0.01,
                   rot=(0, a, 0))


def coffee(p):
    p.cylinder((0, 0, 0), 0.3, 0.4, "#fafafa", segments=8, top=0.26)
    p.cylinder((0, 0, 0.19), 0.27, 0.03, "#5d4037", segments=8)
    p.cylinder((0.33, 0, 0.02), 0.09, 0.06, "#fafafa", segments=6, rot=(90, 0, 0))
    p.cylinder((0, 0, -0.21), 0.4, 0.03, "#eeeeee", segments=8)


def corn(p):
    p.sphere((0, 0, 0.02), (0.2, 0.2, 0.52), "#f4b400", segments=8, rings=7)
    for a in (0, 120, 240):
        r = math.radians(a)
        p.sphere((0.13 * math.cos(r), 0.13 * math.sin(r), -0.16), (0.1, 0.05, 0.38), "#7cb342", segments=6,
                 rings=4, rot=(0, 0, a))


def egg(p):
    p.sphere((0, 0, 0), (0.27, 0.27, 0.36), "#fbfbf4", segments=8, rings=6)


FRONT = (90, 0, 0)     # a label facing -y, the goods' front
BACK = (90, 0, 180)    # and +y


def flour_label():
    pic = art.Picture(64, "#f3ede0")
    pic.rect(0, 0, 1, 0.1, "#8d6e63")
    pic.rect(0, 0.9, 1, 1, "#8d6e63")
    pic.rect(0.49, 0.16, 0.53, 0.8, "#a1887f")                       # the ear's stalk
    for i in range(5):
        y = 0.34 + i * 0.1
        pic.disc(0.42, y, 0.07, "#d4a72c", squash=0.7)
        pic.disc(0.6, y + 0.04, 0.07, "#d4a72c", squash=0.7)
    pic.disc(0.51, 0.84, 0.06, "#d4a72c")
    return pic


def flour(p):
    p.box((0, 0, -0.06), (0.8, 0.5, 0.56), "#f3ede0")
    p.sphere((0, 0, 0.22), (0.36, 0.22, 0.12), "#f3ede0", segments=8, rings=4)
    p.cylinder((0, 0, 0.3), 0.08, 0.06, "#a1887f", segments=6)
    label = flour_label()
    p.label((0, -0.252, -0.06), (0.46, 0.46), (0, 0, 1, 1), label, rot=FRONT)
    p.label((0, 0.252, -0.06), (0.46, 0.46), (0, 0, 1, 1), label, rot=BACK)


def juice_label():
    pic = art.Picture(64, "#ff9800")
    pic.rect(0, 0.78, 1, 0.9, "#fff3e0")                             # the name band
    for x in (0.14, 0.3, 0.46, 0.62, 0.78):
        pic.rect(x, 0.81, x + 0.1, 0.87, "#e65100")
    pic.disc(0.5, 0.42, 0.27, "#fff3e0")
    pic.disc(0.5, 0.42, 0.23, "#fb8c00")
    pic.disc(0.43, 0.49, 0.06, "#ffb74d")                            # the fruit's shine
    pic.disc(0.6, 0.68, 0.08, "#7cb342", squash=0.5)                 # its leaf
    pic.rect(0, 0, 1, 0.08, "#8bc34a")
    return pic


def juice(p):
    p.box((0, 0, -0.08), (0.52, 0.52, 0.86), "#ff9800")
    p.box((0, 0, 0.42), (0.52, 0.04, 0.2), "#fff3e0")
    p.cylinder((0.12, 0, 0.46), 0.05, 0.1, "#fafafa", segments=6)
    label = juice_label()
    p.label((0, -0.262, -0.08), (0.5, 0.8), (0, 0, 1, 1), label, rot=FRONT)
    p.label((0, 0.262, -0.08), (0.5, 0.8), (0, 0, 1, 1), label, rot=BACK)


def latte(p):
    p.cylinder((0, 0, 0), 0.31, 0.45, "#d7b98e", segments=8, top=0.27)
    p.cylinder((0, 0, 0.22), 0.3, 0.04, "#fff8e1", segments=8)
    p.cylinder((0, 0, 0.05), 0.315, 0.14, "#6d4c41", segments=8)


def milk_label():
    pic = art.Picture(64, "#dcebff")
    pic.rect(0, 0.8, 1, 1, "#1e88e5")                                 # the name band
    for x in (0.16, 0.34, 0.52, 0.7):
        pic.rect(x, 0.86, x + 0.12, 0.94, "#ffffff")
    pic.rect(0, 0, 1, 0.2, "#7cb342")                                 # a meadow
    pic.disc(0.5, 0.43, 0.2, "#1e88e5")                               # a drop of milk
    pic.disc(0.5, 0.43, 0.16, "#ffffff")
    pic.disc(0.5, 0.6, 0.09, "#ffffff", squash=1.8)
    pic.disc(0.44, 0.47, 0.04, "#dcebff")
    return pic


def milk(p):
    p.box((0, 0, -0.1), (0.62, 0.62, 0.8), "#dcebff")
    p.box((0, 0, 0.38), (0.62, 0.05, 0.2), "#1e88e5")
    label = milk_label()
    p.label((0, -0.312, -0.1), (0.6, 0.78), (0, 0, 1, 1), label, rot=FRONT)
    p.label((0, 0.312, -0.1), (0.6, 0.78), (0, 0, 1, 1), label, rot=BACK)


def orange(p):
    p.sphere((0, 0, 0), (0.4, 0.4, 0.38), "#fb8c00", segments=8, rings=6)
    p.sphere((0.08, 0, 0.39), (0.1, 0.05, 0.04), LEAF, segments=6, rings=4)


def orangejuice(p):
    p.cylinder((0, 0, -0.1), 0.28, 0.9, "#ffb74d", segments=8)
    p.cylinder((0, 0, 0.42), 0.2, 0.16, "#ffb74d", segments=8, top=0.1)
    p.cylinder((0, 0, 0.54), 0.11, 0.08, "#43a047", segments=8)
    p.cylinder((0, 0, -0.1), 0.285, 0.3, "#fff3e0", segments=8)


def pizza_top():
    # Sauce, cheese, pepperoni and basil inside the crust's rim, seen from above.
    pic = art.Picture(64, "#e9a23b")
    pic.disc(0.5, 0.5, 0.45, "#d84315")
    for i in range(9):
        a = math.radians(i * 40 + 10)
        pic.disc(0.5 + 0.25 * math.cos(a), 0.5 + 0.25 * math.sin(a), 0.09, "#fff59d")
    pic.disc(0.5, 0.5, 0.1, "#fff59d")
    for i in range(7):
        a = math.radians(i * 360 / 7)
        r = 0.3 if i else 0
        pic.disc(0.5 + r * math.cos(a), 0.5 + r * math.sin(a), 0.07, "#b71c1c")
    for i in range(4):
        a = math.radians(i * 90 + 45)
        pic.disc(0.5 + 0.17 * math.cos(a), 0.5 + 0.17 * math.sin(a), 0.035, "#388e3c", squash=0.6)
    return pic


def pizza(p):
    p.cylinder((0, 0, 0), 0.62, 0.14, "#e9a23b", segments=8)
    p.cylinder((0, 0, 0.07), 0.54, 0.03, "#d84315", segments=8)
    p.label((0, 0, 0.0855), (1.12, 1.12), (0, 0, 1, 1), pizza_top(), segments=16)


def smoothie(p):
    p.cylinder((0, 0, -0.05), 0.29, 0.9, "#ec6fa5", segments=8, top=0.26)
    p.sphere((0, 0, 0.42), (0.27, 0.27, 0.1), "#fce4ec", segments=8, rings=4)
    p.cylinder((0.08, 0, 0.55), 0.03, 0.36, "#26a69a", segments=5, rot=(0, 15, 0))


def tomato(p):
    p.sphere((0, 0, 0), (0.4, 0.4, 0.3), "#ff3d24", segments=8, rings=6)
    for a in range(0, 360, 72):
        r = math.radians(a)
        p.box((0.06 * math.cos(r), 0.06 * math.sin(r), 0.3), (0.14, 0.04, 0.02), LEAF, rot=(0, 0, a))
    p.cylinder((0, 0, 0.33), 0.03, 0.08, "#2e7d32", segments=5)


def wheat(p):
    for i, (x, y) in enumerate(((0, 0), (0.12, 0.05), (-0.12, 0.04), (0.05, -0.11), (-0.06, -0.1))):
        p.cylinder((x * 0.6, y * 0.6, -0.2), 0.025, 0.8, "#c0a050", segments=4, rot=(y * 40, -x * 40, 0))
        p.sphere((x * 1.6, y * 1.6, 0.38), (0.08, 0.08, 0.22), "#d4b860", segments=6, rings=4)
    p.cylinder((0, 0, -0.2), 0.12, 0.08, "#8d6e63", segments=8)


def coin(p):
    p.cylinder((0, 0, 0), 0.275, 0.1, "#ffc107", segments=8)
    p.cylinder((0, 0, 0), 0.2, 0.11, "#ffb300", segments=8)


def money_note(p):
    p.box((0, 0, 0), (0.6, 0.32, 0.12), "#43a047")
    p.box((0, 0, 0), (0.14, 0.33, 0.13), "#e8f5d0")
    p.cylinder((0.2, 0, 0), 0.06, 0.125, "#66bb6a", segments=8)


GOODS = [apple, banana, carrot, coffee, corn, egg, flour, juice, latte, milk, orange, orangejuice, pizza,
         smoothie, tomato, wheat, coin, money_note]


def main():
    out = art.out_dir()
    for make in GOODS:
        art.reset()
        p = art.Parts()
        make(p)
        p.build(make.__name__)
        art.export(os.path.join(out, make.__name__ + ".glb"), animations=False)


main()
