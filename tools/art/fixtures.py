# The fixtures: the converter machine every store's production uses, and the shop's furniture
# (display shelves, the machines' input shelves, the checkout desk and its till, the customers'
# trolley, the sliding doors' and the fridge's frames, the fridge, the trash bin, the package box
# and its lid). Each model's origin is where its object's primitive look is centred, so the
# object's position places it.
#
# The machine: a body in the "TintBody" material (the game's colour of each machine), a hopper on
# top, a window and a chute to the output side, and a wheel on the front that the clip "Play"
# turns once round while the machine works. Its origin is the middle of the body, as the
# machines' Body objects are placed.
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402

GREY = "#78909c"
DARK = "#37474f"
STEEL = "#b0bec5"


def machine():
    body = art.Parts()
    body.box((0, 0, 0.05), (2.3, 2.3, 1.4), "#ffffff", material="TintBody")
    body.box((0, 0, -0.72), (2.4, 2.4, 0.16), DARK)
    body.box((0, 0, 0.78), (2.36, 2.36, 0.1), "#ffffff", material="TintBody")
    body.box((0, -1.16, 0.25), (1.1, 0.04, 0.6), "#263238")          # window
    body.box((0, -1.17, 0.25), (0.9, 0.04, 0.42), "#4fc3f7")
    body.box((1.2, 0, 0.1), (0.16, 1.9, 0.9), STEEL)                  # output side panel
    body.box((1.3, 0, 0.3), (0.3, 1.2, 0.08), DARK, rot=(0, 20, 0))  # chute lip
    # Hopper: a funnel with a rim, where the goods go in.
    body.cylinder((-0.2, 0, 1.15), 0.4, 0.7, GREY, segments=10, top=0.75)
    body.cylinder((-0.2, 0, 1.52), 0.8, 0.06, DARK, segments=10)
    for x in (-0.9, 0.9):
        body.cylinder((x, 0.9, -0.6), 0.12, 0.2, DARK, segments=6)   # feet
        body.cylinder((x, -0.9, -0.6), 0.12, 0.2, DARK, segments=6)
    body.build("Machine")

    wheel = art.Parts()
    wheel.cylinder((0, 0, 0), 0.36, 0.08, "#fdd835", segments=12, rot=(90, 0, 0))
    wheel.cylinder((0, 0, 0), 0.1, 0.12, DARK, segments=8, rot=(90, 0, 0))
    for a in (0, 60, 120):
        wheel.box((0, 0, 0), (0.62, 0.1, 0.06), DARK, rot=(0, a, 0))
    rotor = wheel.build("Wheel")
    rotor.location = (0.75, -1.2, 0.25)

    act = bpy.data.actions.new("Play")
    rotor.animation_data_create()
    rotor.animation_data.action = act
    rotor.rotation_mode = "XYZ"
    for frame, turn in ((0, 0.0), (7, math.pi), (14, 2 * math.pi)):
        rotor.rotation_euler = (0, turn, 0)
        rotor.keyframe_insert("rotation_euler", frame=frame)
    for curve in act.fcurves:
        for key in curve.keyframe_points:
            key.interpolation = "LINEAR"
    rotor.rotation_euler = (0, 0, 0)
    track = rotor.animation_data.nla_tracks.new()
    track.name = "Play"
    track.strips.new("Play", 0, act)
    rotor.animation_data.action = None


class Game:
    """Parts placed in the game's axes (x right, y up, z forward; the loader mirrors x), so each
    piece reads as the primitive look it replaces. Rotations about one axis only."""

    def __init__(self):
        self.p = art.Parts()

    @staticmethod
    def _at(c):
        return (-c[0], -c[2], c[1])

    @staticmethod
    def _rot(r):
        return (r[0], r[2], -r[1])

    def box(self, c, size, color, rot=(0, 0, 0), material="Base"):
        self.p.box(self._at(c), (size[0], size[2], size[1]), color, material=material, rot=self._rot(rot))

    def cylinder(self, c, radius, height, color, segments=10, top=None, across=False, material="Base"):
        # Upright, or across: its axis along x (wheels).
        self.p.cylinder(self._at(c), radius, height, color, material=material, segments=segments, top=top,
                        rot=(0, 90, 0) if across else (0, 0, 0))

    def label(self, c, size, picture, facing_z):
        # A picture on a side facing the game's +z (facing_z 1) or -z (-1), upright.
        self.p.label(self._at(c), size, (0, 0, 1, 1), picture, rot=(90, 0, 0) if facing_z > 0 else (90, 0, 180))

    def save(self, out, name):
        self.p.build(name)
        art.export(os.path.join(out, name + ".glb"), animations=False)


