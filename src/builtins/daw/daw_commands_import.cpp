// daw_midi_import: a MIDI file, FL Studio project or tracker module added
// to the project as new tracks, with the sound chosen per part and the FL
// Studio automation clips placed on the new tracks; daw_midi_scan: what such
// an import would bring.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_jobs.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_track_state.h"
#include "daw/import/apply_import.h"
#include "daw/import/flp_automation.h"
#include "daw/import/flp_events.h"
#include "songfile/import_file.h"
#include "daw/inst/instrument_factory.h"
#include "daw/patch/gm_bank.h"
#include "daw/patch/patch_text.h"
#include "daw/project/default_chains.h"
#include "daw/project/polyphony.h"
#include "daw/project/preset_instrument.h"
#include "daw/sampler/sampler.h"
#include "platform/file_read.h"
#include "recipes/recipe_apply.h"
#include "recipes/recipe_library.h"
#include "recipes/recipe_select.h"
#include "recipes/recipe_sound.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

std::span<const std::uint8_t> daw_commands_import_bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Sound {
    std::string kind;
    std::string patch;
    std::unique_ptr<daw::Instrument> instrument;
    // The recipe the part's track is built from once it exists, and the
    // library that holds it.
    recipes::RecipeLibrary library;
    const recipes::Recipe* recipe = nullptr;
};

// The built-in General MIDI sound of a part.
Sound gm_sound(const daw::ImportedTrack& part, float rate) {
    Sound s;
    if (!part.melodic) {
        daw::PatchText drums;
        drums.type = "drums";
        drums.name = "GM Drums";
        s.instrument = daw::build_preset_instrument(drums, rate);
        s.kind = "drums";
        s.patch = "GM Drums";
        return s;
    }
    const daw::PatchText& patch = daw::gm_program_patch(part.program & 127);
    s.instrument = daw::build_preset_instrument(patch, rate);
    s.kind = patch.type;
    s.patch = patch.name;
    return s;
}

bool starts_with(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }

// The part's program (a drum part: the percussion bank) from a SoundFont;
// nothing when the bank does not load or holds no such preset.
std::optional<Sound> soundfont_sound(const std::string& path, const daw::ImportedTrack& part, float rate) {
    auto made = daw::default_instrument_builders().soundfont(rate, path);
    auto* inst = std::get_if<std::unique_ptr<daw::Instrument>>(&made);
    if (!inst || !*inst) return std::nullopt;
    if (!(*inst)->sf_select(part.melodic ? part.bank : 128, part.program & 127, !part.melodic)) return std::nullopt;
    Sound s;
    s.kind = "sf2";
    s.patch = path;
    s.instrument = std::move(*inst);
    return s;
}

// The General MIDI SoundFont set for the workstation when there is one and
// it plays the part, else the built-in General MIDI sound.
Sound default_sound(const std::string& gm_soundfont, const daw::ImportedTrack& part, float rate) {
    if (!gm_soundfont.empty())
        if (auto s = soundfont_sound(gm_soundfont, part, rate)) return std::move(*s);
    return gm_sound(part, rate);
}

