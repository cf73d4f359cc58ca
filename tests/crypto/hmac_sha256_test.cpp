#include <gtest/gtest.h>

#include <string>

#include "crypto/hmac_sha256.h"
#include "vector_file.h"

using namespace tovu;

// RFC 4231 cases 1, 2 and 6: a short key, a key shorter than the message,
// and a key longer than the block that must be hashed first.
TEST(HmacSha256, MatchesRfc4231) {
    struct Case {
        std::string key, msg, want;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) EXPECT_EQ(testvec::hex(crypto::hmac_sha256(c.key, c.msg)), c.want) << c.msg;
}
