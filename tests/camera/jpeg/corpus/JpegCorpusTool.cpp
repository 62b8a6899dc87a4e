// Host tool behind the decoder's test corpus and benchmark frames: makes test pictures as
// PPM files for cjpeg, and edits JPEG files in the ways the tests need.
//
//   JpegCorpusTool picture <width> <height> <out.ppm>   camera-like picture of a document
//   JpegCorpusTool strip-dht <in.jpg> <out.jpg>          drops every DHT segment
//   JpegCorpusTool renumber-rst <in.jpg> <out.jpg>       RST markers numbered out of order
//   JpegCorpusTool first-scans <in.jpg> <n> <out.jpg>    the first n scans, then EOI
//   JpegCorpusTool lossless <w> <h> <precision> <predictor> <out.jpg>
//                                                        a lossless (SOF3) picture, which
//                                                        cjpeg cannot make
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Loads the whole file in 64 KiB chunks. When the file cannot be opened the process ends here with
// status 1, so the commands have no open error to handle. An empty file gives an empty vector.
std::vector<uint8_t> ReadFile(const char* path)
{
    std::vector<uint8_t> data;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        data.insert(data.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return data;
}

void WriteFile(const char* path, const std::vector<uint8_t>& data)
{
    FILE* file = std::fopen(path, "wb");
    // The null test must come first, because fwrite may not be handed a null stream. A short write
    // counts as failure too; empty data compares 0 with 0 and passes.
    if (file == nullptr || std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::exit(1);
    }
    std::fclose(file);
}

// Small deterministic generator (xorshift) so the corpus is the same on every machine.
struct Random
{
    // The start value must not be zero: shifts and XORs of zero give zero, and the generator would
    // then return nothing else.
    uint32_t state = 0x2545F491u;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives -amplitude..amplitude: for 4, Next() % 9 is 0..8, less 4. The cast comes before the
    // subtraction, which would wrap around in unsigned arithmetic.
    int Noise(int amplitude) { return static_cast<int>(Next() % (2 * amplitude + 1)) - amplitude; }
};

uint8_t Clamp(double value)
{
    // Adding 0.5 before the truncating cast rounds to nearest: 99.6 becomes 100. At the upper
    // limit 255.5 still truncates to 255, so the cast cannot overflow the byte.
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value + 0.5));
}

