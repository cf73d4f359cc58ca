/*
 * Finds sample files on disk for drum notes, and drum notes for sample names. For a kit, the
 * folders are walked once into a list of paths with lower-case twins, each note becomes a few
 * search words, and looser and looser word lists are ranked against that list until a file
 * decodes. Matching is plain substring search in lower-case text, so query words and table phrases
 * must be lower case too. The way back from a name to a note reads no files: it walks a phrase
 * table beside the caller's list of taken notes.
 */
#include "daw/sampler/sample_search.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "daw/sampler/sample_decode.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

namespace sample_search_fs = std::filesystem;

// The extension comes with its dot, so ".WAV" matches and an empty one does not. The cast to
// unsigned char keeps bytes above 127 from reaching tolower as negative values, which it does not
// allow.
bool audio_extension(std::string ext) {
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view e : {".wav", ".ogg", ".mp3", ".aif", ".flac", ".aiff", ".wv"})
        if (ext == e) return true;
    return false;
}

std::vector<RankedEntry> ranked_sample_files(const std::vector<SampleFile>& files,
                                             const std::vector<std::string>& words) {
    const std::vector<ListingEntry> entries = sample_listing_entries(files);
    std::vector<RankedEntry> ranked = rank_files_by_words(entries, words);
    order_ranked_entries(ranked);
    return ranked;
}

// The search resumes after the inserted text, so a replacement that contains the phrase it
// replaces is not expanded again. The phrase must not be empty, or the loop would not end.
void sample_search_replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

// Runs of white space count as one break and give no empty words: "  Closed  Hat " yields "closed"
// and "hat", and blank text yields an empty list.
std::vector<std::string> sample_query_words(std::string_view text) {
    const std::string lower = text::utf8_to_lower(text);
    std::vector<std::string> words;
    std::string cur;
    for (char c : lower) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) words.push_back(std::move(cur));
            // A moved-from string has no promised content, so it is emptied before the next word
            // is gathered.
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

// Walks depth first with its own stack, so the order of the result is not meaningful. A folder
// that cannot be opened is skipped, and a failed step ends only that folder, keeping what was
// found. Folders that overlap list their shared files more than once.
std::vector<SampleFile> list_audio_files(const std::vector<std::string>& folders) {
    std::vector<SampleFile> out;
    // Links to folders are not entered, so a link cycle cannot keep the walk
    // going; without them every folder tree is finite.
    std::vector<sample_search_fs::path> stack;
    for (const std::string& f : folders) stack.emplace_back(f);
    while (!stack.empty()) {
        const sample_search_fs::path dir = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        sample_search_fs::directory_iterator it(dir, ec);
        if (ec) continue;
        for (; it != sample_search_fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code kind_ec;
            if (it->is_directory(kind_ec)) {
                // The folder test follows links, so the link itself is asked about separately.
                // Only entries met on the way are checked: a starting folder may be a link.
                if (!it->is_symlink(kind_ec)) stack.emplace_back(it->path());
                continue;
            }
            // A pipe or device of a sample's name is no sample.
            if (!audio_extension(it->path().extension().string()) || !it->is_regular_file(kind_ec)) continue;
            std::string p = text::utf8_lossy(it->path().string());
            // The ranking takes the file name from after the last forward slash.
            std::replace(p.begin(), p.end(), '\\', '/');
            out.push_back({p, text::utf8_to_lower(p)});
        }
    }
    return out;
}

