# The people: one rigged low-poly body (hips, spine, head, two arms, two legs) in variants, each
# with the actions Idle, Walk, CarryIdle and CarryWalk. The shirt is the "TintShirt" material:
# the game colours it (outfits, customers' random shirts). Stands on the ground at the origin,
# about 2 m tall with hair, facing forward. The shopkeeper has nothing over its shirt: its aprons
# and jackets are outfits (outfits.py).
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402

SKIN = ["#f1c27d", "#e0ac69", "#c68642", "#8d5524", "#ffdbac"]

VARIANTS = {
    "shopkeeper": dict(skin=SKIN[0], hair="#5d4037", legs="#37474f", shoes="#212121", style="short"),
    "helper": dict(skin=SKIN[1], hair="#3e2723", legs="#455a64", shoes="#263238", style="cap", cap="#fb8c00"),
    "farmer": dict(skin=SKIN[2], hair="#6d4c41", legs="#1565c0", shoes="#4e342e", style="short", overalls=True,
                   beard="#6d4c41"),
    "cashier": dict(skin=SKIN[4], hair="#f9a825", legs="#263238", shoes="#212121", style="bun", tie="#c62828"),
    "customer_a": dict(skin=SKIN[0], hair="#4e342e", legs="#37474f", shoes="#212121", style="short", width=1.15),
    "customer_b": dict(skin=SKIN[3], hair="#212121", legs="#5d4037", shoes="#3e2723", style="bun", width=0.9,
                       height=1.05),
    "customer_c": dict(skin=SKIN[1], hair="#bf360c", legs="#1a237e", shoes="#212121", style="long", width=1.0),
    "customer_d": dict(skin=SKIN[4], hair="#9e9e9e", legs="#4e342e", shoes="#212121", style="bald", width=1.05,
                       height=0.95, glasses=True),
}

BONES = [
    ("Hips", (0, 0, 0.68), (0, 0, 0.9), None),
    ("Spine", (0, 0, 0.9), (0, 0, 1.45), "Hips"),
    ("Head", (0, 0, 1.48), (0, 0, 1.95), "Spine"),
    ("ArmL", (0.41, 0, 1.38), (0.45, 0, 0.9), "Spine"),
    ("ArmR", (-0.41, 0, 1.38), (-0.45, 0, 0.9), "Spine"),
    ("LegL", (0.16, 0, 0.68), (0.16, 0, 0.08), "Hips"),
    ("LegR", (-0.16, 0, 0.68), (-0.16, 0, 0.08), "Hips"),
]


def body(v):
    w = v.get("width", 1.0)
    h = v.get("height", 1.0)
    p = art.Parts()
    shirt = "#ffffff"
    z = lambda value: value * h  # noqa: E731
    # Torso: a round shirt over a trouser band.
    p.sphere((0, 0, z(1.08)), (0.33 * w, 0.23 * w, 0.4 * h), shirt, "Spine", "TintShirt", segments=8, rings=6)
    p.cylinder((0, 0, z(0.74)), 0.27 * w, 0.16, v["legs"], "Hips", segments=8)
    if v.get("overalls"):
        p.box((0, -0.2 * w, z(1.0)), (0.4 * w, 0.06, 0.46 * h), v["legs"], "Spine")
        for side in (-1, 1):
            p.box((side * 0.14 * w, -0.16 * w, z(1.3)), (0.06, 0.1, 0.22), v["legs"], "Spine", rot=(-20, 0, 0))
    if v.get("tie"):
        p.box((0, -0.23 * w, z(1.2)), (0.07, 0.04, 0.3), v["tie"], "Spine")
    # Legs and shoes.
    for side, bone in ((1, "LegL"), (-1, "LegR")):
        x = side * 0.16 * w
        p.cylinder((x, 0, z(0.4)), 0.12, z(0.62), v["legs"], bone, segments=6)
        p.box((x, -0.05, 0.06), (0.2, 0.34, 0.12), v["shoes"], bone)
    # Arms: a sleeve in the shirt's colour and a round hand.
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        x = side * (0.33 * w + 0.1)
        p.cylinder((x, 0, z(1.2)), 0.095, 0.42, shirt, bone, "TintShirt", top=0.1, segments=6)
        p.cylinder((x, 0, z(0.99)), 0.08, 0.2, v["skin"], bone, segments=6)
        p.sphere((x, 0, z(0.86)), (0.1, 0.1, 0.1), v["skin"], bone, segments=6, rings=4)
    # Head with eyes, nose and hair.
    hz = z(1.52) + 0.25
    p.cylinder((0, 0, z(1.49)), 0.1, 0.12, v["skin"], "Head", segments=6)
    p.sphere((0, 0, hz), (0.28, 0.27, 0.28), v["skin"], "Head", segments=8, rings=6)
    for side in (-1, 1):
        p.sphere((side * 0.1, -0.245, hz + 0.02), (0.04, 0.03, 0.045), "#263238", "Head", segments=4, rings=3)
    p.sphere((0, -0.275, hz - 0.04), (0.045, 0.04, 0.045), v["skin"], "Head", segments=6, rings=4)
    style = v["style"]
    if style != "bald":
        p.sphere((0, 0.03, hz + 0.08), (0.3, 0.29, 0.24), v["hair"], "Head", segments=8, rings=4)
    else:
        p.sphere((0, 0.06, hz - 0.02), (0.29, 0.26, 0.18), v["hair"], "Head", segments=8, rings=4)
    if style == "bun":
        p.sphere((0, 0.2, hz + 0.22), (0.12, 0.12, 0.12), v["hair"], "Head", segments=8, rings=5)
    if style == "long":
        p.box((0, 0.2, hz - 0.18), (0.5, 0.14, 0.42), v["hair"], "Head")
    if style == "cap":
        p.cylinder((0, 0, hz + 0.2), 0.29, 0.14, v["cap"], "Head", segments=10)
        p.box((0, -0.3, hz + 0.15), (0.36, 0.2, 0.04), v["cap"], "Head")
    if v.get("beard"):
        p.sphere((0, -0.15, hz - 0.14), (0.2, 0.14, 0.12), v["beard"], "Head", segments=8, rings=4)
    if v.get("glasses"):
        for side in (-1, 1):
            p.cylinder((side * 0.1, -0.27, hz + 0.02), 0.06, 0.02, "#37474f", "Head", segments=8, rot=(90, 0, 0))
    return p


