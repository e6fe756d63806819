# Shared by the model scripts: low-poly parts in vertex colours put together in one mesh, an
# optional armature the parts hang from (each part rigidly from one bone), actions, and the
# export to a small .glb. Run inside Blender (blender -b --factory-startup -P script.py -- OUT).
import math
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector


def out_dir():
    argv = sys.argv
    return argv[argv.index("--") + 1] if "--" in argv else "data/models"


def hex_color(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)) + (1.0,)


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


class Parts:
    """Parts gathered in one bmesh: each with a colour, a material slot and the bone it hangs from."""

    def __init__(self):
        self.bm = bmesh.new()
        # Per vertex: each part has vertices of its own, and the exporter reads this domain right.
        self.color = self.bm.verts.layers.float_color.new("Col")
        self.deform = self.bm.verts.layers.deform.verify()
        self.groups = []
        self.materials = ["Base"]
        self.uv = None          # made with the first picture part
        self.picture = None     # the model's one picture, read by its "Picture" material

    def _group(self, bone):
        if bone not in self.groups:
            self.groups.append(bone)
        return self.groups.index(bone)

    def _material(self, name):
        if name not in self.materials:
            self.materials.append(name)
        return self.materials.index(name)

    def _add(self, make, matrix, color, bone, material, smooth):
        before = set(self.bm.verts)
        make(self.bm)
        new = [v for v in self.bm.verts if v not in before]
        bmesh.ops.transform(self.bm, matrix=matrix, verts=new)
        faces = {f for v in new for f in v.link_faces}
        col = hex_color(color) if isinstance(color, str) else color
        slot = self._material(material)
        group = self._group(bone) if bone else None
        for f in faces:
            f.material_index = slot
            f.smooth = smooth
        for v in new:
            v[self.color] = col
        if group is not None:
            for v in new:
                v[self.deform][group] = 1.0

    def box(self, center, size, color, bone=None, material="Base", rot=(0, 0, 0)):
        m = Matrix.Translation(center) @ euler(rot) @ Matrix.Diagonal(Vector(size).to_4d())
        self._add(lambda bm: bmesh.ops.create_cube(bm, size=1.0), m, color, bone, material, False)

    def sphere(self, center, radii, color, bone=None, material="Base", segments=8, rings=6, rot=(0, 0, 0)):
        m = Matrix.Translation(center) @ euler(rot) @ Matrix.Diagonal(Vector(radii).to_4d())
        self._add(lambda bm: bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=1.0),
                  m, color, bone, material, True)

    def cylinder(self, center, radius, height, color, bone=None, material="Base", segments=8, top=None,
                 rot=(0, 0, 0), smooth=True, squash=(1, 1)):
        """squash: the x and y radii as shares of `radius` (an oval band round a body)."""
        r2 = radius if top is None else top
        m = Matrix.Translation(center) @ euler(rot) @ Matrix.Diagonal(Vector((squash[0], squash[1], 1, 1)))
        self._add(lambda bm: bmesh.ops.create_cone(bm, cap_ends=True, segments=segments, radius1=radius,
                                                   radius2=r2, depth=height),
                  m, color, bone, material, smooth)

    def front_patch(self, shell, corners, color, bone=None, material="Base", lift=(0.004, 0.014), steps=(1, 3)):
        """A thin piece laid on the front of an ellipsoid `shell` (cx, cy, cz, rx, ry, rz), so it
        follows the curve instead of standing off it as a flat box would: `corners` are four
        (x, z) points in order round the piece (bottom-left, bottom-right, top-right, top-left,
        as seen from the front; two may meet for a triangle), filled bilinearly in `steps`
        (across, up) quads. Its face stands lift[1] over the surface, its edges go down to
        lift[0], so it shows a little thickness from the side."""
        nx, nz = steps

        def at(s, t, d):
            (x0, z0), (x1, z1), (x2, z2), (x3, z3) = corners
            x = (1 - t) * ((1 - s) * x0 + s * x1) + t * ((1 - s) * x3 + s * x2)
            z = (1 - t) * ((1 - s) * z0 + s * z1) + t * ((1 - s) * z3 + s * z2)
            return Vector(on_front(shell, x, z, d))

        def make(bm):
            made = {}

            def vert(co):  # corners that meet share one vertex
                key = tuple(round(c, 6) for c in co)
                if key not in made:
                    made[key] = bm.verts.new(co)
                return made[key]

            face = [[vert(at(i / nx, j / nz, lift[1])) for i in range(nx + 1)] for j in range(nz + 1)]
            back = [[vert(at(i / nx, j / nz, lift[0])) for i in range(nx + 1)] for j in range(nz + 1)]
            faces = []

            def quad(a, b, c, d):
                unique = list(dict.fromkeys((a, b, c, d)))
                if len(unique) >= 3:
                    faces.append(bm.faces.new(unique))

            for j in range(nz):
                for i in range(nx):
                    quad(face[j][i], face[j][i + 1], face[j + 1][i + 1], face[j + 1][i])
                    quad(back[j][i], back[j + 1][i], back[j + 1][i + 1], back[j][i + 1])
            rim = ([(0, i) for i in range(nx)] + [(j, nx) for j in range(nz)] +
                   [(nz, i) for i in range(nx, 0, -1)] + [(j, 0) for j in range(nz, 0, -1)])
            for k, (j, i) in enumerate(rim):
                j2, i2 = rim[(k + 1) % len(rim)]
                quad(face[j][i], face[j2][i2], back[j2][i2], back[j][i])
            bmesh.ops.recalc_face_normals(bm, faces=faces)  # outwards, the sides too

        self._add(make, Matrix.Identity(4), color, bone, material, False)

    def label(self, center, size, region, picture, rot=(0, 0, 0), segments=0, bone=None):
        """A flat face showing `region` (u0, v0, u1, v1 of `picture`, v up) across `size` (width,
        height): a rectangle, or a disc of `segments` sides filling the region's circle. It faces
        +z before `rot` turns it, its width along x."""
        if self.uv is None:
            self.uv = self.bm.loops.layers.uv.verify()
        self.picture = picture
        before = set(self.bm.faces)
        if segments:
            make = lambda bm: bmesh.ops.create_circle(bm, cap_ends=True, segments=segments, radius=0.5)
        else:
            make = lambda bm: bmesh.ops.create_grid(bm, x_segments=1, y_segments=1, size=0.5)
        m = Matrix.Translation(center) @ euler(rot) @ Matrix.Diagonal(Vector((size[0], size[1], 1)).to_4d())
        # The picture place comes from the face's own flat coordinates (-0.5..0.5), before it moves.
        self._add(make, m, (1, 1, 1, 1), bone, "Picture", False)
        inverse = m.inverted()
        u0, v0, u1, v1 = region
        for f in set(self.bm.faces) - before:
            for loop in f.loops:
                local = inverse @ loop.vert.co
                loop[self.uv].uv = (u0 + (local.x + 0.5) * (u1 - u0), v0 + (local.y + 0.5) * (v1 - v0))

    def move(self, offset):
        """Moves everything made so far by `offset`."""
        bmesh.ops.translate(self.bm, vec=Vector(offset), verts=list(self.bm.verts))

    def build(self, name):
        mesh = bpy.data.meshes.new(name)
        self.bm.to_mesh(mesh)
        self.bm.free()
        obj = bpy.data.objects.new(name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        for mat_name in self.materials:
            mat = bpy.data.materials.get(mat_name) or bpy.data.materials.new(mat_name)
            mat.diffuse_color = (1, 1, 1, 1)
            mat.use_nodes = True
            bsdf = mat.node_tree.nodes.get("Principled BSDF")
            bsdf.inputs["Base Color"].default_value = (1, 1, 1, 1)
            bsdf.inputs["Roughness"].default_value = 1.0
            if mat_name == "Picture":
                tex = mat.node_tree.nodes.new("ShaderNodeTexImage")
                tex.image = self.picture.image(name)
                mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
            else:
                # The vertex colours feed the base colour, so the exporter keeps them.
                attr = mat.node_tree.nodes.new("ShaderNodeVertexColor")
                attr.layer_name = "Col"
                mat.node_tree.links.new(attr.outputs["Color"], bsdf.inputs["Base Color"])
            mesh.materials.append(mat)
        for g in self.groups:
            obj.vertex_groups.new(name=g)
        return obj


class Picture:
    """A small picture drawn from flat shapes, in coordinates 0..1 across with y up; embedded in
    the .glb as PNG. Kept tiny (the web build downloads every model)."""

    def __init__(self, size=64, background="#ffffff"):
        self.size = size
        self.px = [hex_color(background)] * (size * size)

    def _fill(self, inside, color):
        col = hex_color(color) if isinstance(color, str) else color
        n = self.size
        for y in range(n):
            for x in range(n):
                if inside((x + 0.5) / n, (y + 0.5) / n):
                    self.px[y * n + x] = col

    def rect(self, x0, y0, x1, y1, color):
        self._fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, color)

    def disc(self, cx, cy, r, color, squash=1.0):
        self._fill(lambda x, y: (x - cx) ** 2 + ((y - cy) / squash) ** 2 <= r * r, color)

    def ring(self, cx, cy, r0, r1, color):
        self._fill(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, color)

    def image(self, name):
        img = bpy.data.images.new(name + "Picture", self.size, self.size, alpha=False)
        img.pixels = [c for p in self.px for c in p]  # rows from the bottom, as Blender keeps them
        img.file_format = "PNG"
        img.pack()
        return img