// Tries the words as given, then with phrases made uniform, then without filler, then the last and
// the first remaining word alone. "ride bell" is tried whole, then as "bell", then as "ride";
// "closed hat" falls back to "hat".
std::optional<std::string> match_kit_pieces(const std::vector<SampleFile>& files,
                                            const std::vector<std::string>& words) {
    // Replaced in this order, so longer phrases must precede those they contain: with "floor tom"
    // first, "high floor tom" would become "high tom" instead of "tom".
    static constexpr std::pair<std::string_view, std::string_view> kPhrases[] = {
        {"acoustic bass drum", "kick"}, {"bass drum", "kick"},     {"bassdrum", "kick"},
        {"snare drum", "snare"},        {"hi-hat", "hat"},         {"hihat", "hat"},
        {"hi hat", "hat"},              {"high floor tom", "tom"}, {"low floor tom", "tom"},
        {"floor tom", "tom"},           {"chinese cymbal", "china cymbal"}, {"splash cymbal", "splash"},
        {"crash cymbal", "crash"},      {"ride cymbal", "ride"},   {"wood block", "wood"},
        {"side stick", "rim"},          {"hand clap", "clap"}};
    static constexpr std::string_view kFiller[] = {"drum", "drums", "low", "high", "mid", "acoustic",
                                                   "electric", "electronic", "closed", "pedal", "hit", "sample",
                                                   "one", "shot", "oneshot", "1", "2", "3"};
    std::string joined;
    for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
    for (const auto& [from, to] : kPhrases) sample_search_replace_all(joined, from, to);
    const std::vector<std::string> normal = sample_query_words(joined);
    std::vector<std::string> keys;
    for (const std::string& w : normal)
        if (std::find(std::begin(kFiller), std::end(kFiller), w) == std::end(kFiller)) keys.push_back(w);
    std::vector<std::vector<std::string>> lists = {words, normal, keys};
    if (!keys.empty()) {
        lists.push_back({keys.back()});
        lists.push_back({keys.front()});
    }
    std::vector<std::vector<std::string>> tried;
    for (const auto& l : lists) {
        // An empty list would match every file, and a list equal to the one before would only
        // decode the same candidates again.
        if (l.empty() || (!tried.empty() && tried.back() == l)) continue;
        tried.push_back(l);
    }
    for (const auto& l : tried) {
        const std::vector<RankedEntry> ranked = ranked_sample_files(files, l);
        // Candidates are decoded in full to prove them usable, so at most 80 are tried for each
        // word list. One that fails or holds no audio gives way to the next.
        for (std::size_t i = 0; i < ranked.size() && i < 80; ++i) {
            const std::string path(ranked[i].entry.label);
            auto d = decode_sample_file(path);
            if (auto* s = std::get_if<SamplePtr>(&d); s && *s && !(*s)->values.empty()) return path;
        }
    }
    return std::nullopt;
}

std::vector<ListingEntry> sample_listing_entries(const std::vector<SampleFile>& files) {
    std::vector<ListingEntry> out;
    out.reserve(files.size());
    for (const SampleFile& f : files) out.push_back({f.path, f.path_lower});
    return out;
}

// A file must contain every word. Each counts 3 in the file name or 1 if only in its folders, less
// 0.01 per byte of the name, so shorter names win near ties: "closed" and "hat" against
// "/kits/closed/hat.wav" give 1 + 3 - 0.07 = 3.93.
std::vector<RankedEntry> rank_files_by_words(std::span<const ListingEntry> entries,
                                             std::span<const std::string> words) {
    std::vector<RankedEntry> out;
    for (const ListingEntry& e : entries) {
        const std::size_t slash = e.path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? e.path : e.path.substr(slash + 1);
        double points = 0;
        bool all = true;
        for (const std::string& w : words) {
            if (name.find(w) != std::string_view::npos) points += 3;
            else if (e.path.find(w) != std::string_view::npos) points += 1;
            else {
                all = false;
                break;
            }
        }
        if (all) out.push_back({points - 0.01 * static_cast<double>(name.size()), e});
    }
    return out;
}

// Equal scores fall back to the label, so the choice does not depend on the order the folders were
// read in.
void order_ranked_entries(std::vector<RankedEntry>& ranked) {
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedEntry& a, const RankedEntry& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.entry.label < b.entry.label;
    });
}

