#include "daw/sampler/insert_chain.h"

namespace tovu::daw {
namespace {

constexpr std::array<std::string_view, 14> kNames = {
    "fx filter", "fx cutoff", "fx reso", "fx drive", "fx crush", "fx rate", "fx punch",
    "fx squash", "fx echo",   "fx time", "fx fb",    "fx verb",  "fx size", "fx widen",
};

template <typename P>
auto& field(P& p, std::size_t i) {
    switch (i) {
        case 0: return p.filter;
        case 1: return p.cutoff;
        case 2: return p.reso;
        case 3: return p.drive;
        case 4: return p.crush;
        case 5: return p.rate;
        case 6: return p.punch;
        case 7: return p.squash;
        case 8: return p.echo;
        case 9: return p.time;
        case 10: return p.fb;
        case 11: return p.verb;
        case 12: return p.size;
        default: return p.widen;
    }
}

}  // namespace

std::span<const std::string_view> insert_param_names() { return kNames; }

float& insert_param_at(InsertParams& p, std::size_t index) { return field(p, index); }
float insert_param_at(const InsertParams& p, std::size_t index) { return field(p, index); }

std::array<ParamView, 14> insert_params_list(const InsertParams& p) {
    std::array<ParamView, 14> out{};
    for (std::size_t i = 0; i < kNames.size(); ++i) out[i] = {kNames[i], field(p, i)};
    return out;
}

bool insert_params_set(InsertParams& p, std::string_view name, float value) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] != name) continue;
        if (param_value_usable(value)) field(p, i) = clamp01(value);
        return true;
    }
    return false;
}

InsertChain insert_chain_new(float sample_rate) {
    InsertChain c;
    c.sample_rate = sample_rate;
    return c;
}

std::array<float, 2> insert_chain_process(InsertChain&, float left, float right) {
    return {left, right};
}

}  // namespace tovu::daw
