// Every fixed label of the system's own cryptography, in one place. Each is
// one value shared by every party: changing one breaks every stored key,
// signature and peer, so the golden vectors in tests/crypto freeze them.
#pragma once

#include <string_view>

namespace tovu::crypto::labels {

// Labelled KDF family (QV1/...).
inline constexpr std::string_view kKem1024 = "QV1/kem";                  // 7
// A prefix rather than a whole label: identity_signing_digest appends the context directly, so
// context "a" gives "QV1/sig/a", 9 bytes.
inline constexpr std::string_view kIdentitySigPrefix = "QV1/sig/";       // 8
// Does not begin with kIdentitySigPrefix, so no signing context can produce this label.
inline constexpr std::string_view kIdentityFingerprint = "QV1/identity/fp";  // 15

// Lattice ring signatures, one-time keys (QV1/...).
inline constexpr std::string_view kLatticeMatrixA = "QV1/mat/A";     // 9
// Differs from kLatticeMatrixA in its last letter only. The widths are equal, so the size checks
// below would not notice the two being swapped.
inline constexpr std::string_view kLatticeMatrixB = "QV1/mat/B";     // 9
inline constexpr std::string_view kSmallSecret = "QV1/lrs/small";    // 13
inline constexpr std::string_view kRingDigest = "QV1/lrs/ring";      // 12
inline constexpr std::string_view kRingChallenge = "QV1/lrs/ch";     // 10
// Shares its first 13 characters with kRingSignStream. In the labelled KDF the two part at the
// very first byte, the length: 17 against 16.
inline constexpr std::string_view kRingSignSeed = "QV1/lrs/sign-seed";  // 17
inline constexpr std::string_view kRingSignStream = "QV1/lrs/sign-rnd";  // 16
inline constexpr std::string_view kKeyImageId = "QV1/lrs/image";     // 13
inline constexpr std::string_view kOneTime = "QV1/onetime";          // 11

// Memory-hard proof of work (QV1/...).
inline constexpr std::string_view kPowSeed = "QV1/pow/seed";         // 12
// Same width as kPowSeed, so only the text tells the two apart.
inline constexpr std::string_view kPowFill = "QV1/pow/fill";         // 12
inline constexpr std::string_view kPowFinal = "QV1/pow/final";       // 13

// Hash-prefix family (tovu-...-vN).
inline constexpr std::string_view kGeoHash = "tovu-geo-holo-hash-v1";    // 21
inline constexpr std::string_view kHoloMask = "tovu-holo-aont-v1";       // 17
inline constexpr std::string_view kHoloAnchor = "tovu-holo-anchor-v1";   // 19
inline constexpr std::string_view kHybrid768 = "tovu-hybrid-x25519-mlkem768-v1";  // 30
// The closing colon belongs to the label and counts towards the 12.
inline constexpr std::string_view kVrfInput = "tovu-vrf-v1:";            // 12
// Neither this nor kVrfInput is a prefix of the other: after the shared "tovu-vrf-" one goes on
// with "o", the other with "v".
inline constexpr std::string_view kVrfOutput = "tovu-vrf-out-v1:";       // 16
inline constexpr std::string_view kSchnorr = "tovu-schnorr-v1:";         // 16

// Zivari-deder cipher. The five key-schedule labels share the prefix "zd/";
// the S-box seed label starts with the transport protocol's name.
inline constexpr std::string_view kZdDie = "zd/die-v01";                 // 10
inline constexpr std::string_view kZdColour = "zd/colour-v1";            // 12
// The zero in v01 counts: "zd/sbox-v1" would be 10 characters and fail the check for 11.
inline constexpr std::string_view kZdSboxKey = "zd/sbox-v01";            // 11
inline constexpr std::string_view kZdSboxSeed = "tovutp-v1/zd-sboxseed";   // 21
inline constexpr std::string_view kZdHelix = "zd/helix-v01";             // 12
inline constexpr std::string_view kZdMac = "zd/mac-v01";                 // 10
inline constexpr std::string_view kZdWhiten = "zd/wht";                  // 6
// Like kZdWhiten, six characters with no version suffix.
inline constexpr std::string_view kZdStride = "zd/str";                  // 6

// Pattern keys.
inline constexpr std::string_view kPattern = "tovu-pattern-v1";          // 15
// As wide as kPattern, so exchanging the two would still compile.
inline constexpr std::string_view kPurposeSigning = "tovu-signkey-v1";        // 15
inline constexpr std::string_view kPurposeEncryption = "tovu-encryptkey-v1";  // 18
inline constexpr std::string_view kPurposeKem = "tovu-kem-v1";           // 11
// The one label of this group without a version suffix.
inline constexpr std::string_view kPatternExpand = "tovu-x";             // 6

// The six connection keys of the tovutp-v1 transport (HKDF info labels).
inline constexpr std::string_view kTransportClientFinished = "tovutp-v1/client-finished";        // 25
// Client and server have labels of their own, so one shared secret gives each side a different
// key. Both peers must pick by role, not by who is local.
inline constexpr std::string_view kTransportServerFinished = "tovutp-v1/server-finished";        // 25
// Named by direction: the client seals with the key the server opens with. The text is 10
// characters of "tovutp-v1/" and 16 after it, 26 in all.
inline constexpr std::string_view kTransportClientAead = "tovutp-v1/c2s-aead-key-v01";           // 26
inline constexpr std::string_view kTransportServerAead = "tovutp-v1/s2c-aead-key-v01";           // 26
// Ends in v1, not v01 as the AEAD labels do; an extra zero would make it 34.
inline constexpr std::string_view kTransportClientZivari = "tovutp-v1/c2s-zivari-deder-key-v1";  // 33
inline constexpr std::string_view kTransportServerZivari = "tovutp-v1/s2c-zivari-deder-key-v1";  // 33

// The widths are part of the format.
static_assert(kTransportClientFinished.size() == 25);
// These checks run at compile time and count characters without the terminating zero. They catch a
// changed length, not a changed letter.
static_assert(kTransportServerFinished.size() == 25);
static_assert(kTransportClientAead.size() == 26);
static_assert(kTransportServerAead.size() == 26);
static_assert(kTransportClientZivari.size() == 33);
static_assert(kTransportServerZivari.size() == 33);
static_assert(kKem1024.size() == 7);
// The trailing slash is included; dropping it would leave 7 and stop the build.
static_assert(kIdentitySigPrefix.size() == 8);
static_assert(kIdentityFingerprint.size() == 15);
static_assert(kLatticeMatrixA.size() == 9);
static_assert(kLatticeMatrixB.size() == 9);
static_assert(kSmallSecret.size() == 13);
static_assert(kRingDigest.size() == 12);
static_assert(kRingChallenge.size() == 10);
static_assert(kRingSignSeed.size() == 17);
static_assert(kRingSignStream.size() == 16);
static_assert(kKeyImageId.size() == 13);
static_assert(kOneTime.size() == 11);
static_assert(kPowSeed.size() == 12);
static_assert(kPowFill.size() == 12);
static_assert(kPowFinal.size() == 13);
static_assert(kGeoHash.size() == 21);
static_assert(kHoloMask.size() == 17);
static_assert(kHoloAnchor.size() == 19);
// 5 for "tovu-", 7 for "hybrid-", 7 for "x25519-", 9 for "mlkem768-" and 2 for "v1" make 30.
static_assert(kHybrid768.size() == 30);
static_assert(kVrfInput.size() == 12);
static_assert(kVrfOutput.size() == 16);
static_assert(kSchnorr.size() == 16);
static_assert(kZdDie.size() == 10);
static_assert(kZdColour.size() == 12);
static_assert(kZdSboxKey.size() == 11);
static_assert(kZdSboxSeed.size() == 21);
static_assert(kZdHelix.size() == 12);
static_assert(kZdMac.size() == 10);
static_assert(kZdWhiten.size() == 6);
static_assert(kZdStride.size() == 6);
static_assert(kPattern.size() == 15);
static_assert(kPurposeSigning.size() == 15);
static_assert(kPurposeEncryption.size() == 18);
static_assert(kPurposeKem.size() == 11);
// The list is kept by hand: a new label compiles without a line here, and its width is then
// unchecked.
static_assert(kPatternExpand.size() == 6);

}  // namespace tovu::crypto::labels
