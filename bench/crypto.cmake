# The cryptography benchmarks: post-quantum key generation, encapsulation,
# signing and verifying, and SHAKE256 throughput. bench/crypto/noble_bench.mjs
# times the same operations in the independent JavaScript implementation.
add_executable(crypto_bench "${CMAKE_CURRENT_SOURCE_DIR}/crypto/crypto_bench.cpp")
target_link_libraries(crypto_bench PRIVATE tovu::crypto benchmark::benchmark_main)
