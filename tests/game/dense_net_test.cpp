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

namespace tovu::game {
namespace {

TEST(DenseNetFile, RoundTripsBitForBit) {
    DenseNet n(2, 5);
    n.add_layer(1, Activation::Identity);
    const std::string bytes = n.to_tnn1();
    EXPECT_EQ(bytes.size(), 33u);
    std::optional<DenseNet> back = DenseNet::from_tnn1(bytes + "extra");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layers()[0].weights, n.layers()[0].weights);
    EXPECT_EQ(back->to_tnn1(), bytes);
    EXPECT_EQ(DenseNet(4, 1).to_tnn1().size(), 12u);
}

TEST(DenseNetFile, RefusesShortOrForeignBytes) {
    std::string one_layer_declared = DenseNet(2, 1).to_tnn1();
    one_layer_declared[8] = 1;
    std::string code7 = [] {
        DenseNet n(1, 1);
        n.add_layer(1, Activation::Relu);
        std::string b = n.to_tnn1();
        b[20] = 7;
        return b;
    }();
    EXPECT_FALSE(DenseNet::from_tnn1(one_layer_declared));
    EXPECT_FALSE(DenseNet::from_tnn1("tnn1" + std::string(8, '\0')));
    EXPECT_FALSE(DenseNet::from_tnn1("TNN1"));
    // A layer claiming 2^32-1 by 2^32-1 weights in a few bytes.
    EXPECT_FALSE(DenseNet::from_tnn1(std::string("TNN1\x01\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\0", 21)));
    // No layers but an input of 2^32-1 values: running it would pad every
    // input to 16 GiB.
    EXPECT_FALSE(DenseNet::from_tnn1(std::string("TNN1\xff\xff\xff\xff\0\0\0\0", 12)));
    std::optional<DenseNet> linear = DenseNet::from_tnn1(code7);
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->layers()[0].activation, Activation::Identity);
    EXPECT_EQ(linear->to_tnn1()[20], 0);
}

}  // namespace
}  // namespace tovu::game
