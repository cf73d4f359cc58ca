// Workstation project documents: reading, writing back (which must read to
// a document written the same way), and rebuilding the live project from them. Audio
// files named by a document come from an in-memory decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/project/audio_load.h"
#include "daw/project/convert.h"
#include "daw/project/doc.h"
#include "daw/project/load.h"
#include "fuzz_input.h"

using namespace tovu::daw;

namespace {

std::variant<DecodedAudio, std::string> fake_decoder(const std::string& path) {
    if (path.size() % 3 == 0) return path + ": cannot decode";
    DecodedAudio a;
    a.rate = 22050 + static_cast<std::uint32_t>(path.size());
    a.channels = 2;
    a.stereo.assign(2 * (1 + path.size() % 17), 0.25f);
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_audio_decoder(fake_decoder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tovu::daw::ParseResult r = parse_project_doc(text);
    if (!r.ok) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    // Compared as written texts: a null the reader keeps as NaN (to be
    // repaired on load) is written as null again, and NaN equals nothing.
    std::string compact = serialize_project_doc(r.doc, tovu::json::Layout::Compact);
    for (tovu::json::Layout layout : {tovu::json::Layout::Compact, tovu::json::Layout::Pretty}) {
        tovu::daw::ParseResult back = parse_project_doc(serialize_project_doc(r.doc, layout));
        FUZZ_CHECK(back.ok);
        FUZZ_CHECK(serialize_project_doc(back.doc, tovu::json::Layout::Compact) == compact);
    }
    AudioCache cache;
    LoadContext ctx;
    ctx.base = std::string("/nonexistent-fuzz-base");
    ctx.cache = &cache;
    preload_project_audio(r.doc, ctx.base, cache);
    Project p = project_from_doc(r.doc, ctx);
    (void)project_end_beat(p);
    ProjectDoc again = project_to_doc(p);
    (void)serialize_project_doc(again, tovu::json::Layout::Compact);
    return 0;
}