// The sound a choice text asks for. Choices that need the sampler or the
// sound recipes fall back to the default sound until those exist.
Sound choose_sound(const std::string& choice, const daw::ImportedTrack& part, float rate, std::string& status,
                   const std::string& gm_soundfont) {
    static constexpr std::string_view kFallbackPrefixes[] = {"lib:", "kitlib:", "file:", "kitfile:",
                                                             "smpfile:", "smpkit:"};
    if (choice == "gm") return gm_sound(part, rate);
    // A module's part brings its own samples as a sampler patch.
    if (part.patch_ref && (choice.empty() || choice == "auto" || choice == "orig")) {
        auto loaded = daw::Sampler::load_patch(*part.patch_ref, rate, std::nullopt);
        if (auto* sampler = std::get_if<std::unique_ptr<daw::Sampler>>(&loaded)) {
            Sound s;
            s.kind = "sampler";
            s.instrument = std::move(*sampler);
            return s;
        }
        status = std::get<std::string>(loaded) + " - using the default sound";
    }
    if (choice.empty() || choice == "auto" || choice == "orig" || choice == "sf2" || choice == "kit")
        return default_sound(gm_soundfont, part, rate);
    if (starts_with(choice, "sf2:")) {
        if (auto s = soundfont_sound(choice.substr(4), part, rate)) return std::move(*s);
        return default_sound(gm_soundfont, part, rate);
    }
    for (std::string_view p : kFallbackPrefixes)
        if (starts_with(choice, p)) return default_sound(gm_soundfont, part, rate);
    if (starts_with(choice, "recipe:")) {
        const std::string name = choice.substr(7);
        recipes::RecipeLibrary library = recipes::cached_recipes();
        const recipes::Recipe* r = library ? recipes::find_recipe(library->recipes, name) : nullptr;
        if (r && r->instrument != "none")
            if (std::unique_ptr<daw::Instrument> inst = recipes::recipe_instrument(*r, rate, 120.0)) {
                Sound s;
                s.kind = r->instrument;
                s.instrument = std::move(inst);
                s.library = std::move(library);
                s.recipe = r;
                return s;
            }
        status = "No sound recipe '" + name + "' - using the default sound";
        return default_sound(gm_soundfont, part, rate);
    }
    if (starts_with(choice, "kind:")) {
        Sound s;
        s.kind = choice.substr(5);
        s.instrument = daw::make_instrument(s.kind, rate);
        if (s.instrument) return s;
        status = choice + ": unknown instrument kind - using the default sound";
        return default_sound(gm_soundfont, part, rate);
    }
    platform::FileReadResult read = platform::read_regular_file(choice, 1u << 20);
    if (!read.ok()) {
        status = choice + ": " + *read.error + " - using the default sound";
        return default_sound(gm_soundfont, part, rate);
    }
    daw::PatchText patch = daw::parse_patch_text(read.bytes);
    Sound s;
    s.instrument = daw::build_preset_instrument(patch, rate);
    if (!s.instrument) {
        status = choice + ": unknown instrument type '" + patch.type + "' - using the default sound";
        return default_sound(gm_soundfont, part, rate);
    }
    s.kind = patch.type;
    s.patch = choice;
    return s;
}

std::string text_at(const std::vector<DawValue>& list, std::size_t i) {
    if (i >= list.size()) return "";
    DawArgs one{list[i]};
    return list[i].kind == DawValue::List ? std::string() : arg_str(one, 0);
}

struct AutoCounts {
    std::size_t mapped = 0, waiting = 0;
};

// The part a clip's channel text names: a part of that name (trimmed, case
// ignored), else one whose name holds it or lies inside it.
std::optional<std::size_t> part_by_name(const std::vector<daw::ImportedTrack>& parts, const std::string& target) {
    std::vector<std::string> names, plugins;
    for (const auto& p : parts) {
        names.push_back(p.name);
        plugins.push_back(p.fl_plugin);
    }
    return daw::flp::find_lane_track(names, plugins, target);
}

// The automation clips of an FL Studio project at the path; none for any
// other file, or one that cannot be read.
std::vector<daw::flp::AutomationLaneImport> read_automation(const std::string& path) {
    platform::FileReadResult read = platform::read_file(path, daw::kMaxSongFileBytes);
    if (!read.ok() || !daw::flp::is_flp_file(daw_commands_import_bytes_of(read.bytes))) return {};
    return daw::flp::read_flp_automation(daw_commands_import_bytes_of(read.bytes));
}

AutoCounts place_automation(DawState& st, const std::vector<daw::flp::AutomationLaneImport>& clips,
                            const std::vector<daw::ImportedTrack>& parts, std::size_t first_new, double at,
                            const std::string& mode, const DawArgs& args) {
    AutoCounts counts;
    std::vector<DawValue> pairs;
    if (has_arg(args, 4) && args[4].kind == DawValue::List) pairs = args[4].list;
    daw::Project& project = st.engine().project;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const daw::flp::AutomationLaneImport& clip = clips[i];
        double position = -1;
        if (2 * i < pairs.size() && pairs[2 * i].kind == DawValue::Number) position = pairs[2 * i].number;
        std::string choice;
        if (2 * i + 1 < pairs.size() && pairs[2 * i + 1].kind == DawValue::Text) choice = pairs[2 * i + 1].text;
        if (choice.empty()) choice = mode.empty() ? "map" : mode;
        if (choice == "skip") continue;
        if (project.tracks.size() <= first_new) continue;
        std::optional<std::size_t> part;
        if (position >= 0) {
            if (std::isfinite(position) && position < static_cast<double>(parts.size()))
                part = static_cast<std::size_t>(position);
        } else {
            part = part_by_name(parts, clip.target);
        }
        std::size_t track = first_new;
        bool matched = false;
        if (part) {
            const std::string& name = parts[*part].name;
            for (std::size_t t = first_new; t < project.tracks.size(); ++t) {
                const std::string& tn = project.tracks[t].name;
                if (tn == name || starts_with(tn, name + " - ")) {
                    track = t;
                    matched = true;
                    break;
                }
            }
        }
        daw::Track& tr = project.tracks[track];
        std::string lane_name = "fl:" + clip.name;
        if (choice == "map" && matched) {
            std::vector<std::string> params;
            if (tr.instrument)
                for (const daw::OwnedParam& p : tr.instrument->params_owned()) params.push_back(p.name);
            if (auto picked = daw::flp::resolve_param_aliases(clip.parameter, params)) lane_name = *picked;
        }
        std::vector<daw::AutoPoint> points;
        for (const auto& [b, v] : clip.points) points.push_back({b + at, v});
        auto lane = std::find_if(tr.auto_lanes.begin(), tr.auto_lanes.end(),
                                 [&](const daw::AutoLane& l) { return l.param == lane_name; });
        if (lane != tr.auto_lanes.end()) lane->points = std::move(points);
        else tr.auto_lanes.push_back({lane_name, std::move(points)});
        if (starts_with(lane_name, "fl:")) ++counts.waiting;
        else ++counts.mapped;
    }
    return counts;
}

