// The SSH module (ssh_module.cpp), opened on first use.
#pragma once

#include "net/module/ssh_ops.h"

namespace tovu::net {

// Ends the process with the reason when the module cannot be opened.
const SshOps& ssh_ops();

}  // namespace tovu::net
