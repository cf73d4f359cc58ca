#!/usr/bin/env python3
"""Writes the glTF and GLB models the physics import tests open, and their
manifest (faces and vertices per model), into tests/physics/data/.

    python3 scripts/gen_physics_gltf_fixtures.py

The files are committed; rerun after changing a model here. Standard
library only: the binary layout is written by hand, so the import is tested
against files it did not produce; assimp reads the ones marked for it.
"""
import base64
import json
import struct
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "tests/physics/data"


def pad4(b, fill=b"\x00"):
    return b + fill * ((4 - len(b) % 4) % 4)


def glb(doc, binary):
    text = pad4(json.dumps(doc, separators=(",", ":")).encode(), b" ")
    binary = pad4(binary)
    body = struct.pack("<I", len(text)) + b"JSON" + text
    body += struct.pack("<I", len(binary)) + b"BIN\x00" + binary
    return b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body


class Blob:
    """A growing binary buffer with its views and accessors."""

    def __init__(self):
        self.data = b""
        self.views = []
        self.accessors = []

    def add(self, payload, component, count, kind, normalized=False, target=None):
        self.data = pad4(self.data)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload)}
        if target:
            view["target"] = target
        self.views.append(view)
        self.data += payload
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": count, "type": kind}
        if normalized:
            acc["normalized"] = True
        self.accessors.append(acc)
        return len(self.accessors) - 1


def f32s(values):
    return struct.pack("<%df" % len(values), *values)


def box(lo, hi):
    """Eight corners and twelve outward triangles of an axis-aligned box."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    corners = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
               (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    faces = [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
             3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5]
    return corners, faces


def figure_glb():
    """A box figure spanning x -1..1, y 0..2, z -0.5..0.5, skinned to a
    two-joint chain (hips, chest), with normalised 16-bit texture
    coordinates."""
    corners, faces = box((-1, 0, -0.5), (1, 2, 0.5))
    blob = Blob()
    pos = blob.add(f32s([c for p in corners for c in p]), 5126, 8, "VEC3")
    blob.accessors[pos]["min"] = [-1, 0, -0.5]
    blob.accessors[pos]["max"] = [1, 2, 0.5]
    uv = blob.add(struct.pack("<16H", *[v for i in range(8) for v in (65535 if i % 2 else 0, 32768)]), 5123, 8,
                  "VEC2", normalized=True)
    idx = blob.add(struct.pack("<36H", *faces), 5123, 36, "SCALAR")
    joints = blob.add(struct.pack("<32B", *[v for p in corners for v in ((1 if p[1] > 1 else 0), 0, 0, 0)]), 5121, 8,
                      "VEC4")
    weights = blob.add(f32s([v for _ in corners for v in (1, 0, 0, 0)]), 5126, 8, "VEC4")
    ibm = blob.add(f32s([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] +
                        [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1]), 5126, 2, "MAT4")
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [
            {"name": "Body", "mesh": 0, "skin": 0},
            {"name": "hips", "children": [2]},
            {"name": "chest", "translation": [0, 1, 0]},
        ],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": ibm}],
        "meshes": [{"name": "Figure top", "primitives": [
            {"attributes": {"POSITION": pos, "TEXCOORD_0": uv, "JOINTS_0": joints, "WEIGHTS_0": weights},
             "indices": idx, "material": 0}]}],
        "materials": [{"name": "Skin"}],
        "buffers": [{"byteLength": len(pad4(blob.data))}],
        "bufferViews": blob.views,
        "accessors": blob.accessors,
    }
    return glb(doc, blob.data)


def two_primitives_gltf():
    """One mesh of a 3-vertex indexed primitive without normals, a
    primitive without POSITION, and a 4-vertex primitive without indices
    but with normals and a material; scenes but no default scene."""
    blob = Blob()
    p1 = blob.add(f32s([0, 0, 0, 1, 0, 0, 0, 1, 0]), 5126, 3, "VEC3")
    i1 = blob.add(struct.pack("<3B", 0, 2, 1), 5121, 3, "SCALAR")
    p2 = blob.add(f32s([0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1]), 5126, 4, "VEC3")
    n2 = blob.add(f32s([0, 0, 1] * 4), 5126, 4, "VEC3")
    uri = "data:application/octet-stream;base64," + base64.b64encode(blob.data).decode()
    doc = {
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [1]}, {"nodes": [0]}],
        "nodes": [{"name": "Root", "children": [1]},
                  {"name": "Part", "mesh": 0, "translation": [1, 2, 3], "scale": [2, 2, 2]}],
        "meshes": [{"name": "Parts", "primitives": [
            {"attributes": {"POSITION": p1}, "indices": i1},
            {"attributes": {"NORMAL": n2}},
            {"attributes": {"POSITION": p2, "NORMAL": n2}, "material": 3}]}],
        "buffers": [{"uri": uri, "byteLength": len(blob.data)}],
        "bufferViews": blob.views,
        "accessors": blob.accessors,
    }
    return json.dumps(doc, indent=1).encode()


def no_scene_gltf():
    """A triangle whose buffer sits beside the file, without any scene."""
    doc = {
        "asset": {"version": "2.0"},
        "nodes": [{"mesh": 0, "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "buffers": [{"uri": "no_scene.bin", "byteLength": 36}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
    }
    return json.dumps(doc, indent=1).encode(), f32s([0, 0, 0, 1, 0, 0, 0, 1, 0])


def lost_buffer_gltf():
    """A triangle whose buffer file does not exist."""
    doc = json.loads(no_scene_gltf()[0])
    doc["buffers"][0]["uri"] = "lost.bin"
    return json.dumps(doc, indent=1).encode()


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "figure.glb").write_bytes(figure_glb())
    (OUT / "two_primitives.gltf").write_bytes(two_primitives_gltf())
    doc, binary = no_scene_gltf()
    (OUT / "no_scene.gltf").write_bytes(doc)
    (OUT / "no_scene.bin").write_bytes(binary)
    (OUT / "lost_buffer.gltf").write_bytes(lost_buffer_gltf())
    manifest = {"models": {
        "figure.glb": {"mesh_faces": 12, "vertices": 8, "assimp": True},
        "no_scene.gltf": {"mesh_faces": 1, "vertices": 3, "assimp": False},
        "two_primitives.gltf": {"mesh_faces": 2, "vertices": 7, "assimp": False},
    }}
    (OUT / "manifest.json").write_text(json.dumps(manifest, indent=1, sort_keys=True) + "\n")


if __name__ == "__main__":
    main()
