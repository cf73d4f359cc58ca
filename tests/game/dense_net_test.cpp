#include <gtest/gtest.h>

#include <cmath>

#include "game/dense_net.h"

namespace tovu::game {
namespace {

TEST(DenseNet, WithoutLayersTheInputIsPaddedOrCut) {
    DenseNet n(3, 1);
    EXPECT_EQ(n.forward({1, 2}), (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(n.forward({1, 2, 3, 4}), (std::vector<float>{1, 2, 3}));
}

TEST(DenseNet, WeightsAreSeededGlorotAndRepeatable) {
    DenseNet a(3, 7), b(3, 7), c(3, 8);
    ASSERT_TRUE(a.add_layer(4, Activation::Relu));
    b.add_layer(4, Activation::Relu);
    c.add_layer(4, Activation::Relu);
    const auto& w = a.layers()[0].weights;
    ASSERT_EQ(w.size(), 12u);
    const float limit = std::sqrt(6.0f / 7.0f) * 1.4142135f;
    for (float x : w) EXPECT_LE(std::fabs(x), limit);
    EXPECT_EQ(w, b.layers()[0].weights);
    EXPECT_NE(w, c.layers()[0].weights);
    // SplitMix64 from seed 7 ^ golden: the first output's top 24 bits.
    std::uint64_t s = 7 ^ 0x9E3779B97F4A7C15ull;
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    EXPECT_FLOAT_EQ(w[0], (2.0f * static_cast<float>(z >> 40) * 0x1p-24f - 1.0f) * limit);
}

TEST(DenseNet, ActivationNames) {
    const std::pair<const char*, Activation> cases[] = {{"relu", Activation::Relu},       {"RELU", Activation::Relu},
                                                        {"tanh", Activation::Tanh},       {"Sigmoid", Activation::Sigmoid},
                                                        {"logistic", Activation::Sigmoid}, {"", Activation::Identity},
                                                        {"softmax", Activation::Identity}};
    for (auto [name, want] : cases) EXPECT_EQ(activation_from_name(name), want) << name;
}

TEST(DenseNet, TrainingLowersTheLossAndReportsItBeforeTheStep) {
    DenseNet n(2, 3);
    n.add_layer(4, Activation::Tanh);
    n.add_layer(1, Activation::Identity);
    const float first = n.train_step({1, 0}, {0.5f}, 0.1f);
    const float y = n.forward({1, 0})[0];
    EXPECT_LT(0.5f * (y - 0.5f) * (y - 0.5f), first);
    DenseNet frozen(2, 3);
    frozen.add_layer(2, Activation::Sigmoid);
    const auto before = frozen.layers()[0].weights;
    const float loss = frozen.train_step({1, 2}, {1, 1}, 0.0f);
    EXPECT_GT(loss, 0.0f);
    EXPECT_EQ(frozen.layers()[0].weights, before);
}

TEST(DenseNet, ReluOfNanIsZeroAndHugeLayersAreRefused) {
    DenseNet n(1, 1);
    n.add_layer(1, Activation::Relu);
    EXPECT_EQ(n.forward({NAN})[0], 0.0f);
    DenseNet big(1u << 20, 1);
    EXPECT_FALSE(big.add_layer(1u << 20, Activation::Relu));
    EXPECT_TRUE(big.layers().empty());
}

}  // namespace
}  // namespace tovu::game
