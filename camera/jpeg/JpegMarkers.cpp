// The marker loop: finding markers and reading every marker segment, each only after its
// length was checked against the bytes that are left.
#include <cstring>

#include "JpegInternal.h"

namespace jpeg
{

namespace
{

// The body of one marker segment (after its two length bytes).
struct Segment
{
    // Points into the input buffer, so it is valid no longer than that buffer.
    const uint8_t* data;
    uint32_t length;
};

// The stored length counts its own two bytes, so 2 means an empty body. The read position moves
// past the segment only on success.
int ReadSegment(JpegDecoderState& s, Segment* segment)
{
    // Cannot wrap: NextMarker leaves the read position at the input size at most.
    const uint32_t left = s.inputSize - s.readPos;
    if (left < 2) {
        return kInputEnded;
    }
    const uint32_t length = ReadBe16(s.input + s.readPos);
    if (length < 2) {
        return kBadLength;
    }
    if (length > left) {
        return kInputEnded;
    }
    segment->data = s.input + s.readPos + 2;
    segment->length = length - 2;
    s.readPos += length;
    return kOk;
}

// Finds the next marker from the read position on. *markerPos is the offset of the
// 0xFF before the marker code; the read position ends up after the code.
int NextMarker(JpegDecoderState& s, uint8_t* marker, uint32_t* markerPos)
{
    const uint8_t* in = s.input;
    const uint32_t size = s.inputSize;
    uint32_t i = s.readPos;
    for (;;) {
        while (i < size && in[i] != 0xFF) {
            ++i;
        }
        // A marker may be preceded by several 0xFF fill bytes. For 12 FF FF D8 from offset 0, the
        // code is found at 3, *markerPos is 2 and the read position becomes 4.
        while (i < size && in[i] == 0xFF) {
            ++i;
        }
        // Also reached when the input ends in 0xFF with no code after it.
        if (i >= size) {
            s.readPos = size;
            return kInputEnded;
        }
        if (in[i] == 0x00) {
            ++i; // stuffed zero: no marker
            continue;
        }
        *marker = in[i];
        *markerPos = i - 1;
        s.readPos = i + 1;
        return kOk;
    }
}

// Names the layout from the sampling factors. Unlisted layouts of three or four components are
// reported as kJpegSamplingOther, not as an error; *result fails only for a single component that
// is not 1x1.
uint8_t SamplingClass(const JpegDecoderState& s, int* result)
{
    const JpegComponent* c = s.components;
    auto is = [c](int i, int h, int v) { return c[i].h == h && c[i].v == v; };
    *result = kOk;
    switch (s.componentCount) {
    case 1:
        if (!is(0, 1, 1)) {
            *result = kBadSampling;
        }
        return kJpegSampling444;
    case 3:
        if (is(1, 1, 1) && is(2, 1, 1)) {
            if (is(0, 1, 1)) return kJpegSampling444;
            if (is(0, 2, 1)) return kJpegSampling422;
            if (is(0, 2, 2)) return kJpegSampling420;
        }
        return kJpegSamplingOther;
    case 4:
        // The fourth component must have the factors of the first, because ParseFrameHeader gives
        // upsampling factors of 2 to components 1 and 2 alone.
        if (is(1, 1, 1) && is(2, 1, 1)) {
            if (is(0, 1, 1) && is(3, 1, 1)) return kJpegSampling444;
            if (is(0, 2, 1) && is(3, 2, 1)) return kJpegSampling422;
            if (is(0, 2, 2) && is(3, 2, 2)) return kJpegSampling420;
        }
        return kJpegSamplingOther;
    default: return kJpegSampling444;
    }
}

// Fills in the frame fields as it goes, so after an error the state may be partly written;
// frameSeen is already set when the later checks run. The marker loop gives up on the error.
int ParseFrameHeader(JpegDecoderState& s, const Segment& seg, uint8_t marker)
{
    const uint8_t* d = seg.data;
    const bool lossless = marker == kMarkerSof3;
    // The six fixed bytes must be present before d[0] to d[5] are read.
    if (seg.length < 6) {
        return kBadLength;
    }
    const uint8_t precision = d[0];
    if (!lossless && precision != 8) {
        return kNotSupported;
    }
    if (lossless && (precision < 2 || precision > 16)) {
        return kBadFrame;
    }
    s.precision = precision;
    s.height = ReadBe16(d + 1);
    s.width = ReadBe16(d + 3);
    s.frameSeen = 1;
    const uint32_t count = d[5];
    if (count > kJpegMaxComponents) {
        return kBadFrame;
    }
    if (lossless && count != 1) {
        return kNotSupported;
    }
    // The length must match the count exactly: three components need 8 + 9 = 17 bytes, counting
    // the two length bytes. This is what makes the component loop below stay within the segment.
    if (seg.length + 2 != 8 + 3 * count) {
        return kBadLength;
    }
    if (s.width == 0) {
        return kBadFrame;
    }
    if (s.height == 0) {
        return kNotSupported; // height given later by a DNL segment
    }
    s.componentCount = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        JpegComponent& c = s.components[i];
        const uint8_t* p = d + 6 + 3 * i;
        c.id = p[0];
        c.index = static_cast<uint8_t>(i);
        // Both factors share a byte: 0x21 means h = 2 and v = 1.
        c.h = static_cast<uint8_t>(p[1] >> 4);
        c.v = static_cast<uint8_t>(p[1] & 15);
        c.quantSelector = p[2];
        // Zero factors would give a component no blocks, and selectors are held to the ids 0 to 3
        // that ParseQuantTables accepts.
        if (c.h == 0 || c.v == 0 || c.quantSelector > 3) {
            return kBadFrame;
        }
    }
    int result = kOk;
    s.samplingClass = SamplingClass(s, &result);
    if (result != kOk) {
        return result;
    }
    // Needs samplingClass, hence a second loop. In 4:2:0 components 1 and 2 get 2 and 2, in 4:2:2
    // they get 2 and 1, and the others stay at 1.
    for (uint32_t i = 0; i < count; ++i) {
        JpegComponent& c = s.components[i];
        const bool chroma = i == 1 || i == 2;
        c.upH = (chroma && (s.samplingClass == kJpegSampling422 || s.samplingClass == kJpegSampling420)) ? 2 : 1;
        c.upV = (chroma && s.samplingClass == kJpegSampling420) ? 2 : 1;
    }
    s.mode = lossless ? kJpegModeLossless : (marker == kMarkerSof2 ? kJpegModeProgressive : kJpegModeSequential);
    return kOk;
}

// One segment may hold several tables back to back; the loop runs until its length is used up
// exactly. A later table with the same class and id replaces the earlier one.
int ParseHuffmanTables(JpegDecoderState& s, const Segment& seg)
{
    const uint8_t* d = seg.data;
    uint32_t left = seg.length;
    while (left > 0) {
        // 17 is the class and id byte plus the sixteen counts, one for each code length.
        if (left < 17) {
            return kBadHuffmanTable;
        }
        const uint32_t tableClass = d[0] >> 4;
        const uint32_t id = d[0] & 15;
        uint32_t total = 0;
        for (int i = 1; i <= 16; ++i) {
            total += d[i];
        }
        // Keeps the copy below inside both the 256 possible symbols and the segment. The
        // subtraction cannot wrap, as left is at least 17 here.
        if (total > 256 || total > left - 17) {
            return kBadHuffmanTable;
        }
        if (id > 3) {
            return kBadHuffmanTable;
        }
        const bool ac = tableClass != 0;
        JpegHuffmanTable& table = ac ? s.acTables[id] : s.dcTables[id];
        // counts is indexed by code length from 1 to 16, so slot 0 holds no codes.
        table.counts[0] = 0;
        std::memcpy(table.counts + 1, d + 1, 16);
        // Clears the symbols of an earlier table that a shorter new one would leave behind.
        std::memset(table.values, 0, sizeof(table.values));
        std::memcpy(table.values, d + 17, total);
        // Cleared before building, since the old contents are already overwritten and a failed
        // build must not leave the old flag standing.
        table.defined = 0;
        const int result = BuildHuffmanTable(table, ac);
        if (result != kOk) {
            return result;
        }
        d += 17 + total;
        left -= 17 + total;
    }
    return kOk;
}

// Like the Huffman tables, several may follow each other in one segment: a body of 130 bytes holds
// two tables of 8-bit values.
int ParseQuantTables(JpegDecoderState& s, const Segment& seg)
{
    const uint8_t* d = seg.data;
    uint32_t left = seg.length;
    while (left > 0) {
        const uint32_t precision = d[0] >> 4;
        const uint32_t id = d[0] & 15;
        if (id > 3) {
            return kBadQuantTable;
        }
        // One byte for precision and id, then 64 values of one or two bytes: 65 or 129 in all.
        const uint32_t bytes = 1 + (precision != 0 ? 128 : 64);
        if (left < bytes) {
            return kBadQuantTable;
        }
        JpegQuantTable& table = s.quant[id];
        table.precision = static_cast<uint8_t>(precision);
        for (int k = 0; k < 64; ++k) {
            const uint16_t value = precision != 0 ? static_cast<uint16_t>(ReadBe16(d + 1 + 2 * k)) : d[1 + k];
            // The values arrive in zigzag order and are kept both that way and in natural order.
            table.zigzag[k] = value;
            table.natural[kZigzag.natural[k]] = value;
        }
        table.defined = 1;
        d += bytes;
        left -= bytes;
    }
    return kOk;
}

// Only stores the interval. ParseScanHeader copies it to restartsToGo, so it takes effect at the
// next scan header.
int ParseRestartInterval(JpegDecoderState& s, const Segment& seg)
{
    if (seg.length != 2) {
        return kBadLength;
    }
    s.restartInterval = ReadBe16(seg.data);
    return kOk;
}

// An Adobe segment decides by its transform value; without one the component count does. Four
// components are therefore CMYK with transform 0, but of unknown colour space when there is no
// Adobe segment.
uint8_t ScanColourSpace(const JpegDecoderState& s)
{
    const uint8_t count = s.componentCount;
    if (s.adobePresent) {
        switch (s.adobeTransform) {
        case 1: return kJpegColourYCbCr;
        case 2: return kJpegColourYcck;
        case 0:
            return count == 1   ? kJpegColourGrey
                   : count == 3 ? kJpegColourRgb
                   : count == 4 ? kJpegColourCmyk
                                : kJpegColourUnknown;
        default: return kJpegColourUnknown;
        }
    }
    // With a JFIF marker or without one alike.
    return count == 1 ? kJpegColourGrey : count == 3 ? kJpegColourYCbCr : kJpegColourUnknown;
}

// Checks the spectral selection and successive approximation of a scan for the mode.
int CheckScanParameters(const JpegDecoderState& s)
{
    // The same four fields mean different things by mode: in a lossless scan ss is the predictor
    // and al the point transform, elsewhere ss to se is the coefficient band.
    switch (s.mode) {
    case kJpegModeLossless:
        if (s.ss < 1 || s.ss > 7 || s.al >= s.precision) {
            return kBadScan; // predictor 1..7, point transform below the precision
        }
        return kOk;
    case kJpegModeProgressive:
        // A refinement pass adds exactly one bit: ah = 2 must come with al = 1. With ah = 0 it is
        // a first pass and al is free up to 13.
        if (s.se > 63 || s.ss > s.se || s.al > 13 || (s.ah != 0 && s.ah != s.al + 1)) {
            return kBadScan;
        }
        if (s.ss == 0) {
            if (s.se != 0) {
                return kBadScan; // DC and AC coefficients never share a scan
            }
            if (s.scanComponentCount != s.componentCount) {
                return kNotSupported; // DC scans hold every component
            }
        } else if (s.scanComponentCount != 1) {
            return kBadScan; // AC scans hold one component
        }
        return kOk;
    default:
        if (s.se > 63 || s.ss > s.se || s.ah > 13 || s.al > 13) {
            return kBadScan;
        }
        return kOk;
    }
}

// Matches the scan's components to those of the frame, then stores the scan parameters and resets
// the restart state. The frame header must have been read before, as ids, mode and precision come
// from it.
int ParseScanHeader(JpegDecoderState& s, const Segment& seg)
{
    const uint8_t* d = seg.data;
    if (seg.length < 1) {
        return kBadLength;
    }
    const uint32_t count = d[0];
    if (count < 1 || count > kJpegMaxComponents) {
        return kBadScan;
    }
    if (s.mode != kJpegModeProgressive && count != s.componentCount) {
        return kNotSupported; // every frame component in the one scan
    }
    // Three components need 6 + 6 = 12 bytes, counting the length bytes. After this check the
    // selector pairs and the three parameter bytes can be read without further tests.
    if (seg.length + 2 != 6 + 2 * count) {
        return kBadLength;
    }
    // One bit per frame component, to refuse a scan that names the same one twice.
    uint32_t seen = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t id = d[1 + 2 * i];
        const uint8_t tables = d[2 + 2 * i];
        int index = -1;
        // If two frame components share an id, the first is taken.
        for (int c = 0; c < s.componentCount; ++c) {
            if (s.components[c].id == id) {
                index = c;
                break;
            }
        }
        if (index < 0) {
            return kBadComponentId;
        }
        // Table selectors index dcTables and acTables directly, so they are limited to 3, the
        // highest id ParseHuffmanTables stores.
        if ((seen & (1u << index)) != 0 || (tables >> 4) > 3 || (tables & 15) > 3) {
            return kBadScan;
        }
        seen |= 1u << index;
        JpegComponent& c = s.components[index];
        c.dcSelector = static_cast<uint8_t>(tables >> 4);
        c.acSelector = static_cast<uint8_t>(tables & 15);
        s.scanComponents[i] = static_cast<uint8_t>(index);
    }
    s.scanComponentCount = static_cast<uint8_t>(count);
    // AC scans hold a single component, which DecodeAcScan finds here.
    s.scanComponent = s.scanComponents[0];
    const uint8_t* p = d + 1 + 2 * count;
    s.ss = p[0];
    s.se = p[1];
    s.ah = static_cast<uint8_t>(p[2] >> 4);
    s.al = static_cast<uint8_t>(p[2] & 15);
    const int result = CheckScanParameters(s);
    if (result != kOk) {
        return result;
    }
    // Worked out at the scan, not at the frame header, because an Adobe segment may stand between
    // the two.
    s.colourSpace = ScanColourSpace(s);
    // Restart counting begins anew with each scan, whatever markers were passed before.
    s.restartsToGo = s.restartInterval;
    s.expectedRestart = 0;
    // Adds back the two length bytes that ReadSegment took off.
    s.sosLength = seg.length + 2;
    return kOk;
}

