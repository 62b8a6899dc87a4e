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

} // namespace

bool CpuHasSse2()
{
    static const bool hasSse2 = QuerySse2();
    return hasSse2;
}

uint32_t GetCpuKind()
{
    return (Sse2Kernels() != nullptr && CpuHasSse2()) ? kJpegCpuSse2 : kJpegCpuScalar;
}

void SelectCpuDispatch(JpegDecoderState& s)
{
    if (s.cpuPath == kJpegCpuNotChosen) {
        s.cpuPath = GetCpuKind();
    }
    if (s.cpuPath == kJpegCpuSse2 && GetCpuKind() == kJpegCpuSse2) {
        s.kernels = Sse2Kernels();
    } else {
        s.cpuPath = kJpegCpuScalar;
        s.kernels = &ScalarKernels();
    }
}

} // namespace jpeg
