// The family dispatchers of the built-in library, in the order the
// dispatcher asks them (runtime/families.h). A family answers the names
// that are its own and declines every other name (nullopt).
#pragma once

#include <string_view>
#include <vector>

#include "runtime/families.h"

namespace tovu::runtime {

FamilyAnswer daw_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);     // 0
FamilyAnswer video_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);   // 1
FamilyAnswer sleep_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);   // 2
FamilyAnswer fs_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);      // 3
FamilyAnswer keys_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);    // 4
FamilyAnswer p2p_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);     // 5
FamilyAnswer body_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);    // 6
FamilyAnswer game3d_builtin(Interpreter&, std::string_view name, const std::vector<Value>& args);  // 7

// The exact names the families serve besides the core table's, for the
// tests that walk every built-in and the built-in reference (the workstation
// commands list theirs in daw_commands.h).
std::vector<std::string_view> body_family_names();
std::vector<std::string_view> game_family_names();
std::vector<std::string_view> p2p_family_names();
std::vector<std::string_view> video_family_names();
std::vector<std::string_view> thread_family_names();  // threads, channels, the shared store
std::vector<std::string_view> fs_family_names();      // byte encodings, hex files, system state
std::vector<std::string_view> store_family_names();   // st_
std::vector<std::string_view> px_family_names();      // px_

}  // namespace tovu::runtime