WOOD = "#8d6e63"
WOOD_DARK = "#5d4037"
WOOD_LIGHT = "#bcaaa4"
METAL = "#b0bec5"
ALU = "#90a4ae"
SHADE = (0.62, 0.62, 0.62, 1.0)     # a tinted part drawn darker than the object's colour
SHADE_LOW = (0.42, 0.42, 0.42, 1.0)


def shelf(out):
    # A display counter 8 x 1.2 x 1.5 round its middle; customers stand on its -z side, the back
    # board on +z; eight shallow trays under the goods' slots (x = -3, -1, 1, 3; z = +-0.35).
    g = Game()
    g.box((0, -0.52, 0), (8.1, 0.16, 1.6), "#54423b")                 # plinth
    g.box((0, -0.02, 0), (7.9, 0.86, 1.44), WOOD)                     # cabinet
    g.box((0, 0.3, -0.73), (7.9, 0.08, 0.03), WOOD_LIGHT)            # front trim
    g.box((0, 0.57, 0), (8.3, 0.14, 1.75), "#d7c4b8")                # top board
    g.box((0, 0.49, 0), (8.32, 0.03, 1.77), "#8d7168")               # its edge
    for x in (-4.08, 4.08):
        g.box((x, 0.2, 0), (0.16, 1.6, 1.7), "#69524a")               # ends
    g.box((0, 1.05, 0.77), (8.2, 0.9, 0.12), "#775d54")               # back board
    g.box((0, 1.05, 0.705), (7.9, 0.7, 0.01), "#a1887f")              # its panel
    g.box((0, 1.55, 0.77), (8.3, 0.12, 0.3), "#a38b82")               # top rail
    for x in (-2, 0, 2):
        g.box((x, 0.66, 0), (0.06, 0.06, 1.5), "#624d45")             # dividers
    for x in (-3, -1, 1, 3):
        g.box((x, 0.57, -0.885), (0.34, 0.1, 0.02), "#fffde7")        # price tags
        for z in (-0.35, 0.35):
            g.cylinder((x, 0.67, z), 0.32, 0.06, "#7a655d", segments=8, top=0.29)
    g.save(out, "shelf")


def input_shelf(out):
    # The low table a machine's input goes on: 2.4 x 1.0 x 1.3 round its middle, a rim round its top.
    g = Game()
    g.box((0, 0.43, 0), (2.4, 0.14, 1.3), WOOD)
    g.box((0, 0.36, 0), (2.42, 0.03, 1.32), WOOD_DARK)
    for x in (-1.1, 1.1):
        for z in (-0.53, 0.53):
            g.box((x, -0.07, z), (0.14, 0.86, 0.14), WOOD_DARK)       # legs
    g.box((0, -0.3, 0), (2.2, 0.06, 1.1), "#6d4c41")                  # lower board
    g.box((0, 0.53, -0.62), (2.4, 0.06, 0.06), WOOD_LIGHT)            # rim
    g.box((0, 0.53, 0.62), (2.4, 0.06, 0.06), WOOD_LIGHT)
    g.box((-1.17, 0.53, 0), (0.06, 0.06, 1.3), WOOD_LIGHT)
    g.box((1.17, 0.53, 0), (0.06, 0.06, 1.3), WOOD_LIGHT)
    g.save(out, "input_shelf")


def desk(out):
    # The checkout counter, 2 x 1.2 x 6 round its middle, in the store's colour ("TintBody");
    # the cashier works on -x, the queue on +x; the money mat at z = -2.
    g = Game()
    g.box((0, -0.05, 0), (1.96, 0.96, 5.9), SHADE, material="TintBody")
    g.box((0, -0.55, 0), (2.1, 0.1, 6.1), SHADE_LOW, material="TintBody")
    for x in (-1.0, 1.0):
        g.box((x, -0.05, 0), (0.06, 0.84, 5.6), "#ffffff", material="TintBody")   # side panels
    g.box((0, 0.62, 0), (2.4, 0.16, 6.3), "#eceff1")                  # worktop
    g.box((0, 0.53, 0), (2.42, 0.04, 6.32), "#b0bec5")
    g.box((0, 0.71, -2.0), (1.7, 0.03, 1.9), "#a5d6a7")               # money mat
    g.box((0, 0.71, 0), (1.2, 0.03, 1.0), "#d7ccc8")                  # packing mat
    g.save(out, "desk")


