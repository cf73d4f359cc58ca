// A tracker module imported and bounced as the workstation does it, in one
// process, for whole-process comparisons with openmpt123
// (bench/tracker/compare.sh): daw_midi_import of the module into a new
// project (its samples as sampler patches), then daw_bounce of the whole
// song (no tail) to a 16-bit WAV file at 48 kHz, headless.
//
//   module_bounce IN.mod|xm|s3m|it OUT.wav
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/install.h"
#include "runtime/dispatch.h"
#include "runtime/interpreter.h"
#include "runtime/value.h"

using namespace tovu::runtime;

namespace {

double module_bounce_call(Interpreter& in, std::string_view name, std::vector<Value> args) {
    BuiltinResult r = call_builtin(in, name, args);
    if (!r.ok()) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(),
                     r.flow().kind == Flow::Runtime ? r.flow().message.c_str() : "stopped");
        return -1.0;
    }
    return r.value().kind() == Value::Number ? r.value().as_number() : -1.0;
}

std::string module_bounce_status(Interpreter& in) {
    std::vector<Value> none;
    BuiltinResult r = call_builtin(in, "daw_status", none);
    return r.ok() && r.value().kind() == Value::Str ? std::string(r.value().as_str()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: module_bounce IN.mod OUT.wav\n");
        return 2;
    }
    ::setenv("TOVU_HEADLESS", "1", 1);
    tovu::builtins::install(tovu::builtins::headless_devices());
    auto in = interp_new();
    module_bounce_call(*in, "daw_new", {});
    if (module_bounce_call(*in, "daw_midi_import", {Value::str(argv[1])}) <= 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], module_bounce_status(*in).c_str());
        return 1;
    }
    const double tracks = module_bounce_call(*in, "daw_track_count", {});
    // Start 0 and end 0: the whole song; no tail, as openmpt123 renders.
    if (module_bounce_call(*in, "daw_bounce", {Value::str(argv[2]), Value::number(0), Value::number(0),
                                               Value::number(0)}) != 1) {
        std::fprintf(stderr, "%s\n", module_bounce_status(*in).c_str());
        return 1;
    }
    std::printf("%.0f tracks: %s\n", tracks, module_bounce_status(*in).c_str());
    return 0;
}
