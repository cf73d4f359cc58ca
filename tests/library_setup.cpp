// Programs in these tests call built-ins: install the library on the
// headless devices before any test runs (areas marked LIBRARY in
// tests/CMakeLists.txt).
#include "builtins/install.h"

namespace {

const bool kInstalled = [] {
    tovu::builtins::install(tovu::builtins::headless_devices());
    return true;
}();

}  // namespace