def till(out):
    # The till on the desk, 0.9 x 0.5 x 0.7 round its middle; screen towards +z, drawer at -z.
    g = Game()
    g.box((0, -0.02, 0), (0.9, 0.46, 0.7), "#263238")
    g.box((0, 0.22, 0), (0.86, 0.04, 0.66), "#37474f")
    g.box((0, -0.17, -0.33), (0.8, 0.14, 0.06), "#455a64")            # drawer
    g.box((0, -0.17, -0.365), (0.2, 0.03, 0.02), METAL)               # its handle
    g.box((0, 0.26, -0.12), (0.6, 0.04, 0.32), METAL)                 # keys
    for i, z in enumerate((-0.22, -0.12, -0.02)):
        g.box((0, 0.285, z), (0.5, 0.02, 0.06), "#eceff1" if i != 1 else "#ffcc80")
    g.box((0, 0.3, 0.22), (0.08, 0.16, 0.08), "#37474f")              # screen's stand
    g.box((0, 0.44, 0.22), (0.8, 0.42, 0.06), "#37474f", rot=(-15, 0, 0))
    g.box((0, 0.44, 0.185), (0.68, 0.32, 0.02), "#80deea", rot=(-15, 0, 0))
    g.save(out, "till")


def trolley(out):
    # The customers' trolley: the basket 0.8 x 0.45 x 0.6 round the Basket's middle in the
    # customer's colour ("TintBody"), its wheels under it, and the handle 0.3 up and 0.32 back.
    g = Game()
    g.box((0, -0.02, 0), (0.78, 0.42, 0.58), SHADE, material="TintBody")
    g.box((0, 0.0, 0), (0.8, 0.04, 0.6), "#ffffff", material="TintBody")      # band
    g.box((0, 0.225, -0.3), (0.86, 0.05, 0.05), "#e0e0e0")                     # rim
    g.box((0, 0.225, 0.3), (0.86, 0.05, 0.05), "#e0e0e0")
    g.box((-0.41, 0.225, 0), (0.05, 0.05, 0.66), "#e0e0e0")
    g.box((0.41, 0.225, 0), (0.05, 0.05, 0.66), "#e0e0e0")
    g.box((0, -0.38, 0), (0.72, 0.04, 0.48), "#9e9e9e")                        # bottom rack
    for x in (-0.336, 0.336):
        for z in (-0.24, 0.24):
            g.box((x, -0.36, z), (0.05, 0.36, 0.05), "#9e9e9e")               # legs
            g.cylinder((x, -0.58, z), 0.08, 0.05, "#212121", segments=6, across=True)
        g.box((x, 0.27, -0.31), (0.04, 0.1, 0.04), "#9e9e9e")                 # handle's posts
    g.box((0, 0.3, -0.32), (0.8, 0.07, 0.07), "#e53935")                       # handle
    g.save(out, "trolley")


def door_frame(out):
    # The frame round a sliding glass leaf 3.5 x 2.5 (the glass stays the leaf's own look), with
    # a push bar across; both leaves share it.
    g = Game()
    w, h = 3.5, 2.5
    g.box((0, h / 2 - 0.05, 0), (w, 0.1, 0.14), ALU)
    g.box((0, -h / 2 + 0.08, 0), (w, 0.16, 0.14), ALU)
    g.box((-w / 2 + 0.05, 0, 0), (0.1, h, 0.14), ALU)
    g.box((w / 2 - 0.05, 0, 0), (0.1, h, 0.14), ALU)
    g.box((0, -0.15, 0), (w - 0.2, 0.07, 0.16), "#cfd8dc")
    g.save(out, "door_frame")


def fridge(out):
    # The milk fridge, 2 x 2.2 x 1.2 standing on its origin, open at the front (-z) behind its
    # glass door: white sides, a lit back, a grille at the foot and a blue sign on top.
    g = Game()
    g.box((0, 1.1, 0.55), (2.0, 2.2, 0.1), "#eceff1")                 # back
    g.box((-0.95, 1.1, 0), (0.1, 2.2, 1.2), "#eceff1")                # sides
    g.box((0.95, 1.1, 0), (0.1, 2.2, 1.2), "#eceff1")
    g.box((0, 2.12, 0), (2.0, 0.16, 1.2), "#eceff1")                  # top
    g.box((0, 2.12, -0.605), (1.6, 0.1, 0.02), "#1e88e5")             # sign
    g.box((0, 0.12, 0), (2.0, 0.24, 1.2), "#cfd8dc")                  # foot
    g.box((0, 0.12, -0.605), (1.5, 0.12, 0.02), "#546e7a")            # grille
    g.box((0, 1.17, 0.495), (1.8, 1.86, 0.01), "#e3f2fd")             # lit back
    g.save(out, "fridge")


def fridge_shelves(out):
    # The racks inside the fridge, from its Shelves object (just behind the door) to the back.
    g = Game()
    for y in (-0.78, -0.33, 0.12, 0.57):
        g.box((0, y, 0.5), (1.8, 0.04, 0.98), "#90caf9")
        g.box((0, y + 0.04, 0.02), (1.8, 0.05, 0.02), "#64b5f6")      # their lips
    g.save(out, "fridge_shelves")


