# The converter machine every store's production uses: a body in the "TintBody" material (the
# game's colour of each machine), a hopper on top, a window and a chute to the output side, and a
# wheel on the front that the clip "Play" turns once round while the machine works. Its origin is
# the middle of the body, as the machines' Body objects are placed.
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


def main():
    out = art.out_dir()
    art.reset()
    machine()
    art.export(os.path.join(out, "machine.glb"))


main()
