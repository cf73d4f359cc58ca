// The benchmarks call built-ins: install the library on the headless devices
// before they run.
#include "builtins/install.h"

namespace {

const bool kInstalled = [] {
    tovu::builtins::install(tovu::builtins::headless_devices());
    return true;
}();

}  // namespace
