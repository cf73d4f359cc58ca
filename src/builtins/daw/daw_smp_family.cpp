/*
 * Answers the sampler commands in two groups that share one entry point, smp_builtins. The folder
 * commands work on an SmpPart kept in the DAW state: they set or forget the folder text and search
 * a cached file listing, which is read from disk when a search first needs it. Other names fall
 * through to track_command, which finds the track's sampler under the state lock and passes the
 * command on to the instrument. Status text and the edited mark are set after that lock is
 * released.
 */
#include "builtins/daw/daw_smp_family.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "builtins/daw/daw_value_lists.h"
#include "daw/sampler/sample_search.h"

namespace tovu::runtime {
namespace {

// The listing belongs to the text in listing_key, which may be the folders of a pick rather than
// roots. An unset key means nothing has been listed, which differs from a listing made for an
// empty text.
struct SmpPart {
    std::string roots;
    std::optional<std::string> listing_key;
    std::vector<daw::SampleFile> listing;
};

// Cuts at each bar, trims white space and drops empty pieces, so " a | |b " gives "a" and "b", and
// a blank text gives no folders.
std::vector<std::string> split_folders(std::string_view text) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t bar = text.find('|');
        std::string_view piece = text.substr(0, bar);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
        if (!piece.empty()) out.emplace_back(piece);
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return out;
}

const std::vector<daw::SampleFile>& listing_for(SmpPart& part, const std::string& key) {
    // One listing is kept, keyed by the exact text: a different spelling of the same folders reads
    // the disk again, and so do searches that alternate between two folder sets. Files added on
    // disk stay unseen until the key is reset. The returned reference is good until the listing is
    // next replaced or cleared.
    if (part.listing_key != key) {
        part.listing = daw::list_audio_files(split_folders(key));
        part.listing_key = key;
    }
    return part.listing;
}

// The rows for "names" and "add" just make those words known, since track_command handles both
// without reading their flags.
struct Forward {
    std::string_view name;  // after "daw_smp_"
    bool numbers_from_one;  // the numbers are arguments 1.. (else: explicit)
    bool marks_changed;
};

constexpr Forward kForwards[] = {
    {"add", false, false},     {"fx", false, false},      {"env", false, false},
    {"zones", false, false},   {"peaks", false, false},   {"names", false, false},
    {"set", true, true},       {"remove", true, true},    {"detect", true, true},
    {"spread", true, true},    {"autoloop", true, true},  {"drop_env", true, true},
};

DawReply track_command(DawState& st, std::string_view name, const DawArgs& a) {
    const std::uint64_t index = arg_usize(a, 0);
    const std::string_view word = name.substr(std::string_view("daw_smp_").size());
    std::vector<double> answer;
    std::string names, error;
    bool is_add = false;
    const Forward* row = nullptr;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        daw::Instrument* inst = index < p.tracks.size() ? p.tracks[index].instrument.get() : nullptr;
        // This test comes before the word lookup, so a missing track or another instrument answers
        // an empty list even for an unknown command.
        if (!inst || inst->name() != "Sampler") return DawValue::items({});
        for (const Forward& f : kForwards)
            if (f.name == word) row = &f;
        if (!row) {
            g.unlock();
            return daw_unknown(name);
        }
        if (word == "names") {
            names = inst->query("names");
        } else if (word == "add") {
            is_add = true;
            // Kept absolute, as a SoundFont's file is: a saved project is
            // read from its own folder, where a path from the working
            // folder of the moment no longer finds the sample.
            answer = inst->command("add", {}, absolute_path_text(arg_str(a, 1)));
            // Read under the same lock as the add, so the text belongs to this attempt and not to
            // a later command.
            error = inst->query("error");
        } else if (row->numbers_from_one) {
            answer = inst->command(word, values_as_numbers(a, 1, a.size()), "");
        } else {
            // The end is exclusive, as a.size() is above: fx and env pass argument 1, peaks passes
            // arguments 1 and 2, and zones passes no numbers.
            const std::size_t end = word == "fx" || word == "env" ? 2 : word == "peaks" ? 3 : 1;
            answer = inst->command(word == "fx" ? "zfx" : word, values_as_numbers(a, 1, end), "");
        }
    }
    // A sampler without zones answers an empty text: that is no names, not
    // one empty name (the screen counts the zones by this list).
    if (word == "names") return names.empty() ? DawValue::items({}) : split_to_strings(names, '\n');
    // A failed add, seen as an empty answer or a negative first number, changes the status but
    // does not mark the project edited. The answer still goes back to the caller.
    if (is_add) {
        if (answer.empty() || answer.front() < 0) st.status = "Sampler: " + error;
        else st.edited();
    } else if (row->marks_changed) {
        st.edited();
    }
    return daw_number_list(answer);
}

}  // namespace

