// The one name the LLVM module exports (see llvm_loader.cpp).
#include "jit/backend.h"

extern "C" tovu::jit::Backend tovu_jit_llvm_backend() { return tovu::jit::llvm_code_generator(); }
