// Word readers of an articulation request and of the project's genre text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::assist {

struct RequestReading {
    std::vector<std::string> patterns;
    double rate_multiplier = 1.0;
    float amount = 0.0f;
    bool fills = true;
};

struct GenreProfile {
    float motion_scale = 0.8f;
    bool bass_music = false;
    bool dance = false;
    bool glitchy = false;
    bool calm = false;
};

RequestReading read_request_words(std::string_view request);
GenreProfile genre_profile_of(std::string_view genre, bool has_drop);

bool reading_lists(const RequestReading& r, std::string_view pattern);

}  // namespace tovu::assist
