/*
 * Runs stereo sound through a list of rig nodes and sums the nodes marked as outputs. Commands
 * add, rewire, move, remove and load nodes, and process walks the resulting list from front to
 * back for each frame. The rule that binds them is that a node's input is either negative, meaning
 * the gained input signal, or an index below its own, so the slot it reads is already filled in
 * the same frame. A refused command answers with an empty vector. The JSON that query gives for
 * nodes and config can be loaded back by load_config.
 */
#include "daw/fx/dozarizad.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "daw/fx/rig/rig_presets.h"
#include "json/error.h"
#include "json/number_text.h"
#include "json/value.h"
#include "json/writer.h"

namespace tovu::daw {
namespace {

// Rounds first and checks the range after: with a count of 3, 2.4 gives 2 but 2.5 rounds to 3 and
// is refused. A count of 0 refuses every number.
std::optional<std::size_t> index_arg(std::span<const double> n, std::size_t at, std::size_t count) {
    if (n.size() <= at || !std::isfinite(n[at]) || n[at] < 0.0) return std::nullopt;
    const double r = std::round(n[at]);
    if (r >= static_cast<double>(count)) return std::nullopt;
    return static_cast<std::size_t>(r);
}

// NaN fails the comparison and reads as false; only an absent number gives nothing.
std::optional<bool> flag_arg(std::span<const double> n, std::size_t at) {
    if (n.size() <= at) return std::nullopt;
    return n[at] >= 0.5;
}

// A finite double as f32; beyond the f32 range it stops at the largest one.
float to_f32(double v) {
    // Casting a double outside the float range is undefined, so the clamp has to come first.
    constexpr double top = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -top, top));
}

std::optional<float> value_arg(std::span<const double> n, std::size_t at) {
    if (n.size() <= at || !std::isfinite(n[at])) return std::nullopt;
    return to_f32(n[at]);
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Maps 0..1 to -18..+18 dB as a linear factor; the 0.05 is the division by 20. So 0.5 gives 1, 1
// gives about 7.94 and 0 about 0.126.
float gain_of(float control) { return std::pow(10.0f, (control - 0.5f) * 36.0f * 0.05f); }

// Leaves samples up to 1.5 in size untouched and bends the excess t through a tanh-like fraction.
// At its cap of 3 the fraction is 3 * 36 / 108 = 1, so the output stays within 2.5. An input of
// 2.5 has t = 1 and gives 1.5 + 28 / 36, about 2.28.
float soft_clip(float y) {
    const float a = std::fabs(y);
    if (!(a > 1.5f)) return y;
    const float t = std::min(a - 1.5f, 3.0f);
    return std::copysign(1.5f + t * (27.0f + t * t) / (27.0f + 9.0f * t * t), y);
}

void write_f32(json::Writer& w, float v) { w.f64(static_cast<double>(v)); }

// Keys go out in alphabetical order, those of params too, so the text does not depend on the order
// of the kind's parameter table.
void write_node(json::Writer& w, const rig::RigNode& n) {
    const rig::RigKindInfo& info = rig::rig_kinds()[n.kind];
    w.begin_object();
    w.key("bypass");
    w.boolean(n.bypass);
    w.key("input");
    w.i64(n.input);
    w.key("kind");
    w.string(info.name);
    w.key("level");
    write_f32(w, n.level);
    w.key("out");
    w.boolean(n.out);
    w.key("params");
    std::vector<std::size_t> order(info.params.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices, not the table: n.params is in table order, and each index must still pick the
    // matching value.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return info.params[a].name < info.params[b].name; });
    w.begin_object();
    for (std::size_t i : order) {
        w.key(info.params[i].name);
        write_f32(w, n.params[i]);
    }
    w.end_object();
    w.end_object();
}

}  // namespace

Dozarizad::Dozarizad(float sample_rate)
    : sample_rate_(std::isfinite(sample_rate) ? std::clamp(sample_rate, 8000.0f, 192000.0f) : 48000.0f) {
    // Lets add append without reallocating; the lists that later replace nodes_ reserve the same
    // room.
    nodes_.reserve(kMaxNodes);
}

// Stores targets only: process glides the input and level gains towards them, while a new mix
// applies in full from the next block.
void Dozarizad::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (name == "input")
        input_ = value;
    else if (name == "level")
        level_ = value;
    else if (name == "mix")
        mix_ = value;
}