DawReply cmd_midi_import(DawState& st, const DawArgs& args) {
    const std::string path = arg_str(args, 0);
    // A file prepared in the background is used as it is (its samples have
    // entered the audio cache); any other is read now.
    std::shared_ptr<PreparedImport> prepared = import_job_take(st, path, true);
    std::optional<daw::ImportResult> read_now;
    if (!prepared || !prepared->song) {
        platform::FileReadResult read = platform::read_file(path, daw::kMaxSongFileBytes);
        if (!read.ok()) return DawReply::fail(path + ": " + *read.error);
        daw::ImportOutcome outcome = daw::import_file(path, daw_commands_import_bytes_of(read.bytes));
        if (auto* err = std::get_if<std::string>(&outcome)) {
            st.status = "MIDI import failed: " + *err;
            return DawValue::num(-1);
        }
        read_now = std::move(std::get<daw::ImportResult>(outcome));
    }
    const daw::ImportResult& result = read_now ? *read_now : *prepared->song;
    const double at = std::max(arg_f64(args, 1), 0.0);
    std::vector<DawValue> choices;
    if (has_arg(args, 2) && args[2].kind == DawValue::List) choices = args[2].list;
    const std::string mode = arg_str(args, 3);
    const std::string name = text::utf8_lossy(std::filesystem::path(path).stem().string());
    const float rate = st.sample_rate();

    // Sounds are chosen (patch files read, instruments built) and the
    // automation clips read before the engine is locked, so playback never
    // waits on the disk. The status a fallback sets is replaced by the
    // summary below, as it always was.
    std::vector<std::optional<Sound>> sounds(result.tracks.size());
    for (std::size_t i = 0, built = 0; i < result.tracks.size() && built < daw::kMaxProjectTracks; ++i) {
        if (!result.tracks[i].audio_clips.empty()) continue;
        sounds[i] = choose_sound(text_at(choices, i), result.tracks[i], rate, st.status, st.gm_soundfont_path);
        ++built;
    }
    std::vector<daw::flp::AutomationLaneImport> automation;
    if (mode != "skip") automation = read_automation(path);

    // Decoding happens before the engine is locked.
    std::map<std::string, daw::AudioSourcePtr> audio;
    for (const daw::ImportedTrack& part : result.tracks)
        for (const auto& [beat, file] : part.audio_clips) {
            if (audio.count(file)) continue;
            auto loaded = audio_source_cached(st, file);
            auto* src = std::get_if<daw::AudioSourcePtr>(&loaded);
            audio[file] = src ? *src : nullptr;
        }

    auto lock = st.lock();
    daw::Project& p = st.engine().project;
    // A song opened into an empty, unnamed project names it.
    if (daw::import_tempo(p, result, at) && !result.title.empty() && p.name == "Untitled") p.name = result.title;
    daw::ensure_master_compressor(p, rate);

    const std::size_t first_new = p.tracks.size();
    std::vector<std::pair<std::size_t, const recipes::Recipe*>> recipe_tracks;
    for (std::size_t i = 0; i < result.tracks.size() && p.tracks.size() < daw::kMaxProjectTracks; ++i) {
        const daw::ImportedTrack& part = result.tracks[i];
        if (!part.audio_clips.empty()) {
            daw::Track t = daw::track_new(part.name, true, palette_colour(p.tracks.size()), nullptr);
            t.level = std::clamp(part.level, 0.0f, 1.5f);
            for (const auto& [beat, file] : part.audio_clips) {
                auto it = audio.find(file);
                if (it == audio.end() || !it->second || it->second->rate() == 0) continue;
                double seconds = static_cast<double>(it->second->frames()) / it->second->rate();
                daw::Clip c = daw::clip_new(it->second->name(), beat + at, std::max(0.25, p.tempo_bpm * seconds / 60.0));
                c.audio = daw::AudioClipContent{it->second};
                t.clips.push_back(std::move(c));
            }
            if (t.clips.empty()) continue;
            daw::add_default_compressor(t, rate);
            p.tracks.push_back(std::move(t));
            continue;
        }
        if (!sounds[i]) break;  // past the parts whose sounds were built
        Sound& sound = *sounds[i];
        daw::Track t = daw::track_new(part.name, false, palette_colour(p.tracks.size()), std::move(sound.instrument));
        if (!part.named && sound.kind == "sf2" && t.instrument) t.name = daw::soundfont_track_name(*t.instrument, part.name);
        t.instrument_kind = sound.kind;
        t.patch = sound.patch;
        t.level = std::clamp(part.level, 0.0f, 1.5f);
        t.pan = std::clamp(part.pan, -1.0f, 1.0f);
        auto lane = [&](std::string param, const std::vector<daw::BeatValue>& pts) {
            daw::AutoLane l{std::move(param), {}};
            for (const auto& [b, v] : pts) l.points.push_back({b + at, v});
            t.auto_lanes.push_back(std::move(l));
        };
        if (!part.volume_points.empty()) lane("vol", part.volume_points);
        if (!part.pan_points.empty()) lane("pan", part.pan_points);
        if (!part.bend_points.empty() && (part.melodic || t.instrument_kind == "sf2" || t.instrument_kind == "sampler"))
            lane("bend", part.bend_points);
        for (const auto& [param, pts] : part.extra_lanes) lane(param, pts);
        if (part.melodic && t.instrument) t.instrument->set_param("bend range", (part.bend_range - 1.0f) / 23.0f);
        double end = 0.0;
        for (const daw::Note& n : part.notes) end = std::max(end, n.start + n.len);
        daw::Clip c = daw::clip_new(part.name, at, std::max(1.0, std::ceil(end)));
        c.notes = part.notes;
        t.clips.push_back(std::move(c));
        daw::add_default_compressor(t, rate);
        if (t.instrument_kind == "sf2") {
            daw::FxDoc room;
            room.name = "Reverb";
            room.params = {{"mix", 0.12f}, {"size", 0.55f}, {"damp", 0.5f}};
            if (auto slot = daw::fx_slot_restore(room, rate, std::nullopt)) t.effects.push_back(std::move(*slot));
        }
        if (sound.recipe) recipe_tracks.emplace_back(p.tracks.size(), sound.recipe);
        p.tracks.push_back(std::move(t));
    }
    const std::size_t added = p.tracks.size() - first_new;

    // Recipe parts take the recipe's sound on their new track; the track
    // keeps its own effects and gains the recipe's that it lacks.
    const std::string style(text::utf8_trim(arg_str(args, 5)));
    std::size_t recipes_applied = 0;
    for (const auto& [track, recipe] : recipe_tracks) {
        std::vector<daw::FxSlot> chain = std::move(p.tracks[track].effects);
        p.tracks[track].effects.clear();
        (void)recipes::apply_recipe_to_track(p, track, *recipe, {}, style, "", 1, rate);
        for (daw::FxSlot& slot : p.tracks[track].effects)
            if (std::none_of(chain.begin(), chain.end(), [&](const daw::FxSlot& f) { return f.name == slot.name; }))
                chain.push_back(std::move(slot));
        p.tracks[track].effects = std::move(chain);
        ++recipes_applied;
    }

    // Zori parts that play chords need a poly voice to be heard as written.
    std::size_t fitted = 0;
    for (std::size_t t = first_new; t < p.tracks.size(); ++t)
        if (const std::string report = daw::fit_voice_mode(p.tracks[t]); !report.empty()) {
            std::fprintf(stderr, "[import] %s\n", report.c_str());
            ++fitted;
        }

    AutoCounts autos;
    if (mode != "skip") autos = place_automation(st, automation, result.tracks, first_new, at, mode, args);

    std::size_t bars = static_cast<std::size_t>(std::ceil(std::max(result.length_beats, 0.0) / 4.0));
    st.status = "Imported " + std::to_string(added) + " track(s) from " + name + " (" + std::to_string(bars) + " bars)";
    if (recipes_applied > 0) st.status += " - " + std::to_string(recipes_applied) + " sound recipe(s)";
    if (fitted > 0) st.status += " - " + std::to_string(fitted) + " Zori chord part(s) set to a poly voice";
    if (autos.mapped + autos.waiting > 0)
        st.status += " - automation: " + std::to_string(autos.mapped) + " mapped to parameters, " +
                     std::to_string(autos.waiting) + " waiting for a parameter (Automation lanes)";
    lock.unlock();
    st.edited();
    return DawValue::num(static_cast<double>(added));
}

