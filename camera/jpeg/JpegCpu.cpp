// The choice of kernels from the processor's own feature flags.
#include "JpegInternal.h"
#include "JpegKernels.h"

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#define JPEG_X86 1
#elif defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define JPEG_X86 1
#endif

namespace jpeg
{

namespace
{

// SSE2 is part of the x86-64 baseline, so a 64-bit build answers without a query. A 32-bit build
// reads bit 26 of EDX from CPUID leaf 1, and any other processor gets false.
bool QuerySse2()
{
#if defined(__x86_64__) || defined(_M_X64)
    return true;
#elif defined(JPEG_X86) && defined(_MSC_VER)
    int registers[4] = {};
    __cpuid(registers, 1);
    return (registers[3] & (1 << 26)) != 0;
#elif defined(JPEG_X86)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return (edx & (1u << 26)) != 0;
#else
    return false;
#endif
}

// AVX2 needs the instructions (leaf 7) and the system's saving of the 256-bit registers
// (OSXSAVE, then XCR0 bits 1 and 2).
bool QueryAvx2()
{
#if defined(JPEG_X86) && defined(_MSC_VER)
    int registers[4] = {};
    __cpuid(registers, 0);
    // Leaf 0 returns the highest basic leaf in EAX. Below 7, the leaf 7 query further down would
    // not return the feature flags.
    if (registers[0] < 7) {
        return false;
    }
    __cpuid(registers, 1);
    const int osxsaveAndAvx = (1 << 27) | (1 << 28);
    // The order matters: xgetbv is an invalid instruction while OSXSAVE is clear, and the
    // short-circuit keeps it from running then.
    if ((registers[2] & osxsaveAndAvx) != osxsaveAndAvx || (_xgetbv(0) & 6) != 6) {
        return false;
    }
    __cpuidex(registers, 7, 0);
    return (registers[1] & (1 << 5)) != 0;
#elif defined(JPEG_X86)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7 || __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const unsigned osxsaveAndAvx = (1u << 27) | (1u << 28);
    if ((ecx & osxsaveAndAvx) != osxsaveAndAvx) {
        return false;
    }
    unsigned xcr0 = 0, xcr0High = 0;
    // Reached only with OSXSAVE set, without which this instruction faults.
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 6) != 6) {
        return false;
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 5)) != 0;
#else
    return false;
#endif
}

} // namespace

bool CpuHasSse2()
{
    // A function-local static, so the processor is queried once, on the first call, even when
    // threads race to it.
    static const bool hasSse2 = QuerySse2();
    return hasSse2;
}

bool CpuHasAvx2()
{
    static const bool hasAvx2 = CpuHasSse2() && QueryAvx2();
    return hasAvx2;
}

uint32_t GetCpuKind()
{
    // Kernels can be absent (null) even where the processor has the instructions, so both are
    // checked.
    if (Avx2Kernels() != nullptr && CpuHasAvx2()) {
        return kJpegCpuAvx2;
    }
    return (Sse2Kernels() != nullptr && CpuHasSse2()) ? kJpegCpuSse2 : kJpegCpuScalar;
}

void SelectCpuDispatch(JpegDecoderState& s)
{
    const uint32_t best = GetCpuKind();
    // A path already set is kept as a request: SSE2 stays SSE2 on an AVX2 machine.
    if (s.cpuPath == kJpegCpuNotChosen) {
        s.cpuPath = best;
    }
    // A path the processor lacks falls back to the best one below it.
    if (s.cpuPath == kJpegCpuAvx2 && best == kJpegCpuAvx2) {
        s.kernels = Avx2Kernels();
    } else if ((s.cpuPath == kJpegCpuAvx2 || s.cpuPath == kJpegCpuSse2) && best >= kJpegCpuSse2) {
        // Writes back the path really used: AVX2 requested where best is SSE2 fails the first test
        // and ends here.
        s.cpuPath = kJpegCpuSse2;
        s.kernels = Sse2Kernels();
    } else {
        s.cpuPath = kJpegCpuScalar;
        s.kernels = &ScalarKernels();
    }
}

} // namespace jpeg
