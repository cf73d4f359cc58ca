/*
 * Builds the entries of a DAWproject archive: metadata, the project XML and the given audio files.
 * One pass over the tracks fills two texts side by side, structure for the mixer and arrangement
 * for the clips, tied together by generated ids. A track with a stem gives an audio track, one
 * with notes gives a muted notes track, and one with both gives two. The XML is plain string
 * building, so each opened element needs its closing line, and free text must be escaped before it
 * reaches Line.
 */
#include "daw/bundle/dawproject.h"

#include <algorithm>
#include <cstdio>

#include "text/xml_text.h"

namespace tovu::daw {

namespace {

// Fixed decimals, so fixed(0.5, 4) is "0.5000"; snprintf cuts text longer than the buffer.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One element line: indent, name, attributes in order, and the ending
// ("/>" for an empty element, ">" for an open one).
class Line {
public:
    Line(int indent, std::string_view name) : s_(std::string(indent, ' ') + "<" + std::string(name)) {}
    // The value goes in as it is, without escaping; returning the line itself lets calls chain in
    // the order the attributes appear.
    Line& a(std::string_view key, std::string_view value) {
        s_ += " " + std::string(key) + "=\"" + std::string(value) + "\"";
        return *this;
    }
    std::string empty() const { return s_ + "/>\n"; }
    std::string open() const { return s_ + ">\n"; }

private:
    std::string s_;
};

std::string closing(int indent, std::string_view name) {
    return std::string(indent, ' ') + "</" + std::string(name) + ">\n";
}

// Ids run id1, id2 and so on. One counter serves the whole document, which keeps them unique, and
// the fixed ids "master", "masterc" and "arr" can't collide with them.
class Ids {
public:
    std::string next() { return "id" + std::to_string(++n_); }

private:
    unsigned n_ = 0;
};

// The top byte is masked off and zeros are kept: 0xFF00AB34 gives #00ab34.
std::string colour_text(std::uint32_t color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", color & 0xFFFFFFu);
    return buf;
}

// The opening of a track of the mix and of its channel, which sends to the
// master.
std::string track_and_channel(std::string_view content_type, const std::string& track_id, const std::string& name,
                              std::uint32_t color, const std::string& channel_id) {
    // Both elements stay open for the caller to add volume, pan and mute and then close them. The
    // destination must equal the id given to the master's channel near the end of
    // write_dawproject().
    return Line(4, "Track")
               .a("contentType", content_type)
               .a("loaded", "true")
               .a("id", track_id)
               .a("name", name)
               .a("color", colour_text(color))
               .open() +
           Line(6, "Channel")
               .a("role", "regular")
               .a("audioChannels", "2")
               .a("destination", "masterc")
               .a("id", channel_id)
               .open();
}

// Leaves both elements open for the clips. The track attribute must be the id used in the
// structure, as it is what links the two halves.
std::string lanes_and_clips(const std::string& track_id, const std::string& lanes_id, const std::string& clips_id) {
    return Line(6, "Lanes").a("track", track_id).a("id", lanes_id).open() + Line(8, "Clips").a("id", clips_id).open();
}

// Looks at notes only, not at where the clip lies, so a track whose clips all end before the start
// beat still gets its notes track, with an empty clip list.
bool has_notes(const Track& t) {
    return std::any_of(t.clips.begin(), t.clips.end(),
                       [](const Clip& c) { return !c.is_audio() && !c.notes.empty(); });
}

}  // namespace

std::vector<ArchiveEntry> write_dawproject(const Project& p, double start_beat, double end_beat,
                                           double tail_seconds, std::uint32_t sample_rate,
                                           const std::vector<StemFile>& stems,
                                           const std::vector<ArchiveEntry>& audio_entries) {
    double start_tempo = p.tempo_bpm;
    // The last matching entry wins, which relies on the map being in beat order: with 120 at beat
    // 0 and 140 at beat 16, a start at 20 gives 140. With no point by then, the project's own
    // tempo stands.
    for (const TempoPoint& t : p.tempo_map)
        if (t.beat <= start_beat) start_tempo = t.bpm;
    // At least one beat, so an empty or reversed range still gives the clips a positive length.
    double span = std::max(end_beat - start_beat, 1.0);
    double stem_seconds = span * 60.0 / p.tempo_bpm + tail_seconds;
    Ids ids;
    std::string structure, arrangement;

    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const Track& t = p.tracks[i];
        // Escaped once here and reused for tracks and clips below; escaping it again would spoil
        // names holding an ampersand.
        std::string name = text::xml_escape(t.name);
        auto stem = std::find_if(stems.begin(), stems.end(), [i](const StemFile& s) { return s.track == i; });
        if (stem != stems.end()) {
            std::string track_id = ids.next(), channel_id = ids.next(), lanes_id = ids.next(),
                        clips_id = ids.next();
            structure += track_and_channel("audio", track_id, name, t.color, channel_id);
            // Level and pan are fixed at full and centre rather than taken from the track; only
            // its mute carries over.
            structure += Line(8, "Volume").a("unit", "linear").a("value", "1").empty();
            structure += Line(8, "Pan").a("unit", "normalized").a("value", "0.5").empty();
            structure += Line(8, "Mute").a("value", t.muted ? "true" : "false").empty();
            structure += closing(6, "Channel") + closing(4, "Track");

            arrangement += lanes_and_clips(track_id, lanes_id, clips_id);
            // Time 0 is the start beat. The clip's duration is in beats, the unit of the enclosing
            // lanes, while the audio element's is in seconds.
            arrangement += Line(10, "Clip").a("time", "0").a("duration", fixed(span, 4)).a("name", name).open();
            arrangement += Line(12, "Audio")
                               .a("sampleRate", std::to_string(sample_rate))
                               .a("channels", "2")
                               .a("duration", fixed(stem_seconds, 4))
                               .open();
            arrangement += Line(14, "File").a("path", text::xml_escape(stem->path)).empty();
            arrangement += closing(12, "Audio") + closing(10, "Clip") + closing(8, "Clips") + closing(6, "Lanes");
        }
        // Not an else: a track with a stem comes this way too and gets a second set of ids.
        if (!has_notes(t)) continue;
        std::string track_id = ids.next(), channel_id = ids.next(), lanes_id = ids.next(), clips_id = ids.next();
        structure += track_and_channel("notes", track_id, name + " (notes)", t.color, channel_id);
        structure += Line(8, "Volume").a("unit", "linear").a("value", fixed(t.level, 4)).empty();
        // Maps -1..1 to 0..1: -1 gives 0, centre 0.5, and 0.5 gives 0.75; values beyond are
        // clamped.
        double pan = std::clamp(t.pan * 0.5 + 0.5, 0.0, 1.0);
        structure += Line(8, "Pan").a("unit", "normalized").a("value", fixed(pan, 4)).empty();
        // Muted whatever the track's own state, so where a stem exists the notes don't sound on
        // top of it.
        structure += "        <Mute value=\"true\"/>\n";
        structure += closing(6, "Channel") + closing(4, "Track");

        arrangement += lanes_and_clips(track_id, lanes_id, clips_id);
        for (const Clip& c : t.clips) {
            if (c.is_audio() || c.start + c.len <= start_beat) continue;
            // The same quarter-beat rule as the bundle's MIDI files, but here the loop is written
            // once and marked as a loop instead of being unrolled: 16 beats with a loop of 4 give
            // a period of 4.
            double period = (c.loop_len >= 0.25 && c.loop_len < c.len) ? c.loop_len : c.len;
            std::string note_lines;
            for (const Note& n : c.notes) {
                if (!(n.start < period)) continue;
                // Ends with the period, yet lasts at least 0.03 beats, as in the MIDI files.
                double dur = std::max(std::min(n.len, period - n.start), 0.03);
                note_lines += Line(14, "Note")
                                  .a("time", fixed(n.start, 5))
                                  .a("duration", fixed(dur, 5))
                                  .a("channel", "0")
                                  .a("key", std::to_string(n.key))
                                  .a("vel", fixed(n.vel, 3))
                                  .a("rel", fixed(n.vel, 3))
                                  .empty();
            }
            std::string notes_id = ids.next();
            Line clip(10, "Clip");
            clip.a("time", fixed(c.start - start_beat, 5)).a("duration", fixed(c.len, 5)).a("name", name);
            // When the clip doesn't loop, period equals its length and these attributes are left
            // out.
            if (c.len > period) clip.a("loopStart", "0").a("loopEnd", fixed(period, 4)).a("playStart", "0");
            arrangement += clip.open();
            arrangement += Line(12, "Notes").a("id", notes_id).open();
            arrangement += note_lines;
            arrangement += closing(12, "Notes") + closing(10, "Clip");
        }
        arrangement += closing(8, "Clips") + closing(6, "Lanes");
    }