bool HasPrefix(const Segment& seg, const char* prefix, uint32_t prefixLength)
{
    // The length is tested first, so memcmp never reads past a short segment.
    return seg.length >= prefixLength && std::memcmp(seg.data, prefix, prefixLength) == 0;
}

// Reads the JFIF or JFXX fields. A segment with another prefix, or too short for its fields, is
// passed over without an error.
void ParseApp0(JpegDecoderState& s, const Segment& seg)
{
    const uint8_t* d = seg.data;
    // The last byte read is d[13], hence 14.
    if (HasPrefix(seg, "JFIF\0", 5) && seg.length >= 14) {
        s.jfifPresent = 1;
        s.jfifVersion = static_cast<uint16_t>(ReadBe16(d + 5));
        s.jfifUnits = d[7];
        s.jfifDensityX = static_cast<uint16_t>(ReadBe16(d + 8));
        s.jfifDensityY = static_cast<uint16_t>(ReadBe16(d + 10));
        s.jfifThumbWidth = d[12];
        s.jfifThumbHeight = d[13];
    } else if (HasPrefix(seg, "JFXX\0", 5) && seg.length >= 6) {
        s.jfxxPresent = 1;
        s.jfxxExtension = d[5];
    }
}

void ParseApp14(JpegDecoderState& s, const Segment& seg)
{
    const uint8_t* d = seg.data;
    // No zero byte follows the name: the version starts at d[5]. The last byte read is d[11],
    // hence 12.
    if (HasPrefix(seg, "Adobe", 5) && seg.length >= 12) {
        s.adobePresent = 1;
        s.adobeVersion = static_cast<uint16_t>(ReadBe16(d + 5));
        s.adobeFlags0 = static_cast<uint16_t>(ReadBe16(d + 7));
        s.adobeFlags1 = static_cast<uint16_t>(ReadBe16(d + 9));
        s.adobeTransform = d[11];
    }
}

} // namespace

