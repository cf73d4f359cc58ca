// The built-ins under test run on the headless devices; install the
// library before any test runs.
#include "builtins/install.h"

namespace {

const bool kInstalled = [] {
    tovu::builtins::install(tovu::builtins::headless_devices());
    return true;
}();

}  // namespace
