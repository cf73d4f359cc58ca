// Builds SoundFont 2 files in memory for the reader and player tests: a
// bank described as samples, instruments and presets (zones as generator
// lists) written out as RIFF sfbk with every chunk the format requires.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sf2fix {

using Gens = std::vector<std::pair<std::uint16_t, std::int16_t>>;

inline std::int16_t range(std::uint8_t lo, std::uint8_t hi) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

struct Sample {
    std::string name;
    std::vector<std::int16_t> pcm;
    std::uint32_t loop_start = 0, loop_end = 0;  // relative to the sample's start
    std::uint32_t rate = 44100;
    std::uint8_t pitch = 60;
    std::int8_t correction = 0;
};

struct Holder {
    std::string name;
    std::vector<Gens> zones;  // in order; a global zone is just the first one
    std::uint16_t program = 0, bank = 0;
};

struct Bank {
    std::string name = "Fixture";
    std::vector<Sample> samples;
    std::vector<Holder> instruments;
    std::vector<Holder> presets;
    bool with_shdr = true, with_ibag = true, with_igen = true;
    // Extra headers of the first preset over the same bag range, as a
    // crafted file can hold them.
    std::size_t repeat_first_preset = 0;
    // Bytes after the last sample's guard frames (an odd count makes an
    // odd-sized sample chunk), and the sample list written after the
    // preset lists rather than before, as some writers order them.
    std::string smpl_tail;
    bool samples_last = false;
};

inline void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void put_name(std::string& s, const std::string& name) {
    std::string n = name.substr(0, 20);
    n.resize(20, '\0');
    s += n;
}
inline std::string chunk(const std::string& id, const std::string& data) {
    std::string s = id;
    put32(s, static_cast<std::uint32_t>(data.size()));
    s += data;
    if (data.size() & 1) s.push_back('\0');
    return s;
}
inline std::string list(const std::string& type, const std::string& body) { return chunk("LIST", type + body); }

// Bags and generators of a list of holders; the terminal bag included.
inline void write_zones(const std::vector<Holder>& hs, std::string& bags, std::string& gens,
                        std::vector<std::uint16_t>& first_bag) {
    std::uint32_t bag = 0, gen = 0;
    for (const Holder& h : hs) {
        first_bag.push_back(static_cast<std::uint16_t>(bag));
        for (const Gens& z : h.zones) {
            put16(bags, gen);
            put16(bags, 0);
            ++bag;
            for (auto [op, amount] : z) {
                put16(gens, op);
                put16(gens, static_cast<std::uint16_t>(amount));
                ++gen;
            }
        }
    }
    first_bag.push_back(static_cast<std::uint16_t>(bag));
    put16(bags, gen);
    put16(bags, 0);
    put32(gens, 0);
}

inline std::string build(const Bank& b) {
    std::string info = chunk("ifil", std::string("\x02\x00\x01\x00", 4)) + chunk("INAM", b.name + '\0');
    std::string pcm, shdr;
    for (const Sample& s : b.samples) {
        const std::uint32_t start = static_cast<std::uint32_t>(pcm.size() / 2);
        for (std::int16_t v : s.pcm) put16(pcm, static_cast<std::uint16_t>(v));
        for (int i = 0; i < 46; ++i) put16(pcm, 0);  // the format's guard samples
        put_name(shdr, s.name);
        put32(shdr, start);
        put32(shdr, start + static_cast<std::uint32_t>(s.pcm.size()));
        put32(shdr, start + s.loop_start);
        put32(shdr, start + s.loop_end);
        put32(shdr, s.rate);
        shdr.push_back(static_cast<char>(s.pitch));
        shdr.push_back(static_cast<char>(s.correction));
        put16(shdr, 0);
        put16(shdr, 1);
    }
    put_name(shdr, "EOS");
    shdr.append(26, '\0');

    std::string ibag, igen, inst, pbag, pgen, phdr;
    std::vector<std::uint16_t> ifirst, pfirst;
    write_zones(b.instruments, ibag, igen, ifirst);
    write_zones(b.presets, pbag, pgen, pfirst);
    for (std::size_t i = 0; i <= b.instruments.size(); ++i) {
        put_name(inst, i < b.instruments.size() ? b.instruments[i].name : "EOI");
        put16(inst, ifirst[i]);
    }
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < b.repeat_first_preset && !b.presets.empty(); ++r) order.push_back(0);
    for (std::size_t i = 0; i <= b.presets.size(); ++i) order.push_back(i);
    for (std::size_t i : order) {
        const bool real = i < b.presets.size();
        put_name(phdr, real ? b.presets[i].name : "EOP");
        put16(phdr, real ? b.presets[i].program : 0);
        put16(phdr, real ? b.presets[i].bank : 0);
        put16(phdr, pfirst[i]);
        put32(phdr, 0);
        put32(phdr, 0);
        put32(phdr, 0);
    }
    std::string pmod(10, '\0'), imod(10, '\0');
    std::string pdta = chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", pmod) + chunk("pgen", pgen) +
                       chunk("inst", inst) + (b.with_ibag ? chunk("ibag", ibag) : "") + chunk("imod", imod) +
                       (b.with_igen ? chunk("igen", igen) : "") + (b.with_shdr ? chunk("shdr", shdr) : "");
    const std::string sdta = list("sdta", chunk("smpl", pcm + b.smpl_tail));
    std::string body = "sfbk" + list("INFO", info) + (b.samples_last ? list("pdta", pdta) + sdta
                                                                     : sdta + list("pdta", pdta));
    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// One sample (a sine of `period` frames), one instrument over it with the
// given zone generators, one preset per (bank, program, name).
inline std::vector<std::int16_t> sine(std::size_t frames, double period, double amp = 16000) {
    std::vector<std::int16_t> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = static_cast<std::int16_t>(amp * __builtin_sin(6.283185307179586 * static_cast<double>(i) / period));
    return v;
}

}  // namespace sf2fix
