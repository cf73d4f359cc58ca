/*
 * Words an analysis by fixed thresholds; the bass and lead phrase is one shared step, given alone
 * or as the tail of the full line.
 */
#include "songan/song_sound.h"

#include <cstdio>

#include "imp/collection_rules.h"

namespace tovu::songan {

std::string sounds_like_text(const music::SongAnalysis& a) {
    std::string out;
    if (!a.bass_sound.empty()) out = a.bass_sound + " bass";
    // The comma depends on whether a bass was written, so a lead alone reads "supersaw lead".
    if (!a.lead_sound.empty() && a.lead_sound != "soft") out += (out.empty() ? "" : ", ") + a.lead_sound + " lead";
    return out;
}

std::string bass_lead_sound_words(const music::SongAnalysis& a) { return sounds_like_text(a); }

std::string describe_song_sound(const music::SongAnalysis& a) {
    // Limits are exclusive: a brightness of exactly 0.22 is "balanced" and 0.12 is "dark".
    const char* bright = a.brightness > 0.22 ? "bright" : a.brightness > 0.12 ? "balanced" : "dark";
    const char* width = a.stereo_width > 0.25 ? "wide" : a.stereo_width > 0.08 ? "stereo" : "narrow";
    const char* swing = a.swing > 0.5 ? "swung" : "straight";
    char head[160];
    std::snprintf(head, sizeof head, "%.1f LUFS, %s and %s, %s", static_cast<double>(a.loudness), bright, width,
                  swing);
    std::string out = head;
    // Names and scores go in together; when no part qualifies the whole melody clause is left out.
    const std::vector<std::string> melody = imp::melody_part_names(a.part_names, a.melody_scores);
    if (!melody.empty()) {
        out += "; a voice / lead melody in: ";
        for (std::size_t i = 0; i < melody.size(); ++i) out += (i ? ", " : "") + melody[i];
    }
    const std::string sounds = sounds_like_text(a);
    if (!sounds.empty()) out += "; sounds like: " + sounds;
    return out;
}

}  // namespace tovu::songan