// Runs in two phases over the same state. Header mode reads segments up to the first scan header
// and stops; Decode mode starts at that scan header again and goes on through the scans until the
// picture is done, the end marker comes or something fails.
int RunJpegMarkerLoop(JpegDecoderState& s, LoopMode mode)
{
    for (;;) {
        uint8_t marker = 0;
        uint32_t markerPos = 0;
        int result = NextMarker(s, &marker, &markerPos);
        if (result != kOk) {
            return result;
        }
        s.marker = marker;
        // These markers have no length field, so ReadSegment must not be called for them. The same
        // holds for the restart and end markers below.
        if (marker == kMarkerSoi || marker == kMarkerTem) {
            continue;
        }
        if (marker >= kMarkerRst0 && marker <= kMarkerRst7) {
            // A restart marker met between segments still advances the expected number, which goes
            // from 7 back to 0.
            s.expectedRestart = static_cast<uint8_t>((s.expectedRestart + 1) & 7);
            continue;
        }
        // Returns kOk even when no frame or scan was found; in Header mode ParseJpegHeader checks
        // for the frame afterwards.
        if (marker == kMarkerEoi) {
            return kOk;
        }
        Segment seg{};
        result = ReadSegment(s, &seg);
        if (result != kOk) {
            return result;
        }
        switch (marker) {
        case kMarkerSof0:
        case kMarkerSof1:
        case kMarkerSof2:
        case kMarkerSof3:
            // A frame header after the first scan would change the frame under the
            // buffers its scans are decoded into.
            result = mode == LoopMode::Decode ? kBadFrame : ParseFrameHeader(s, seg, marker);
            break;
        case kMarkerDht: result = ParseHuffmanTables(s, seg); break;
        case kMarkerDqt: result = ParseQuantTables(s, seg); break;
        case kMarkerDri: result = ParseRestartInterval(s, seg); break;
        case kMarkerSos: {
            result = ParseScanHeader(s, seg);
            if (result != kOk) {
                return result;
            }
            if (mode == LoopMode::Header) {
                // Put back to the 0xFF of the scan marker, so that the Decode pass finds it and
                // parses the scan header again.
                s.readPos = markerPos;
                return kOk;
            }
            bool pictureDone = false;
            result = DecodeScan(s, &pictureDone);
            // When a scan succeeds but the picture is not done, the loop goes on to the next
            // marker, as between progressive scans.
            if (result == kOk && pictureDone) {
                return kOk;
            }
            break;
        }
        case kMarkerApp0: ParseApp0(s, seg); break;
        case kMarkerApp14: ParseApp14(s, seg); break;
        case kMarkerCom:
            // Points into the input without a copy; a later comment replaces an earlier one.
            s.comment = seg.data;
            s.commentLength = seg.length;
            break;
        default:
            // Hierarchical and arithmetic-coded frame headers (SOF5-SOF7, SOF9-SOF11,
            // SOF13-SOF15) and every other segment: skipped by their length.
            break;
        }
        if (result != kOk) {
            return result;
        }
    }
}

