/*
 * Answers two questions about bytecode functions: how many operand bytes follow an opcode, so that
 * code can be stepped through, and which function a program starts in.
 */
#include "bytecode/program.h"

namespace tovu::bytecode {

int operand_bytes(std::uint8_t op) {
    switch (op) {
        case 1: return 8;
        case 2:
        case 3: return 2;
        case 4: return 1;
        case 5:
        case 6: return 0;
        case 7:
        case 8: return 2;
        case 24: return 2;
        case 25: return 4;
        case 26: return 0;
        case 27:
        case 28:
        case 29: return 2;
        case 30: return 0;
        case 255: return 0;
        // Opcodes 9 to 23 work on stack values alone; 0 and 31 to 254 yield -1.
        default: return op >= 9 && op <= 23 ? 0 : -1;
    }
}

std::size_t entry_index(const std::vector<BytecodeFunction>& functions) {
    std::size_t entry = 0;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const std::string& n = functions[i].name;
        // No break, so a later match replaces an earlier one; an empty list also yields 0.
        if (n == "start" || n == "__main__" || n == "เริ่ม") entry = i;
    }
    return entry;
}

}  // namespace tovu::bytecode
