#!/bin/sh
# Opens the body exports with programs of their own: admesh counts the STL's
# facets and disconnected edges, assimp reads the OBJ, STL and GLB, soxi and
# python3-soundfile read the body WAV with its extra chunks.
set -eu
exe="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets" "$work/instruments"
cp "$exe" "$work/tovudesk"
cp -r "$here/tovu" "$work/tovu"
out="$(cd "$work" && TOVU_HEADLESS=1 ./tovudesk)"
tris=$(echo "$out" | head -1 | sed 's/^\[[0-9]*, \([0-9]*\),.*/\1/')
[ "$tris" -gt 100 ] || { echo "no mesh: $out"; exit 1; }
stl="$work/out/body.stl"
admesh "$stl" > "$work/admesh.txt"
grep -q "Number of facets *: *$tris " "$work/admesh.txt" || { cat "$work/admesh.txt"; exit 1; }
grep -q "Total disconnected facets *: *0 " "$work/admesh.txt" || { cat "$work/admesh.txt"; exit 1; }
for f in body.obj body.stl body.glb; do
  assimp info "$work/out/$f" > "$work/assimp.txt" 2>&1 || { cat "$work/assimp.txt"; exit 1; }
  grep -q "Faces: *$tris\$" "$work/assimp.txt" || { echo "$f"; cat "$work/assimp.txt"; exit 1; }
done
assimp info "$work/out/body.glb" | grep -q "Bones: *[1-9]" || { echo "glb without bones"; exit 1; }
[ "$(soxi -c "$work/out/body.wav")" = 2 ] || exit 1
[ "$(soxi -r "$work/out/body.wav")" = 8000 ] || exit 1
/usr/bin/python3 - "$work/out/body.wav" <<'PY'
import sys, struct, json, soundfile
data, sr = soundfile.read(sys.argv[1])
assert sr == 8000 and data.shape[1] == 2, (sr, data.shape)
assert 0.85 < abs(data).max() <= 0.91, abs(data).max()
raw = open(sys.argv[1], 'rb').read()
at, ids = 12, []
while at + 8 <= len(raw):
    cid, size = raw[at:at + 4], struct.unpack('<I', raw[at + 4:at + 8])[0]
    ids.append(cid)
    if cid == b'TBDY':
        doc = json.loads(raw[at + 8:at + 8 + size])
        assert doc['format'] == 'tovu-body/1' and len(doc['params']) == 47
    at += 8 + size + (size & 1)
assert ids[-2:] == [b'TBDY', b'TBMS'], ids
PY
echo ok
