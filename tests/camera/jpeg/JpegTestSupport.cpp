/*
 * Builds JPEG byte streams, takes them apart and runs them through the decoder for the tests.
 * JpegWriter appends marker segments in the order it is called and checks none of them, so a test
 * can write malformed files as easily as valid ones. BitWriter makes the entropy-coded bytes that
 * go in between through Raw, and MakeFlatFrame and EncodeLossless combine the two into complete
 * files. On the decoding side, Decode and DecodeCode first ask for the dimensions with an output
 * size of zero, then decode into a buffer of the size found. Each decoder call gets a newly zeroed
 * state, so no call depends on an earlier one.
 */
#include "JpegTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "JpegInternal.h"

namespace jpegtest
{

// An empty variable counts as unset.
std::string CorpusPath(const std::string& name)
{
    const char* dir = std::getenv("VELTRIX_JPEG_CORPUS");
    return std::string(dir != nullptr && *dir != 0 ? dir : "jpeg-corpus") + "/" + name;
}

// A file that cannot be opened and an empty one look the same to the caller. A read error ends the
// loop like the end of the file, with the bytes read so far.
Bytes ReadFileBytes(const std::string& path)
{
    Bytes data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return data;
    }
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        data.insert(data.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return data;
}

// Accepts only binary files with a maximum value of 255, and leaves the picture untouched when it
// returns false. Header comments are not understood: one before the maximum value stops the digit
// scan, the remaining values stay 0 and the file is refused.
bool ReadPnm(const std::string& path, Picture* picture)
{
    const Bytes file = ReadFileBytes(path);
    if (file.size() < 3 || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) {
        return false;
    }
    const bool grey = file[1] == '5';
    size_t pos = 2;
    int values[3] = {};
    for (int& value : values) {
        while (pos < file.size() && (file[pos] == ' ' || file[pos] == '\n' || file[pos] == '\r' || file[pos] == '\t')) {
            ++pos;
        }
        while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9') {
            value = value * 10 + (file[pos] - '0');
            ++pos;
        }
    }
    ++pos; // the one whitespace byte before the samples
    const int width = values[0];
    const int height = values[1];
    const size_t channels = grey ? 1 : 3;
    if (values[2] != 255 || file.size() < pos + channels * width * height) {
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->bgr.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint8_t* p = &file[pos + i * channels];
        // PPM samples are stored R, G, B, so the outer two swap places; a grey sample is repeated
        // three times.
        picture->bgr[3 * i] = grey ? p[0] : p[2];
        picture->bgr[3 * i + 1] = grey ? p[0] : p[1];
        picture->bgr[3 * i + 2] = p[0];
    }
    return true;
}

int DecodeOnce(const Bytes& jpeg, uint8_t* out, int outSize, int* width, int* height, uint32_t cpuPath)
{
    // An exactly sized copy: a read past the input is a read past the allocation.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[jpeg.empty() ? 1 : jpeg.size()]);
    if (!jpeg.empty()) {
        std::memcpy(exact.get(), jpeg.data(), jpeg.size());
    }
    auto state = NewState(cpuPath);
    return DecodeJpegFrame(static_cast<int>(jpeg.size()), exact.get(), out, outSize, width, height, kJpegOutBgr24,
                           state.get());
}

// The result of the probing call is ignored, as only the dimensions matter there. For a 64 x 32
// frame the buffer has 6144 bytes, and an outSizeDelta of -1 makes it one byte too small.
Decoded Decode(const Bytes& jpeg, uint32_t cpuPath, int outSizeDelta)
{
    Decoded decoded;
    uint8_t probe[1] = {};
    int width = 0;
    int height = 0;
    DecodeOnce(jpeg, probe, 0, &width, &height, cpuPath);
    const long long size = static_cast<long long>(width) * height * 3 + outSizeDelta;
    // Without usable dimensions, or above 2^28 bytes, the result comes from a call with output
    // size 0 and out stays empty. The limit keeps a damaged header from causing a huge allocation.
    if (width <= 0 || height <= 0 || size <= 0 || size > (1 << 28)) {
        decoded.result = DecodeOnce(jpeg, probe, 0, &decoded.width, &decoded.height, cpuPath);
        return decoded;
    }
    // Bytes the decoder does not write stay zero, so outputs of different code paths can be
    // compared whole.
    decoded.out.assign(static_cast<size_t>(size), 0);
    decoded.result =
        DecodeOnce(jpeg, decoded.out.data(), static_cast<int>(size), &decoded.width, &decoded.height, cpuPath);
    return decoded;
}

