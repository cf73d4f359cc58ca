// Builds a small seeded network, trains it a few steps, writes it as TNN1
// to argv[1] and prints its output for a fixed input, one number a line,
// so that nn_numpy_oracle.py can recompute the pass from the file alone.
#include <cstdio>
#include <fstream>

#include "game/dense_net.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using tovu::game::Activation;
    tovu::game::DenseNet net(3, 11);
    net.add_layer(5, Activation::Relu);
    net.add_layer(4, Activation::Tanh);
    net.add_layer(2, Activation::Sigmoid);
    for (int i = 0; i < 20; ++i) net.train_step({0.5f, -1.0f, 2.0f}, {0.9f, 0.1f}, 0.05f);
    std::ofstream(argv[1], std::ios::binary) << net.to_tnn1();
    for (float y : net.forward({0.25f, 0.75f, -0.5f})) std::printf("%.9g\n", static_cast<double>(y));
    return 0;
}
