/*
 * Wraps kissfft's real transforms, which kissfft() loads from a shared library at run time. The
 * constructor makes one plan per direction, and each transform checks its buffer sizes before
 * running its plan. inverse and magnitudes work through the shared scratch buffer, while forward
 * writes straight to the caller's output.
 */
#include "daw/dsp/real_fft.h"

#include <kiss_fftr.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/loadable_module.h"

namespace tovu::daw {

namespace {

// kissfft is opened on the first transform instead of at every start.
struct KissFft {
    decltype(&::kiss_fftr_alloc) alloc = nullptr;
    decltype(&::kiss_fftr) forward = nullptr;
    decltype(&::kiss_fftri) inverse = nullptr;
};

const KissFft& kissfft() {
    static constexpr const char* kNames[] = {"kiss_fftr_alloc", "kiss_fftr", "kiss_fftri"};
    std::string error;
    const KissFft* api = platform::cached_api<KissFft>("libkissfft-float.so.131", kNames, &error);
    if (api == nullptr) throw std::runtime_error("RealFft: " + error);
    return *api;
}

}  // namespace

// forward casts the caller's complex buffer to kiss_fft_cpx, so the two types must have the same
// size.
static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>),
              "kissfft must be built with float samples");

struct RealFft::Plans {
    kiss_fftr_cfg fwd = nullptr;
    kiss_fftr_cfg inv = nullptr;
    // kissfft's real transforms write their complex halves into scratch that
    // the caller owns; one per plan keeps const calls allocation-free but
    // means one RealFft must not be shared between threads.
    mutable std::vector<kiss_fft_cpx> scratch;
    // Both plans start null, so when the constructor throws part way this frees whatever it had
    // made.
    ~Plans() {
        kiss_fftr_free(fwd);
        kiss_fftr_free(inv);
    }
};

RealFft::RealFft(std::size_t n) : n_(n), plans_(std::make_unique<Plans>()) {
    // The upper limit keeps n within the int that kissfft takes, and the check comes before any
    // plan is made.
    if (n < 2 || n % 2 != 0 || n > (std::size_t{1} << 28)) {
        throw std::invalid_argument("RealFft: size must be even, from 2 to 2^28");
    }
    plans_->fwd = kissfft().alloc(static_cast<int>(n), 0, nullptr, nullptr);
    plans_->inv = kissfft().alloc(static_cast<int>(n), 1, nullptr, nullptr);
    if (plans_->fwd == nullptr || plans_->inv == nullptr) throw std::bad_alloc();
    plans_->scratch.resize(n / 2 + 1);
}

// Defaulted here because unique_ptr needs Plans to be complete to delete it. A moved-from RealFft
// keeps its size but has no plans, so it may only be destroyed or assigned to.
RealFft::~RealFft() = default;
RealFft::RealFft(RealFft&&) noexcept = default;
RealFft& RealFft::operator=(RealFft&&) noexcept = default;

void RealFft::forward(std::span<const float> in, std::span<std::complex<float>> out) const {
    if (in.size() != n_ || out.size() != bins()) {
        throw std::invalid_argument("RealFft::forward: wrong buffer sizes");
    }
    kissfft().forward(plans_->fwd, in.data(), reinterpret_cast<kiss_fft_cpx*>(out.data()));
}

void RealFft::inverse(std::span<const std::complex<float>> in, std::span<float> out) const {
    if (in.size() != bins() || out.size() != n_) {
        throw std::invalid_argument("RealFft::inverse: wrong buffer sizes");
    }
    auto& s = plans_->scratch;
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = {in[k].real(), in[k].imag()};
    // The spectrum of a real signal has no imaginary part at bins 0 and n/2; the input is const,
    // so they are cleared in the copy.
    s.front().i = 0.0f;
    s.back().i = 0.0f;
    kissfft().inverse(plans_->inv, s.data(), out.data());
}

void RealFft::magnitudes(std::span<const float> in, std::span<float> out) const {
    if (in.size() != n_ || out.size() != bins()) {
        throw std::invalid_argument("RealFft::magnitudes: wrong buffer sizes");
    }
    auto& s = plans_->scratch;
    kissfft().forward(plans_->fwd, in.data(), s.data());
    for (std::size_t k = 0; k < s.size(); ++k) out[k] = std::hypot(s[k].r, s[k].i);
}

void hann_window(std::span<float> w) {
    const std::size_t n = w.size();
    if (n == 0) return;
    // Dividing by n, not n - 1, leaves out the closing zero: n = 4 gives 0, 0.5, 1, 0.5.
    for (std::size_t i = 0; i < n; ++i) {
        w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                       static_cast<double>(n)));
    }
}

}  // namespace tovu::daw
