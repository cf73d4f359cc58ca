// Finding samples in the user's folders by words: the listing of audio
// files under a set of folders, the best file for a few words (a file that
// really decodes), and the ranked pick the sampler commands offer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct SampleFile {
    std::string path;        // with "/" separators
    std::string path_lower;  // the same in lower case
};

// Every audio file (wav, ogg, mp3, aif, aiff, flac, wv in any case) under the
// folders, searched depth first to any depth.
// Links to folders are not followed (two links can make the walk grow
// without end); links to files are listed.
std::vector<SampleFile> list_audio_files(const std::vector<std::string>& folders);

// The path of the best-matching file for the words that decodes, trying
// the words as given, normalised drum words and the key words alone.
std::optional<std::string> match_kit_pieces(const std::vector<SampleFile>& files,
                                            const std::vector<std::string>& words);

// One entry of a folder listing as the ranking reads it: the text shown for
// it and the path text its words are looked for in.
struct ListingEntry {
    std::string_view label;
    std::string_view path;
};
struct RankedEntry {
    double score = 0.0;
    ListingEntry entry;
};

// The entries whose path text holds every word, in entry order. A word found
// in the file name (the text after the path's last "/") adds 3, one found
// only elsewhere in the path adds 1; the tests are byte for byte, letter
// case included. Each byte of the file name takes 0.01 off, so of two
// equally matched files the shorter name ranks higher. With no words every
// entry is kept.
std::vector<RankedEntry> rank_files_by_words(std::span<const ListingEntry> entries,
                                             std::span<const std::string> words);
// Highest score first; equal scores by label, bytewise ascending. Stable.
void order_ranked_entries(std::vector<RankedEntry>& ranked);

// The sample files as listing entries: shown (and ordered) by their path,
// matched against their lower-case path, so that lower-case words find a
// file whatever the letter case of its name.
std::vector<ListingEntry> sample_listing_entries(const std::vector<SampleFile>& files);

struct KitSample {
    std::uint8_t note = 36;
    std::string path;
};

// One file per General MIDI drum note (each note once, ascending), from the
// words of the note's drum piece; notes without a file are left out.
std::vector<KitSample> find_kit_samples(const std::vector<std::string>& folders, std::string_view notes);

// The General MIDI drum note a sample's name suggests that the kit does not
// use yet (else the first free note from 60); the note joins `used`.
std::uint8_t gm_note_for_sample(std::string_view name, std::vector<std::uint8_t>& used);

// Lower case, split at white space.
std::vector<std::string> sample_query_words(std::string_view text);

}  // namespace tovu::daw
