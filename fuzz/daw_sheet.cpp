// Sheet options texts and the score writers over notes made from the input:
// the options stay inside their ranges, the MusicXML text is empty exactly
// when no part was made, and engraving any system never fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "notation/engrave.h"
#include "notation/musicxml.h"
#include "notation/sheet_options.h"
#include "fuzz_input.h"

using namespace tovu::daw;
using namespace tovu::daw::notation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    SheetOptions o = parse_sheet_options(in.piece('\n'));
    if (o.bars < 1 || o.bars > 16 || o.from < 1 || o.scheme < 0 || o.scheme > 3 || o.font < 0 || o.font > 2) {
        std::abort();
    }
    if (o.tracks.size() > 4) o.tracks.resize(4);
    Project p = project_new();
    Track t;
    t.name = std::string(in.piece('\n'));
    t.instrument_kind = (in.byte() & 1) ? "drums" : "nova";
    Clip c = clip_new("c", double(in.byte() % 16), double(in.byte() % 32) + 0.25 * double(in.byte() % 4));
    c.loop_len = 0.25 * double(in.byte() % 40);
    std::vector<SheetNote> sheet;
    while (!in.empty() && c.notes.size() < 64) {
        Note n;
        n.start = double(in.byte()) / 8.0;
        n.len = double(in.byte()) / 16.0;
        n.key = in.byte() & 0x7F;
        c.notes.push_back(n);
        sheet.push_back({c.start + n.start, c.start + n.start + n.len, 0.8f, n.key});
    }
    t.clips.push_back(c);
    p.tracks.push_back(std::move(t));
    MusicXmlScore s = write_musicxml(p, o, [](std::size_t) {
        return std::vector<LyricMark>{{"a&", 0.0, 1.0, true}, {"b", 1.0, 2.0, false}};
    });
    if (s.text.empty() != (s.parts == 0)) std::abort();
    // The track name comes from the input: the score still holds only
    // characters XML allows.
    auto xml_clean = [](const std::string& text) {
        for (char c : text) {
            auto b = static_cast<unsigned char>(c);
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
        }
        return true;
    };
    if (!xml_clean(s.text)) std::abort();
    EngraveContext ctx;
    ctx.options = o;
    ctx.palette = sheet_palette(o.dark);
    for (double start : {0.0, 4.0, 16.0}) {
        EngravedSystem sys = render_score_svg(ctx, p.tracks, 0, sheet, p.tracks[0].instrument_kind == "drums",
                                              {{"x", start, start + 1, true}}, {start, 4, 200, 0, true, start == 16.0});
        if (!(sys.height > 0) || !xml_clean(sys.svg)) std::abort();
    }
    return 0;
}
