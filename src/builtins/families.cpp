#include "builtins/families.h"

#include <iterator>

namespace tovu::runtime {

// Families whose built-ins are not part of this build yet decline every name;
// each is replaced by its real dispatcher when that family lands.
FamilyAnswer keys_builtin(Interpreter&, std::string_view, const std::vector<Value>&) { return std::nullopt; }

namespace {

constexpr std::string_view kVideoNames[] = {
    "video_open",  "video_state", "video_frame", "video_time",  "video_width", "video_height", "video_playing",
    "video_duration", "video_play", "video_seek", "video_pause", "video_close", "video_volume", "video_error",
};

}  // namespace

std::vector<std::string_view> video_family_names() { return {std::begin(kVideoNames), std::end(kVideoNames)}; }

// Video playback is not built in: the video names answer fixed values so
// that programs probing for it keep running.
FamilyAnswer video_builtin(Interpreter&, std::string_view name, const std::vector<Value>&) {
    if (name.size() < 10 || name.size() > 14 || !name.starts_with("video_")) return std::nullopt;
    std::string_view rest = name.substr(6);
    if (rest == "open" || rest == "state" || rest == "frame") return BuiltinResult(Value::number(-1));
    if (rest == "time" || rest == "width" || rest == "height" || rest == "playing" || rest == "duration")
        return BuiltinResult(Value::number(0));
    if (rest == "play" || rest == "seek" || rest == "pause" || rest == "close" || rest == "volume")
        return BuiltinResult(Value::unit());
    if (rest == "error")
        return BuiltinResult(Value::str("video support not compiled in (build with --features video)"));
    return std::nullopt;
}

}  // namespace tovu::runtime
