# What the shopkeeper wears over its body: four outfits skinned to the shopkeeper's own skeleton
# (the same bones in the same order, so the game poses them with the body's joints) and four hats
# as small rigid meshes. Everything is modelled where it sits on the shopkeeper at rest, in the
# body's own space: the game draws an outfit with the body's pose and a hat on the head joint.
# The body under an outfit takes the outfit's colour in the game (its "TintShirt"), so the
# overlays add what the plain body lacks: a jacket, an apron, lapels and a tie, stripes.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402
import characters  # noqa: E402



# The jacket shape the outfits share: an oval shell round the chest, a flat front over the body's
# own apron (which would show through the shell's curve), a skirt round the hips, and sleeves
# over the body's. Details sit on the front at FRONT.
SHELL = dict(cz=1.05, rx=0.355, ry=0.265, rz=0.44)
FRONT = -0.30


def jacket(p, color):
    s = SHELL
    p.sphere((0, 0, s["cz"]), (s["rx"], s["ry"], s["rz"]), color, "Spine", segments=10, rings=7)
    p.box((0, FRONT + 0.05, 0.94), (0.5, 0.1, 0.68), color, "Spine")
    p.cylinder((0, 0, 0.785), 0.35, 0.33, color, "Hips", segments=10, top=0.335, squash=(1, 0.8))
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.cylinder((side * 0.43, 0, 1.23), 0.118, 0.38, color, bone, segments=6, top=0.122)


def apron():
    p = art.Parts()
    cream, trim = "#f9e79f", "#d4ac0d"
    p.box((0, -0.255, 0.82), (0.54, 0.06, 0.42), cream, "Spine")            # skirt
    p.box((0, -0.25, 1.12), (0.47, 0.06, 0.28), cream, "Spine", rot=(-10, 0, 0))  # bib, over the body's own
    p.box((0, -0.29, 0.86), (0.22, 0.02, 0.11), trim, "Spine")              # pocket
    p.cylinder((0, 0, 1.0), 0.335, 0.04, cream, "Spine", segments=10, squash=(1, 0.72))  # waist tie
    for side in (-1, 1):
        p.sphere((side * 0.055, 0.245, 1.0), (0.05, 0.03, 0.035), cream, "Spine", segments=6, rings=4)  # the bow
        p.box((side * 0.13, -0.2, 1.37), (0.03, 0.03, 0.16), cream, "Spine", rot=(-30, 0, 0))  # neck straps
    p.cylinder((0, 0, 1.44), 0.125, 0.03, cream, "Head", segments=8)
    return p


def chef():
    p = art.Parts()
    white, red, button = "#fdfefe", "#c0392b", "#566573"
    jacket(p, white)
    for side in (-1, 1):  # double-breasted: two rows of buttons
        for z in (0.95, 1.07, 1.19):
            p.sphere((side * 0.085, FRONT, z), (0.026, 0.02, 0.026), button, "Spine", segments=6, rings=4)
    p.cylinder((0, 0, 1.43), 0.15, 0.07, red, "Spine", segments=10)          # neckerchief
    p.cylinder((0, -0.2, 1.33), 0.07, 0.14, red, "Spine", segments=6, top=0.0, rot=(180, 0, 0))  # its knot
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.cylinder((side * 0.43, 0, 1.05), 0.126, 0.04, "#e5e8e8", bone, segments=6)  # turned-up cuffs
    return p


def suit():
    p = art.Parts()
    cloth, lapel, shirt, tie = "#1c2833", "#17202a", "#fdfefe", "#c0392b"
    jacket(p, cloth)
    # The shirt and the lapels: thick panels half inside the shell, so only their fronts show.
    p.box((0, FRONT + 0.017, 1.27), (0.16, 0.06, 0.26), shirt, "Spine")
    for side in (-1, 1):
        p.box((side * 0.1, FRONT + 0.002, 1.25), (0.07, 0.05, 0.26), lapel, "Spine", rot=(0, side * 20, 0))
    p.box((0, FRONT - 0.033, 1.22), (0.065, 0.03, 0.28), tie, "Spine")
    p.box((0, FRONT - 0.033, 1.37), (0.09, 0.04, 0.06), tie, "Spine")   # the knot
    p.sphere((0, FRONT - 0.008, 0.98), (0.028, 0.02, 0.028), "#7b7d7d", "Spine", segments=6, rings=4)
    for side, bone in ((1, "ArmL"), (-1, "ArmR")):
        p.cylinder((side * 0.43, 0, 1.03), 0.11, 0.03, shirt, bone, segments=6)  # shirt cuffs
    return p


def sporty():
    p = art.Parts()
    top, stripe, zip_ = "#e67e22", "#fdfefe", "#34495e"
    jacket(p, top)
    p.cylinder((0, 0, 1.16), 0.37, 0.08, stripe, "Spine", segments=12, squash=(1, 0.9))  # chest band
    p.box((0, FRONT - 0.004, 1.16), (0.51, 0.02, 0.08), stripe, "Spine")  # and across the flat front
    p.cylinder((0, 0, 1.42), 0.16, 0.08, stripe, "Spine", segments=10)                       # collar
    p.cylinder((0, 0, 0.64), 0.355, 0.05, stripe, "Hips", segments=10, squash=(1, 0.86))    # waistband
    p.box((0, FRONT - 0.013, 0.96), (0.025, 0.03, 0.68), zip_, "Spine")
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


OUTFITS = {"outfit_apron": apron, "outfit_chef": chef, "outfit_suit": suit, "outfit_sporty": sporty}
HATS = {"hat_cap": cap, "hat_tophat": top_hat, "hat_beanie": beanie, "hat_crown": crown}


def main():
    out = art.out_dir()
    for name, make in OUTFITS.items():
        art.reset()
        arm = art.armature("Rig", characters.BONES)  # the shopkeeper's: height and width 1
        obj = make().build(name)
        art.skin_to(obj, arm)
        art.export(os.path.join(out, name + ".glb"), animations=False)
    for name, make in HATS.items():
        art.reset()
        make().build(name)
        art.export(os.path.join(out, name + ".glb"), animations=False)


if __name__ == "__main__":
    main()