    std::string project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"1.0\">\n";
    project += "  <Application name=\"TovuDesk\" version=\"1.0\"/>\n  <Transport>\n";
    project += Line(4, "Tempo").a("unit", "bpm").a("value", fixed(start_tempo, 4)).a("min", "20").a("max", "666").empty();
    project += "    <TimeSignature numerator=\"4\" denominator=\"4\"/>\n  </Transport>\n  <Structure>\n";
    project += structure;
    // The fixed ids here are what the other channels' destination refers to.
    project += Line(4, "Track").a("contentType", "audio").a("loaded", "true").a("id", "master").a("name", "Master").open();
    project += Line(6, "Channel").a("role", "master").a("audioChannels", "2").a("id", "masterc").open();
    project += Line(8, "Volume").a("unit", "linear").a("value", fixed(p.master_level, 4)).empty();
    project += "      </Channel>\n    </Track>\n  </Structure>\n";
    project += "  <Arrangement>\n    <Lanes timeUnit=\"beats\" id=\"arr\">\n";
    project += arrangement;
    project += "    </Lanes>\n  </Arrangement>\n</Project>\n";

    std::string metadata = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaData>\n  <Title>" + text::xml_escape(p.name) +
                           "</Title>\n  <Application>TovuDesk</Application>\n</MetaData>\n";

    std::vector<ArchiveEntry> out;
    out.push_back({"metadata.xml", std::move(metadata)});
    out.push_back({"project.xml", std::move(project)});
    // Copied unchanged after the two XML entries; their names have to match the paths in the File
    // elements.
    for (const ArchiveEntry& e : audio_entries) out.push_back(e);
    return out;
}

}  // namespace tovu::daw
