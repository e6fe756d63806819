# What the shopkeeper wears over its body: five outfits skinned to the shopkeeper's own skeleton
# (the same bones in the same order, so the game poses them with the body's joints), the store's
# white apron the first of them, and four hats as small rigid meshes. Everything is modelled
# where it sits on the shopkeeper at rest, in the body's own space; a hat is then moved so that
# the head joint's rest point is its origin: the game pins that origin to the head joint of
# whichever body wears it, so a customer's taller or shorter body wears the same hat. The body
# under an outfit takes the outfit's colour in the game (its "TintShirt"), so the overlays add
# what the plain body lacks: an apron, a jacket, lapels and a tie, stripes.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402
import characters  # noqa: E402



# The jacket shape the outfits share: an oval shell round the chest, a skirt round the hips, and
# sleeves over the body's. The shell holds the whole torso (the body has nothing on its front
# any more), so the jackets are round all the way; what sits on their front is laid on the
# shell's curve (Parts.front_patch) or on the skirt's, and the buttons stand on it.
SHELL = (0, 0, 1.05, 0.355, 0.265, 0.44)
# The skirt's front, as an upright oval cylinder: its lower (wider) rim, which the top barely
# leaves; an ellipsoid this tall is that cylinder over the skirt's height.
SKIRT = (0, 0, 0.785, 0.35, 0.28, 40.0)
SKIRT_TOP = 0.95  # where the shell's front takes over from the skirt's


def jacket(p, color):
    p.sphere(SHELL[:3], SHELL[3:], color, "Spine", segments=12, rings=8)
    p.cylinder((0, 0, 0.785), 0.35, 0.33, color, "Hips", segments=12, top=0.335, squash=(1, 0.8))
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.cylinder((side * 0.43, 0, 1.23), 0.118, 0.38, color, bone, segments=6, top=0.122)


def button(p, surface, x, z, color):
    p.sphere(art.on_front(surface, x, z, 0.008), (0.026, 0.018, 0.026), color, "Spine", segments=6, rings=4)


def mirrored(corners):
    return [(-x, z) for x, z in corners]


def store_apron():
    """The store's own white apron, worn by default: where the body once had it built in."""
    p = art.Parts()
    p.box((0, -0.2, 0.92), (0.44, 0.06, 0.6), "#fafafa", "Spine")
    return p


def apron():
    p = art.Parts()
    cream, trim = "#f9e79f", "#d4ac0d"
    p.box((0, -0.2, 0.92), (0.44, 0.06, 0.6), cream, "Spine")               # its body, against the shirt
    p.box((0, -0.255, 0.82), (0.54, 0.06, 0.42), cream, "Spine")            # skirt
    p.box((0, -0.25, 1.12), (0.47, 0.06, 0.28), cream, "Spine", rot=(-10, 0, 0))  # bib
    p.box((0, -0.29, 0.86), (0.22, 0.02, 0.11), trim, "Spine")              # pocket
    p.cylinder((0, 0, 1.0), 0.335, 0.04, cream, "Spine", segments=10, squash=(1, 0.72))  # waist tie
    for side in (-1, 1):
        p.sphere((side * 0.055, 0.245, 1.0), (0.05, 0.03, 0.035), cream, "Spine", segments=6, rings=4)  # the bow
        p.box((side * 0.13, -0.2, 1.37), (0.03, 0.03, 0.16), cream, "Spine", rot=(-30, 0, 0))  # neck straps
    p.cylinder((0, 0, 1.44), 0.125, 0.03, cream, "Head", segments=8)
    return p


def chef():
    p = art.Parts()
    white, red, button_grey, fold = "#fdfefe", "#c0392b", "#566573", "#eaeded"
    jacket(p, white)
    # Double-breasted: the front laps over from one side, on the shell and down the skirt.
    p.front_patch(SHELL, [(0.17, SKIRT_TOP), (0.2, SKIRT_TOP), (0.14, 1.38), (0.1, 1.38)], fold, "Spine",
                  lift=(0.0, 0.006), steps=(1, 4))
    p.front_patch(SKIRT, [(0.17, 0.63), (0.2, 0.63), (0.2, SKIRT_TOP), (0.17, SKIRT_TOP)], fold, "Hips",
                  lift=(0.0, 0.006), steps=(1, 1))
    for side in (-1, 1):  # two rows of buttons
        for z in (1.0, 1.12, 1.24):
            button(p, SHELL, side * 0.085, z, button_grey)
    p.cylinder((0, 0, 1.43), 0.15, 0.07, red, "Spine", segments=10)          # neckerchief
    p.cylinder((0, -0.2, 1.33), 0.07, 0.14, red, "Spine", segments=6, top=0.0, rot=(180, 0, 0))  # its knot
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.cylinder((side * 0.43, 0, 1.05), 0.126, 0.04, "#e5e8e8", bone, segments=6)  # turned-up cuffs
    return p


