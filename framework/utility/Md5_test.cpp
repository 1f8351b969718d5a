// MD5 against the RFC 1321 test suite and, around the padding boundaries, against the crypto library.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "OlvexUtility/Cipher.h"

namespace Olvex::Utility {
namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
    std::string text(bytes.size() * 2 + 1, '\0');
    HexEncode(bytes.data(), text.data(), bytes.size());
    text.pop_back();
    return text;
}

std::vector<unsigned char> ReferenceMd5(const std::string& data) {
    std::vector<unsigned char> digest(16);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

TEST(Md5, GivesTheRfc1321Suite) {
    const struct {
        std::string data;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Md5Digest(c.data.data(), c.data.size())), c.digest) << c.data;
}

// 55 bytes still take their padding in the same block, 56 need a second one; 63, 64 and 65 lie around a
// whole block. The longer lengths cross the block buffer several times.
TEST(Md5, MatchesTheCryptoLibraryAroundTheBlockBoundaries) {
    const struct {
        std::size_t length;
        const char* digestOfA;  // of that many 'a'
    } known[] = {
        {55, "EF1772B6DFF9A122358552954AD0DF65"}, {56, "3B0C8AC703F828B04C6C197006D17218"},
        {63, "B06521F39153D618550606BE297466D5"}, {64, "014842D480B571495A4A0363793F7367"},
        {65, "C743A45E0D2E6A95CB859ADAE0248435"},
    };
    for (const auto& k : known) {
        const std::string data(k.length, 'a');
        EXPECT_EQ(Hex(Md5Digest(data.data(), data.size())), k.digestOfA) << k.length;
    }
    for (std::size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 1000u}) {
        std::string data(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            data[i] = static_cast<char>(i * 37 + 11);
        EXPECT_EQ(Md5Digest(data.data(), data.size()), ReferenceMd5(data)) << length;
    }
}

TEST(Md5, OfAMillionA) {
    const std::string data(1000000, 'a');
    EXPECT_EQ(Hex(Md5Digest(data.data(), data.size())), "7707D6AE4E027C70EEA2A935C2296F21");
}

}  // namespace
}  // namespace Olvex::Utility
