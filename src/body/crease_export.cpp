/*
 * Writes crease curves as text for other programs. The JSON form wraps the curve objects in a
 * document that names its unit and axes, while the script form starts with a fixed Python function
 * and adds one call per curve. For the script, segments are regrouped into anchors with two
 * handles each, and z_up turns the axes as the numbers are printed.
 */
#include "body/crease_export.h"

#include <cmath>
#include <cstdio>

#include "body/json_records.h"
#include "body/params.h"

namespace tovu::body {

namespace {

// A new Bezier spline already has one point, so one less than the anchor count is added. The FREE
// handle type keeps Blender from moving the handles it is given.
const char kScriptHeader[] =
    "import bpy\n\n# Creases from tovu-body. Y-up metres converted to Blender Z-up.\n"
    "def crease(name, anchors, closed):\n"
    "    cu = bpy.data.curves.new(name, 'CURVE')\n"
    "    cu.dimensions = '3D'\n"
    "    cu.bevel_depth = 0.001\n"
    "    sp = cu.splines.new('BEZIER')\n"
    "    sp.bezier_points.add(len(anchors) - 1)\n"
    "    for bp, (co, hl, hr) in zip(sp.bezier_points, anchors):\n"
    "        bp.handle_left_type = bp.handle_right_type = 'FREE'\n"
    "        bp.co, bp.handle_left, bp.handle_right = co, hl, hr\n"
    "    sp.use_cyclic_u = closed\n"
    "    ob = bpy.data.objects.new(name, cu)\n"
    "    bpy.context.collection.objects.link(ob)\n\n";

// The largest float needs 39 digits before the point, so 64 characters are enough for any finite
// coordinate.
std::string five(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    return buf;
}

// Y-up body space to Blender's Z-up: (x, -z, y).
std::string z_up(const std::array<float, 3>& p) {
    // (1, 2, 3) becomes (1, -3, 2). A z of 0 prints as -0.00000, which Python reads as zero.
    return "(" + five(p[0]) + ", " + five(-static_cast<double>(p[2])) + ", " + five(p[1]) + ")";
}

}  // namespace

std::string crease_json_export(const std::vector<CreaseCurve>& curves) {
    json::Value doc = json::Value::object();
    json::Value list = json::Value::array();
    for (json::Value& o : crease_json_objects(curves)) list.push_back(std::move(o));
    doc.set("curves", std::move(list));
    doc.set("format", json::Value::string("tovu-body/creases"));
    doc.set("forward", json::Value::string("z"));
    doc.set("units", json::Value::string("m"));
    doc.set("up", json::Value::string("y"));
    return json_sorted_text(doc, json::Layout::Pretty);
}

std::string body_crease_script_export(const std::vector<CreaseCurve>& curves) {
    std::string out = kScriptHeader;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const auto& s = curves[i].segments;
        if (s.empty()) continue;
        std::size_t n = s.size();
        struct Anchor {
            std::array<float, 3> co, hl, hr;
        };
        // n segments give n + 1 anchors. An inner anchor takes its left handle from the segment
        // before and its right handle from the one after; the outer handles of the two ends lie on
        // the anchors themselves.
        std::vector<Anchor> anchors{{s[0][0], s[0][0], s[0][1]}};
        for (std::size_t k = 1; k < n; ++k) anchors.push_back({s[k - 1][3], s[k - 1][2], s[k][1]});
        anchors.push_back({s[n - 1][3], s[n - 1][2], s[n - 1][3]});
        // The last anchor of a loop repeats the first, so it is dropped and its left handle moves
        // to the first; use_cyclic_u then draws the closing segment. With one segment, dropping it
        // would leave a single anchor.
        if (curves[i].closed && n >= 2) {
            anchors.pop_back();
            anchors[0].hl = s[n - 1][2];
        }
        // The name uses the curve's index in the input, so a skipped empty curve leaves a gap in
        // the numbering.
        out += "crease('crease_" + std::to_string(i) + "', [";
        for (const Anchor& a : anchors) out += "(" + z_up(a.co) + ", " + z_up(a.hl) + ", " + z_up(a.hr) + "), ";
        out += "], ";
        out += curves[i].closed ? "True" : "False";
        out += ")\n";
    }
    return out;
}

}  // namespace tovu::body
