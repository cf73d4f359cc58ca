// Finding samples in the user's folders by words: the listing of audio
// files under a set of folders, the best file for a few words (a file that
// really decodes), and the ranked pick the sampler commands offer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct SampleFile {
    std::string path;        // with "/" separators
    std::string path_lower;  // the same in lower case
};

inline constexpr std::size_t kMaxListedSamples = 200000;

// Every audio file (wav, ogg, mp3, aif, aiff, flac, wv in any case) under the
// folders, searched depth first, at most kMaxListedSamples.
std::vector<SampleFile> list_audio_files(const std::vector<std::string>& folders);

// The path of the best-matching file for the words that decodes, trying
// the words as given, normalised drum words and the key words alone.
std::optional<std::string> match_kit_pieces(const std::vector<SampleFile>& files,
                                            const std::vector<std::string>& words);

// Up to `count` paths ranked by how well the words match: a word in the file
// name counts 3, elsewhere in the path 1, short names first among equals.
std::vector<std::string> pick_samples(const std::vector<SampleFile>& files, const std::vector<std::string>& words,
                                      std::size_t count);

// Lower case, split at white space.
std::vector<std::string> sample_query_words(std::string_view text);

}  // namespace tovu::daw
