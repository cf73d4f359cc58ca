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

bool audio_extension(std::string ext) {
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view e : {".wav", ".ogg", ".mp3", ".aif", ".flac", ".aiff", ".wv"})
        if (ext == e) return true;
    return false;
}

struct Scored {
    double score;
    const SampleFile* file;
};

std::vector<Scored> score_files(const std::vector<SampleFile>& files, const std::vector<std::string>& words) {
    std::vector<Scored> out;
    for (const SampleFile& f : files) {
        const std::size_t slash = f.path_lower.rfind('/');
        const std::string_view name =
            slash == std::string::npos ? std::string_view(f.path_lower) : std::string_view(f.path_lower).substr(slash + 1);
        double points = 0;
        bool all = true;
        for (const std::string& w : words) {
            if (name.find(w) != std::string_view::npos) points += 3;
            else if (f.path_lower.find(w) != std::string::npos) points += 1;
            else {
                all = false;
                break;
            }
        }
        if (all) out.push_back({points - 0.01 * static_cast<double>(name.size()), &f});
    }
    std::stable_sort(out.begin(), out.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.file->path < b.file->path;
    });
    return out;
}

void sample_search_replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::string> sample_query_words(std::string_view text) {
    const std::string lower = text::utf8_to_lower(text);
    std::vector<std::string> words;
    std::string cur;
    for (char c : lower) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) words.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

std::vector<SampleFile> list_audio_files(const std::vector<std::string>& folders) {
    std::vector<SampleFile> out;
    std::vector<sample_search_fs::path> stack(folders.begin(), folders.end());
    std::size_t count = 0;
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
                stack.push_back(it->path());
                continue;
            }
            if (!audio_extension(it->path().extension().string())) continue;
            if (++count > kMaxListedSamples) return out;
            std::string p = text::utf8_lossy(it->path().string());
            std::replace(p.begin(), p.end(), '\\', '/');
            out.push_back({p, text::utf8_to_lower(p)});
        }
    }
    return out;
}

std::optional<std::string> match_kit_pieces(const std::vector<SampleFile>& files,
                                            const std::vector<std::string>& words) {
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
        if (l.empty() || (!tried.empty() && tried.back() == l)) continue;
        tried.push_back(l);
    }
    for (const auto& l : tried) {
        const std::vector<Scored> ranked = score_files(files, l);
        for (std::size_t i = 0; i < ranked.size() && i < 80; ++i) {
            auto d = decode_sample_file(ranked[i].file->path);
            if (auto* s = std::get_if<SamplePtr>(&d); s && *s && !(*s)->values.empty()) return ranked[i].file->path;
        }
    }
    return std::nullopt;
}

std::vector<std::string> pick_samples(const std::vector<SampleFile>& files, const std::vector<std::string>& words,
                                      std::size_t count) {
    std::vector<std::string> out;
    if (words.empty()) return out;
    for (const Scored& s : score_files(files, words)) {
        if (out.size() >= count) break;
        out.push_back(s.file->path);
    }
    return out;
}

}  // namespace tovu::daw