// Calls jpeg::DecodeFrame directly instead of DecodeJpegFrame to get at its code. If the
// dimensions are unusable, the code of the probing call is the answer.
int DecodeCode(const Bytes& jpeg, uint32_t cpuPath)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[jpeg.empty() ? 1 : jpeg.size()]);
    if (!jpeg.empty()) {
        std::memcpy(exact.get(), jpeg.data(), jpeg.size());
    }
    uint8_t probe[1] = {};
    int width = 0;
    int height = 0;
    auto state = NewState(cpuPath);
    const int size = static_cast<int>(jpeg.size());
    int code = jpeg::DecodeFrame(size, exact.get(), probe, 0, &width, &height, kJpegOutBgr24, state.get());
    const long long outSize = static_cast<long long>(width) * height * 3;
    if (width <= 0 || height <= 0 || outSize > (1 << 28)) {
        return code;
    }
    std::vector<uint8_t> out(static_cast<size_t>(outSize));
    // The probe has already used the first state, so the real decode starts from a new one.
    state = NewState(cpuPath);
    code = jpeg::DecodeFrame(size, exact.get(), out.data(), static_cast<int>(outSize), &width, &height, kJpegOutBgr24,
                             state.get());
    return code;
}

// Different sizes or empty input give 256, more than two bytes can differ by, so a limit on
// largest fails. The mean stays 0 in that case and says nothing by itself.
Difference Compare(const Bytes& a, const Bytes& b)
{
    Difference d;
    if (a.size() != b.size() || a.empty()) {
        d.largest = 256;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int diff = std::abs(a[i] - b[i]);
        d.largest = diff > d.largest ? diff : d.largest;
        sum += diff;
    }
    d.mean = sum / static_cast<double>(a.size());
    return d;
}

namespace
{

// Start, end and restart markers and 0x01 stand alone; the others are followed by a two-byte
// length.
bool HasLength(uint8_t marker)
{
    return !(marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01);
}

} // namespace

// Every input byte lands in exactly one piece, in order, so JoinJpeg restores the input. A 0xFF
// before 0x00 or another 0xFF counts as data, not as a marker.
std::vector<Piece> SplitJpeg(const Bytes& jpeg)
{
    std::vector<Piece> pieces;
    size_t i = 0;
    while (i < jpeg.size()) {
        if (jpeg[i] == 0xFF && i + 1 < jpeg.size() && jpeg[i + 1] != 0x00 && jpeg[i + 1] != 0xFF) {
            const uint8_t marker = jpeg[i + 1];
            size_t end = i + 2;
            if (HasLength(marker) && end + 2 <= jpeg.size()) {
                // The length counts its own two bytes but not the marker: a restart interval
                // segment with length 4 makes a piece of 6 bytes.
                end += (static_cast<size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
            }
            // A length that points past the end of the file gives a shortened piece.
            end = end < jpeg.size() ? end : jpeg.size();
            Piece piece;
            piece.marker = marker;
            piece.bytes.assign(jpeg.begin() + static_cast<long>(i), jpeg.begin() + static_cast<long>(end));
            pieces.push_back(piece);
            i = end;
            continue;
        }
        // Data bytes gather in one piece until a marker comes, so restart markers divide a scan
        // into several data pieces.
        if (pieces.empty() || pieces.back().marker != 0) {
            pieces.push_back(Piece{});
        }
        pieces.back().bytes.push_back(jpeg[i]);
        ++i;
    }
    return pieces;
}

Bytes JoinJpeg(const std::vector<Piece>& pieces)
{
    Bytes out;
    for (const Piece& piece : pieces) {
        out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    return out;
}

// Walks whole pieces, so a byte pair inside a segment's body is not mistaken for a marker. The
// offset is the sum of the piece sizes passed, and occurrence only counts down on a match.
long FindMarker(const Bytes& jpeg, uint8_t marker, int occurrence)
{
    long offset = 0;
    for (const Piece& piece : SplitJpeg(jpeg)) {
        if (piece.marker == marker && occurrence-- == 0) {
            return offset;
        }
        offset += static_cast<long>(piece.bytes.size());
    }
    return -1;
}

HuffmanCodes StandardTable(bool ac, int slot)
{
    const jpeg::StandardHuffmanTable& codes =
        ac ? (slot == 0 ? jpeg::StandardAcLuminance() : jpeg::StandardAcChrominance())
           : (slot == 0 ? jpeg::StandardDcLuminance() : jpeg::StandardDcChrominance());
    HuffmanCodes table;
    // The source counts are indexed by code length, so length 1 is entry 1 there and entry 0 here.
    std::memcpy(table.counts, codes.counts + 1, 16);
    table.symbols.assign(codes.values, codes.values + codes.valueCount);
    return table;
}

// Writes the low count bits, highest first; bits above them are ignored. Bits that do not fill a
// byte wait in the accumulator for the next call.
void BitWriter::Put(uint32_t bits, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        accumulator_ = (accumulator_ << 1) | ((bits >> i) & 1);
        if (++count_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(accumulator_));
            // A zero after 0xFF tells a decoder that this is data and not the start of a marker.
            if (accumulator_ == 0xFF) {
                bytes_.push_back(0x00);
            }
            accumulator_ = 0;
            count_ = 0;
        }
    }
}

