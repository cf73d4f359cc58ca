#include "daw/project/file_refs.h"

#include <algorithm>

#include "daw/sampler/sampler_config.h"

namespace tovu::daw {

bool kind_loads_file(std::string_view kind) {
    return kind == "slicer" || kind == "growl" || kind == "razuv" || kind == "chip" || kind == "nova";
}

std::vector<std::string> project_file_refs(const ProjectDoc& doc) {
    std::vector<std::string> out;
    auto add = [&](const std::string& p) {
        if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    for (const TrackDoc& t : doc.tracks) {
        for (const ClipDoc& c : t.clips) add(c.audio_path);
        for (const ClipDoc& c : t.session) add(c.audio_path);
        // A patch path is a SoundFont for that kind, else a patch file read
        // when the track stores no parameters of its own.
        if (t.instrument == "sf2" || t.state.empty()) add(t.patch);
        if (kind_loads_file(t.instrument)) add(t.config);
        if (t.instrument == "sampler" && !t.config.empty()) {
            SamplerConfigResult cfg = parse_sampler_config(t.config);
            if (cfg.ok)
                for (const Zone& z : cfg.config.zones) add(z.file);
        }
    }
    return out;
}

}  // namespace tovu::daw
