// Automation lanes laid over the song's sections from a recipe's templates:
// outside the sections a template covers its lane rests at the control's
// current value; inside, it follows the template's shape between its two
// levels, then returns unless the next section carries the movement on.
#pragma once

#include "daw/project/model.h"
#include "recipes/recipe_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovu::recipes {

// One song section: name and its span in beats.
struct SectionSpan {
    std::string name;
    double start = 0.0;
    double end = 0.0;
};

// The "sections" meta entry ("start:end:name;..." as the workstation writes
// it, or "name:start:end;..."), or one "verse" from 0 to
// the larger of 16 and the last clip end. Never empty.
std::vector<SectionSpan> project_sections_from_meta(const daw::Project& p);
// As above, but without a usable "sections" entry the whole song is a drop.
std::vector<SectionSpan> recipe_song_sections(const daw::Project& p);

bool template_covers_section(const std::vector<std::string>& words, const SectionSpan& s);
std::vector<daw::AutoPoint> template_points(const AutoTpl& t, const std::vector<SectionSpan>& sections, float base);

// Where master lanes go: the project's master lanes and its master level.
struct MasterTarget {
    std::vector<daw::AutoLane>* lanes = nullptr;
    float level = 0.9f;
};
// Lanes of every template, in order; on the track, or on the master when a
// master target is given. Answers how many lanes were made.
std::size_t recipe_automation_lanes(daw::Track* track, const Recipe& r, const std::vector<SectionSpan>& sections,
                                    const MasterTarget* master);

}  // namespace tovu::recipes