// The description of a part in an import preview.
std::string part_description(const daw::ImportedTrack& part) {
    if (!part.audio_clips.empty()) return "Audio samples";
    if (part.patch_ref) return "Module samples";
    if (!part.melodic) return "Drums";
    return std::string(daw::gm_program_names()[part.program & 127]);
}

double part_kind(const daw::ImportedTrack& part) {
    if (!part.audio_clips.empty()) return -2;
    if (part.patch_ref) return -3;
    return part.melodic ? static_cast<double>(part.program & 127) : -1;
}

// What an import of the file would bring, eight values per part, without
// touching the project. A prepared import of the same path is used and
// left in its slot for the import that usually follows.
DawReply cmd_midi_scan(DawState& st, const DawArgs& args) {
    const std::string path = arg_str(args, 0);
    std::shared_ptr<PreparedImport> prepared = import_job_take(st, path, false);
    std::optional<daw::ImportResult> read_now;
    if (!prepared || !prepared->song) {
        platform::FileReadResult read = platform::read_file(path, daw::kMaxSongFileBytes);
        if (!read.ok()) return DawValue::items({});
        daw::ImportOutcome outcome = daw::import_file(path, daw_commands_import_bytes_of(read.bytes));
        if (auto* err = std::get_if<std::string>(&outcome)) {
            st.status = "MIDI import failed: " + *err;
            return DawValue::items({});
        }
        read_now = std::move(std::get<daw::ImportResult>(outcome));
    }
    const daw::ImportResult& result = read_now ? *read_now : *prepared->song;
    std::vector<DawValue> out;
    out.reserve(result.tracks.size() * 8);
    for (const daw::ImportedTrack& part : result.tracks) {
        out.push_back(DawValue::str(part.name));
        out.push_back(DawValue::num(part_kind(part)));
        out.push_back(DawValue::num(part.channel + 1.0));
        out.push_back(DawValue::num(static_cast<double>(part.notes.size())));
        out.push_back(DawValue::num(part.bank));
        out.push_back(DawValue::str(part_description(part)));
        // No reader of this build gives a part a number of its own.
        out.push_back(DawValue::num(0));
        out.push_back(DawValue::flag(part.patch_ref.has_value()));
    }
    return DawValue::items(std::move(out));
}

