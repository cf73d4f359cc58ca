// What an effect that follows a track's keys keeps of its link: the
// descriptor the link step reads, and the keys last given with a flag that
// they changed. An empty key list (a rest) keeps the last keys, so the
// effect holds its pitch through silence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "daw/fx/effect.h"

namespace tovu::daw {

struct KeyLink {
    EffectLink link{-1, 0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    std::uint8_t keys[32] = {};
    std::size_t count = 0;
    bool changed = false;

    void take(std::span<const std::uint8_t> given, double beat, double span_end) {
        link.span_start = beat;
        link.span_end = span_end;
        if (given.empty()) return;
        const std::size_t n = std::min<std::size_t>(given.size(), 32);
        if (n == count && std::memcmp(given.data(), keys, n) == 0) return;
        std::memcpy(keys, given.data(), n);
        count = n;
        changed = true;
    }

    // A new kind (or, for kind 2, a new track) forgets the span so the link
    // step fetches keys again; the same link keeps it.
    void relink(int kind, int track) {
        if (kind == link.kind && (kind != 2 || track == link.track)) return;
        link.kind = kind;
        link.track = track;
        link.span_start = link.span_end = std::numeric_limits<double>::quiet_NaN();
    }
};

}  // namespace tovu::daw
