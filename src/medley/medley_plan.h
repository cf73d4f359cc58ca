// The plan of a medley before any track exists: per section its phrase,
// key, length, energy and mood, and the parts that play in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::medley {

enum class MedleyRole : std::uint8_t { Drums = 0, Bass = 1, Pad = 2, Stab = 3, Lead = 4, Arp = 5 };

std::string_view medley_role_name(MedleyRole role);

struct MedleyPart {
    std::vector<std::pair<double, double>> windows;  // empty: the whole section
    std::string instrument;
    std::uint64_t phrase = 0;
    std::uint64_t part = 0;
    std::uint64_t ordinal = 0;
    std::int32_t transpose = 0;
    std::int32_t octave = 0;
    bool main = false;
    bool behind = false;
    MedleyRole role = MedleyRole::Lead;
};

struct MedleySection {
    std::vector<MedleyPart> parts;  // first is the main part
    std::string key_move;
    double beats = 16.0;
    double energy = 0.5;
    double valence = 0.0;
    std::uint64_t phrase = 0;
    std::uint8_t tonic = 0;
    bool minor = false;
    std::uint8_t transition = 0;  // 0 none, 1 build, 2 break
};

struct MedleyPlan {
    std::optional<std::uint64_t> breakdown;
    std::string arc;
    std::vector<MedleySection> sections;
    std::vector<std::string> notes;
};

struct MedleyPlanOptions {
    std::string genre = "pop";
    bool align = true;
    bool breakdown = true;
    bool answer = true;
    bool clash = true;
    std::uint8_t registers = 2;  // 0 off, 1 guard, 2 full
};

}  // namespace tovu::medley
