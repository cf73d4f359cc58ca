/*
 * Opens the host's default output and returns it already started, or a text saying which step
 * failed. The device's configuration settles rate and format first, since both the stream request
 * and the data callback are built from them.
 */
#include "sound/device_output.h"

namespace tovu::sound {

std::variant<OpenedOutput, std::string> open_default_output(
    platform::AudioHost& host, std::string_view no_device,
    const std::function<platform::OutputDataCallback(std::uint32_t rate, bool as_float)>& make_callback,
    platform::StreamErrorCallback errors) {
    using Result = std::variant<OpenedOutput, std::string>;
    platform::AudioDevicePtr device = host.default_output();
    if (!device) return Result(std::in_place_index<1>, std::string(no_device));
    std::optional<platform::StreamConfig> config = device->default_output_config();
    if (!config) return Result(std::in_place_index<1>, "the output device has no default configuration");
    // A reported rate of 0 becomes 1, so code that divides by the rate never divides by zero.
    const std::uint32_t rate = config->sample_rate == 0 ? 1 : config->sample_rate;
    const bool as_float = config->format == platform::SampleFormat::F32;
    platform::StreamRequest request;
    request.channels = config->channels;
    request.sample_rate = rate;
    // The callback must write the format requested here, so make_callback receives the same
    // as_float; every device format other than F32 is asked for as I16.
    request.format = as_float ? platform::SampleFormat::F32 : platform::SampleFormat::I16;
    std::string error;
    OpenedOutput opened;
    opened.rate = rate;
    opened.stream = device->build_output(request, make_callback(rate, as_float), std::move(errors), error);
    if (!opened.stream)
        return Result(std::in_place_index<1>, error.empty() ? "the output stream could not be built" : error);
    // On failure the unique_ptr in opened destroys the built stream on return.
    if (!opened.stream->start(error))
        return Result(std::in_place_index<1>, error.empty() ? "the output stream could not be started" : error);
    return Result(std::in_place_index<0>, std::move(opened));
}

}  // namespace tovu::sound
