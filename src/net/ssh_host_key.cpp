#include "net/ssh_host_key.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "codec/base64.h"
#include "codec/wipe.h"
#include "crypto/random.h"
#include "net/private_file.h"
#include "platform/file_read.h"
#include "text/utf8.h"

namespace tovu::net {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_string(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    put_string(out, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void wipe_vector(std::vector<std::uint8_t>& v) { codec::wipe_bytes(v.data(), v.size()); }

}  // namespace

std::string ssh_host_key_text(const crypto::Ed25519Key& key, std::uint32_t check) {
    std::vector<std::uint8_t> pub;
    put_text(pub, "ssh-ed25519");
    put_string(pub, key.public_key.span());

    std::vector<std::uint8_t> priv;
    put_u32(priv, check);
    put_u32(priv, check);
    put_text(priv, "ssh-ed25519");
    put_string(priv, key.public_key.span());
    std::vector<std::uint8_t> secret(key.seed.span().begin(), key.seed.span().end());
    secret.insert(secret.end(), key.public_key.span().begin(), key.public_key.span().end());
    put_string(priv, secret);
    wipe_vector(secret);
    put_text(priv, "");
    for (std::uint8_t pad = 1; priv.size() % 8 != 0; ++pad) priv.push_back(pad);

    static constexpr char kMagic[] = "openssh-key-v1";
    std::vector<std::uint8_t> blob(kMagic, kMagic + sizeof kMagic);  // with its NUL
    put_text(blob, "none");
    put_text(blob, "none");
    put_text(blob, "");
    put_u32(blob, 1);
    put_string(blob, pub);
    put_string(blob, priv);
    wipe_vector(priv);

    std::string b64 = codec::base64_encode(codec::ByteView(blob.data(), blob.size()));
    wipe_vector(blob);
    std::string out = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    for (std::size_t at = 0; at < b64.size(); at += 70) out.append(b64, at, 70).push_back('\n');
    out += "-----END OPENSSH PRIVATE KEY-----\n";
    codec::wipe_bytes(b64.data(), b64.size());
    return out;
}

std::optional<std::string> ssh_load_or_create_host_key(const std::string& path, SshKeyCheck check,
                                                       std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string text;
    int err = read_private_file(path, text);
    if (err == 0) {
        if (text::utf8_valid(text) && check(text)) return text;
        codec::wipe_bytes(text.data(), text.size());
        return fail("host key file " + path + " does not hold an unencrypted OpenSSH private key");
    }
    if (err != ENOENT) {
        // EINVAL is read_private_file's answer for a device, pipe or socket.
        const std::string why = err == EINVAL ? platform::kNotRegularFile : std::strerror(err);
        return fail("cannot read host key file " + path + ": " + why);
    }
    crypto::Ed25519Key key = crypto::ed25519_keygen();
    text = ssh_host_key_text(key, crypto::random_u32());
    if (!check(text)) {
        codec::wipe_bytes(text.data(), text.size());
        return fail("the SSH library cannot serve with a new host key for " + path);
    }
    err = write_private_file(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                                  text.size()));
    if (err != 0) {
        codec::wipe_bytes(text.data(), text.size());
        return fail("cannot write host key file " + path + ": " + std::strerror(err));
    }
    return text;
}

}  // namespace tovu::net