std::vector<float> Dozarizad::meters() const {
    std::vector<float> out;
    out.reserve(nodes_.size());
    for (const rig::RigNode& n : nodes_) out.push_back(n.peak);
    return out;
}

// Takes interleaved pairs and leaves an odd last sample untouched. Parameters and meters are
// handled once per chunk, the signal path once per frame.
void Dozarizad::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float in_target = gain_of(input_), out_target = gain_of(level_), mix = mix_;
    // With no node marked as output, the last one in the list is heard instead.
    const bool any_out = std::any_of(nodes_.begin(), nodes_.end(), [](const rig::RigNode& n) { return n.out; });
    if (frames == 0) return;
    const std::size_t count = nodes_.size();
    for (std::size_t start = 0; start < frames; start += kChunk) {
        const std::size_t end = std::min(frames, start + kChunk);
        // Commands only write n.params; the blocks learn of a change here.
        for (rig::RigNode& n : nodes_) n.block->set_params(n.params, sample_rate_);
        chunk_peaks_.fill(0.0f);
        for (std::size_t f = start; f < end; ++f) {
            // A sample that is not a number would poison every block's
            // filter states for good; it enters as silence.
            const float dl = finite_or_zero(block[2 * f]), dr = finite_or_zero(block[2 * f + 1]);
            // Each frame closes 0.2 % of the remaining distance, so about 63 % of a step is
            // covered in 500 frames, which smooths out jumps in gain.
            in_gain_ += (in_target - in_gain_) * 0.002f;
            out_gain_ += (out_target - out_gain_) * 0.002f;
            const float gl = dl * in_gain_, gr = dr * in_gain_;
            float sl = 0.0f, sr = 0.0f;
            for (std::size_t k = 0; k < count; ++k) {
                rig::RigNode& n = nodes_[k];
                // The binding holds a copy, so writing l and r leaves the source slot intact for
                // other nodes that read it.
                auto [l, r] = n.input < 0 ? std::pair{gl, gr} : slots_[static_cast<std::size_t>(n.input)];
                // A bypassed block is not ticked; its input goes on unchanged to the slot, the
                // peak and the output sum.
                if (!n.bypass) std::tie(l, r) = n.block->tick(l, r);
                // Zeroed before the slot is written, so a bad result cannot spread to later nodes.
                if (!std::isfinite(l)) l = 0.0f;
                if (!std::isfinite(r)) r = 0.0f;
                slots_[k] = {l, r};
                chunk_peaks_[k] = std::max({chunk_peaks_[k], std::fabs(l), std::fabs(r)});
                // The level scales only what this node adds to the output; nodes fed by it read
                // the unscaled slot.
                if (n.out || (!any_out && k + 1 == count)) {
                    sl += l * n.level;
                    sr += r * n.level;
                }
            }
            // An empty rig passes the gained input on, still subject to output gain and clipping.
            if (count == 0) sl = gl, sr = gr;
            const float ol = soft_clip(sl * out_gain_), orr = soft_clip(sr * out_gain_);
            // The dry share is the input before either gain and the clip.
            block[2 * f] = ol * mix + dl * (1.0f - mix);
            block[2 * f + 1] = orr * mix + dr * (1.0f - mix);
        }
        for (std::size_t k = 0; k < count; ++k) {
            rig::RigNode& n = nodes_[k];
            const float cp = chunk_peaks_[k];
            // The peak falls by a tenth per chunk unless the new one is higher: from 0.8, a chunk
            // peaking at 0.5 leaves 0.72.
            n.peak = std::isnan(cp) ? n.peak * 0.9f : std::min(1.0f, std::max(n.peak * 0.9f, cp));
            n.block_meter = n.block->meter();
        }
    }
}

// Text that is not blank names the kind and wins over the number; an unknown name is refused, with
// no fallback to the number.
std::vector<double> Dozarizad::add(std::span<const double> numbers, std::string_view text) {
    if (nodes_.size() >= kMaxNodes) return {};
    unsigned kind;
    if (!rig::trim_blank(text).empty()) {
        const auto k = rig::find_rig_kind(text);
        if (!k) return {};
        kind = *k;
    } else {
        if (numbers.empty() || std::isnan(numbers[0])) return {};
        // Truncates where index_arg rounds: 2.9 picks kind 2.
        const double t = std::trunc(numbers[0]);
        if (t < 0.0 || t >= static_cast<double>(rig::kRigKindCount)) return {};
        kind = static_cast<unsigned>(t);
    }
    rig::RigNode n = rig::rig_factory(kind, sample_rate_);
    // The new node is fed by the last one and takes over its output mark. Marks on earlier nodes
    // stay.
    if (!nodes_.empty()) {
        n.input = static_cast<std::int32_t>(nodes_.size() - 1);
        nodes_.back().out = false;
    }
    n.out = true;
    nodes_.push_back(std::move(n));
    return {static_cast<double>(nodes_.size() - 1)};
}

