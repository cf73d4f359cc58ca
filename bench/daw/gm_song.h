// A General MIDI song as the workstation imports it (daw_midi_import with
// no SoundFont set: the built-in General MIDI sounds; with one set: each
// part played by the SoundFont player on the part's program), for the
// render benchmarks that set the engine against FluidSynth and TiMidity++.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/engine.h"
#include "daw/import/apply_import.h"
#include "daw/project/default_chains.h"
#include "songfile/import_file.h"
#include "daw/sampler/soundfont_player.h"
#include "platform/file_read.h"

namespace tovu::daw::bench {

// The engine at 48 kHz with the file's parts as tracks, played by the
// built-in sounds or, with `soundfont` named, by the SoundFont player where
// the bank holds the part's program; nothing when the file cannot be read
// or imported (the reason in `error`).
inline std::optional<DawEngine> gm_song_engine(const std::string& path, bool use_pool, std::string& error,
                                               const std::string& soundfont = {}) {
    const platform::FileReadResult file = platform::read_file(path, SIZE_MAX);
    if (!file.ok()) {
        error = path + ": " + *file.error;
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
    ImportOutcome imported = import_file(path, std::span<const std::uint8_t>(data, file.bytes.size()));
    if (!import_ok(imported)) {
        error = std::get<std::string>(imported);
        return std::nullopt;
    }
    DawEngine e = engine_new(48000.0f);
    if (!use_pool) e.pool = nullptr;
    ImportTarget target;
    target.sample_rate = 48000.0f;
    if (!soundfont.empty())
        target.instrument = [&](const ImportedTrack& part) -> std::pair<std::string, std::unique_ptr<Instrument>> {
            auto made = SoundFontPlayer::create(48000.0f, soundfont);
            auto* player = std::get_if<std::unique_ptr<SoundFontPlayer>>(&made);
            if (!player || !(*player)->sf_select(part.melodic ? part.bank : 128, part.program & 127, !part.melodic))
                return {"", nullptr};
            return {"sf2", std::move(*player)};
        };
    // The song's tempo, and the compressors the workstation's import puts on
    // the master and on each track it adds.
    const ImportResult& song = std::get<ImportResult>(imported);
    import_tempo(e.project, song, 0.0);
    ensure_master_compressor(e.project, 48000.0f);
    const std::size_t first = e.project.tracks.size();
    apply_import(e.project, song, target);
    for (std::size_t i = first; i < e.project.tracks.size(); ++i) add_default_compressor(e.project.tracks[i], 48000.0f);
    return e;
}

}  // namespace tovu::daw::bench
