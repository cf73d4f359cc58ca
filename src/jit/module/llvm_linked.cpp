// The code generator linked into the executable itself (release builds of
// tovudesk). Linked into a position-dependent executable, LLVM's tables of
// pointers (instruction descriptions, register classes, scheduling models)
// need no relocation at start-up: their pages stay file-backed and are read
// only when a program is compiled, where the module's are copied and written
// by the dynamic loader in every process that opens it.
//
// LLVM's static initialisers (command-line options, registries) would still
// run at every start; held_back_init.ld gathers them into a section of their
// own, and they run here, on the first compile, as opening the module ran
// them.
#include "jit/backend.h"

// LLVM's archives carry run-time type information: some 2,200 type_info
// objects point at the C++ runtime's type_info vtables, and 570 vtables at
// __cxa_pure_virtual, all defined in libstdc++.so. Referenced only from
// writable data, each such pointer stays a dynamic relocation, and applying
// them wrote some 60 pages of LLVM's tables at every start. One reference
// from read-only data makes the linker copy those vtables into the
// executable (and give __cxa_pure_virtual a fixed address), so every pointer
// to them is resolved when linking.
asm(".pushsection .rodata.tovu_abi_anchors, \"a\"\n"
    ".balign 8\n"
    ".quad _ZTVN10__cxxabiv117__class_type_infoE\n"
    ".quad _ZTVN10__cxxabiv120__si_class_type_infoE\n"
    ".quad _ZTVN10__cxxabiv121__vmi_class_type_infoE\n"
    ".quad _ZTVN10__cxxabiv119__pointer_type_infoE\n"
    ".quad _ZTVN10__cxxabiv120__function_type_infoE\n"
    ".quad __cxa_pure_virtual\n"
    ".popsection\n");

extern "C" {
using InitFunction = void (*)();
extern const InitFunction tovu_llvm_init_begin[] __attribute__((visibility("hidden")));
extern const InitFunction tovu_llvm_init_end[] __attribute__((visibility("hidden")));
}

namespace tovu::jit {

namespace {

Backend linked_entry() {
    for (const InitFunction* f = tovu_llvm_init_begin; f != tovu_llvm_init_end; ++f) (*f)();
    return llvm_code_generator();
}

// Runs before main; llvm_loader.cpp calls the entry at most once.
[[maybe_unused]] const bool registered = (linked_llvm_backend = linked_entry, true);

}  // namespace

}  // namespace tovu::jit
