// Making room for vocal chops beside an a-cappella: the song's sections
// from the project's "sections" entry, where chop tracks play, which
// sections the a-cappella may leave to them, and the volume points that
// turn it down there and bring it back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assist/emotion_arc.h"
#include "daw/project/model.h"

namespace tovu::songan {

struct DuckSection {
    std::string name;
    double start = 0;  // beats
    double end = 0;
};

// "start:end:name[:...]" items separated by ";": an item needs two decimal
// numbers and an end after its start; later fields are ignored. Sorted by
// start (stable).
std::vector<DuckSection> parse_duck_sections(std::string_view stored);

// Whether a track's name marks it as a chop track ("Chops", "Vocal Chops").
bool is_chop_track_name(std::string_view name);

// The project beats where chop notes start, in track, clip and note order:
// MIDI clips of chop tracks, notes that start within the clip's length.
std::vector<double> collect_chop_beats(const daw::Project& project);

struct AcapellaSection {
    std::string name;
    assist::SectionFeel feel;
    bool keep = false;  // the vocal must stay here whatever the section
};

// One flag per section, non-zero where the a-cappella keeps singing. With
// `make_room` off it sings everywhere; on, it leaves the sections that are
// made for an instrumental answer (intro, drop, break, build, outro, solo)
// and those whose feel leaves the voice little room, unless told to keep.
std::vector<std::uint8_t> acapella_keep_flags(const std::vector<AcapellaSection>& sections, bool make_room);

// Volume points (beat, value) over the sections: the level where the vocal
// is kept, 0 where not, with a quarter-beat fall before each section it
// leaves and a ramp of `ramp` beats (at least 0.02) after each it returns
// to. Points sorted by beat; one less than 1e-9 beat after another is
// dropped. Sections past the end of `keep` count as kept.
std::vector<daw::AutoPoint> acapella_duck_points(const std::vector<DuckSection>& sections,
                                                 const std::vector<std::uint8_t>& keep, float level, double ramp);

}  // namespace tovu::songan
