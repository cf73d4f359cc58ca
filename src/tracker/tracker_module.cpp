/*
 * Decides from signature bytes which reader gets a file, and holds small helpers for building
 * modules. parse_tracker_module tries XM, then IT and S3M, then the MOD channel tag, and returns
 * either a module or a text saying why there is none. is_tracker_module runs the same signature
 * tests without reading further, so a signature added to one belongs in the other too. The MOD
 * reader gets its channel count from detect_mod_channels and turns periods into keys with
 * mod_period_key.
 */
#include "tracker/tracker_module.h"
#include "seqhelp/tracker_fields.h"

#include <cmath>

#include "tracker/tracker_read.h"

namespace tovu::daw::tracker {

namespace {

// Three octaves of twelve semitones: entry i is key 48 + i, and the period halves with each
// octave, as in 856, 428, 214.
constexpr std::uint16_t kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                        428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                        214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string module_text_field(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t width) {
    std::string out;
    // A subspan must not start past the end, so a field beyond the data stays empty.
    if (start < bytes.size()) seqhelp::printable_field_text(bytes.subspan(start, std::min(width, bytes.size() - start)), out);
    std::size_t a = out.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string::npos) return {};
    std::size_t e = out.find_last_not_of(" \t\r\n\f\v");
    return out.substr(a, e - a + 1);
}

std::optional<std::uint32_t> detect_mod_channels(std::span<const std::uint8_t> bytes) {
    Bytes d{bytes};
    // Keeps the four tag bytes read through t below inside the data.
    if (d.size() < 1084) return std::nullopt;
    for (std::string_view four : {"M.K.", "M!K!", "N.T.", "FLT4", "4CHN"})
        if (d.has(1080, four)) return 4;
    if (d.has(1080, "6CHN")) return 6;
    for (std::string_view eight : {"8CHN", "FLT8", "CD81", "OCTA"})
        if (d.has(1080, eight)) return 8;
    const std::uint8_t* t = bytes.data() + 1080;
    // Two digits spell the count: 12CH gives 12, while 01CH and 33CH fall outside 2 to 32 and are
    // turned down.
    if (is_digit(t[0]) && is_digit(t[1]) && t[2] == 'C' && (t[3] == 'H' || t[3] == 'N')) {
        std::uint32_t n = static_cast<std::uint32_t>((t[0] - '0') * 10 + (t[1] - '0'));
        if (n >= 2 && n <= 32) return n;
    }
    return std::nullopt;
}

bool is_tracker_module(std::span<const std::uint8_t> bytes) {
    Bytes d{bytes};
    return d.has(0, "Extended Module: ") || d.has(0, "IMPM") || (d.size() > 48 && d.has(44, "SCRM")) ||
           detect_mod_channels(bytes).has_value();
}

ParseOutcome parse_tracker_module(std::span<const std::uint8_t> bytes) {
    Bytes d{bytes};
    if (d.has(0, "Extended Module: ")) {
        std::string error;
        TrackerModule m = read_xm(d, error);
        // An error text wins over whatever the reader had filled in.
        if (!error.empty()) return error;
        return m;
    }
    if (d.has(0, "IMPM") || (d.size() > 48 && d.has(44, "SCRM"))) {
        std::string error;
        TrackerModule m = d.has(0, "IMPM") ? read_it(d, error) : read_s3m(d, error);
        if (!error.empty()) return error;
        return m;
    }
    if (auto ch = detect_mod_channels(bytes)) return read_mod(d, *ch);
    if (d.has(0, "MO3")) return std::string(kMo3Refused);
    return std::string(kNotAModule);
}

ModuleInstrument module_instrument_from_header(ModuleSample sample) {
    ModuleInstrument in;
    // The name is copied before the sample is moved away; the zeroed sample_map then points all
    // 128 keys at that one sample.
    in.name = sample.name;
    in.samples.push_back(std::move(sample));
    in.sample_map.assign(128, 0);
    in.note_map.assign(128, 0);
    in.release_s = 0.02f;
    return in;
}

std::vector<ModuleInstrument> module_instruments_from_headers(std::vector<ModuleSample> samples) {
    std::vector<ModuleInstrument> out;
    out.reserve(samples.size());
    for (ModuleSample& s : samples) out.push_back(module_instrument_from_header(std::move(s)));
    return out;
}

ModuleInstrument empty_module_instrument(std::string name) {
    ModuleInstrument in;
    in.name = std::move(name);
    return in;
}

ModulePattern repeat_module_row(const ModuleRow& row, std::size_t count) { return ModulePattern(count, row); }

ModulePattern empty_pattern(std::size_t rows, std::size_t channels) {
    return repeat_module_row(ModuleRow(channels), rows);
}

std::span<const std::uint16_t> mod_period_table() { return kPeriods; }

std::int16_t mod_period_key(std::uint32_t period) {
    // Period 0 gives the cell's "no note" value, and its logarithm would be infinite.
    if (period == 0) return -1;
    const double lp = std::log(static_cast<double>(period));
    std::size_t best = 0;
    // Distances are between logarithms, so they compare pitch: 431 lands on 428, key 60. Periods
    // beyond the table take its end keys, 48 or 83.
    double best_d = std::abs(std::log(static_cast<double>(kPeriods[0])) - lp);
    for (std::size_t i = 1; i < 36; ++i) {
        double dd = std::abs(std::log(static_cast<double>(kPeriods[i])) - lp);
        if (dd < best_d) {
            best_d = dd;
            best = i;
        }
    }
    return static_cast<std::int16_t>(48 + best);
}

}  // namespace tovu::daw::tracker