// A sheet of paper under uneven light with lines of dark "text", a coloured photograph
// and a few saturated marks, plus sensor noise: what a document camera sends.
std::vector<uint8_t> MakePicture(int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    Random random;
    // Text: short dark strokes on lines.
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
    // Never below 6, so the line loop advances and the modulus for the glyph width stays positive
    // even for tiny pictures. A height of 480 gives 26, and glyphs 3..16 pixels wide.
    const int lineHeight = height / 24 + 6;
    for (int top = height / 10; top + lineHeight < height * 9 / 10; top += lineHeight) {
        int x = width / 12;
        while (x < width / 2) {
            const int glyph = 3 + static_cast<int>(random.Next() % (lineHeight / 2 + 1));
            const int strokeTop = top + static_cast<int>(random.Next() % 3);
            const int strokeHeight = lineHeight * 2 / 3 - static_cast<int>(random.Next() % 3);
            for (int y = strokeTop; y < strokeTop + strokeHeight && y < height; ++y) {
                for (int dx = 0; dx < glyph && x + dx < width; ++dx) {
                    // The left, right and top sides are inked, and about one in five of the other
                    // pixels. The generator is asked only when the first three tests fail, so
                    // reordering them would shift its sequence and change the ink and noise that
                    // follow.
                    const bool edge = dx == 0 || dx == glyph - 1 || y == strokeTop || (random.Next() % 5 == 0);
                    if (edge) {
                        ink[static_cast<size_t>(y) * width + x + dx] = 1;
                    }
                }
            }
            x += glyph + 2 + static_cast<int>(random.Next() % 6);
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width;
            const double fy = static_cast<double>(y) / height;
            // Paper: warm white, darker towards one corner.
            const double light = 0.75 + 0.25 * std::cos((fx - 0.3) * 2.2) * std::cos((fy - 0.4) * 1.8);
            double r = 238 * light;
            double g = 232 * light;
            double b = 218 * light;
            if (ink[static_cast<size_t>(y) * width + x]) {
                r = 40;
                g = 42;
                b = 60;
            }
            // Photograph on the right half: smooth colour fields with texture.
            if (fx > 0.55 && fx < 0.95 && fy > 0.15 && fy < 0.75) {
                const double u = (fx - 0.55) / 0.4;
                const double v = (fy - 0.15) / 0.6;
                r = 128 + 110 * std::sin(u * 6.0 + v * 2.0);
                g = 128 + 100 * std::sin(v * 5.0 - u * 1.5 + 1.0);
                b = 128 + 90 * std::cos(u * 3.0 * v + 0.5);
                // Uses pixel positions, not fractions, so the ripple repeats about every 7 columns
                // and 9 rows at any picture size. With it red can reach 128 + 110 + 18 = 256,
                // which Clamp brings back into range.
                const double texture = 18 * std::sin(x * 0.9) * std::sin(y * 0.7);
                r += texture;
                g += texture;
                b += texture;
            }
            // Saturated marks: a red underline and a blue box.
            if (fy > 0.82 && fy < 0.84 && fx > 0.1 && fx < 0.45) {
                r = 220;
                g = 20;
                b = 30;
            }
            if ((std::fabs(fx - 0.75) < 0.1 && std::fabs(fy - 0.87) < 0.002 * 6) ||
                (std::fabs(fx - 0.65) < 0.004 && std::fabs(fy - 0.87) < 0.05)) {
                r = 20;
                g = 40;
                b = 210;
            }
            uint8_t* px = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // One statement per channel keeps the order of the three generator calls fixed, and
            // with it the bytes of the picture.
            px[0] = Clamp(r + random.Noise(4));
            px[1] = Clamp(g + random.Noise(4));
            px[2] = Clamp(b + random.Noise(4));
        }
    }
    return rgb;
}

int Picture(int width, int height, const char* path)
{
    // This also catches arguments that are not numbers, for which atoi gives 0.
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "bad size\n");
        return 1;
    }
    const std::vector<uint8_t> rgb = MakePicture(width, height);
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), rgb.begin(), rgb.end());
    WriteFile(path, file);
    return 0;
}

// One piece of a JPEG file: a marker with its segment, or entropy-coded bytes.
struct Piece
{
    uint8_t marker; // 0 for entropy-coded data
    // Holds the piece exactly as it stands in the file, including 0xFF, the marker and the length
    // field. Join writes only these bytes, so a changed marker must be changed here as well.
    std::vector<uint8_t> bytes;
};

bool HasLength(uint8_t marker)
{
    // SOI, EOI, RST0 to RST7 and TEM stand alone; reading a length after them would swallow the
    // bytes that follow.
    return !(marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01);
}

