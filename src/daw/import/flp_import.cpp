/*
 * Rebuilds a project's channels, patterns and playlist from its event stream and turns them into
 * tracks. read_flp only collects: channel and pattern events select a current entry, and later
 * events fill it in. events_to_tracks then lays the pattern notes out in beats, groups them by
 * channel and decides for each channel between an instrument track, audio clips and the shared
 * drum track. The name matchers instrument_program and drum_key and the sample lookup feed that
 * decision. Failures come back as a message in the outcome.
 */
#include "daw/import/flp_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "text/utf8.h"

namespace tovu::daw::flp {

namespace {

namespace flp_import_fs = std::filesystem;

// Matches inside words, so "string" also finds "strings"; any_word_is below is for abbreviations
// too short for that, such as "sd" or "oh".
bool any_word_contains(const std::vector<std::string>& words, std::initializer_list<std::string_view> needles) {
    for (const std::string& w : words)
        for (std::string_view n : needles)
            if (w.find(n) != std::string::npos) return true;
    return false;
}

bool any_word_is(const std::vector<std::string>& words, std::initializer_list<std::string_view> names) {
    for (const std::string& w : words)
        for (std::string_view n : names)
            if (w == n) return true;
    return false;
}

struct ProgramRule {
    std::initializer_list<std::string_view> words;
    std::uint8_t program;
};

}  // namespace

// The rules are tried in order and the first match wins, so their order is part of the result:
// "Bass Guitar" gives 38 from the first rule, not 24. A name that matches no rule gets 81, the
// same as the lead rule.
std::uint8_t instrument_program(std::string_view display_name, std::string_view plugin_name) {
    std::string text = std::string(display_name) + " " + std::string(plugin_name);
    std::vector<std::string> words = name_words(text);
    static const ProgramRule rules[] = {
        {{"bass", "808", "sub", "reese", "wobble", "growl"}, 38},
        {{"piano", "grand"}, 0},
        {{"epiano", "rhodes", "keys", "wurli", "ep"}, 4},
        {{"organ"}, 16},
        {{"violin", "fiddle"}, 40},
        {{"cello"}, 42},
        {{"string", "orchestra", "orch", "ensemble"}, 48},
        {{"choir", "vox", "voice", "vocal", "aah", "ooh"}, 52},
        {{"trumpet"}, 56},
        {{"brass", "horn", "trombone"}, 61},
        {{"flute"}, 73},
        {{"harp"}, 46},
        {{"guitar", "pluck", "pizz", "staccato"}, 24},
        {{"bell", "chime", "glock", "celesta", "mallet", "marimba"}, 9},
        {{"pad", "atmos", "ambient", "ether", "drone", "warm", "wash", "sweep"}, 89},
        {{"arp", "sequence", "seq"}, 82},
        {{"lead", "solo", "saw", "square", "synth", "sid", "sega"}, 81},
    };
    for (const ProgramRule& r : rules)
        if (any_word_contains(words, r.words)) return r.program;
    return 81;
}

// The tests run from top to bottom and the first match decides, so "Kick Snare" gives 36. Moving a
// test changes the key of names that match more than one.
std::optional<std::uint8_t> drum_key(std::string_view text) {
    std::vector<std::string> w = name_words(text);
    bool open = any_word_contains(w, {"open"}) || any_word_is(w, {"oh", "ohh", "ohat"});
    if (any_word_contains(w, {"kick"}) || any_word_is(w, {"bd"}) || any_word_contains(w, {"bassdrum"})) return 36;
    if (any_word_contains(w, {"rim", "sidestick"})) return 37;
    if (any_word_contains(w, {"snare"}) || any_word_is(w, {"snr", "sd"})) return 38;
    if (any_word_contains(w, {"clap"}) || any_word_is(w, {"cp"}) || any_word_contains(w, {"snap"})) return 39;
    // `open` was worked out from the whole name beforehand, so "Open Hat" and a bare "oh" give 46,
    // while "Closed Hat" gives 42.
    if (any_word_contains(w, {"hat"}) || any_word_is(w, {"hh", "hihat", "chh", "ohh", "oh"})) return open ? 46 : 42;
    if (any_word_contains(w, {"tom"})) {
        if (any_word_contains(w, {"low", "floor"})) return 41;
        if (any_word_contains(w, {"hi"})) return 48;
        return 45;
    }
    if (any_word_contains(w, {"crash", "cymbal"})) return 49;
    if (any_word_contains(w, {"ride"})) return 51;
    if (any_word_contains(w, {"cowbell"})) return 56;
    if (any_word_contains(w, {"shaker", "maraca"})) return 70;
    if (any_word_contains(w, {"tamb"})) return 54;
    if (any_word_contains(w, {"conga"})) return 63;
    if (any_word_contains(w, {"bongo"})) return 60;
    if (any_word_contains(w, {"clave", "perc"})) return 75;
    return std::nullopt;
}

// Gathers candidates from the most to the least specific and returns the first that exists: the
// stored path itself, the file name in the project folder, the same in its "Samples" folder, then
// the FL Studio program folders.
std::optional<std::string> find_sample(const std::string& stored, const std::optional<std::string>& folder) {
    if (stored.empty()) return std::nullopt;
    std::vector<flp_import_fs::path> candidates;
    candidates.emplace_back(stored);
    std::string slashed = stored;
    // Backslashes are separators only on Windows; without this, filename() elsewhere would return
    // the whole stored path.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    flp_import_fs::path file_name = flp_import_fs::path(slashed).filename();
    if (folder && !file_name.empty()) {
        candidates.push_back(flp_import_fs::path(*folder) / file_name);
        candidates.push_back(flp_import_fs::path(*folder) / "Samples" / file_name);
    }
    // A stored path may begin with a placeholder between percent signs. Its name is not looked at;
    // only what follows is kept, so "%X%\Packs\a.wav" leaves "Packs/a.wav".
    std::size_t open_pct = stored.find('%');
    if (open_pct != std::string::npos) {
        std::size_t close_pct = stored.find('%', open_pct + 1);
        if (close_pct != std::string::npos) {
            std::string rest = stored.substr(close_pct + 1);
            std::replace(rest.begin(), rest.end(), '\\', '/');
            // Leading slashes must go, because appending a path that starts at the root would
            // discard the program folder in front of it.
            rest.erase(0, rest.find_first_not_of('/') == std::string::npos ? rest.size() : rest.find_first_not_of('/'));
            for (const char* root : {"C:/Program Files/Image-Line", "C:/Program Files (x86)/Image-Line"}) {
                std::error_code ec;
                flp_import_fs::directory_iterator it(root, ec);
                // The error code keeps a missing folder from throwing; the next root is tried
                // instead.
                if (ec) continue;
                for (; it != flp_import_fs::directory_iterator(); it.increment(ec)) {
                    if (ec) break;
                    std::string lower;
                    for (char c : it->path().filename().string())
                        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
                    // Accepts each folder whose name starts with "fl studio" in any case, whatever
                    // follows. Directory order is unspecified, so with several matches there is no
                    // fixed preference between them.
                    if (lower.size() > 8 && lower.rfind("fl studio", 0) == 0)
                        candidates.push_back(it->path() / rest);
                }
            }
        }
    }
    for (const flp_import_fs::path& c : candidates) {
        std::error_code ec;
        if (flp_import_fs::is_regular_file(c, ec)) return text::utf8_lossy(c.string());
    }
    return std::nullopt;
}

namespace {

// Length in beats, rounded up to whole groups of four and at least 4: a last note ending at beat 5
// gives 8. The layout uses it as the repeat distance.
double pattern_length(const std::vector<PatternNote>& notes, double ppq) {
    if (notes.empty()) return 4.0;
    double e = 0.0;
    for (const PatternNote& n : notes) e = std::max(e, static_cast<std::uint32_t>(n.position + n.length) / ppq);
    return std::max(4.0, 4.0 * std::ceil(e / 4.0));
}

// One pattern placed on the timeline, with start and length in beats rather than ticks.
struct Clip {
    double start;
    std::uint16_t pattern;
    double length;
};

ImportedTrack base_track() {
    ImportedTrack t;
    t.level = 0.9f;
    t.pan = 0.0f;
    t.bend_range = 2.0f;
    t.bank = 0;
    t.named = true;
    return t;
}

}  // namespace

// Works in stages that build on each other: pattern clips, notes per channel, audio starts per
// channel, tracks, then the merged drum track and the total length. With no track at the end it
// returns a message instead of a result.
ImportOutcome events_to_tracks(std::map<std::uint16_t, Channel> channels,
                               const std::map<std::uint16_t, std::vector<PatternNote>>& patterns,
                               const std::vector<Placement>& placements, bool tempo_seen, double tempo,
                               std::uint16_t ppq_in, const std::optional<std::string>& folder,
                               const SampleLookup& lookup_in) {
    const SampleLookup lookup = lookup_in ? lookup_in : SampleLookup(find_sample);
    const double ppq = std::max<std::uint16_t>(ppq_in, 1);
    std::vector<Clip> clips;
    for (const Placement& pl : placements) {
        if (pl.item <= kPatternBase) continue;
        std::uint16_t pat = static_cast<std::uint16_t>(pl.item - kPatternBase);
        // Placements of unknown patterns are dropped here, which is what lets patterns.at() below
        // succeed for every clip.
        if (patterns.count(pat)) clips.push_back({pl.position / ppq, pat, pl.length / ppq});
    }
    // Without a usable pattern placement, the patterns that have notes are laid end to end in
    // ascending number, so their notes are still imported.
    if (clips.empty()) {
        double at = 0.0;
        for (const auto& [num, notes] : patterns) {
            if (notes.empty()) continue;
            double p = pattern_length(notes, ppq);
            clips.push_back({at, num, p});
            at += p;
        }
    }

    std::map<std::uint16_t, std::vector<Note>> by_channel;
    std::size_t placed = 0;
    for (const Clip& c : clips) {
        const std::vector<PatternNote>& notes = patterns.at(c.pattern);
        double p = pattern_length(notes, ppq);
        std::size_t reps = 1;
        // A longer clip repeats its pattern only when it is very nearly a whole multiple of it, at
        // most 256 times. With a pattern of 4 beats, 16 beats give 4 repeats, but 10 beats (2.5)
        // play it once.
        if (c.length > p + 1e-6) {
            double r = c.length / p;
            double frac = r - std::trunc(r);
            if (frac < 0.001 || frac > 0.999) reps = static_cast<std::size_t>(std::min(std::round(r), 256.0));
        }
        // In a clip shorter than its pattern, notes starting at or after the clip's end are
        // dropped; those starting earlier keep their full length. A 2-beat clip at beat 8 keeps a
        // note at pattern beat 1 and drops one at beat 2.
        bool cut = c.length < p && reps == 1;
        for (std::size_t rep = 0; rep < reps; ++rep) {
            for (const PatternNote& pn : notes) {
                double start = c.start + static_cast<double>(rep) * p + pn.position / ppq;
                if (cut && start >= c.start + c.length - 1e-9) continue;
                if (!channels.count(pn.channel)) continue;
                // Leaves only the inner loop, but `placed` never goes down, so later clips add
                // nothing either.
                if (placed >= kMaxPlacedNotes) break;
                ++placed;
                Note n;
                n.start = start;
                // The lower bounds give a zero-length note some duration and a zero-velocity note
                // some level. Velocity 100 becomes about 0.79.
                n.len = std::max(pn.length / ppq, 0.03);
                n.key = static_cast<std::uint8_t>(std::min<std::uint16_t>(pn.key, 127));
                n.vel = static_cast<float>(std::clamp(pn.velocity / 127.0, 0.05, 1.0));
                n.pan = 0.0f;
                n.cutoff = 0.5f;
                n.reso = 0.5f;
                by_channel[pn.channel].push_back(std::move(n));
            }
        }
    }

    std::map<std::uint16_t, std::vector<double>> audio_starts;
    for (const Placement& pl : placements) {
        if (pl.item > kPatternBase) continue;
        auto it = channels.find(pl.item);
        if (it != channels.end() && (it->second.type == 0 || it->second.type == 4))
            audio_starts[pl.item].push_back(pl.position / ppq);
    }

    std::vector<ImportedTrack> tracks;
    std::vector<Note> drums;
    std::size_t missing = 0;
    for (auto& entry : channels) {
        // Plain references: the lambdas below capture them.
        const std::uint16_t num = entry.first;
        Channel& ch = entry.second;
        // The first non-empty name is used, and the number is a last resort counted from 1:
        // channel 0 becomes "Channel 1". The same text later drives the instrument and drum
        // matching.
        std::string display = !ch.name.empty()           ? ch.name
                              : !ch.display_name.empty() ? ch.display_name
                              : !ch.plugin.empty()       ? ch.plugin
                                                         : "Channel " + std::to_string(num + 1);
        std::vector<Note> notes;
        if (auto it = by_channel.find(num); it != by_channel.end()) notes = std::move(it->second);
        // Marks where this channel's tracks begin, so that the loop at the end can give them its
        // plug-in name.
        std::size_t before = tracks.size();
        // This and to_drums move the channel's notes away, so each channel may use only one of
        // them, once.
        auto instrument_track = [&](std::uint8_t channel) {
            ImportedTrack t = base_track();
            t.name = display;
            t.notes = std::move(notes);
            t.melodic = true;
            t.program = instrument_program(display, ch.plugin);
            t.channel = channel;
            tracks.push_back(std::move(t));
        };
        auto clip_track = [&](const std::string& path, const std::vector<double>& starts) {
            ImportedTrack t = base_track();
            t.name = display;
            for (double s : starts) t.audio_clips.emplace_back(s, path);
            t.melodic = true;
            tracks.push_back(std::move(t));
        };
        // With a key, every note is moved to that one drum sound; without one, the notes keep
        // their own keys, as a drum plug-in playing many sounds needs.
        auto to_drums = [&](std::optional<std::uint8_t> key) {
            for (Note& n : notes) {
                if (key) n.key = *key;
                drums.push_back(std::move(n));
            }
        };
        // Creates an empty list for a channel without placements, so `starts` is always valid.
        const std::vector<double>& starts = audio_starts[num];
        // Audio clips come from the playlist, not from notes. One counts as missing only if it has
        // a path and is placed, so unused channels do not show up in the message.
        if (ch.type == 4) {
            std::optional<std::string> found = lookup(ch.sample_path, folder);
            if (found && !starts.empty())
                clip_track(*found, starts);
            else if (!found && !ch.sample_path.empty() && !starts.empty())
                ++missing;
        } else if (ch.type != 5 && !notes.empty()) {
            std::string plugin_lower;
            for (char c : ch.plugin) plugin_lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
            bool drum_plugin = false;
            for (std::string_view d : {"fpc", "drumaxx", "drumpad", "drumsynth", "kick", "slicex"})
                if (plugin_lower.find(d) != std::string::npos) drum_plugin = true;
            std::optional<std::uint8_t> key = drum_key(display);
            // The name has priority; the sample's path is a hint only when the name suggests no
            // drum.
            if (!key) key = drum_key(ch.sample_path);
            std::uint8_t next_channel = static_cast<std::uint8_t>(tracks.size() % 15);
            // The order of these cases matters. Drum plug-ins come first and keep their keys even
            // if the channel name suggests a single drum; a sampler with a drum-like name or path
            // comes before the sample lookup, so its sample file is not needed.
            if (drum_plugin) {
                to_drums(std::nullopt);
            } else if (ch.type == 0 && key) {
                to_drums(key);
            } else if (ch.type == 0 && ch.sample_path.empty()) {
                instrument_track(next_channel);
            } else if (ch.type == 0) {
                std::optional<std::string> found = lookup(ch.sample_path, folder);
                if (found) {
                    // Every note becomes one clip at its start; pitch, length and velocity are not
                    // carried over.
                    std::vector<double> note_starts;
                    for (const Note& n : notes) note_starts.push_back(n.start);
                    clip_track(*found, note_starts);
                } else {
                    // The notes are kept on an instrument track when the sample cannot be found.
                    ++missing;
                    instrument_track(0);
                }
            } else if (!ch.sample_path.empty()) {
                if (key) to_drums(key);
                else instrument_track(next_channel);
            } else {
                if (ch.type == 2 && key) to_drums(key);
                else instrument_track(next_channel);
            }
        }
        for (std::size_t i = before; i < tracks.size(); ++i) tracks[i].fl_plugin = ch.plugin;
    }

    if (!drums.empty()) {
        // Drum notes arrive channel by channel and are merged into time order here. The stable
        // sort keeps channel order for notes that start together.
        std::stable_sort(drums.begin(), drums.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
        ImportedTrack t = base_track();
        t.name = "Drums";
        t.notes = std::move(drums);
        t.melodic = false;
        t.channel = 9;
        // Goes in front only now, after the channel loop, whose indexes into `tracks` would
        // otherwise shift.
        tracks.insert(tracks.begin(), std::move(t));
    }
    if (tracks.empty()) {
        if (missing > 0)
            return "the project only uses samples that could not be found (" + std::to_string(missing) + ")";
        return std::string("no notes or audio clips found in this project");
    }
    ImportResult r;
    // A tempo that is absent, not finite or outside 20 to 400 leaves the result's tempo fields
    // untouched.
    if (tempo_seen && std::isfinite(tempo) && tempo >= 20.0 && tempo <= 400.0) {
        r.tempo_bpm = tempo;
        r.tempo_map.push_back({0.0, tempo});
    }
    double len = 0.0;
    for (const ImportedTrack& t : tracks) {
        for (const Note& n : t.notes) len = std::max(len, n.start + n.len);
        // A clip's real duration is not known here, so it counts as one beat.
        for (const auto& a : t.audio_clips) len = std::max(len, a.first + 1.0);
    }
    r.length_beats = len;
    r.tracks = std::move(tracks);
    return r;
}

ImportOutcome read_flp(Bytes bytes, const std::optional<std::string>& project_path, const SampleLookup& lookup) {
    std::string error;
    std::optional<Stream> s = open_stream(bytes, error);
    if (!s) return error;
    std::map<std::uint16_t, Channel> channels;
    std::map<std::uint16_t, std::vector<PatternNote>> patterns;
    std::vector<Placement> placements;
    // These point into the maps while more entries are added; that works because std::map does not
    // move its elements on insertion. Both stay null until a first selecting event, and events
    // needing them are ignored until then.
    Channel* channel = nullptr;
    std::vector<PatternNote>* pattern = nullptr;
    bool tempo_seen = false;
    double tempo = 0.0;
    std::size_t notes_read = 0;
    walk_events(s->events, [&](std::uint8_t id, Bytes p) {
        switch (id) {
            case 21:
                // Payload sizes follow from the id ranges in walk_events: one byte below 64, two
                // below 128, four below 192. The fixed reads in these cases rely on that.
                if (channel) channel->type = p[0];
                break;
            case 64: channel = &channels[le16(p, 0)]; break;
            case 65: pattern = &patterns[le16(p, 0)]; break;
            case 66:
                // The whole-number tempo counts only if no tempo was seen before. Event 156, in
                // thousandths, always replaces it: 128500 gives 128.5.
                if (!tempo_seen) {
                    tempo = le16(p, 0);
                    tempo_seen = true;
                }
                break;
            case 156:
                tempo = le32(p, 0) / 1000.0;
                tempo_seen = true;
                break;
            case 192:
                if (channel) channel->name = decode_text(p);
                break;
            case 196:
                if (channel && channel->sample_path.empty()) channel->sample_path = decode_text(p);
                break;
            case 201:
                // The first such event wins, even if its text is empty, which is why a flag is
                // used instead of testing the string.
                if (channel && !channel->has_plugin) {
                    channel->plugin = decode_text(p);
                    channel->has_plugin = true;
                }
                break;
            case 203:
                if (channel && !channel->has_display_name) {
                    channel->display_name = decode_text(p);
                    channel->has_display_name = true;
                }
                break;
            case 224:
                if (!pattern) break;
                if (notes_read >= kMaxPatternNotes) break;
                // Notes are 24-byte records and an incomplete last one is dropped. The cap above
                // is tested once per event, so the event that crosses it is still read in full.
                for (std::size_t at = 0; at + 24 <= p.size(); at += 24) {
                    ++notes_read;
                    pattern->push_back({le32(p, at), le32(p, at + 8), le16(p, at + 12), le16(p, at + 6), p[at + 21]});
                }
                break;
            case 233: read_playlist(p, false, placements); break;
            default: break;
        }
    });
    std::optional<std::string> folder;
    if (project_path) {
        std::filesystem::path parent = std::filesystem::path(*project_path).parent_path();
        // A bare file name has no parent folder; "." lets samples beside it be found all the same.
        folder = parent.empty() ? std::string(".") : parent.string();
    }
    return events_to_tracks(std::move(channels), patterns, placements, tempo_seen, tempo, s->ppq, folder, lookup);
}

}  // namespace tovu::daw::flp
