// The genre, tempo, key and pump amount a patch generator works from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::aitools {

struct GenreContext {
    std::string genre;
    double tempo = 120;      // finite and above 30, else 120
    int key = 0;             // pitch class 0..11
    float pump = 0;          // sidechain amount scaled to 0..1
    std::uint64_t seed = 0;
};

GenreContext genre_context(std::string_view genre, double tempo, int key, std::uint64_t seed);

}  // namespace tovu::aitools
