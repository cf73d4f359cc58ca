// The words a song request is read by: ensembles and the catalogue
// instruments they name, part words, the voice, feel, opening and movement
// words, each genre's default feel, and the automatic choice of an opening.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct Ensemble {
    std::string_view name;
    std::string_view genre;
    std::span<const std::string_view> phrases;
    std::span<const std::string_view> members;
};

// The 20 ensembles, in the order they are tried.
std::span<const Ensemble> ensembles();
// The first ensemble (table order, then phrase order) with a phrase the
// text holds as whole words; null when none.
const Ensemble* find_ensemble_in_text(std::string_view text);

// Lower-cased, , . ; : ! ? ( ) / turned into blanks, one blank each side;
// the phrase (already lower case) must occur with a blank each side.
bool text_mentions_phrase(std::string_view text, std::string_view phrase);
// Catalogue instrument names the text mentions as whole phrases, longest
// matching alias first (catalogue order among equals), each once.
std::vector<std::string> instruments_mentioned(std::string_view text);
// The 30 part names, in the order the planner offers them to a model.
std::span<const std::string_view> plan_role_names();
// Part names the text asks for: the part names, then the stand-in words
// ("sax" is brass), each matched after a blank, each name once.
std::vector<std::string> instrument_words_of_text(std::string_view text);
// Removes every name exactly "drums" (case-sensitive), keeping the order.
void drop_drums_part(std::vector<std::string>& names);

double default_feel_amount(std::string_view genre);
// 0 on the grid, 0.85 loose, else the genre's default; `lowered` is the
// lower-cased request.
double human_feel_of_request(std::string_view lowered, std::string_view genre);
// "", "choir", "kai", "mei" or "aria".
std::string voice_of_request(std::string_view lowered, bool lyrics);
// "cold", "beat", "solo", "drone", "theme", "swell" or "" when no phrase.
std::string_view opening_of_request(std::string_view lowered);
// "1", "2", "3" or "" when the request names no movement count.
std::string_view movements_of_request(std::string_view lowered);

bool is_arc_word(std::string_view word);
bool is_opening_word(std::string_view word);  // "auto" included

// The opening of a song whose opening is automatic, drawn by the seed from
// weights of its arc, form kind, parts and sections.
std::string choose_song_opening(const music::GeneratedSong& song);
// The draw in [0, 1) that choice uses.
double opening_draw(std::uint64_t seed);

}  // namespace tovu::song
