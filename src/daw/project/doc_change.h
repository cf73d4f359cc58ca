// What changed between two documents of one project, in a few words: the
// screen names an undo or redo step by what it gives back ("tempo 123 →
// 122", "track Bass removed").
#pragma once

#include <string>

#include "daw/project/doc.h"

namespace tovu::daw {

// The change that turns `from` into `to`, at most two parts joined by ", ";
// "" when the documents are equal.
std::string describe_doc_change(const ProjectDoc& from, const ProjectDoc& to);

}  // namespace tovu::daw