// Finds the code by counting through the table instead of building a lookup. With the table of
// EncodeLossless, lengths 1 to 4 are empty and code stays 0, so symbol 3 is written as 00011.
void BitWriter::PutSymbol(const HuffmanCodes& table, uint8_t symbol)
{
    // Canonical codes: consecutive within a length, doubled from one length to the next.
    uint32_t code = 0;
    size_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.counts[length - 1]; ++i, ++index, ++code) {
            if (table.symbols[index] == symbol) {
                Put(code, length);
                return;
            }
        }
        code <<= 1;
    }
    std::abort(); // the symbol is not in the table
}

// Negative values are written as value + 2^size - 1, whose top bit is 0: with size 3, 5 gives 101
// and -5 gives 2, or 010. The size must be the value's MagnitudeCategory, or the decoder reads
// back another number.
void BitWriter::PutMagnitude(int32_t value, int size)
{
    if (size == 0) {
        return;
    }
    const uint32_t bits = value >= 0 ? static_cast<uint32_t>(value) : static_cast<uint32_t>(value + (1 << size) - 1);
    Put(bits, size);
}

// The bytes are returned as a copy and kept, so separate stretches of data each need a new
// BitWriter.
Bytes BitWriter::Finish()
{
    if (count_ > 0) {
        // Goes through Put so that a last byte padded to 0xFF is stuffed too.
        Put(0xFF, 8 - count_);
    }
    return bytes_;
}

// The number of bits in the absolute value: 0 gives 0, 1 gives 1, -5 gives 3 and 255 gives 8.
int MagnitudeCategory(int32_t value)
{
    uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    int size = 0;
    while (magnitude != 0) {
        ++size;
        magnitude >>= 1;
    }
    return size;
}

JpegWriter& JpegWriter::Soi()
{
    return Raw({0xFF, 0xD8});
}

JpegWriter& JpegWriter::Eoi()
{
    return Raw({0xFF, 0xD9});
}

// The length field includes itself but not the marker. It has 16 bits, so a body may hold at most
// 65533 bytes.
JpegWriter& JpegWriter::Segment(uint8_t marker, const Bytes& body)
{
    const size_t length = body.size() + 2;
    Raw({0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    return Raw(body);
}

JpegWriter& JpegWriter::Raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// A dcValue of 0 means that the first entry is like the rest. Without sixteenBit only the low byte
// of each value is written, so values above 255 need it.
JpegWriter& JpegWriter::Quant(int id, uint16_t value, bool sixteenBit, uint16_t dcValue)
{
    Bytes body = {static_cast<uint8_t>((sixteenBit ? 0x10 : 0x00) | id)};
    for (int k = 0; k < 64; ++k) {
        const uint16_t q = (k == 0 && dcValue != 0) ? dcValue : value;
        if (sixteenBit) {
            body.push_back(static_cast<uint8_t>(q >> 8));
        }
        body.push_back(static_cast<uint8_t>(q));
    }
    return Segment(0xDB, body);
}

JpegWriter& JpegWriter::Frame(uint8_t marker, int precision, int width, int height,
                              const std::vector<Component>& components)
{
    // Height comes before width in the segment, the reverse of the parameters.
    Bytes body = {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
                  static_cast<uint8_t>(height),    static_cast<uint8_t>(width >> 8),
                  static_cast<uint8_t>(width),     static_cast<uint8_t>(components.size())};
    for (const Component& c : components) {
        body.push_back(c.id);
        body.push_back(static_cast<uint8_t>((c.h << 4) | c.v));
        body.push_back(c.quant);
    }
    return Segment(marker, body);
}

// Class 0 is a DC table and 1 an AC table. The decoder finds out how many symbols follow from the
// sum of the 16 counts, so the two must agree.
JpegWriter& JpegWriter::Huffman(int tableClass, int id, const HuffmanCodes& codes)
{
    Bytes body = {static_cast<uint8_t>((tableClass << 4) | id)};
    body.insert(body.end(), codes.counts, codes.counts + 16);
    body.insert(body.end(), codes.symbols.begin(), codes.symbols.end());
    return Segment(0xC4, body);
}

JpegWriter& JpegWriter::StandardHuffman()
{
    for (int slot = 0; slot < 2; ++slot) {
        Huffman(0, slot, StandardTable(false, slot));
        Huffman(1, slot, StandardTable(true, slot));
    }
    return *this;
}

// The last four values are written as given. A baseline scan passes 0, 63, 0, 0, while a lossless
// one carries its predictor in ss and its point transform in al.
JpegWriter& JpegWriter::Scan(const std::vector<ScanComponent>& components, int ss, int se, int ah, int al)
{
    Bytes body = {static_cast<uint8_t>(components.size())};
    for (const ScanComponent& c : components) {
        body.push_back(c.id);
        body.push_back(static_cast<uint8_t>((c.dc << 4) | c.ac));
    }
    body.push_back(static_cast<uint8_t>(ss));
    body.push_back(static_cast<uint8_t>(se));
    body.push_back(static_cast<uint8_t>((ah << 4) | al));
    return Segment(0xDA, body);
}

JpegWriter& JpegWriter::RestartInterval(int interval)
{
    return Segment(0xDD, {static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval)});
}

JpegWriter& JpegWriter::Adobe(uint8_t transform)
{
    return Segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform});
}

