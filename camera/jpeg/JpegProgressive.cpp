// Progressive Huffman scans (T.81 G.1.2): DC and AC first and refinement passes into the
// coefficients of the whole image.
#include "JpegBitReader.h"
#include "JpegScanParts.h"

namespace jpeg
{

namespace
{

// Blocks lie row by row, 64 coefficients each, with the padded blocksWide as stride. With 14
// blocks to a row, block 3 of row 2 starts at (28 + 3) * 64 = 1984.
int16_t* BlockAt(const JpegComponent& c, uint32_t by, uint32_t bx)
{
    return c.coefficients + (static_cast<size_t>(by) * c.blocksWide + bx) * 64;
}

// The stream holds differences from the component's previous DC value. lastDc keeps the sum before
// the shift by al; the coefficient gets it shifted.
bool DecodeDcFirst(JpegBitReader& br, const JpegHuffmanTable& table, JpegComponent& c, int16_t* coef, int al)
{
    const int size = DecodeSymbol(br, table);
    // The cast also catches a negative result from DecodeSymbol.
    if (static_cast<unsigned>(size) > 11) {
        return false;
    }
    const int32_t diff = size != 0 ? ReceiveExtend(br, size) : 0;
    c.lastDc = WrapToInt16(c.lastDc + diff);
    // Shifted as unsigned, because left-shifting a negative value is not defined in older C++
    // standards: -3 with al = 1 gives -6.
    coef[0] = WrapToInt16(static_cast<int32_t>(static_cast<uint32_t>(c.lastDc) << al));
    return true;
}

// One raw bit per block, no Huffman code. It is set in the two's complement value, so at al = 0 a
// one bit turns 10 into 11 and -6 into -5.
void DecodeDcRefine(JpegBitReader& br, int16_t* coef, int al)
{
    if (ReadBit(br) != 0) {
        coef[0] = WrapToInt16(static_cast<uint16_t>(coef[0]) | (1u << al));
    }
}

bool DecodeAcFirst(JpegBitReader& br, const JpegHuffmanTable& table, int16_t* coef, int ss, int se, int al)
{
    // This block lies within an earlier end-of-band run: its band stays as it is and no bits are
    // read.
    if (br.eobRun > 0) {
        --br.eobRun;
        return true;
    }
    for (int k = ss; k <= se;) {
        const int symbol = DecodeSymbol(br, table);
        if (symbol < 0) {
            return false;
        }
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size != 0) {
            // Symbol 0x23 skips two coefficients and then reads a 3-bit value for the next one.
            k += run;
            if (k > se) {
                return false;
            }
            const int32_t value = ReceiveExtend(br, size);
            coef[kZigzag.natural[k]] = WrapToInt16(static_cast<int32_t>(static_cast<uint32_t>(value) << al));
            ++k;
        } else if (run == 15) {
            // Sixteen zeros may end exactly at the end of the band, where k is se + 1.
            k += 16;
            if (k > se + 1) {
                return false;
            }
        } else {
            // Run 3 with extra bits 5 gives 8 + 5 = 13 blocks, so 12 remain after this one.
            uint32_t eobRun = 1u << run;
            if (run != 0) {
                eobRun += ReadBits(br, run);
            }
            br.eobRun = eobRun - 1; // this block is the first of the run
            break;
        }
    }
    return true;
}

// A correction bit for a coefficient that already has a value.
inline void RefineNonzero(JpegBitReader& br, int16_t& coef, int32_t p1)
{
    // The bit is read before the coefficient is tested, as it is in the stream either way. The
    // step goes away from zero: with p1 = 1, 6 becomes 7 and -6 becomes -7.
    if (ReadBit(br) != 0 && (coef & p1) == 0) {
        coef = WrapToInt16(coef >= 0 ? coef + p1 : coef - p1);
    }
}

// Coefficients that are already nonzero take a correction bit as they are passed and do not count
// towards a run. New ones are placed at a zero position after the run.
bool DecodeAcRefine(JpegBitReader& br, const JpegHuffmanTable& table, int16_t* coef, int ss, int se, int al)
{
    const int32_t p1 = 1 << al;
    int k = ss;
    if (br.eobRun == 0) {
        for (; k <= se; ++k) {
            const int symbol = DecodeSymbol(br, table);
            if (symbol < 0) {
                return false;
            }
            int run = symbol >> 4;
            const int size = symbol & 15;
            int32_t value = 0;
            if (size != 0) {
                if (size != 1) {
                    return false; // a newly nonzero coefficient is always +-1 here
                }
                // The sign comes before the correction bits of the coefficients skipped below, so
                // it must be read now and stored later.
                value = ReadBit(br) != 0 ? p1 : -p1;
            } else if (run != 15) {
                uint32_t eobRun = 1u << run;
                if (run != 0) {
                    eobRun += ReadBits(br, run);
                }
                // Not reduced by one as in DecodeAcFirst: this block's remaining coefficients
                // still need correction bits, and the code below counts the block off.
                br.eobRun = eobRun;
                break;
            }
            // Skip `run` coefficients without history (refining those with one) up to the
            // place of the new coefficient, or over sixteen of them for ZRL.
            for (; k <= se; ++k) {
                int16_t& current = coef[kZigzag.natural[k]];
                if (current != 0) {
                    // Run 0 stops at the first zero coefficient. ZRL, with run 15, passes fifteen
                    // and stops on the sixteenth, which the outer ++k then steps over.
                    RefineNonzero(br, current, p1);
                } else if (--run < 0) {
                    break;
                }
            }
            if (k > se) {
                return false; // the run goes past the end of the band
            }
            // For ZRL value is still 0 and the coefficient stays zero.
            if (value != 0) {
                coef[kZigzag.natural[k]] = static_cast<int16_t>(value);
            }
        }
    }
    // k keeps its place from above, so coefficients already refined in this block do not take a
    // second bit.
    if (br.eobRun > 0) {
        // Inside an end-of-band run: only correction bits for coefficients with history.
        for (; k <= se; ++k) {
            int16_t& current = coef[kZigzag.natural[k]];
            if (current != 0) {
                RefineNonzero(br, current, p1);
            }
        }
        --br.eobRun;
    }
    return true;
}

// Walks whole MCUs, padding blocks included, and in each one the h by v blocks of every scan
// component. Restarts are handled before an MCU, overruns after it.
int DecodeDcScan(JpegDecoderState& s, JpegBitReader& br)
{
    const bool first = s.ah == 0;
    for (uint32_t mcuRow = 0; mcuRow < s.mcuRows; ++mcuRow) {
        for (uint32_t mcuX = 0; mcuX < s.mcusPerRow; ++mcuX) {
            int result = RestartIfDue(s, br);
            if (result != kOk) {
                return result;
            }
            for (int i = 0; i < s.scanComponentCount; ++i) {
                // Not const, because DecodeDcFirst updates lastDc.
                JpegComponent& c = s.components[s.scanComponents[i]];
                const JpegHuffmanTable& table = s.dcTables[c.dcSelector];
                for (uint32_t bv = 0; bv < c.v; ++bv) {
                    for (uint32_t bh = 0; bh < c.h; ++bh) {
                        int16_t* coef = BlockAt(c, mcuRow * c.v + bv, mcuX * c.h + bh);
                        if (first) {
                            if (!DecodeDcFirst(br, table, c, coef, s.al)) {
                                return kBadData;
                            }
                        } else {
                            DecodeDcRefine(br, coef, s.al);
                        }
                    }
                }
            }
            if (Overran(br)) {
                return kInputEnded;
            }
        }
    }
    return kOk;
}

int DecodeAcScan(JpegDecoderState& s, JpegBitReader& br)
{
    // One component, in its own block order over the blocks inside the picture.
    const JpegComponent& c = s.components[s.scanComponent];
    const JpegHuffmanTable& table = s.acTables[c.acSelector];
    // Padding blocks are not coded in these scans, so the count comes from the component's own
    // size, while BlockAt still steps by the padded blocksWide. Looping to blocksWide would read
    // bits that belong to the next row.
    const uint32_t blocksWide = (c.width + 7) / 8;
    const uint32_t blocksHigh = (c.height + 7) / 8;
    const bool first = s.ah == 0;
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            int result = RestartIfDue(s, br);
            if (result != kOk) {
                return result;
            }
            int16_t* coef = BlockAt(c, by, bx);
            const bool decoded = first ? DecodeAcFirst(br, table, coef, s.ss, s.se, s.al)
                                       : DecodeAcRefine(br, table, coef, s.ss, s.se, s.al);
            if (!decoded) {
                return kBadData;
            }
            // Checked after each block, so truncated input ends the scan instead of running
            // through the rest of the picture.
            if (Overran(br)) {
                return kInputEnded;
            }
        }
    }
    return kOk;
}

} // namespace

// ss alone picks the pass, since CheckScanParameters refuses scans that mix DC and AC. The reader
// is a local copy, written back on success and failure alike so the caller sees how far it got.
int DecodeProgressiveScan(JpegDecoderState& s)
{
    JpegBitReader br = s.reader;
    const int result = s.ss == 0 ? DecodeDcScan(s, br) : DecodeAcScan(s, br);
    s.reader = br;
    return result;
}

} // namespace jpeg
