// The part-render step of a voice conversion: a snapshot of the project is
// rendered with one track soloed, on a thread of its own, written as the
// conversion's input, and the conversion is started on it.
#pragma once

#include "daw/project/doc.h"
#include "daw/project/load.h"
#include "daw/voice/voice_tools.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tovu::daw {

struct PartRender {
    ProjectDoc doc;
    float rate = 48000.0f;
    std::optional<std::string> base;  // folder of the saved project
    AudioCache cache;
    std::size_t track = 0;
    double start = 0.0, end = 0.0;  // beats
    ConversionRequest request;
    std::shared_ptr<std::atomic<std::uint32_t>> progress;  // 0..1000
    std::shared_ptr<std::atomic<bool>> cancel;
};

// The started conversion, or why there is none ("cancelled" when the flag
// was seen).
std::variant<platform::ChildProcess, std::string> render_part_and_convert(PartRender job);

}  // namespace tovu::daw