// DC values are coded as differences from the component's previous block, so zeros after the first
// block repeat its level. In an interleaved scan firstDc therefore reaches only the first
// component; the others stay at zero.
Bytes FlatBlocks(int blocks, int32_t firstDc)
{
    const HuffmanCodes dc = StandardTable(false, 0);
    const HuffmanCodes ac = StandardTable(true, 0);
    BitWriter bits;
    for (int i = 0; i < blocks; ++i) {
        const int32_t diff = i == 0 ? firstDc : 0;
        const int size = MagnitudeCategory(diff);
        bits.PutSymbol(dc, static_cast<uint8_t>(size));
        bits.PutMagnitude(diff, size);
        bits.PutSymbol(ac, 0x00); // end of block
    }
    return bits.Finish();
}

std::vector<JpegWriter::Component> Components422()
{
    std::vector<JpegWriter::Component> components(3);
    components[0] = JpegWriter::Component{1, 2, 1, 0};
    components[1] = JpegWriter::Component{2, 1, 1, 0};
    components[2] = JpegWriter::Component{3, 1, 1, 0};
    return components;
}

// A scan of a single component is not interleaved, so its unit is one block whatever its sampling
// factors. Components422 gives 2 + 1 + 1 = 4.
int BlocksPerMcu(const FlatFrame& frame)
{
    if (frame.components.size() == 1) {
        return 1;
    }
    int blocks = 0;
    for (const JpegWriter::Component& c : frame.components) {
        blocks += c.h * c.v;
    }
    return blocks;
}

// Rounds up to whole units on both axes. The default 64 x 32 frame has units of 16 x 8, so 4 x 4 =
// 16 of them.
int McuCount(const FlatFrame& frame)
{
    int hMax = 1;
    int vMax = 1;
    for (const JpegWriter::Component& c : frame.components) {
        hMax = c.h > hMax ? c.h : hMax;
        vMax = c.v > vMax ? c.v : vMax;
    }
    if (frame.components.size() == 1) {
        hMax = 1;
        vMax = 1;
    }
    return ((frame.width + 8 * hMax - 1) / (8 * hMax)) * ((frame.height + 8 * vMax - 1) / (8 * vMax));
}

// The number of coded blocks must match what the header implies: 16 units of 4 blocks make 64 for
// the default frame. Changing the sampling factors changes both through McuCount and BlocksPerMcu.
Bytes MakeFlatFrame(const FlatFrame& frame)
{
    JpegWriter writer;
    writer.Soi();
    // Transform 0 is a real value and is written; only a negative one leaves the segment out.
    if (frame.adobeTransform >= 0) {
        writer.Adobe(static_cast<uint8_t>(frame.adobeTransform));
    }
    writer.Quant(0, frame.quant, frame.quant > 255).StandardHuffman();
    writer.Frame(0xC0, 8, frame.width, frame.height, frame.components);
    std::vector<JpegWriter::ScanComponent> scan;
    for (const JpegWriter::Component& c : frame.components) {
        scan.push_back({c.id, 0, 0});
    }
    writer.Scan(scan, 0, 63, 0, 0);
    writer.Raw(FlatBlocks(McuCount(frame) * BlocksPerMcu(frame), frame.firstDc));
    writer.Eoi();
    return writer.bytes();
}

