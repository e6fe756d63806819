#!/usr/bin/env python3
"""Makes an exported .glb smaller without changing what it shows: vertex colours and joint
weights become normalised bytes (both allowed by glTF 2.0 itself, no extension), accessors with
the same contents (the key times of many channels) become one, texture coordinates go where no
picture is read, numbers in the JSON keep six
digits, and the binary chunk is laid out again with only what the accessors and the embedded
pictures use.
Usage: pack_glb.py FILE.glb..."""
import json
import struct
import sys

FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125
SIZES = {5120: 1, 5121: 1, 5122: 2, 5123: 2, 5125: 4, 5126: 4}
COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
FORMATS = {5120: "b", 5121: "B", 5122: "h", 5123: "H", 5125: "I", 5126: "f"}


def read(path):
    data = open(path, "rb").read()
    magic, _version, _length = struct.unpack_from("<III", data, 0)
    assert magic == 0x46546C67, path + ": not a .glb"
    json_len, _ = struct.unpack_from("<II", data, 12)
    doc = json.loads(data[20:20 + json_len])
    bin_off = 20 + json_len
    bin_len, _ = struct.unpack_from("<II", data, bin_off)
    return doc, data[bin_off + 8:bin_off + 8 + bin_len]


def values(doc, blob, acc):
    view = doc["bufferViews"][acc["bufferView"]]
    n = COMPONENTS[acc["type"]]
    size = SIZES[acc["componentType"]]
    stride = view.get("byteStride", n * size)
    base = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    fmt = "<" + FORMATS[acc["componentType"]] * n
    return [struct.unpack_from(fmt, blob, base + i * stride) for i in range(acc["count"])]


def short(node):
    if isinstance(node, float):
        return float(f"{node:.6g}")
    if isinstance(node, list):
        return [short(v) for v in node]
    if isinstance(node, dict):
        return {k: short(v) for k, v in node.items()}
    return node


def pack(path):
    doc, blob = read(path)
    # Texture coordinates only where a material reads a picture (one mesh's parts all get them).
    materials = doc.get("materials", [])
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            pictured = "material" in prim and "baseColorTexture" in materials[prim["material"]].get(
                "pbrMetallicRoughness", {})
            if not pictured:
                prim["attributes"].pop("TEXCOORD_0", None)
    used = set()
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            used.update(prim["attributes"].values())
            if "indices" in prim:
                used.add(prim["indices"])
    for skin in doc.get("skins", []):
        if "inverseBindMatrices" in skin:
            used.add(skin["inverseBindMatrices"])
    for anim in doc.get("animations", []):
        for sampler in anim["samplers"]:
            used.update((sampler["input"], sampler["output"]))
    to_bytes = set()
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            for name in ("COLOR_0", "WEIGHTS_0"):
                if name in prim["attributes"]:
                    to_bytes.add(prim["attributes"][name])
    out = bytearray()
    views = []
    accessors = []
    same = {}
    remap = {}
    for index, acc in enumerate(doc["accessors"]):
        if index not in used:
            continue
        rows = values(doc, blob, acc)
        if index in to_bytes and acc["componentType"] == FLOAT:
            rows = [tuple(max(0, min(255, round(v * 255))) for v in row) for row in rows]
            acc["componentType"] = UBYTE
            acc["normalized"] = True
        fmt = "<" + FORMATS[acc["componentType"]] * COMPONENTS[acc["type"]]
        body = b"".join(struct.pack(fmt, *row) for row in rows)
        old = doc["bufferViews"][acc["bufferView"]]
        key = (body, acc["type"], acc["componentType"], acc.get("normalized", False), old.get("target"))
        if key in same:
            remap[index] = same[key]
            continue
        while len(out) % 4:
            out.append(0)
        start = len(out)
        out += body
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(out) - start}
        if "target" in old:
            view["target"] = old["target"]
        # Vertex attributes of fewer than 4 bytes an element must keep 4-byte strides.
        if acc["componentType"] == UBYTE and COMPONENTS[acc["type"]] == 4 and "target" in old:
            view["byteStride"] = 4
        acc["bufferView"] = len(views)
        acc.pop("byteOffset", None)
        views.append(view)
        same[key] = remap[index] = len(accessors)
        accessors.append(acc)
    doc["accessors"] = accessors
    # Embedded pictures keep their bytes, each in a view of its own.
    for image in doc.get("images", []):
        if "bufferView" not in image:
            continue
        old = doc["bufferViews"][image["bufferView"]]
        start = old.get("byteOffset", 0)
        body = blob[start:start + old["byteLength"]]
        while len(out) % 4:
            out.append(0)
        image["bufferView"] = len(views)
        views.append({"buffer": 0, "byteOffset": len(out), "byteLength": len(body)})
        out += body
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            prim["attributes"] = {k: remap[v] for k, v in prim["attributes"].items()}
            if "indices" in prim:
                prim["indices"] = remap[prim["indices"]]
    for skin in doc.get("skins", []):
        if "inverseBindMatrices" in skin:
            skin["inverseBindMatrices"] = remap[skin["inverseBindMatrices"]]
    for anim in doc.get("animations", []):
        for sampler in anim["samplers"]:
            sampler["input"] = remap[sampler["input"]]
            sampler["output"] = remap[sampler["output"]]
    while len(out) % 4:
        out.append(0)
    doc["bufferViews"] = views
    doc["buffers"] = [{"byteLength": len(out)}]
    text = json.dumps(short(doc), separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + 8 + len(out)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, total))
        f.write(struct.pack("<II", len(text), 0x4E4F534A) + text)
        f.write(struct.pack("<II", len(out), 0x004E4942) + bytes(out))


for p in sys.argv[1:]:
    pack(p)