// Reorders the list and then repairs the wiring. A plain serial chain becomes a chain in the new
// order; any other graph keeps a connection where its source still comes earlier. Both indices
// must be below the node count, which command checks.
std::vector<double> Dozarizad::move(std::size_t from, std::size_t to) {
    const std::size_t count = nodes_.size();
    if (from == to || count < 2) return {1.0};
    bool chain = true, single_out = true;
    for (std::size_t k = 0; k < count; ++k) {
        if (nodes_[k].input != static_cast<std::int32_t>(k) - 1) chain = false;
        // When only the last node is marked, the mark belongs to the last position and not to the
        // node, so it is set again after the move.
        if (nodes_[k].out != (k + 1 == count)) single_out = false;
    }
    // Old index of the node at each new position, and the reverse.
    std::vector<std::size_t> order(count);
    // With three nodes, moving 0 to 2 gives order {1, 2, 0} and new_pos {2, 0, 1}.
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), from);
    std::vector<std::size_t> new_pos(count);
    for (std::size_t p = 0; p < count; ++p) new_pos[order[p]] = p;
    std::vector<std::int32_t> old_input(count);
    for (std::size_t k = 0; k < count; ++k) old_input[k] = nodes_[k].input;

    std::vector<rig::RigNode> moved;
    moved.reserve(kMaxNodes);
    for (std::size_t p = 0; p < count; ++p) moved.push_back(std::move(nodes_[order[p]]));
    for (std::size_t p = 0; p < count; ++p) {
        if (chain) {
            moved[p].input = static_cast<std::int32_t>(p) - 1;
            continue;
        }
        // Climbs the old inputs until a source now sits before p, or the rig input is reached. Old
        // inputs point to lower indices, so the climb ends. With inputs {-1, 0, 0} and node 0
        // moved to 2, all three end at -1.
        std::int32_t s = old_input[order[p]];
        while (s >= 0 && new_pos[static_cast<std::size_t>(s)] >= p) s = old_input[static_cast<std::size_t>(s)];
        moved[p].input = s < 0 ? -1 : static_cast<std::int32_t>(new_pos[static_cast<std::size_t>(s)]);
    }
    if (single_out)
        for (std::size_t p = 0; p < count; ++p) moved[p].out = p + 1 == count;
    nodes_ = std::move(moved);
    return {1.0};
}

// Splices node i out: nodes it fed take over its source, and higher inputs drop by one to follow
// the shifted list. Removing 1 from a chain of three turns inputs {-1, 0, 1} into {-1, 0}. The
// index must be valid.
void Dozarizad::remove(std::size_t i) {
    const std::int32_t former = nodes_[i].input;
    const bool was_out = nodes_[i].out;
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
    const auto gone = static_cast<std::int32_t>(i);
    for (rig::RigNode& n : nodes_) {
        if (n.input == gone)
            n.input = former;
        else if (n.input > gone)
            --n.input;
    }
    // former is below i, so the erase has not shifted it.
    if (was_out && former >= 0) nodes_[static_cast<std::size_t>(former)].out = true;
}

// Builds the new list aside and swaps it in whole, so an unknown name changes nothing. The rig's
// own input, level and mix stay as they are.
std::vector<double> Dozarizad::load_preset(std::string_view text) {
    const std::string_view want = rig::trim_blank(text);
    for (const rig::RigPreset& p : rig::rig_presets()) {
        if (!rig::same_ascii_folded(p.name, want)) continue;
        std::vector<rig::RigNode> built;
        built.reserve(kMaxNodes);
        for (const rig::RigPresetNode& pn : p.nodes) {
            const auto kind = rig::find_rig_kind(pn.kind);
            if (!kind) continue;
            rig::RigNode n = rig::rig_factory(*kind, sample_rate_);
            const auto defs = rig::rig_kinds()[*kind].params;
            // Parameters the preset leaves out keep the values from rig_factory; names the kind
            // lacks are ignored.
            for (const auto& [name, value] : pn.params)
                for (std::size_t i = 0; i < defs.size(); ++i)
                    if (defs[i].name == name) {
                        n.params[i] = std::clamp(value, 0.0f, 1.0f);
                        break;
                    }
            // A source that is not built yet becomes the rig input, which keeps every input below
            // its node's own index.
            n.input = pn.input < static_cast<std::int32_t>(built.size()) ? pn.input : -1;
            n.out = pn.out;
            n.level = pn.level;
            built.push_back(std::move(n));
        }
        nodes_ = std::move(built);
        return {1.0};
    }
    return {};
}

