/*
 * Keeps one flag per thread, open at first; each scope saves the previous value, so nested scopes
 * must end in reverse order.
 */
#include "platform/process_gate.h"

namespace tovu::platform {

namespace {
thread_local bool g_process_starts_allowed = true;
}  // namespace

bool process_starts_allowed() { return g_process_starts_allowed; }

ProcessGateScope::ProcessGateScope(bool allowed) : before_(g_process_starts_allowed) {
    g_process_starts_allowed = allowed;
}

ProcessGateScope::~ProcessGateScope() { g_process_starts_allowed = before_; }

}  // namespace tovu::platform
