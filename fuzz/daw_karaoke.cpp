// Karaoke style texts, font files' name tables and the karaoke writers over
// lyrics made from the input: the style stays inside its ranges, the font
// reader never reads past the file, and every writer finishes with text a
// player shows rather than obeys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "notation/karaoke_page.h"
#include "notation/karaoke_style.h"
#include "notation/karaoke_timing.h"
#include "notation/karaoke_writers.h"
#include "notation/score_fonts.h"
#include "fuzz_input.h"

using namespace tovu::daw;
using namespace tovu::daw::notation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    KaraokeStyle s = parse_karaoke_style(in.piece('\n'));
    if (s.lines < 1 || s.lines > 4 || s.w < 320 || s.w > 7680 || s.h < 240 || s.h > 4320 || !(s.size >= 16.0f) ||
        !(s.size <= 240.0f) || !(s.lead >= 0.3) || !(s.lead <= 8.0) || s.sung > 0xFFFFFF) {
        std::abort();
    }
    std::string_view font = in.piece('\x01');
    (void)font_family_name(font);
    Project p = project_new();
    p.tempo_bpm = 40.0 + double(in.byte());
    Track t;
    Clip c = clip_new("c", double(in.byte() % 8), double(in.byte() % 32) + 1.0);
    c.loop_len = 0.25 * double(in.byte() % 40);
    while (!in.empty() && c.notes.size() < 48) {
        Note n;
        n.start = double(in.byte()) / 8.0;
        n.len = double(in.byte()) / 16.0;
        n.key = in.byte() & 0x7F;
        n.lyric = std::string(in.piece('|'));
        c.notes.push_back(n);
    }
    t.clips.push_back(c);
    p.tracks.push_back(std::move(t));
    KaraokeTimeline tl = karaoke_line_timing(p, {});
    for (const KaraokeLine& l : tl.lines) {
        if (l.empty()) std::abort();
        for (const KaraokeSyllable& y : l) {
            if (y.text.empty()) std::abort();
        }
    }
    // Subtitle files hold no control characters but their line feeds.
    for (const std::string& file : {write_srt_lines(tl, s), write_srt_lyrics(tl, s), write_lrc_lyrics(tl, s),
                                    write_ass(tl, s, s.font)}) {
        for (char c : file) {
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) std::abort();
        }
    }
    // Every placeholder of the template is filled, and only the template's
    // own: a lyric spelling one stays inside the data's strings.
    std::string page = write_lyric_html(tl, s, {});
    if (page.find("const D={\"lines\":[") == std::string::npos || page.find("const S0={\"font\":") == std::string::npos ||
        page.find("const PCS=[\"#fa4646\",") == std::string::npos || page.find("\n/*FONTS*/\n") != std::string::npos) {
        std::abort();
    }
    return 0;
}