// The automation clips of an FL Studio project, four values each: the
// clip's name, the imported part its channel text names (-1 for none), its
// parameter text and its point count. The project is left alone; the parts
// come from an import of the file, and a failed import names no part.
DawReply cmd_midi_autos(DawState&, const DawArgs& args) {
    const std::string path = arg_str(args, 0);
    platform::FileReadResult read = platform::read_file(path, daw::kMaxSongFileBytes);
    if (!read.ok()) return DawValue::items({});
    const std::span<const std::uint8_t> bytes = daw_commands_import_bytes_of(read.bytes);
    if (!daw::flp::is_flp_file(bytes)) return DawValue::items({});
    std::vector<daw::ImportedTrack> parts;
    daw::ImportOutcome outcome = daw::import_file(path, bytes);
    if (auto* result = std::get_if<daw::ImportResult>(&outcome)) parts = std::move(result->tracks);
    std::vector<DawValue> out;
    for (const daw::flp::AutomationLaneImport& clip : daw::flp::read_flp_automation(bytes)) {
        std::optional<std::size_t> part;
        if (!clip.target.empty()) part = part_by_name(parts, clip.target);
        out.push_back(DawValue::str(clip.name));
        out.push_back(DawValue::num(part ? static_cast<double>(*part) : -1.0));
        out.push_back(DawValue::str(clip.parameter));
        out.push_back(DawValue::num(static_cast<double>(clip.points.size())));
    }
    return DawValue::items(std::move(out));
}

const DawCommand kDawCommandsImportCommands[] = {
    {"daw_midi_import", cmd_midi_import},
    {"daw_midi_scan", cmd_midi_scan},
    {"daw_midi_autos", cmd_midi_autos},
};

}  // namespace

std::span<const DawCommand> daw_import_commands() { return kDawCommandsImportCommands; }

}  // namespace tovu::runtime
