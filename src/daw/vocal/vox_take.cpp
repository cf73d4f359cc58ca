/*
 * Stores and reads the settings of vocal takes and converts between sung notes, clip notes and
 * tuning targets. A take's id comes from its clip tag and leads to one metadata string of
 * "name=value" pieces separated by ";", which vox_tuning_params turns into bounded parameters. The
 * note functions relate seconds in the recording to beats in the clip through `off`, the clip's
 * start in the recording, and `spb`, seconds per beat.
 */
#include "daw/vocal/vox_take.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "daw/vocal/scales.h"

namespace tovu::daw::vocal {

// The text after the prefix is returned unchecked and may be empty; safe_take_id is the strict
// form, accepting 1 to 20 digits.
std::optional<std::string> vox_tag_id(std::string_view tag) {
    if (tag.substr(0, 4) != "vox:") return std::nullopt;
    return std::string(tag.substr(4));
}

std::optional<std::string> safe_take_id(std::string_view tag, std::string_view prefix) {
    if (tag.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view id = tag.substr(prefix.size());
    if (id.empty() || id.size() > 20) return std::nullopt;
    for (char c : id)
        if (c < '0' || c > '9') return std::nullopt;
    return std::string(id);
}

// A 64-bit millisecond count has at most 19 digits, so the id fits the limit of 20 in
// safe_take_id. Two calls within the same millisecond give the same id.
std::string new_take_id() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return std::to_string(ms > 0 ? ms : 0);
}

std::optional<std::string> meta_get(const Project& p, std::string_view key) {
    for (const auto& [k, v] : p.meta)
        if (k == key) return v;
    return std::nullopt;
}

// Replaces the value in place, so the entry keeps its position, and changes only the first match,
// the one meta_get reads. meta_remove erases every entry of the key.
void meta_set(Project& p, std::string_view key, std::string value) {
    for (auto& [k, v] : p.meta)
        if (k == key) {
            v = std::move(value);
            return;
        }
    p.meta.emplace_back(std::string(key), std::move(value));
}

void meta_remove(Project& p, std::string_view key) {
    std::erase_if(p.meta, [&](const auto& kv) { return kv.first == key; });
}

std::optional<std::string> vox_record_load(const Project& p, std::string_view id) {
    return meta_get(p, "vox." + std::string(id));
}

void vox_record_store(Project& p, std::string_view id, std::string value) {
    meta_set(p, "vox." + std::string(id), std::move(value));
}

std::optional<std::string> vox_setting_text(std::string_view settings, std::string_view name) {
    std::size_t from = 0;
    // `<=` lets an empty last piece through; substr at the very end is valid and yields empty
    // text. When no ";" is left, cut becomes the size, and from = cut + 1 ends the loop. The first
    // piece with the name wins, and its value may itself contain "=".
    while (from <= settings.size()) {
        const std::size_t cut = std::min(settings.find(';', from), settings.size());
        const std::string_view piece = settings.substr(from, cut - from);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos && piece.substr(0, eq) == name) return std::string(piece.substr(eq + 1));
        from = cut + 1;
    }
    return std::nullopt;
}

std::optional<double> parse_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts neither leading blanks nor a "+", so both are removed beforehand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing text, so "0,5" and "3ms" give nothing, as does a number out
    // of range for a double. "nan" and "inf" do parse, so callers have to expect them.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

namespace {

// A take record's value is the number itself: a blank on either side makes it
// unreadable, so the setting falls back to its default.
std::optional<double> record_number(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->front() == ' ' || text->front() == '\t' || text->back() == ' ' ||
        text->back() == '\t')
        return std::nullopt;
    return parse_number(*text);
}

}  // namespace

double vox_setting_number(std::string_view settings, std::string_view name, double fallback) {
    return record_number(vox_setting_text(settings, name)).value_or(fallback);
}

// The changed setting moves to the end: "a=1;b=2" with a = 3 becomes "b=2;a=3". Every older piece
// of that name goes, as do empty pieces. The value must not contain ";", because reading would
// split it there.
std::string vox_settings_with(std::string_view settings, std::string_view name, std::string_view value) {
    // With "=" included, setting "fin" leaves a piece such as "fine=1" alone.
    const std::string lead = std::string(name) + "=";
    std::string out;
    std::size_t from = 0;
    while (from <= settings.size()) {
        const std::size_t cut = std::min(settings.find(';', from), settings.size());
        const std::string_view piece = settings.substr(from, cut - from);
        if (!piece.empty() && piece.substr(0, lead.size()) != lead) {
            out.append(piece);
            out.push_back(';');
        }
        from = cut + 1;
    }
    out += lead;
    out += value;
    return out;
}