def fridge_door(out):
    # The frame and seal round the fridge's glass door (2 x 2.1 round the Door's middle).
    g = Game()
    w, h = 2.0, 2.1
    g.box((0, h / 2 - 0.05, 0), (w, 0.1, 0.1), "#eceff1")
    g.box((0, -h / 2 + 0.05, 0), (w, 0.1, 0.1), "#eceff1")
    g.box((-w / 2 + 0.05, 0, 0), (0.1, h, 0.1), "#eceff1")
    g.box((w / 2 - 0.05, 0, 0), (0.1, h, 0.1), "#eceff1")
    g.save(out, "fridge_door")


def trash_bin(out):
    # The bin, 1.6 across and 1.4 tall round its middle: a tapered drum with two bands and a rim;
    # its lid is a model of its own on the Lid object.
    g = Game()
    g.cylinder((0, 0, 0), 0.74, 1.4, "#455a64", segments=12, top=0.8)
    for y in (-0.28, 0.28):
        g.cylinder((0, y, 0), 0.79 if y > 0 else 0.77, 0.06, "#37474f", segments=12)
    g.cylinder((0, 0.67, 0), 0.83, 0.06, "#263238", segments=12)
    g.box((0, 0.05, -0.8), (0.34, 0.3, 0.03), "#eceff1")              # label
    g.box((0, 0.05, -0.815), (0.2, 0.04, 0.01), "#43a047")
    g.save(out, "trash_bin")


def trash_lid(out):
    g = Game()
    g.cylinder((0, 0, 0), 0.875, 0.12, "#263238", segments=12, top=0.82)
    g.cylinder((0, 0.09, 0), 0.3, 0.06, "#37474f", segments=10)
    g.save(out, "trash_lid")


def package_box(out):
    # The box the checkout packs items into: 0.9 x 0.6 x 0.7 standing on its origin, open at the
    # top so what goes in shows; its lid is a separate model on its own object, free to move apart.
    g = Game()
    t = 0.04
    g.box((0, t / 2, 0), (0.9, t, 0.7), "#a87d4f")
    g.box((0, 0.3, -0.35 + t / 2), (0.9, 0.6, t), "#c49a6c")
    g.box((0, 0.3, 0.35 - t / 2), (0.9, 0.6, t), "#c49a6c")
    g.box((-0.45 + t / 2, 0.3, 0), (t, 0.6, 0.7 - 2 * t), "#b88d5f")
    g.box((0.45 - t / 2, 0.3, 0), (t, 0.6, 0.7 - 2 * t), "#b88d5f")
    g.box((0, 0.3, -0.35), (0.16, 0.6, 0.01), "#e8d3a9")              # tape
    g.box((0, 0.3, 0.35), (0.16, 0.6, 0.01), "#e8d3a9")
    label = shipping_label()
    g.label((0.25, 0.32, -0.356), (0.3, 0.36), label, -1)
    g.label((-0.25, 0.32, 0.356), (0.3, 0.36), label, 1)
    g.save(out, "package_box")


def shipping_label():
    # The shop's sticker: a bar code, an address block and the arrows that say which way is up.
    pic = art.Picture(64, "#c49a6c")
    pic.rect(0.06, 0.04, 0.94, 0.96, "#fafafa")
    for i, w in enumerate((2, 1, 3, 1, 2, 2, 1, 3, 1, 2, 1, 2)):
        x = 0.14 + i * 0.06
        pic.rect(x, 0.1, x + w * 0.014, 0.32, "#212121")
    for y in (0.42, 0.5, 0.58):
        pic.rect(0.14, y, 0.7, y + 0.04, "#616161")
    for x in (0.3, 0.62):
        pic.rect(x - 0.025, 0.68, x + 0.025, 0.84, "#d32f2f")       # arrow shafts
        for k in range(6):
            pic.rect(x - 0.09 + k * 0.015, 0.8 + k * 0.02, x + 0.09 - k * 0.015, 0.82 + k * 0.02, "#d32f2f")
    return pic


def package_lid(out):
    g = Game()
    g.box((0, 0, 0), (0.94, 0.06, 0.74), "#a87d4f")
    g.box((0, 0.031, 0), (0.16, 0.01, 0.74), "#e8d3a9")              # tape
    g.box((0, 0.031, 0), (0.94, 0.004, 0.02), "#7b5a36")              # the flaps' seam
    g.save(out, "package_lid")


FURNITURE = (shelf, input_shelf, desk, till, trolley, door_frame, fridge, fridge_shelves, fridge_door, trash_bin,
             trash_lid, package_box, package_lid)


def main():
    out = art.out_dir()
    art.reset()
    machine()
    art.export(os.path.join(out, "machine.glb"))
    for make in FURNITURE:
        art.reset()
        make(out)


main()
