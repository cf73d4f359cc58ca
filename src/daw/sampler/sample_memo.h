// The samples this process decoded from plain sample files, each kept under
// its file's path beside the bytes it was decoded from, for as long as a
// sampler holds it. A module's samples are decoded for the import's
// samplers and again for every engine a bounce builds from the project; a
// file whose bytes are those of its kept sample gives that sample instead.
// Nothing but the bytes themselves says a file is unchanged: a file
// rewritten in place within the file system's timestamp step keeps its
// size and times.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "daw/sampler/sampler.h"

namespace tovu::daw {

// The largest file whose sample is kept: its bytes are held beside the
// sample (a quarter to a half of the sample's own memory) while it lives.
// A module's samples are far smaller; a long recording played by a
// sampler is decoded for each engine as before rather than held twice.
inline constexpr std::size_t kSampleMemoFileBytes = std::size_t{4} << 20;

// The kept sample of the file at path when bytes are exactly the bytes it
// was decoded from and a sampler still holds it; else none.
SamplePtr sample_memo_find(const std::string& path, std::string_view bytes);

// The sample decoded from bytes, kept for path (replacing what was kept
// for it) when the file is no larger than kSampleMemoFileBytes.
SamplePtr sample_memo_keep(const std::string& path, std::string bytes, DecodedSample sample);

// The paths with a sample still held (for tests).
std::size_t sample_memo_size();

}  // namespace tovu::daw