DawValue split_to_strings(std::string_view text, char separator) {
    std::vector<DawValue> out;
    while (true) {
        const std::size_t at = text.find(separator);
        out.push_back(DawValue::str(std::string(text.substr(0, at))));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return DawValue::items(std::move(out));
}

DawValue names_into_values(std::span<const daw::RankedEntry> ranked, std::size_t count) {
    std::vector<DawValue> out;
    out.reserve(std::min(ranked.size(), count));
    for (std::size_t i = 0; i < ranked.size() && i < count; ++i) out.push_back(DawValue::str(std::string(ranked[i].entry.label)));
    return DawValue::items(std::move(out));
}

std::span<const std::string_view> smp_command_names() {
    static constexpr std::string_view kNames[] = {
        "daw_smp_roots_set", "daw_smp_forget", "daw_smp_find",  "daw_smp_pick",   "daw_smp_add",
        "daw_smp_fx",        "daw_smp_env",    "daw_smp_zones", "daw_smp_peaks",  "daw_smp_names",
        "daw_smp_set",       "daw_smp_remove", "daw_smp_detect", "daw_smp_spread", "daw_smp_autoloop",
        "daw_smp_drop_env"};
    return kNames;
}

DawReply smp_builtins(DawState& st, std::string_view name, const DawArgs& a) {
    SmpPart& part = st.part<SmpPart>();
    if (name == "daw_smp_roots_set") {
        part.roots = arg_str(a, 0);
        // Dropping the key makes the next find list the disk again even when the same folder text
        // is set twice.
        part.listing_key.reset();
        part.listing.clear();
        return DawValue::num(1);
    }
    if (name == "daw_smp_forget") {
        part.listing_key.reset();
        part.listing.clear();
        return DawValue::num(1);
    }
    if (name == "daw_smp_find") {
        const std::vector<std::string> words = daw::sample_query_words(arg_str(a, 0));
        if (words.empty()) return DawValue::str("");
        const auto& files = listing_for(part, part.roots);
        return DawValue::str(daw::match_kit_pieces(files, words).value_or(""));
    }
    if (name == "daw_smp_pick") {
        const std::vector<std::string> words = daw::sample_query_words(arg_str(a, 0));
        const std::string folders = arg_str(a, 1);
        // Tested before listing, so a blank query costs no disk read. A pick without folders does
        // not fall back to the stored roots.
        if (words.empty() || split_folders(folders).empty()) return DawValue::items({});
        double c = arg_f64(a, 2);
        // The count is cut to a whole number from 1 to 50: 7.9 gives 7, 200 gives 50, and 0.4 is
        // cut to 0 and then raised to 1 on the next line.
        std::size_t count = c <= 0 ? 1 : static_cast<std::size_t>(std::min(c, 50.0));
        if (count == 0) count = 1;
        const std::vector<daw::ListingEntry> entries = daw::sample_listing_entries(listing_for(part, folders));
        std::vector<daw::RankedEntry> ranked = daw::rank_files_by_words(entries, words);
        daw::order_ranked_entries(ranked);
        return names_into_values(ranked, count);
    }
    return track_command(st, name, a);
}

}  // namespace tovu::runtime
