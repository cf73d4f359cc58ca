/*
 * Opens the codec module on first request and hands out its function table, or the reason there is
 * none.
 */
#include <mutex>
#include <string>

#include "daw/audio_io/codec_module.h"
#include "platform/loadable_module.h"

namespace tovu::daw {

namespace {

using Entry = const AudioCodecs* (*)();

struct CodecModule {
    const AudioCodecs* codecs = nullptr;
    std::string error;
};

const CodecModule& codec_module() {
    static CodecModule m;
    static std::once_flag once;
    // Runs once per process even with several threads asking, so a failed load is remembered and
    // not tried again.
    std::call_once(once, [] {
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_AUDIO_MODULE_BUILD_FOLDER};
        void* f = platform::open_module_symbol(TOVU_AUDIO_MODULE_FILE, places, "tovu_audio_codecs", m.error);
        if (f) m.codecs = reinterpret_cast<Entry>(f)();
    });
    return m;
}

}  // namespace

const AudioCodecs* audio_codecs(std::string& error) {
    // The caller's error text is left untouched on success.
    const CodecModule& m = codec_module();
    if (!m.codecs) error = m.error;
    return m.codecs;
}

}  // namespace tovu::daw
