// An articulation session on a project: choosing the jobs, the prompt of a
// job, applying a model's reply as automation lanes, and the report line.
// The caller holds the engine lock around every call that takes a Project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aitools/artic_select.h"
#include "assist/request_words.h"
#include "daw/project/model.h"

namespace tovu::aitools {

struct ArticSession {
    std::vector<ArticJob> jobs;
    std::vector<std::uint64_t> track_order;
    std::string request;
    assist::RequestReading reading;
    std::vector<assist::ArticSection> sections;
    std::string section_source;
    std::string genre;
    assist::GenreProfile genre_profile;
    std::uint64_t seed = 0;
    float amount = 0;
    double phrase_bars = 0;
    bool song_mode = false;
    std::uint64_t kept_lanes = 0;
    std::uint64_t lanes_written = 0;
    std::vector<std::uint64_t> touched_tracks;
    std::string phrase_text;
};

struct ArticBeginArgs {
    std::string scope;
    double track = 0;
    bool has_track = false;
    std::uint64_t count = 0;
    double seed = 0;
    double amount = 0;
    std::string request;
    double phrase_bars = 0;
};

struct ArticBegun {
    ArticSession session;
    bool changed = false;  // song mode cleared lanes: mark the project changed
};
ArticBegun artic_begin(daw::Project& p, const ArticBeginArgs& args);

// The empty text for a job that is not there or whose track is gone.
std::string artic_prompt(const daw::Project& p, const ArticSession& s, std::uint64_t job);

// Lanes written; the session keeps its counters. Returns nothing when the
// job is not there (the project is then untouched).
std::optional<std::uint64_t> artic_apply(daw::Project& p, ArticSession& s, std::uint64_t job, std::string_view reply);

std::string artic_info(const ArticSession& s);

}  // namespace tovu::aitools