// Runs the loop in Header mode, then derives the MCU grid and the size of each component, which
// the scan decoders use for their loops and block positions.
int ParseJpegHeader(JpegDecoderState& s)
{
    int result = RunJpegMarkerLoop(s, LoopMode::Header);
    if (result != kOk) {
        return result;
    }
    // The loop can succeed without a frame header, or with one that lists zero components.
    if (!s.frameSeen || s.componentCount == 0) {
        return kBadFrame;
    }
    // In lossless mode an MCU is one sample, so the padded size equals the picture size.
    if (s.mode == kJpegModeLossless) {
        s.mcuWidth = 1;
        s.mcuHeight = 1;
    } else {
        s.mcuWidth = s.samplingClass == kJpegSampling444 ? 8 : 16;
        s.mcuHeight = s.samplingClass == kJpegSampling420 ? 16 : 8;
    }
    // Rounds up to whole MCUs: width 100 in 4:2:0 gives 7 MCUs of 16, a padded width of 112 and
    // padRight 12.
    s.mcusPerRow = (s.width + s.mcuWidth - 1) / s.mcuWidth;
    s.mcuRows = (s.height + s.mcuHeight - 1) / s.mcuHeight;
    s.paddedWidth = s.mcusPerRow * s.mcuWidth;
    s.paddedHeight = s.mcuRows * s.mcuHeight;
    s.padRight = s.paddedWidth - s.width;
    s.padBottom = s.paddedHeight - s.height;

    // Component sizes are relative to the largest factors, so all components must be looked at
    // before the first size is computed.
    uint32_t hMax = 1;
    uint32_t vMax = 1;
    for (int i = 0; i < s.componentCount; ++i) {
        hMax = s.components[i].h > hMax ? s.components[i].h : hMax;
        vMax = s.components[i].v > vMax ? s.components[i].v : vMax;
    }
    for (int i = 0; i < s.componentCount; ++i) {
        JpegComponent& c = s.components[i];
        // Rounded up too: at width 101, a component with h = 1 beside one with h = 2 is 51 samples
        // wide.
        c.width = (s.width * c.h + hMax - 1) / hMax;
        c.height = (s.height * c.v + vMax - 1) / vMax;
        // Counts blocks in whole MCUs, padding included. This can exceed what the component's own
        // width needs: 14 against 13 for a width of 100 with h = 2 and 7 MCUs.
        c.blocksWide = s.mcusPerRow * c.h;
        c.blocksHigh = s.mcuRows * c.v;
    }
    return kOk;
}

} // namespace jpeg