def on_front(shell, x, z, lift=0.0):
    """The point in front of (x, z) on the ellipsoid `shell` (cx, cy, cz, rx, ry, rz) grown by
    `lift` all round; the front is -y."""
    cx, cy, cz, rx, ry, rz = shell
    inside = max(1 - ((x - cx) / (rx + lift)) ** 2 - ((z - cz) / (rz + lift)) ** 2, 0.0)
    return (x, cy - (ry + lift) * math.sqrt(inside), z)


def euler(rot):
    from mathutils import Euler
    return Euler(tuple(math.radians(a) for a in rot)).to_matrix().to_4x4()


def armature(name, bones):
    """bones: (name, head, tail, parent) in order, parents first."""
    data = bpy.data.armatures.new(name)
    arm = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, head, tail, parent in bones:
        b = data.edit_bones.new(bname)
        b.head, b.tail = head, tail
        if parent:
            b.parent = data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return arm


def skin_to(obj, arm):
    obj.parent = arm
    mod = obj.modifiers.new("Armature", "ARMATURE")
    mod.object = arm


def action(arm, name, keys, length):
    """keys: {bone: [(frame, (x, y, z) degrees)]} turns about the bone's own axes; also "loc:BONE"
    entries [(frame, (x, y, z))] for moves. Pushed onto its own NLA track so every action exports."""
    act = bpy.data.actions.new(name)
    arm.animation_data_create()
    arm.animation_data.action = act
    for bone, frames in keys.items():
        if bone.startswith("loc:"):
            pb = arm.pose.bones[bone[4:]]
            for frame, loc in frames:
                pb.location = loc
                pb.keyframe_insert("location", frame=frame, group=pb.name)
            continue
        pb = arm.pose.bones[bone]
        pb.rotation_mode = "QUATERNION"
        for frame, rot in frames:
            from mathutils import Euler
            pb.rotation_quaternion = Euler(tuple(math.radians(a) for a in rot)).to_quaternion()
            pb.keyframe_insert("rotation_quaternion", frame=frame, group=pb.name)
    for pb in arm.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
    # Straight lines between keys: the file then keeps one value a key, not a curve's three.
    for curve in act.fcurves:
        for key in curve.keyframe_points:
            key.interpolation = "LINEAR"
    act.frame_range = (0, length)
    track = arm.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 0, act)
    arm.animation_data.action = None


def export(path, animations=True):
    bpy.context.scene.render.fps = 24
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_colors=True, export_normals=True,
        export_texcoords=True, export_tangents=False, export_materials="EXPORT", export_image_format="AUTO",
        export_apply=True, export_animations=animations, export_skins=True,
        export_nla_strips=True, export_force_sampling=False, export_optimize_animation_size=True,
        export_yup=True, export_lights=False, export_cameras=False)