std::string number_text(double v) {
    if (!std::isfinite(v)) return "0";
    if (v == 0.0) v = 0.0;  // no "-0"
    // Fixed notation can be long: 5e-324 takes 326 characters. to_chars writes no terminating
    // zero, so the string is built up to r.ptr.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

TuneParams vox_tuning_params(std::string_view s) {
    TuneParams p;
    // std::clamp passes NaN through, so NaN is swapped for the default here; an infinity ends up
    // at the nearest limit.
    auto num = [&](std::string_view name, double fallback) {
        const double v = vox_setting_number(s, name, fallback);
        return std::isnan(v) ? fallback : v;
    };
    p.strength = std::clamp(num("strength", 1.0), 0.0, 1.0);
    p.retune_ms = std::clamp(num("retune", 25.0), 0.0, 400.0);
    // Stored in milliseconds and used in seconds: 120 becomes 0.12, and 1000 is held at 0.4.
    p.max_shift_s = std::clamp(num("maxshift", 120.0) / 1000.0, 0.01, 0.4);
    p.vibrato_cents = std::clamp(num("vdepth", 0.0), 0.0, 100.0);
    p.vibrato_hz = std::clamp(num("vrate", 5.5), 2.0, 9.0);
    p.vibrato_min_s = 0.25;
    p.tremolo_depth = std::clamp(num("tdepth", 0.0), 0.0, 1.0);
    p.tremolo_hz = std::clamp(num("trate", 5.0), 0.5, 12.0);
    p.fade_in_s = std::clamp(num("fin", 0.0), 0.0, 2.0);
    p.fade_out_s = std::clamp(num("fout", 0.0), 0.0, 2.0);
    const auto align_n = record_number(vox_setting_text(s, "align"));
    // Alignment is on unless a readable number of 0.5 or less turns it off. Vibrato is the
    // opposite: a missing, unreadable or NaN depth leaves it off.
    p.align = !align_n || std::isnan(*align_n) || *align_n > 0.5;
    const auto vd_n = record_number(vox_setting_text(s, "vdepth"));
    p.vibrato = vd_n && *vd_n > 0.5;
    return p;
}

std::vector<TuneTarget> vox_note_targets(std::span<const Note> notes, double off, double spb, std::size_t temperament,
                                         int root) {
    std::vector<TuneTarget> out;
    out.reserve(notes.size());
    // A temperament number past the table uses the last row.
    const std::size_t row = std::min<std::size_t>(temperament, kTemperamentCount - 1);
    for (const Note& n : notes) {
        TuneTarget t;
        // With off 10 and spb 0.5, a note at beat 4 lasting 2 beats covers 12 to 13 seconds.
        t.start = off + n.start * spb;
        t.end = t.start + n.len * spb;
        const double cents = temperament_cents(row, pitch_class(static_cast<long long>(n.key) - root));
        // The cents shift the key before conversion: key 69 with 0 cents gives 440 Hz, and key 81
        // gives 880 Hz.
        t.hz = 440.0 * std::pow(2.0, (n.key + cents / 100.0 - 69.0) / 12.0);
        out.push_back(t);
    }
    return out;
}

std::vector<double> vocal_note_rms(std::span<const VocalNote> notes, double rate, std::span<const float> mono) {
    std::vector<double> out;
    out.reserve(notes.size());
    auto index = [&](double t) -> std::size_t {
        const double v = t * rate;
        // Negative and NaN times are caught here and times past the end just below, so the cast
        // sees only values that fit.
        if (!(v > 0.0)) return 0;
        if (v >= static_cast<double>(mono.size())) return mono.size();
        return static_cast<std::size_t>(v);
    };
    for (const VocalNote& n : notes) {
        const std::size_t a = index(n.start), b = std::min(index(n.end), mono.size());
        if (b <= a) {
            // A note without samples still gets an entry, which keeps result i paired with note i.
            out.push_back(0.0);
            continue;
        }
        double sq = 0.0;
        for (std::size_t i = a; i < b; ++i) sq += static_cast<double>(mono[i]) * mono[i];
        out.push_back(std::sqrt(sq / static_cast<double>(b - a)));
    }
    return out;
}

std::vector<Note> vocal_notes_to_clip_notes(std::span<const VocalNote> notes, double off, double window_s,
                                            double spb) {
    std::vector<Note> out;
    for (const VocalNote& v : notes) {
        // Keeps notes that overlap the window. The negated comparisons also drop notes with a NaN
        // time or pitch.
        if (!(v.end > off) || !(v.start < off + window_s) || !(v.pitch >= 0.0) || !(v.pitch < 128.0)) continue;
        Note n;
        // A note that begins before the window loses its early part: with off 10 and spb 0.5, a
        // note from 9.5 to 10.5 starts at beat 0 and lasts 1 beat.
        const double clipped = std::max(v.start - off, 0.0);
        n.start = clipped / spb;
        n.len = (std::min(v.end - off, window_s) - clipped) / spb;
        if (!(n.len > 0.05)) n.len = 0.05;
        // A pitch of 127.6 passes the filter above, and the clamp keeps its key from exceeding
        // 127.
        n.key = static_cast<std::uint8_t>(std::clamp(round_pitch(v.pitch), 0, 127));
        n.vel = v.velocity;
        n.pan = 0.0f;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace tovu::daw::vocal