def actions(arm):
    walk = {
        "LegL": [(0, (30, 0, 0)), (9, (-30, 0, 0)), (18, (30, 0, 0))],
        "LegR": [(0, (-30, 0, 0)), (9, (30, 0, 0)), (18, (-30, 0, 0))],
        "ArmL": [(0, (-28, 0, 0)), (9, (28, 0, 0)), (18, (-28, 0, 0))],
        "ArmR": [(0, (28, 0, 0)), (9, (-28, 0, 0)), (18, (28, 0, 0))],
        "Spine": [(0, (-4, 0, 3)), (9, (-4, 0, -3)), (18, (-4, 0, 3))],
        "loc:Hips": [(0, (0, 0, 0)), (4, (0, 0.05, 0)), (9, (0, 0, 0)), (13, (0, 0.05, 0)), (18, (0, 0, 0))],
    }
    idle = {
        "Spine": [(0, (0, 0, 0)), (24, (3, 0, 0)), (48, (0, 0, 0))],
        "Head": [(0, (0, 0, 0)), (24, (-2, 0, 2)), (48, (0, 0, 0))],
        "ArmL": [(0, (0, 0, 4)), (24, (2, 0, 6)), (48, (0, 0, 4))],
        "ArmR": [(0, (0, 0, -4)), (24, (2, 0, -6)), (48, (0, 0, -4))],
    }
    hold = -78  # arms held out in front, under the carried stack
    carry_idle = {
        "Spine": [(0, (0, 0, 0)), (24, (2, 0, 0)), (48, (0, 0, 0))],
        "ArmL": [(0, (hold, 0, 6)), (24, (hold + 3, 0, 6)), (48, (hold, 0, 6))],
        "ArmR": [(0, (hold, 0, -6)), (24, (hold + 3, 0, -6)), (48, (hold, 0, -6))],
    }
    carry_walk = dict(walk)
    carry_walk["ArmL"] = [(0, (hold, 0, 6)), (9, (hold + 5, 0, 6)), (18, (hold, 0, 6))]
    carry_walk["ArmR"] = [(0, (hold + 5, 0, -6)), (9, (hold, 0, -6)), (18, (hold + 5, 0, -6))]
    carry_walk["Spine"] = [(0, (-2, 0, 0)), (18, (-2, 0, 0))]
    art.action(arm, "Idle", idle, 48)
    art.action(arm, "Walk", walk, 18)
    art.action(arm, "CarryIdle", carry_idle, 48)
    art.action(arm, "CarryWalk", carry_walk, 18)


def main():
    out = art.out_dir()
    for name, v in VARIANTS.items():
        art.reset()
        h = v.get("height", 1.0)
        bones = [(b, tuple(c * (h if i == 2 else 1) for i, c in enumerate(hd)),
                  tuple(c * (h if i == 2 else 1) for i, c in enumerate(tl)), par) for b, hd, tl, par in BONES]
        arm = art.armature("Rig", bones)
        obj = body(v).build(name)
        art.skin_to(obj, arm)
        actions(arm)
        art.export(os.path.join(out, name + ".glb"))


if __name__ == "__main__":  # outfits.py borrows the skeleton and the body sizes
    main()
