#pragma once
// SHA-256 (FIPS 180-4), fed a piece at a time:
//   Sha256 digest; digest.add("abc"); digest.hex()
//   -> "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace journal {

class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest of everything added so far, in lower-case hex; more may be added after.
    std::string hex() const;

private:
    void block(const unsigned char* bytes);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace journal
