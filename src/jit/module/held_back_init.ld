/* Augments the default linker script of an executable carrying the LLVM
   back end: the static initialisers of LLVM's archives and of the back end
   go into a section the start-up code does not run; llvm_linked.cpp runs
   them on the first compile. */
SECTIONS
{
  tovu_llvm_init_array :
  {
    PROVIDE_HIDDEN (tovu_llvm_init_begin = .);
    KEEP (*libLLVM*.a:*(.init_array .init_array.*))
    KEEP (*libtovu_jit_llvm_linked.a:*(.init_array .init_array.*))
    PROVIDE_HIDDEN (tovu_llvm_init_end = .);
  }
}
INSERT AFTER .init_array;
