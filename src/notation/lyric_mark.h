// One sung syllable of a track as the score exports place it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tovu::daw::notation {

struct LyricMark {
    std::string text;
    double start_beat = 0.0;
    double end_beat = 0.0;
    bool word_start = true;
};

// A track's syllables in sung order, asked for by track index.
using LyricProvider = std::function<std::vector<LyricMark>(std::size_t track)>;

}  // namespace tovu::daw::notation
