// The song generator: a request in words, a model's plan values, and the
// readings of a guide MIDI file and a reference recording become one
// record of musical decisions with a plain-English line for each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

using PlanFields = std::vector<std::pair<std::string, std::string>>;

// One part of a guide song.
struct SourcePart {
    std::string track;
    std::string instrument;
    music::PartRole role = music::kRoleLead;
};

// What the generator reads from a guide MIDI file or a reference
// recording; a key of mode 2 is unknown.
struct SongSource {
    std::string genre;
    double tempo = 0;
    music::MusicKey key = music::kNoKey;
    std::string progression;
    std::vector<music::SongSection> sections;
    std::vector<SourcePart> parts;
};

struct SongRequest {
    std::string prompt;
    std::string lyrics{};
    PlanFields plan{};
    std::optional<SongSource> reference{};
    double length_factor = 0.25;
    std::uint64_t seed = 1;
    std::shared_ptr<const music::GuideSong> guide{};
    double guide_strength = 0;
    music::SongLengthTarget length{};
    std::string story{};
};

// The same request and seed always give the same song.
music::GeneratedSong generate_song(const SongRequest& request);

// What the generator reads of a guide song: its tempo, key, progression,
// sections and parts by track name, instrument and role (a guide names no
// genre).
SongSource song_source_of_guide(const music::GuideSong& guide);

// Shorter forms of the request: the inputs they do not take are no guide,
// the plain length request (kind 0, no seconds) and no story.
music::GeneratedSong generate_song_defaults(std::string prompt, std::string lyrics, PlanFields plan,
                                            std::optional<SongSource> reference, double length_factor,
                                            std::uint64_t seed);
music::GeneratedSong generate_song_with_guide(std::string prompt, std::string lyrics, PlanFields plan,
                                              std::optional<SongSource> reference, double length_factor,
                                              std::uint64_t seed, std::shared_ptr<const music::GuideSong> guide,
                                              double guide_strength);
music::GeneratedSong generate_song_with_length(std::string prompt, std::string lyrics, PlanFields plan,
                                               std::optional<SongSource> reference, double length_factor,
                                               std::uint64_t seed, std::shared_ptr<const music::GuideSong> guide,
                                               double guide_strength, music::SongLengthTarget length);

}  // namespace tovu::song
