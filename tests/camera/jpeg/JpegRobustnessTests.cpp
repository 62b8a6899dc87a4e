// Randomly damaged corpus frames: never a crash, and every code path agrees on the outcome
// and the pixels. (The native build runs this under AddressSanitizer; the fuzz target goes
// further.)
#include <gtest/gtest.h>

#include "JpegTestSupport.h"

using namespace jpegtest;

namespace
{

// A xorshift generator. The state must not start at zero, because shifts and exclusive ors would
// keep it there.
struct Random
{
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Applies one to four edits, each on the result of the one before. The loop stops once nothing is
// left, since the position is taken modulo the size.
Bytes Damage(const Bytes& jpeg, Random& random)
{
    Bytes out = jpeg;
    const int edits = 1 + static_cast<int>(random.Next() % 4);
    for (int e = 0; e < edits && !out.empty(); ++e) {
        const size_t at = random.Next() % out.size();
        switch (random.Next() % 6) {
        case 0: out[at] = static_cast<uint8_t>(random.Next()); break;
        case 1: out[at] ^= static_cast<uint8_t>(1u << (random.Next() % 8)); break;
        case 2: out.insert(out.begin() + static_cast<long>(at), 0xFF); break;
        case 3:
            // Removes 1 to 16 bytes, clamped at the end of the data.
            out.erase(out.begin() + static_cast<long>(at),
                      out.begin() + static_cast<long>(std::min(out.size(), at + 1 + random.Next() % 16)));
            break;
        case 4: out.resize(at + 1); break;
        default: {
            // A marker code in a random place, stuffing and all.
            static const uint8_t codes[] = {0xD0, 0xD9, 0xDA, 0xC4, 0xDB, 0xDD, 0xC0, 0xC2, 0x00};
            // The 9 is the length of codes and has to change with it.
            out.insert(out.begin() + static_cast<long>(at), {0xFF, codes[random.Next() % 9]});
            break;
        }
        }
    }
    return out;
}

TEST(JpegRobustness, DamagedFramesDecodeAlikeOnEveryPath)
{
    const char* names[] = {"small-420.jpg", "small-progressive-420.jpg", "odd-422.jpg", "line-420.jpg"};
    int decoded = 0;
    int failed = 0;
    for (const char* name : names) {
        const Bytes jpeg = ReadFileBytes(CorpusPath(name));
        // A missing corpus file fails the test here instead of letting it pass with nothing
        // decoded.
        ASSERT_FALSE(jpeg.empty()) << name;
        // Seeding from the file size repeats the same damage for the same file. The multiplier is
        // odd, so a non-zero 32-bit size cannot turn into a zero state.
        Random random{static_cast<uint32_t>(jpeg.size()) * 2654435761u};
        for (int trial = 0; trial < 250; ++trial) {
            const Bytes damaged = Damage(jpeg, random);
            // The scalar result is the reference for the vector paths; no expected outcome is
            // stored for a damaged frame.
            const Decoded scalar = Decode(damaged, kJpegCpuScalar);
            for (uint32_t path : {kJpegCpuSse2, kJpegCpuAvx2}) {
                const Decoded vector = Decode(damaged, path);
                ASSERT_EQ(scalar.result, vector.result) << name << " trial " << trial << " path " << path;
                ASSERT_EQ(scalar.width, vector.width);
                // Result and width must agree even on failure, but pixels are compared only after
                // success, so the paths may leave different partial output in a frame they refuse.
                if (scalar.result == 0) {
                    ASSERT_EQ(scalar.out, vector.out) << name << " trial " << trial << " path " << path;
                }
            }
            if (scalar.result == 0) {
                ++decoded;
            } else {
                ++failed;
            }
        }
    }
    // Both outcomes occur, so both are checked.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(failed, 0);
}

} // namespace