def suit():
    p = art.Parts()
    cloth, lapel, shirt, tie = "#1c2833", "#17202a", "#fdfefe", "#c0392b"
    jacket(p, cloth)
    # The shirt in the jacket's V, the lapels along its edges, the tie over the shirt.
    p.front_patch(SHELL, [(0, 1.02), (0, 1.02), (0.13, 1.42), (-0.13, 1.42)], shirt, "Spine",
                  lift=(0.0, 0.004), steps=(2, 4))
    right_lapel = [(0.0, 1.0), (0.045, 1.0), (0.22, 1.33), (0.13, 1.42)]
    for corners in (right_lapel, mirrored(right_lapel)):
        p.front_patch(SHELL, corners, lapel, "Spine", lift=(0.0, 0.012), steps=(1, 4))
    p.front_patch(SHELL, [(-0.03, 1.06), (0.03, 1.06), (0.022, 1.35), (-0.022, 1.35)], tie, "Spine",
                  lift=(0.004, 0.014), steps=(1, 4))
    p.front_patch(SHELL, [(0, 1.01), (0, 1.01), (0.03, 1.06), (-0.03, 1.06)], tie, "Spine",
                  lift=(0.004, 0.014), steps=(1, 1))                                   # its tip
    p.front_patch(SHELL, [(-0.04, 1.35), (0.04, 1.35), (0.045, 1.41), (-0.045, 1.41)], tie, "Spine",
                  lift=(0.004, 0.024), steps=(1, 1))                                   # the knot
    button(p, SHELL, 0, 0.97, "#7b7d7d")
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.cylinder((side * 0.43, 0, 1.03), 0.11, 0.03, shirt, bone, segments=6)  # shirt cuffs
    return p


def sporty():
    p = art.Parts()
    top, stripe, zip_ = "#e67e22", "#fdfefe", "#34495e"
    jacket(p, top)
    p.cylinder((0, 0, 1.16), 0.36, 0.08, stripe, "Spine", segments=12, squash=(1, 0.745))  # chest band
    p.cylinder((0, 0, 1.42), 0.16, 0.08, stripe, "Spine", segments=10)                       # collar
    p.cylinder((0, 0, 0.64), 0.355, 0.05, stripe, "Hips", segments=10, squash=(1, 0.86))    # waistband
    # The zip down the middle, over the band: on the shell, then down the skirt.
    p.front_patch(SHELL, [(-0.013, SKIRT_TOP), (0.013, SKIRT_TOP), (0.013, 1.4), (-0.013, 1.4)], zip_, "Spine",
                  lift=(0.0, 0.016), steps=(1, 6))
    p.front_patch(SKIRT, [(-0.013, 0.66), (0.013, 0.66), (0.013, SKIRT_TOP), (-0.013, SKIRT_TOP)], zip_, "Hips",
                  lift=(0.0, 0.008), steps=(1, 1))
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.box((side * 0.43, -0.11, 1.23), (0.05, 0.03, 0.36), stripe, bone)  # a stripe down each sleeve
    return p


def cap():
    p = art.Parts()
    red, dark = "#c0392b", "#922b21"
    p.cylinder((0, 0.02, 1.93), 0.315, 0.1, red, segments=12)
    p.sphere((0, 0.02, 1.98), (0.315, 0.315, 0.15), red, segments=12, rings=6)
    p.cylinder((0, -0.27, 1.895), 0.22, 0.025, dark, segments=10, squash=(1.05, 0.75), rot=(-6, 0, 0))  # peak
    p.sphere((0, 0.02, 2.13), (0.035, 0.035, 0.03), dark, segments=6, rings=4)
    return p


def top_hat():
    p = art.Parts()
    black, band = "#17202a", "#c0392b"
    p.cylinder((0, 0.02, 1.99), 0.4, 0.03, black, segments=14)
    p.cylinder((0, 0.02, 2.22), 0.25, 0.44, black, segments=12, top=0.27)
    p.cylinder((0, 0.02, 2.05), 0.256, 0.07, band, segments=12)
    return p


def beanie():
    p = art.Parts()
    purple, rim = "#7d3c98", "#9b59b6"
    p.sphere((0, 0.02, 1.95), (0.325, 0.325, 0.2), purple, segments=12, rings=7)
    p.cylinder((0, 0.02, 1.87), 0.332, 0.08, rim, segments=12)
    p.sphere((0, 0.02, 2.16), (0.09, 0.09, 0.09), rim, segments=8, rings=5)
    return p


def crown():
    import math
    p = art.Parts()
    gold, ruby, sapphire = "#f1c40f", "#c0392b", "#2e86c1"
    p.cylinder((0, 0.03, 2.06), 0.255, 0.14, gold, segments=12, top=0.275)
    p.sphere((0, 0.03, 2.13), (0.25, 0.25, 0.07), "#922b21", segments=10, rings=4)  # the velvet inside
    for k in range(5):
        a = math.radians(90 + k * 72)  # one point over the brow
        x, y = 0.255 * math.cos(a), 0.03 - 0.255 * math.sin(a)
        p.cylinder((x, y, 2.19), 0.05, 0.12, gold, segments=5, top=0.0)
        p.sphere((x, y, 2.255), (0.022, 0.022, 0.022), gold, segments=5, rings=3)
    p.sphere((0, -0.245, 2.06), (0.04, 0.02, 0.04), ruby, segments=6, rings=4)
    for side in (-1, 1):
        p.sphere((side * 0.2, -0.15, 2.06), (0.03, 0.02, 0.03), sapphire, segments=6, rings=4, rot=(0, 0, side * 50))
    return p


OUTFITS = {"outfit_store_apron": store_apron, "outfit_apron": apron, "outfit_chef": chef, "outfit_suit": suit, "outfit_sporty": sporty}
HATS = {"hat_cap": cap, "hat_tophat": top_hat, "hat_beanie": beanie, "hat_crown": crown}


def main():
    out = art.out_dir()
    for name, make in OUTFITS.items():
        art.reset()
        arm = art.armature("Rig", characters.BONES)  # the shopkeeper's: height and width 1
        obj = make().build(name)
        art.skin_to(obj, arm)
        art.export(os.path.join(out, name + ".glb"), animations=False)
    head = next(head for bone, head, _tail, _parent in characters.BONES if bone == "Head")
    for name, make in HATS.items():
        art.reset()
        hat = make()
        hat.move((-head[0], -head[1], -head[2]))
        hat.build(name)
        art.export(os.path.join(out, name + ".glb"), animations=False)


if __name__ == "__main__":
    main()
