// The emotional arc of a song: per section how bright, how energetic, how
// detached and how pushed it plays, planned from section names, an arc shape,
// the genre and the lyrics, then optionally reshaped by a model's reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::assist {

struct ArcSection {
    std::string name;
    double level = 0;  // planned intensity, 0 quiet .. 1 full
    std::uint32_t bars = 1;
};

struct SectionFeel {
    float valence = 0;       // -1..1
    float arousal = 0;       // 0.05..1
    float articulation = 0;  // 0.3..0.95
    float vocal = 0;         // 0.1..1
    float ease = 0;          // 0.1..0.8
    float lead_room = 0;     // 0.2..0.95
};

struct EmotionArc {
    std::string shape;
    std::vector<SectionFeel> feels;
    std::vector<std::string> notes;
};

// The seven shapes in the order the dice walks them.
inline constexpr std::string_view kArcShapes[] = {"release", "slow burn", "bittersweet", "triumph",
                                                  "melancholy", "storm", "lullaby"};

struct SectionTargets {
    float energy = 0;
    float vocal = 0;
    float valence = 0;
};
SectionTargets shape_section_targets(std::string_view shape, std::string_view canonical, float position);

bool is_chorus_section(const std::vector<ArcSection>& sections, std::size_t i);
bool is_pre_section(const std::vector<ArcSection>& sections, std::size_t i);

EmotionArc plan_emotion_arc(const std::vector<ArcSection>& sections, std::string_view shape, std::string_view genre,
                            const std::vector<std::string>& lyrics, double variation, std::uint64_t seed);

// Reads a feel reply ({"feel": [{"section": "chorus", "vocal": 0.8}, ...]}
// or a bare array) into the arc; an unreadable reply leaves it unchanged.
void apply_emotion_feel(EmotionArc& arc, const std::vector<ArcSection>& sections, std::string_view reply);

// "storm arc: intro warm, verse lifting and bright (the dice chose a storm arc)".
std::string describe_emotion_arc(const EmotionArc& arc, const std::vector<std::string>& names);

}  // namespace tovu::assist
