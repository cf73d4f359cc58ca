// The audio codec libraries (libsndfile with the FLAC, Vorbis, Opus, MP3
// decoders it brings, and the FLAC and Vorbis encoders) live in a module of
// their own, opened on the first decode or encode: loading them costs every
// process start-up time, and most programs never touch an audio file. File
// writing stays with the callers (atomic replacement, random names), so the
// module holds codec work only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "daw/project/audio_load.h"

namespace tovu::daw {

// A Vorbis encoder and a FLAC encoder inside the module; only its functions
// touch them.
struct VorbisStream;
struct FlacStream;

// The decoders read a file through a descriptor the caller opened (a
// regular file, see platform/file_read.h) and keeps; they read it from its
// start and never open the path themselves, which names the file only to
// tell its format.
struct AudioCodecs {
    // What decode_audio_file gives.
    std::variant<DecodedAudio, std::string> (*decode)(int fd, const std::string& path);
    // The same for a whole file's bytes held in memory.
    std::variant<DecodedAudio, std::string> (*decode_bytes)(std::span<const std::uint8_t> bytes);
    // A FLAC stream of interleaved stereo codes of `bits` (16 or 24) for
    // about `frames` frames: null with the error text when it cannot start;
    // encode and finish add the bytes they complete to flac_bytes and answer
    // nothing on success, else the error text.
    FlacStream* (*flac_open)(std::uint32_t rate, int bits, std::uint64_t frames, std::string& error);
    std::optional<std::string> (*flac_encode)(FlacStream* s, std::span<const std::int32_t> codes);
    std::optional<std::string> (*flac_finish)(FlacStream* s);
    std::vector<std::uint8_t>& (*flac_bytes)(FlacStream* s);
    void (*flac_close)(FlacStream* s);
    // A Vorbis stream: its headers are in `pages` once opened (null with a
    // libvorbis code in `code` when it cannot start); encode and finish add
    // the pages they complete. Codes are libvorbis's, 0 for success.
    VorbisStream* (*vorbis_open)(int channels, std::uint32_t rate, float quality, std::uint32_t serial, int& code);
    int (*vorbis_encode)(VorbisStream* s, std::span<const std::int16_t> values);
    int (*vorbis_finish)(VorbisStream* s);
    std::vector<std::uint8_t>& (*vorbis_pages)(VorbisStream* s);
    void (*vorbis_close)(VorbisStream* s);
    // At most the first max_seconds of a file (plus one frame), with the
    // frame count its header states in header_frames; no samples when the
    // header already says the file is longer.
    std::variant<DecodedAudio, std::string> (*decode_head)(int fd, const std::string& path, double max_seconds,
                                                           std::uint64_t& header_frames);
    // At most the first max_seconds of a file however long it is.
    std::variant<DecodedAudio, std::string> (*decode_prefix)(int fd, const std::string& path, double max_seconds);
};

// The codec module's functions, opened once; null when the module cannot be
// opened, with the reason ("tovu_audio.so not found beside the executable")
// in `error`.
const AudioCodecs* audio_codecs(std::string& error);

}  // namespace tovu::daw
