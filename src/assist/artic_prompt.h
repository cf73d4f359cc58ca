// Texts sent to a language model for articulation: the system text, the
// worked example, the request of one job and its song context; plus the
// clipping of song sections to a job's span and the phrase-map line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

struct ArticParamRow {
    std::string label;
    ParamClass param_class = 11;
    float value = 0;
};

std::string_view artic_system_text();
std::string artic_pattern_list();
std::string artic_example_turn();
std::string artic_request_text(std::string_view title, double tempo, double bars, std::string_view request,
                               std::string_view context, const std::vector<ArticParamRow>& rows);
std::string artic_song_context(const std::vector<ArticSection>& sections, std::string_view genre, TrackRole role);
// The whole prompt of a job: example, user marker, request and a line feed.
std::string artic_job_prompt(std::string_view request_text);

std::vector<ArticSection> clip_sections_to_span(const std::vector<ArticSection>& sections, double start,
                                                double end);
std::string phrase_map_description(const std::vector<PhraseSpan>& phrases);

}  // namespace tovu::assist
