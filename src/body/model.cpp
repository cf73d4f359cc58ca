#include "body/model.h"

#include <charconv>
#include <cstring>

#include "body/bytes_le.h"
#include "body/files.h"
#include "text/text_case.h"

namespace tovu::body {

namespace {

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < line.size()) {
        while (i < line.size() && space(line[i])) ++i;
        std::size_t s = i;
        while (i < line.size() && !space(line[i])) ++i;
        if (i > s) out.push_back(line.substr(s, i - s));
    }
    return out;
}

bool parse_f32(std::string_view w, float& out) {
    auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

bool no_triangles(const BodyModel& m) {
    for (const BodyModelPart& p : m.parts)
        if (!p.positions.empty()) return false;
    return true;
}

}  // namespace

bool model_is_prop_name(std::string_view name) {
    static constexpr const char* kWords[] = {"cube",  "rose",   "flower", "circle", "star",  "wing",  "ribbon",
                                             "plane", "ground", "shadow", "arena",  "light", "camera"};
    std::string lower = text::utf8_to_lower(name);
    for (const char* w : kWords)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}

bool obj_face_token_index(std::string_view token, long long& out) {
    std::size_t slash = token.find('/');
    std::string_view t = token.substr(0, slash);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

std::variant<BodyModel, std::string> body_model_from_obj(std::string_view text, const std::string& path) {
    BodyModel m;
    m.source = path;
    BodyModelPart part;
    part.name = "obj";
    std::vector<float> verts;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        auto w = words(line);
        if (w.empty()) continue;
        if (w[0] == "v") {
            float xyz[3];
            int n = 0;
            for (std::size_t i = 1; i < w.size() && n < 3; ++i) {
                float f;
                if (parse_f32(w[i], f)) xyz[n++] = f;
            }
            if (n == 3) verts.insert(verts.end(), xyz, xyz + 3);
        } else if (w[0] == "f") {
            long long count = static_cast<long long>(verts.size() / 3);
            std::vector<long long> idx;
            for (std::size_t i = 1; i < w.size(); ++i) {
                long long k;
                if (!obj_face_token_index(w[i], k)) continue;
                idx.push_back(k >= 1 ? k - 1 : k < 0 ? count + k : -1);
            }
            for (std::size_t j = 2; j < idx.size(); ++j) {
                long long tri[3] = {idx[0], idx[j - 1], idx[j]};
                bool ok = true;
                for (long long t : tri) ok &= t >= 0 && t < count;
                if (!ok) continue;
                for (long long t : tri)
                    for (int a = 0; a < 3; ++a) part.positions.push_back(verts[static_cast<std::size_t>(3 * t + a)]);
            }
        }
    }
    m.parts.push_back(std::move(part));
    if (no_triangles(m)) return path + ": no triangles";
    return m;
}

std::variant<BodyModel, std::string> body_model_from_tmsh(std::string_view b, const std::string& path) {
    if (b.size() < 16 || b.substr(0, 4) != "TMSH") return path + ": not an TMSH file";
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
    std::uint64_t n = get_u32(p + 12);
    if (b.size() < 16 + 39 * n) return path + ": truncated";
    BodyModel m;
    m.source = path;
    BodyModelPart part;
    part.name = "body";
    part.positions.reserve(9 * n);
    for (std::uint64_t t = 0; t < n; ++t) {
        const std::uint8_t* rec = p + 16 + 39 * t;
        for (int c = 0; c < 3; ++c) {
            part.positions.push_back(get_f32(rec + 12 * c));
            part.positions.push_back(-get_f32(rec + 12 * c + 4));
            part.positions.push_back(get_f32(rec + 12 * c + 8));
        }
    }
    m.parts.push_back(std::move(part));
    if (no_triangles(m)) return path + ": no triangles";
    return m;
}

std::vector<float> body_model_body_soup(const BodyModel& m) {
    std::vector<float> out;
    for (const BodyModelPart& p : m.parts)
        if (p.is_body) out.insert(out.end(), p.positions.begin(), p.positions.end());
    return out;
}

BodyPartSummary body_part_summary(const BodyModelPart& p) { return {p.name, p.positions.size() / 9, p.is_body}; }

std::vector<BodyPartSummary> body_part_summaries(const std::vector<BodyModelPart>& parts) {
    std::vector<BodyPartSummary> out;
    out.reserve(parts.size());
    for (const BodyModelPart& p : parts) out.push_back(body_part_summary(p));
    return out;
}

std::vector<bool> body_part_flags(const std::vector<BodyModelPart>& parts) {
    std::vector<bool> out;
    out.reserve(parts.size());
    for (const BodyModelPart& p : parts) out.push_back(p.is_body);
    return out;
}

std::variant<BodyModel, std::string> body_model_gltf(const std::string& path);

std::variant<BodyModel, std::string> body_model_load_file(const std::string& path) {
    std::string lower = text::utf8_to_lower(path);
    auto ends = [&](std::string_view e) { return lower.size() >= e.size() && lower.ends_with(e); };
    if (path.size() < 4 || !(ends(".glb") || ends(".gltf") || ends(".tmesh") || ends(".obj")))
        return "unsupported mesh format: " + path;
    if (ends(".glb") || ends(".gltf")) return body_model_gltf(path);
    std::string bytes;
    if (auto err = read_whole_file(path, bytes)) return *err;
    if (ends(".tmesh")) return body_model_from_tmsh(bytes, path);
    return body_model_from_obj(bytes, path);
}

}  // namespace tovu::body
