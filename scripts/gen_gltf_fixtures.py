#!/usr/bin/env python3
"""Writes the glTF and GLB models the reader's tests open, and their
manifest (triangles per model), into tests/gltf/data/.

    python3 scripts/gen_gltf_fixtures.py

The files are committed; rerun after changing a model here. Standard
library only: the binary layout is written by hand so that the reader is
tested against files it did not produce.
"""
import base64
import json
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "tests/gltf/data"


def png_rgba(width, height, pixels):
    """A minimal PNG of 8-bit RGBA rows (pixels: list of (r, g, b, a))."""
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in pixels[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def pad4(b, fill=b"\x00"):
    return b + fill * ((4 - len(b) % 4) % 4)


def glb(doc, binary):
    text = pad4(json.dumps(doc, separators=(",", ":")).encode(), b" ")
    body = struct.pack("<I", len(text)) + b"JSON" + text
    if binary is not None:
        binary = pad4(binary)
        body += struct.pack("<I", len(binary)) + b"BIN\x00" + binary
    return b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body


def floats(values):
    return struct.pack("<%df" % len(values), *values)


def triangle_doc(uri):
    """One triangle with a red material, on a node moved up by 2."""
    return {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Tri", "mesh": 0, "translation": [0, 2, 0]}],
        "meshes": [{"name": "TriMesh", "primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
        "materials": [{"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
        "buffers": [{"uri": uri, "byteLength": 36}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
    }


TRI = floats([0, 0, 0, 1, 0, 0, 0, 1, 0])


def quad_glb():
    """A quad of two triangles (u16 indices) used by two nodes, the second
    mirrored (scale -1 on x), both children of a lifted root."""
    pos = floats([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0])
    idx = struct.pack("<6H", 0, 1, 2, 0, 2, 3)
    binary = pos + pad4(idx)
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Root", "children": [1, 2], "translation": [0, 0, -5]},
            {"mesh": 0},
            {"mesh": 0, "scale": [-1, 1, 1]},
        ],
        "meshes": [{"name": "Quad", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(pos)},
            {"buffer": 0, "byteOffset": len(pos), "byteLength": len(idx)},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"},
        ],
    }
    return glb(doc, binary)


def textured_glb():
    """One triangle sampling a 2 x 2 texture embedded in the binary chunk:
    the corners' mean coordinate (2/3, 1/3) picks texel column 1, row 0."""
    png = png_rgba(2, 2, [(0, 0, 255, 255), (0, 255, 0, 255), (255, 0, 0, 255), (255, 255, 255, 255)])
    pos = TRI
    uv = floats([0, 0, 1, 0, 1, 1])
    binary = pos + uv + pad4(png)
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "meshes": [{"name": "Tex", "primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "material": 0}]}],
        "materials": [{"name": "Painted", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0}],
        "images": [{"bufferView": 2, "mimeType": "image/png"}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": 36},
            {"buffer": 0, "byteOffset": 36, "byteLength": 24},
            {"buffer": 0, "byteOffset": 60, "byteLength": len(png)},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2"},
        ],
    }
    return glb(doc, binary)


def shapes_glb(primitives):
    """One mesh of the given primitives on one node; each primitive is
    (mode, positions as a flat list, indices or None). Modes: 0 points,
    1 lines, 4 triangles, 5 a triangle strip, 6 a triangle fan."""
    binary = b""
    views, accessors, prims = [], [], []
    for mode, pos, idx in primitives:
        data = floats(pos)
        views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": len(data)})
        n = len(pos) // 3
        accessors.append({"bufferView": len(views) - 1, "componentType": 5126, "count": n, "type": "VEC3",
                          "min": [min(pos[i::3]) for i in range(3)], "max": [max(pos[i::3]) for i in range(3)]})
        binary += data
        prim = {"attributes": {"POSITION": len(accessors) - 1}, "mode": mode}
        if idx is not None:
            raw = pad4(struct.pack("<%dH" % len(idx), *idx))
            views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": 2 * len(idx)})
            accessors.append({"bufferView": len(views) - 1, "componentType": 5123, "count": len(idx), "type": "SCALAR"})
            binary += raw
            prim["indices"] = len(accessors) - 1
        prims.append(prim)
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "meshes": [{"name": "Shapes", "primitives": prims}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": views,
        "accessors": accessors,
    }
    return glb(doc, binary)


# A row of four corners: as a strip they make two triangles.
STRIP = [0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0]
# A centre and four points round it: as a fan they make three triangles.
FAN = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0]
# The eight corners of a cube.
CUBE = [x for c in range(8) for x in ((c & 1) * 1.0, (c >> 1 & 1) * 1.0, (c >> 2 & 1) * 1.0)]
CUBE_EDGES = [0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7]
CUBE_BOTTOM = [0, 1, 3, 0, 3, 2]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    models = {}

    # triangles: what the reader yields (a mesh once per node that names
    # it); mesh_faces: faces of the distinct meshes, as assimp counts them;
    # assimp: whether assimp reads the file (it does not decode "%20").
    def write(name, data, triangles, mesh_faces, assimp=True):
        (OUT / name).write_bytes(data)
        models[name] = {"triangles": triangles, "mesh_faces": mesh_faces, "assimp": assimp}

    data_uri = "data:application/octet-stream;base64," + base64.b64encode(TRI).decode()
    write("triangle_data_uri.gltf", (json.dumps(triangle_doc(data_uri), indent=1) + "\n").encode(), 1, 1)
    (OUT / "tri buffer.bin").write_bytes(TRI)
    write("triangle_beside.gltf", (json.dumps(triangle_doc("tri%20buffer.bin"), indent=1) + "\n").encode(), 1, 1,
          assimp=False)
    write("quad_two_nodes.glb", quad_glb(), 4, 2)
    write("textured.glb", textured_glb(), 1, 1)
    # Primitive modes: strips and fans are triangles, points and lines have
    # none (assimp counts a point or a line as a face of its own).
    write("strip.glb", shapes_glb([(5, STRIP, None)]), 2, 2)
    write("fan_indexed.glb", shapes_glb([(6, FAN, [0, 1, 2, 3, 4])]), 3, 3)
    write("edges_and_faces.glb", shapes_glb([(1, CUBE, CUBE_EDGES), (4, CUBE, CUBE_BOTTOM)]), 2, 12 + 2)
    # Triangle lists whose index counts are not multiples of three: each
    # primitive's trailing partial triangle is left out, never joined to the
    # next primitive's first corners.
    write("partial_triangles.glb", shapes_glb([(4, STRIP, None), (4, FAN, [0, 1, 2, 3, 4])]), 2, 2)
    # Files the readers refuse, left out of the manifest: points only (no
    # triangle at all), another version, a required extension, a buffer
    # whose file is not there.
    (OUT / "points.glb").write_bytes(shapes_glb([(0, CUBE, None)]))
    old = triangle_doc(data_uri)
    old["asset"] = {"version": "1.0"}
    (OUT / "version_one.gltf").write_text(json.dumps(old, indent=1) + "\n")
    draco = triangle_doc(data_uri)
    draco["extensionsUsed"] = draco["extensionsRequired"] = ["KHR_draco_mesh_compression"]
    (OUT / "draco_required.gltf").write_text(json.dumps(draco, indent=1) + "\n")
    (OUT / "lost_bin.gltf").write_text(json.dumps(triangle_doc("not_here.bin"), indent=1) + "\n")
    (OUT / "manifest.json").write_text(json.dumps({"models": models}, indent=1, sort_keys=True) + "\n")


if __name__ == "__main__":
    main()