// Predicts each sample from its neighbours and codes the difference. Prediction works on samples
// already shifted by the point transform, as the decoder has only those. Samples must hold width x
// height values, row by row.
Bytes EncodeLossless(const LosslessImage& image)
{
    // Sizes 0..16 each coded in 5 bits.
    HuffmanCodes table;
    // Entry 4 is code length 5, whose 32 codes have room for the 17 sizes.
    table.counts[4] = 17;
    for (int size = 0; size <= 16; ++size) {
        table.symbols.push_back(static_cast<uint8_t>(size));
    }
    const int shift = image.pointTransform;
    const int width = image.width;
    auto sample = [&](int x, int y) { return static_cast<int32_t>(image.samples[y * width + x] >> shift); };

    JpegWriter writer;
    writer.Soi().Huffman(0, 0, table);
    if (image.restartRows > 0) {
        // The interval counts samples, since with one component each sample is a unit: 2 rows of
        // 24 make 48.
        writer.RestartInterval(image.restartRows * width);
    }
    writer.Frame(0xC3, image.precision, width, image.height, {{1, 1, 1, 0}});
    writer.Scan({{1, 0, 0}}, image.predictor, 0, 0, shift);
    BitWriter bits;
    int firstRow = 0;
    int restarts = 0;
    for (int y = 0; y < image.height; ++y) {
        if (image.restartRows > 0 && y > 0 && y % image.restartRows == 0) {
            // The padding has to come before the marker, and the new BitWriter keeps the finished
            // interval from being written twice.
            writer.Raw(bits.Finish());
            bits = BitWriter();
            // Restart markers run from 0xD0 to 0xD7 and then start over.
            writer.Raw({0xFF, static_cast<uint8_t>(0xD0 + (restarts++ & 7))});
            // Prediction starts afresh after a restart, so this row must not look at the one
            // above.
            firstRow = y;
        }
        for (int x = 0; x < width; ++x) {
            int32_t prediction;
            if (y == firstRow) {
                // The first sample of an interval is predicted as half the shifted range: 128 at 8
                // bits, 256 at 12 bits with a transform of 3. The rest of the row uses the left
                // neighbour, whichever predictor is chosen.
                prediction = x == 0 ? (1 << (image.precision - shift - 1)) : sample(x - 1, y);
            } else if (x == 0) {
                // With no left neighbour, the sample above serves for every predictor.
                prediction = sample(0, y - 1);
            } else {
                const int32_t ra = sample(x - 1, y);
                const int32_t rb = sample(x, y - 1);
                const int32_t rc = sample(x - 1, y - 1);
                switch (image.predictor) {
                case 1: prediction = ra; break;
                case 2: prediction = rb; break;
                case 3: prediction = rc; break;
                case 4: prediction = ra + rb - rc; break;
                // The shift rounds down, not towards zero: a difference of -3 contributes -2.
                case 5: prediction = ra + ((rb - rc) >> 1); break;
                case 6: prediction = rb + ((ra - rc) >> 1); break;
                default: prediction = (ra + rb) >> 1; break;
                }
            }
            // The difference modulo 2^16, as a signed value.
            int32_t diff = static_cast<int16_t>(static_cast<uint16_t>(sample(x, y) - prediction));
            // The only 16-bit value of size 16. That size has no magnitude bits after its symbol,
            // so PutMagnitude is skipped.
            if (diff == -32768) {
                bits.PutSymbol(table, 16);
                continue;
            }
            const int size = MagnitudeCategory(diff);
            bits.PutSymbol(table, static_cast<uint8_t>(size));
            bits.PutMagnitude(diff, size);
        }
    }
    writer.Raw(bits.Finish());
    writer.Eoi();
    return writer.bytes();
}

std::unique_ptr<JpegDecoderState> NewState(uint32_t cpuPath)
{
    auto state = std::make_unique<JpegDecoderState>();
    std::memset(state.get(), 0, sizeof(JpegDecoderState));
    // Set after the memset, which would wipe it.
    state->cpuPath = cpuPath;
    return state;
}

} // namespace jpegtest