// Puts each input byte into exactly one piece, in order, so Join of an unedited result gives back
// the same file. Stuffed FF 00 pairs and fill bytes FF FF do not start a marker and go to the
// pieces with marker 0.
std::vector<Piece> Split(const std::vector<uint8_t>& jpeg)
{
    std::vector<Piece> pieces;
    size_t i = 0;
    while (i < jpeg.size()) {
        if (jpeg[i] == 0xFF && i + 1 < jpeg.size() && jpeg[i + 1] != 0x00 && jpeg[i + 1] != 0xFF) {
            const uint8_t marker = jpeg[i + 1];
            size_t end = i + 2;
            if (HasLength(marker) && end + 2 <= jpeg.size()) {
                // The big-endian length counts its own two bytes but not the marker. A segment at
                // 2 with length 00 1F ends at 2 + 2 + 31 = 35.
                end += (static_cast<size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
            }
            // A length that points past the end of the file is cut to it, so the iterators below
            // stay in range.
            end = end < jpeg.size() ? end : jpeg.size();
            pieces.push_back({marker, std::vector<uint8_t>(jpeg.begin() + i, jpeg.begin() + end)});
            i = end;
            continue;
        }
        // Neighbouring data bytes share one piece; an RST marker between them ends it, and the
        // data after the marker starts another.
        if (pieces.empty() || pieces.back().marker != 0) {
            pieces.push_back({0, {}});
        }
        pieces.back().bytes.push_back(jpeg[i]);
        ++i;
    }
    return pieces;
}

std::vector<uint8_t> Join(const std::vector<Piece>& pieces)
{
    std::vector<uint8_t> out;
    for (const Piece& piece : pieces) {
        out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    return out;
}

int StripDht(const char* in, const char* out)
{
    std::vector<Piece> kept;
    for (Piece& piece : Split(ReadFile(in))) {
        if (piece.marker != 0xC4) {
            kept.push_back(std::move(piece));
        }
    }
    WriteFile(out, Join(kept));
    return 0;
}

int RenumberRst(const char* in, const char* out)
{
    std::vector<Piece> pieces = Split(ReadFile(in));
    int count = 0;
    for (Piece& piece : pieces) {
        if (piece.marker >= 0xD0 && piece.marker <= 0xD7) {
            // Gives 3, 0, 5, 2, 7, 4, 1, 6 and repeats. The result differs from count & 7 by 4 *
            // count + 3, which is odd, so no marker gets the number that plain counting would give
            // it.
            piece.marker = static_cast<uint8_t>(0xD0 + ((count * 5 + 3) & 7));
            piece.bytes[1] = piece.marker;
            ++count;
        }
    }
    // Nothing is written in this case: an unchanged copy would not exercise the decoder's handling
    // of wrong numbers.
    if (count == 0) {
        std::fprintf(stderr, "%s has no RST markers\n", in);
        return 1;
    }
    WriteFile(out, Join(pieces));
    return 0;
}

int FirstScans(const char* in, int scans, const char* out)
{
    std::vector<Piece> kept;
    int seen = 0;
    for (Piece& piece : Split(ReadFile(in))) {
        // The counter moves only at SOS markers, as && stops early at others. With 2 scans, the
        // SOS markers compare 0, 1 and 2, and the third ends the loop; tables standing before it
        // are still kept. 0 keeps just the headers.
        if (piece.marker == 0xDA && seen++ == scans) {
            break;
        }
        if (piece.marker == 0xD9) {
            break;
        }
        kept.push_back(std::move(piece));
    }
    // Both ways out of the loop drop the file's own EOI, so this adds the single one, also when
    // the input has fewer scans than asked for.
    kept.push_back({0xD9, {0xFF, 0xD9}});
    WriteFile(out, Join(kept));
    return 0;
}

// Entropy-coded bits with 0xFF stuffing, padded with ones at the end.
struct BitSink
{
    std::vector<uint8_t>& out;
    uint32_t accumulator = 0;
    int count = 0;

    // Appends the low n bits, highest first; n = 0 adds nothing. Between calls fewer than 8 bits
    // wait in the accumulator.
    void Put(uint32_t bits, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            accumulator = (accumulator << 1) | ((bits >> i) & 1);
            if (++count == 8) {
                out.push_back(static_cast<uint8_t>(accumulator));
                // A decoder would take a bare 0xFF in the data for the start of a marker, so a
                // zero byte follows it.
                if (accumulator == 0xFF) {
                    out.push_back(0x00);
                }
                accumulator = 0;
                count = 0;
            }
        }
    }
    void Flush()
    {
        if (count > 0) {
            // Going through Put matters: if the padding completes a byte of 0xFF, it is stuffed as
            // well.
            Put(0xFF, 8 - count);
        }
    }
};

void PutSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body)
{
    const size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// One grey component, each difference size 0..16 coded in 5 bits (code = size).
int Lossless(int width, int height, int precision, int predictor, const char* path)
{
    if (width <= 0 || height <= 0 || precision < 2 || precision > 16 || predictor < 1 || predictor > 7) {
        std::fprintf(stderr, "bad lossless parameters\n");
        return 1;
    }
    const std::vector<uint8_t> rgb = MakePicture(width, height);
    std::vector<int32_t> samples(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int luma = (rgb[3 * i] * 77 + rgb[3 * i + 1] * 150 + rgb[3 * i + 2] * 29) >> 8;
        // Scales from 8 bits: white 255 becomes 4080 at precision 12 and 15 at precision 4. The
        // luma weights add up to 256, so white stays 255 before this.
        samples[i] = precision >= 8 ? luma << (precision - 8) : luma >> (8 - precision);
    }
    std::vector<uint8_t> out = {0xFF, 0xD8};
    // Class and table number, then the count of codes for each length 1..16: 17 codes of 5 bits.
    // JPEG assigns codes of one length in ascending order, so the value listed at place k gets
    // code k.
    std::vector<uint8_t> dht = {0x00, 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int size = 0; size <= 16; ++size) {
        dht.push_back(static_cast<uint8_t>(size));
    }
    PutSegment(out, 0xC4, dht);
    PutSegment(out, 0xC3,
               {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
    // In a lossless scan the spectral start field carries the predictor; the last byte 0 means no
    // point transform.
    PutSegment(out, 0xDA, {1, 1, 0x00, static_cast<uint8_t>(predictor), 0, 0});
    BitSink bits{out};
    auto at = [&](int x, int y) { return samples[static_cast<size_t>(y) * width + x]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int32_t prediction;
            if (y == 0) {
                // The first row and column lack neighbours, so they ignore the chosen predictor:
                // mid-range for the first sample (128 at precision 8), then left, then above.
                prediction = x == 0 ? 1 << (precision - 1) : at(x - 1, 0);
            } else if (x == 0) {
                prediction = at(0, y - 1);
            } else {
                const int32_t a = at(x - 1, y), b = at(x, y - 1), c = at(x - 1, y - 1);
                const int32_t choices[8] = {0,           a, b, c, a + b - c, a + ((b - c) >> 1), b + ((a - c) >> 1),
                                            (a + b) >> 1};
                prediction = choices[predictor];
            }
            // Differences are taken modulo 65536: sample 65280 with prediction 0 gives -256, and
            // the decoder's 16-bit addition comes back to 65280.
            const int32_t diff = static_cast<int16_t>(static_cast<uint16_t>(at(x, y) - prediction));
            // Size 16 stands for this one value and has no extra bits; the general path would
            // append 16.
            if (diff == -32768) {
                bits.Put(16, 5);
                continue;
            }
            int size = 0;
            for (uint32_t m = static_cast<uint32_t>(diff < 0 ? -diff : diff); m != 0; m >>= 1) {
                ++size;
            }
            bits.Put(static_cast<uint32_t>(size), 5);
            if (size > 0) {
                // A negative difference is sent one lower in its low bits, so its top bit is 0:
                // with size 3, 5 is 101 and -5 is -5 + 8 - 1 = 2, or 010.
                bits.Put(static_cast<uint32_t>(diff >= 0 ? diff : diff + (1 << size) - 1), size);
            }
        }
    }
    bits.Flush();
    out.insert(out.end(), {0xFF, 0xD9});
    WriteFile(path, out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "picture" && argc == 5) {
        return Picture(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    }
    if (command == "strip-dht" && argc == 4) {
        return StripDht(argv[2], argv[3]);
    }
    if (command == "renumber-rst" && argc == 4) {
        return RenumberRst(argv[2], argv[3]);
    }
    if (command == "first-scans" && argc == 5) {
        return FirstScans(argv[2], std::atoi(argv[3]), argv[4]);
    }
    if (command == "lossless" && argc == 7) {
        return Lossless(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    }
    std::fprintf(stderr,
                 "usage: %s picture <w> <h> <out.ppm> | strip-dht <in> <out> |"
                 " renumber-rst <in> <out> | first-scans <in> <n> <out> |"
                 " lossless <w> <h> <precision> <predictor> <out>\n",
                 argv[0]);
    return 2;
}
