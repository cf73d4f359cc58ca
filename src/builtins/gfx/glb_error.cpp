/*
 * Keeps one error text behind a mutex, so that threads can replace it and copy it without seeing
 * it half written.
 */
#include "builtins/gfx/glb_error.h"

#include <mutex>

namespace tovu::runtime {

namespace {
std::mutex g_lock;
std::string g_text;
}  // namespace

void glb_set_last_error(std::string text) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The old text leaves with the parameter and is freed after the lock is released.
    g_text.swap(text);
}

std::string glb_error_text() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_text;
}

}  // namespace tovu::runtime
