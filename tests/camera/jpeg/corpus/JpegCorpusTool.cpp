// Host tool behind the decoder's test corpus and benchmark frames: makes test pictures as
// PPM files for cjpeg, and edits JPEG files in the ways the tests need.
//
//   JpegCorpusTool picture <width> <height> <out.ppm>   camera-like picture of a document
//   JpegCorpusTool strip-dht <in.jpg> <out.jpg>          drops every DHT segment
//   JpegCorpusTool renumber-rst <in.jpg> <out.jpg>       RST markers numbered out of order
//   JpegCorpusTool first-scans <in.jpg> <n> <out.jpg>    the first n scans, then EOI
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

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
    if (file == nullptr || std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::exit(1);
    }
    std::fclose(file);
}

// Small deterministic generator (xorshift) so the corpus is the same on every machine.
struct Random
{
    uint32_t state = 0x2545F491u;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Noise(int amplitude) { return static_cast<int>(Next() % (2 * amplitude + 1)) - amplitude; }
};

uint8_t Clamp(double value)
{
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
    const int lineHeight = height / 24 + 6;
    for (int top = height / 10; top + lineHeight < height * 9 / 10; top += lineHeight) {
        int x = width / 12;
        while (x < width / 2) {
            const int glyph = 3 + static_cast<int>(random.Next() % (lineHeight / 2 + 1));
            const int strokeTop = top + static_cast<int>(random.Next() % 3);
            const int strokeHeight = lineHeight * 2 / 3 - static_cast<int>(random.Next() % 3);
            for (int y = strokeTop; y < strokeTop + strokeHeight && y < height; ++y) {
                for (int dx = 0; dx < glyph && x + dx < width; ++dx) {
                    const bool edge = dx == 0 || dx == glyph - 1 || y == strokeTop ||
                                      (random.Next() % 5 == 0);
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
            px[0] = Clamp(r + random.Noise(4));
            px[1] = Clamp(g + random.Noise(4));
            px[2] = Clamp(b + random.Noise(4));
        }
    }
    return rgb;
}

int Picture(int width, int height, const char* path)
{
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
    uint8_t marker;  // 0 for entropy-coded data
    std::vector<uint8_t> bytes;
};

bool HasLength(uint8_t marker)
{
    return !(marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01);
}

std::vector<Piece> Split(const std::vector<uint8_t>& jpeg)
{
    std::vector<Piece> pieces;
    size_t i = 0;
    while (i < jpeg.size()) {
        if (jpeg[i] == 0xFF && i + 1 < jpeg.size() && jpeg[i + 1] != 0x00 && jpeg[i + 1] != 0xFF) {
            const uint8_t marker = jpeg[i + 1];
            size_t end = i + 2;
            if (HasLength(marker) && end + 2 <= jpeg.size()) {
                end += (static_cast<size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
            }
            end = end < jpeg.size() ? end : jpeg.size();
            pieces.push_back({marker, std::vector<uint8_t>(jpeg.begin() + i, jpeg.begin() + end)});
            i = end;
            continue;
        }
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
            piece.marker = static_cast<uint8_t>(0xD0 + ((count * 5 + 3) & 7));
            piece.bytes[1] = piece.marker;
            ++count;
        }
    }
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
        if (piece.marker == 0xDA && seen++ == scans) {
            break;
        }
        if (piece.marker == 0xD9) {
            break;
        }
        kept.push_back(std::move(piece));
    }
    kept.push_back({0xD9, {0xFF, 0xD9}});
    WriteFile(out, Join(kept));
    return 0;
}

}  // namespace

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
    std::fprintf(stderr,
                 "usage: %s picture <w> <h> <out.ppm> | strip-dht <in> <out> |"
                 " renumber-rst <in> <out> | first-scans <in> <n> <out>\n",
                 argv[0]);
    return 2;
}
