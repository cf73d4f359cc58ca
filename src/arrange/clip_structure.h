// Folding supporting parts into a repeated page of bars, and restating the
// lead's riff across the song around its drops and choruses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assist/part_structure.h"
#include "daw/project/model.h"

namespace tovu::arrange {

struct LeadPhrase {
    double start = 0;
    double end = 0;
    std::vector<std::size_t> clips;
};

struct StructureCandidate {
    enum Kind { Page, Skip, Riff } kind = Skip;
    std::string label;  // the clip's label, or the track name for a riff
    std::uint64_t track = 0;
    std::uint64_t clip = 0;
    std::uint32_t bars = 0;         // page: V
    assist::StructureGuess page{};  // page
    std::string reason;             // skip
    std::vector<LeadPhrase> phrases;                  // riff
    std::vector<assist::PhrasePlacement> statements;  // riff
};

// Mask: 1 pages (parts that are not the lead), 2 riffs (the lead).
std::vector<StructureCandidate> find_structure_candidates(const daw::Project& p, std::uint64_t mask);
// The scan message of a candidate (the fifth value of its row).
std::string structure_message(const StructureCandidate& c);
std::uint64_t apply_structure_candidates(daw::Project& p, const std::vector<StructureCandidate>& candidates);

}  // namespace tovu::arrange
