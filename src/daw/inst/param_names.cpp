/*
 * Holds the fixed parameter names of three instruments and expands them, on the first call, into
 * full lists whose index is the parameter's position. Blocks are appended in a set order inside
 * function-local statics, so the build runs once even when several threads race to it. The razuv
 * layout also maps a name back to its position and takes its first 102 entries from a table of
 * defaults. Callers get views into static storage and own nothing. Inserting or dropping a name
 * shifts the positions after it.
 */
#include "daw/inst/param_names.h"

#include <array>

namespace tovu::daw {
namespace {

// Positions 0 to 38 of the chip list. The size is spelled out, so too many names fail to compile,
// while too few compile and leave empty names at the end.
constexpr std::array<std::string_view, 39> kChipFixed = {
    "chip",   "wave",   "duty",  "pwm",    "pwm rate",  "amp a", "amp d",     "amp s",
    "amp r",  "arp",    "arp shape", "arp speed", "arp oct", "sync", "sweep", "sweep time",
    "vib",    "vib rate", "vib delay", "glide", "cutoff", "res",  "filter",    "ring",
    "noise",  "bits",   "rate",  "echo",   "echo time", "echo fb", "poly",    "level",
    "m rate", "sample", "sloop", "sroot",  "width",     "tempo", "detune",
};

constexpr std::array<std::string_view, 33> kGrowlFixed = {
    "table", "pos",   "detn",  "stack", "b wave", "b rat", "b fm",  "b lvl", "sub",
    "nois",  "ftype", "cut",   "res",   "vow",    "drv",   "shaper", "amp a", "amp d",
    "amp s", "amp r", "env a", "env d", "env s",  "env r", "glid",  "wide",  "dely",
    "verb",  "out",   "tempo", "bend",  "whl",    "hold",
};

constexpr std::array<std::string_view, 8> kGrowlTalk = {
    "talk", "t rate", "t glid", "t len", "t res", "t sh", "sync", "s mod",
};

// Ends the growl list, from position 249, so a name appended here leaves the earlier positions as
// they are.
constexpr std::array<std::string_view, 38> kGrowlTail = {
    "comb",  "c tune", "c fb",   "c damp", "fold",   "crush",  "asym",   "fshift",
    "penv",  "pdec",   "uni",    "sub oct", "mb drv", "mb xo", "formant", "ott",
    "s width", "mono lo", "sub sat", "tilt", "air",   "poly",   "fm",     "fm alg",
    "fm r1", "fm r2",  "fm r3",  "fm r4",  "fm 2",   "fm 3",   "fm 4",   "fm idx",
    "fm fb", "user",   "l1 div", "l2 div", "l3 div", "l4 div",
};

// The order here is also that of positions 0 to 101 in the razuv layout, so entry i gives the
// default for name i.
constexpr ParamDefault kRazuvFixed[] = {
    {"a wave", 0.3f}, {"a warp", 0.0f}, {"a uni", 0.34f}, {"a det", 0.25f}, {"a sprd", 0.6f},
    {"a oct", 0.5f}, {"a fine", 0.5f}, {"a lvl", 0.8f},
    {"b wave", 0.5f}, {"b warp", 0.0f}, {"b uni", 0.17f}, {"b det", 0.3f}, {"b sprd", 0.5f},
    {"b oct", 0.5f}, {"b semi", 0.5f}, {"b fine", 0.5f}, {"b lvl", 0.0f},
    {"mode", 0.0f}, {"amt", 0.5f}, {"sub", 0.2f}, {"sub w", 0.0f}, {"noise", 0.0f},
    {"noise c", 0.3f}, {"hum", 0.0f}, {"hum d", 0.4f},
    {"ftype", 0.25f}, {"cut", 0.7f}, {"res", 0.2f}, {"drive", 0.1f}, {"keytr", 0.5f},
    {"fenv", 0.62f}, {"comb", 0.0f}, {"comb t", 0.5f}, {"comb fb", 0.5f},
    {"amp a", 0.02f}, {"amp d", 0.4f}, {"amp s", 0.8f}, {"amp r", 0.3f}, {"flt a", 0.02f},
    {"flt d", 0.4f}, {"flt s", 0.3f}, {"flt r", 0.3f},
    {"l1 rate", 0.4f}, {"l1 shp", 0.0f}, {"l2 rate", 0.3f}, {"l2 shp", 0.25f}, {"glide", 0.0f},
    {"bend", 0.5f}, {"whl", 0.0f}, {"drift", 0.3f}, {"vel", 0.5f}, {"out", 0.7f},
    {"tempo", 0.57f},
    {"scale", 0.0f}, {"root", 0.0f}, {"stretch", 0.5f}, {"t0", 0.5f}, {"t1", 0.5f},
    {"t2", 0.5f}, {"t3", 0.5f}, {"t4", 0.5f}, {"t5", 0.5f}, {"t6", 0.5f}, {"t7", 0.5f},
    {"t8", 0.5f}, {"t9", 0.5f}, {"t10", 0.5f}, {"t11", 0.5f},
    {"hz mix", 0.0f}, {"hz 1", 0.75f}, {"hz 2", 0.6f}, {"ph mix", 0.0f}, {"ph rate", 0.3f},
    {"ph dep", 0.6f}, {"ph fb", 0.4f}, {"ph st", 0.67f},
    {"ch mix", 0.0f}, {"ch rate", 0.3f}, {"dl mix", 0.0f}, {"dl time", 0.57f}, {"dl fb", 0.4f},
    {"rv mix", 0.15f}, {"rv size", 0.6f},
    {"fmodel", 0.0f}, {"lad drv", 0.0f}, {"vsat", 0.0f}, {"vel cut", 0.5f}, {"blend", 0.5f},
    {"osc rst", 0.0f}, {"l1 sync", 0.0f}, {"l2 sync", 0.0f},
    {"clip", 0.0f}, {"warm", 0.0f}, {"air", 0.0f}, {"width", 0.5f}, {"mono lo", 0.0f},
    {"a xuni", 0.0f}, {"b xuni", 0.0f}, {"l1 div", 0.0f}, {"l2 div", 0.0f}, {"a user", 0.0f},
    {"b user", 0.0f},
};

std::string num(int i) { return std::to_string(i); }

}  // namespace

std::span<const std::string> chip_param_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(kChipFixed.begin(), kChipFixed.end());
        // Four blocks of 18 follow the fixed names. For example "a s3" lies at 39 + 18 + 2 + 3 =
        // 62.
        for (const char* seq : {"v", "a", "d", "p"}) {
            n.push_back(std::string(seq) + " len");
            n.push_back(std::string(seq) + " loop");
            for (int s = 0; s < 16; ++s) n.push_back(std::string(seq) + " s" + num(s));
        }
        return n;
    }();
    return names;
}