// Each char of notes is a raw note number, not text. Notes with no usable file are left out, so
// the result can be shorter than the input, and a repeated note is searched and listed again.
std::vector<KitSample> find_kit_samples(const std::vector<std::string>& folders, std::string_view notes) {
    const std::vector<SampleFile> files = list_audio_files(folders);
    std::vector<KitSample> out;
    for (char c : notes) {
        const auto note = static_cast<std::uint8_t>(c);
        // Stays for numbers the switch does not name, such as 58.
        std::string_view words = "perc";
        switch (note) {
            case 35: case 36: words = "kick"; break;
            case 37: words = "rim"; break;
            case 38: case 40: words = "snare"; break;
            case 39: words = "clap"; break;
            case 41: case 43: words = "low tom"; break;
            case 42: case 44: words = "closed hat"; break;
            case 45: case 47: words = "mid tom"; break;
            case 46: words = "open hat"; break;
            case 48: case 50: words = "high tom"; break;
            case 49: case 57: words = "crash"; break;
            case 51: case 59: words = "ride"; break;
            case 52: words = "china"; break;
            case 53: words = "ride bell"; break;
            case 54: words = "tambourine"; break;
            case 55: words = "splash"; break;
            case 56: words = "cowbell"; break;
            case 60: case 61: case 62: words = "bongo"; break;
            case 63: case 64: words = "conga"; break;
            case 65: case 66: words = "timbale"; break;
            case 67: case 68: words = "agogo"; break;
            case 69: case 70: words = "shaker"; break;
            case 75: words = "clave"; break;
            case 76: case 77: words = "wood block"; break;
            case 80: case 81: words = "triangle"; break;
            default: break;
        }
        if (auto path = match_kit_pieces(files, sample_query_words(words))) out.push_back({note, *path});
    }
    return out;
}

// The returned note is added to used, so passing the same list for a whole kit spreads its samples
// over different notes. With an empty list, three samples called "Low Tom" get 45, then 50 through
// the plain "tom" phrase, then 60.
std::uint8_t gm_note_for_sample(std::string_view name, std::vector<std::uint8_t>& used) {
    struct Entry {
        std::uint8_t note;
        std::initializer_list<std::string_view> phrases;
    };
    // The first entry with a matching phrase and a free note wins, so specific names stand before
    // general ones: "tom" alone sits after the floor, low and mid toms, which it would otherwise
    // swallow.
    static const Entry kEntries[] = {
        {36, {"bass drum", "kick", "bassdrum"}},
        {37, {"rim"}},
        {38, {"snare"}},
        {39, {"clap"}},
        {41, {"low floor tom", "floor tom"}},
        {42, {"closed hi", "closed hat", "hi-hat", "hihat", "hi hat"}},
        {45, {"low tom"}},
        {46, {"open hi", "open hat"}},
        {47, {"mid tom"}},
        {49, {"crash", "chinese"}},
        {50, {"high tom", "tom"}},
        {51, {"ride"}},
        {54, {"tambourine"}},
        {55, {"splash"}},
        {56, {"cowbell"}},
        {76, {"wood block", "woodblock"}},
        {75, {"claves"}},
        {69, {"shaker", "cabasa"}},
    };
    const std::string lower = text::utf8_to_lower(name);
    auto is_used = [&](std::uint8_t n) { return std::find(used.begin(), used.end(), n) != used.end(); };
    for (const Entry& e : kEntries) {
        for (std::string_view phrase : e.phrases) {
            if (lower.find(phrase) == std::string::npos) continue;
            if (!is_used(e.note)) {
                used.push_back(e.note);
                return e.note;
            }
            // This note is taken, so its other phrases cannot help; later entries may still match.
            break;
        }
    }
    // Names without a free match take the lowest free note from 60 to 126. Once those are gone,
    // 127 is given out repeatedly, the one note that can be returned twice.
    std::uint8_t note = 127;
    for (std::uint8_t n = 60; n <= 126; ++n)
        if (!is_used(n)) {
            note = n;
            break;
        }
    used.push_back(note);
    return note;
}

}  // namespace tovu::daw