// Takes a bare array of nodes or an object holding one under "nodes". Text that does not parse or
// has no such array is refused before anything changes; bad entries inside the array are dropped
// or given defaults.
std::vector<double> Dozarizad::load_config(std::string_view text) {
    json::Value doc;
    try {
        doc = json::parse(text);
    } catch (const json::ParseError&) {
        return {};
    }
    const json::Value* array = &doc;
    if (!doc.is_array()) {
        array = doc.is_object() ? doc.find("nodes") : nullptr;
        if (!array || !array->is_array()) return {};
    }
    std::vector<rig::RigNode> built;
    built.reserve(kMaxNodes);
    // Holds, for each array item, the built index that later items naming it should read. A
    // dropped item stands for its own source: if item 1 is unknown and read item 0, an item with
    // input 1 is joined to item 0's node.
    std::vector<std::int32_t> map;
    const auto& items = array->items();
    for (std::size_t j = 0; j < items.size(); ++j) {
        const json::Value& e = items[j];
        std::int32_t source = -1;
        const json::Value* in = e.is_object() ? e.find("input") : nullptr;
        // Only a whole number naming an earlier item counts; otherwise the source stays the rig
        // input.
        if (in && in->is_number() && !in->had_fraction()) {
            const auto v = in->as_int64();
            if (v && *v >= 0 && static_cast<std::size_t>(*v) < j) source = map[static_cast<std::size_t>(*v)];
        }
        const json::Value* kind_v = e.is_object() ? e.find("kind") : nullptr;
        const auto kind = (kind_v && kind_v->is_string()) ? rig::find_rig_kind(kind_v->as_string()) : std::nullopt;
        if (!kind || built.size() >= kMaxNodes) {
            map.push_back(source);
            continue;
        }
        rig::RigNode n = rig::rig_factory(*kind, sample_rate_);
        n.input = source;
        const json::Value* b = e.find("bypass");
        n.bypass = b && b->is_bool() && b->as_bool();
        const json::Value* o = e.find("out");
        n.out = o && o->is_bool() && o->as_bool();
        const json::Value* lv = e.find("level");
        n.level = (lv && lv->is_number()) ? std::clamp(to_f32(lv->as_double()), 0.0f, 1.5f) : 1.0f;
        const json::Value* ps = e.find("params");
        if (ps && ps->is_object()) {
            const auto defs = rig::rig_kinds()[*kind].params;
            for (std::size_t i = 0; i < defs.size(); ++i) {
                const json::Value* pv = ps->find(defs[i].name);
                if (pv && pv->is_number() && std::isfinite(pv->as_double()))
                    n.params[i] = std::clamp(to_f32(pv->as_double()), 0.0f, 1.0f);
            }
        }
        map.push_back(static_cast<std::int32_t>(built.size()));
        built.push_back(std::move(n));
    }
    // A bare array carries no rig controls, so the current ones stay, as does each control the
    // object lacks.
    if (doc.is_object()) {
        auto control = [&](const char* key, float& field) {
            const json::Value* v = doc.find(key);
            if (v && v->is_number() && std::isfinite(v->as_double()))
                field = std::clamp(to_f32(v->as_double()), 0.0f, 1.0f);
        };
        control("input", input_);
        control("level", level_);
        control("mix", mix_);
    }
    nodes_ = std::move(built);
    return {1.0};
}