std::span<const std::string> growl_param_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(kGrowlFixed.begin(), kGrowlFixed.end());
        // Blocks of 20, from position 33, so "l2 p5" lies at 33 + 20 + 4 + 5 = 62.
        for (int l = 1; l <= 4; ++l) {
            const std::string p = "l" + num(l);
            for (const char* suffix : {" len", " int", " loop", " trig"}) n.push_back(p + suffix);
            for (int s = 0; s < 16; ++s) n.push_back(p + " p" + num(s));
        }
        // Seven sources times 16 one-letter destinations, joined without a blank. Source "env"
        // with letter c gives "m envc" at 113 + 4 * 16 + 3 = 180.
        for (const char* src : {"l1", "l2", "l3", "l4", "env", "vel", "whl"})
            for (const char dst : std::string_view("pwfcqvdanrkosiey"))
                n.push_back(std::string("m ") + src + dst);
        n.insert(n.end(), kGrowlTalk.begin(), kGrowlTalk.end());
        for (int s = 0; s < 16; ++s) n.push_back("t s" + num(s));
        n.insert(n.end(), kGrowlTail.begin(), kGrowlTail.end());
        return n;
    }();
    return names;
}

std::span<const ParamDefault> razuv_fixed_params() { return kRazuvFixed; }

const RazuvLayout& razuv_param_layout() {
    static const RazuvLayout layout = [] {
        RazuvLayout l;
        for (const auto& p : kRazuvFixed) l.names.emplace_back(p.name);
        // Blocks of 36, from position 102, so "m3 y5" lies at 102 + 2 * 36 + 4 + 16 + 5 = 199.
        for (int m = 1; m <= 8; ++m) {
            const std::string p = "m" + num(m);
            for (const char* suffix : {" len", " time", " loop", " int"}) l.names.push_back(p + suffix);
            for (int i = 0; i < 16; ++i) l.names.push_back(p + " x" + num(i));
            for (int i = 0; i < 16; ++i) l.names.push_back(p + " y" + num(i));
        }
        constexpr std::string_view sources[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7",
                                                "m8", "l1", "l2", "vel", "key", "whl"};
        constexpr std::string_view dests[] = {"pit", "awv", "awp", "alv", "bwv", "bwp",
                                              "blv", "amt", "cut", "res", "drv", "cmb",
                                              "sub", "nos", "pan", "det", "bpt", "amp",
                                              "hum", "spr", "l1r", "l2r", "rvw", "dlw"};
        // The matrix starts at 102 + 8 * 36 = 390 and varies the destination fastest, so "x m2cut"
        // lies at 390 + 24 + 8 = 422.
        for (auto src : sources)
            for (auto dst : dests) l.names.push_back("x " + std::string(src) + std::string(dst));
        // The names are final: views into them stay valid.
        for (std::size_t i = 0; i < l.names.size(); ++i) l.index.emplace(l.names[i], i);
        // Returned in place or by move, and both keep the strings at their addresses, even short
        // ones stored inside the string object. Growing names after this point could reallocate it
        // and leave the keys of index dangling.
        return l;
    }();
    return layout;
}

}  // namespace tovu::daw
