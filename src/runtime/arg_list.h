// Argument lists for calls by name, kept with their room between calls so
// that a call allocates none; a call made while another one runs takes
// the next list, and past the kept ones a list of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

class ArgList {
public:
    ArgList() : list_(depth_ < kKept ? &kept_[depth_] : &own_) { ++depth_; }
    ~ArgList() {
        list_->clear();
        --depth_;
    }
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
    std::vector<Value>& operator*() { return *list_; }

private:
    static constexpr std::size_t kKept = 8;
    static inline thread_local std::vector<Value> kept_[kKept];
    static inline thread_local std::size_t depth_ = 0;
    std::vector<Value> own_;
    std::vector<Value>* list_;
};

}  // namespace tovu::runtime