// Checks the arguments before anything is changed, so move and remove can rely on valid indices.
std::vector<double> Dozarizad::command(std::string_view word, std::span<const double> n, std::string_view text) {
    const std::size_t count = nodes_.size();
    if (word == "add") return add(n, text);
    if (word == "move") {
        const auto f = index_arg(n, 0, count), t = index_arg(n, 1, count);
        if (!f || !t) return {};
        return move(*f, *t);
    }
    if (word == "remove") {
        const auto i = index_arg(n, 0, count);
        if (!i) return {};
        remove(*i);
        return {1.0};
    }
    if (word == "clear") {
        nodes_.clear();
        return {1.0};
    }
    if (word == "count") return {static_cast<double>(count)};
    if (word == "kinds") return {static_cast<double>(rig::kRigKindCount)};
    // set_out touches this node's mark alone, so several nodes can be heard at once.
    if (word == "bypass" || word == "set_out") {
        const auto i = index_arg(n, 0, count);
        const auto f = flag_arg(n, 1);
        if (!i || !f) return {};
        (word == "bypass" ? nodes_[*i].bypass : nodes_[*i].out) = *f;
        return {1.0};
    }
    if (word == "set_input") {
        const auto i = index_arg(n, 0, count);
        if (!i || n.size() < 2 || !std::isfinite(n[1])) return {};
        const double r = std::round(n[1]);
        const double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
        // Held to the int32 range first, because casting a larger double would be undefined.
        const auto s = static_cast<std::int32_t>(std::clamp(r, lo, hi));
        // This test keeps the graph free of loops: node 2 may read -1, 0 or 1.
        if (s != -1 && (s < 0 || static_cast<std::size_t>(s) >= *i)) return {};
        nodes_[*i].input = s;
        return {1.0};
    }
    if (word == "set_level") {
        const auto i = index_arg(n, 0, count);
        const auto v = value_arg(n, 1);
        if (!i || !v) return {};
        nodes_[*i].level = std::clamp(*v, 0.0f, 1.5f);
        return {1.0};
    }
    if (word == "param" || word == "get_param") {
        const auto i = index_arg(n, 0, count);
        if (!i) return {};
        const auto p = rig::find_rig_param(nodes_[*i].kind, text);
        // Reading needs no second number, so it answers before one is asked for.
        if (word == "get_param") return p ? std::vector<double>{nodes_[*i].params[*p]} : std::vector<double>{};
        const auto v = value_arg(n, 1);
        if (!v || !p) return {};
        nodes_[*i].params[*p] = std::clamp(*v, 0.0f, 1.0f);
        return {1.0};
    }
    if (word == "meter") {
        const auto i = index_arg(n, 0, count);
        if (!i) return {};
        return {nodes_[*i].peak, nodes_[*i].block_meter};
    }
    if (word == "load_preset") return load_preset(text);
    if (word == "load_config") return load_config(text);
    return {};
}

std::string Dozarizad::nodes_json() const {
    json::Writer w(json::Layout::Compact);
    w.begin_array();
    for (const rig::RigNode& n : nodes_) {
        w.element();
        write_node(w, n);
    }
    w.end_array();
    return w.take();
}

std::string Dozarizad::query(std::string_view key) const {
    if (key == "nodes") return nodes_json();
    if (key == "config") {
        json::Writer w(json::Layout::Compact);
        w.begin_object();
        w.key("input");
        write_f32(w, input_);
        w.key("level");
        write_f32(w, level_);
        w.key("mix");
        write_f32(w, mix_);
        w.key("nodes");
        // Already finished JSON, so it goes in as raw text and not as a quoted string.
        w.raw(nodes_json());
        w.end_object();
        return w.take();
    }
    if (key == "kinds") {
        json::Writer w(json::Layout::Compact);
        w.begin_array();
        // Listed in table order, so an entry's position is the number that add takes.
        for (const rig::RigKindInfo& k : rig::rig_kinds()) {
            w.element();
            w.begin_object();
            w.key("kind");
            w.string(k.name);
            w.key("params");
            w.begin_array();
            for (const rig::RigParamDef& p : k.params) {
                w.element();
                w.begin_object();
                w.key("def");
                write_f32(w, p.def);
                w.key("name");
                w.string(p.name);
                w.end_object();
            }
            w.end_array();
            w.end_object();
        }
        w.end_array();
        return w.take();
    }
    if (key == "presets") {
        json::Writer w(json::Layout::Compact);
        w.begin_array();
        for (const rig::RigPreset& p : rig::rig_presets()) {
            w.element();
            w.string(p.name);
        }
        w.end_array();
        return w.take();
    }
    return {};
}

}  // namespace tovu::daw
