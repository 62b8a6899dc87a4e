// The media buffer lock on the platform's own buffers: a memory buffer (no two-dimensional
// interface here) and a two-dimensional buffer.

#include <drawing/MediaBufferLock.h>

#include <framework/ComPtr.h>

#include <mfapi.h>

#include <gtest/gtest.h>

namespace
{
class MediaBufferLockTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(S_OK, MFStartup(MF_VERSION, MFSTARTUP_LITE)); }
    void TearDown() override { MFShutdown(); }

    // The address a plain lock of the buffer gives.
    static BYTE* Base(IMFMediaBuffer* buffer)
    {
        BYTE* data = nullptr;
        EXPECT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
        buffer->Unlock();
        return data;
    }
};
} // namespace

TEST_F(MediaBufferLockTest, MemoryBufferTakesTheDefaultStride)
{
    constexpr LONG kStride = 7680;
    constexpr DWORD kRows = 1080;
    ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreateMemoryBuffer(kStride * kRows, buffer.Out()));
    ComPtr<IMF2DBuffer> twoD;
    EXPECT_TRUE(FAILED(buffer.As(twoD))) << "this platform's memory buffers are one-dimensional";
    BYTE* const base = Base(buffer.Get());

    struct Case
    {
        LONG defaultStride;
        size_t offset;
    };
    const Case cases[] = {{kStride, 0}, {-kStride, static_cast<size_t>(kStride) * (kRows - 1)}};
    for (const Case& c : cases) {
        MediaBufferLock lock(buffer.Get());
        BYTE* scanLine = nullptr;
        LONG stride = 0;
        ASSERT_EQ(S_OK, lock.LockBuffer(c.defaultStride, kRows, &scanLine, &stride));
        EXPECT_EQ(c.defaultStride, stride);
        EXPECT_EQ(base + c.offset, scanLine) << c.defaultStride;
    }
}

TEST_F(MediaBufferLockTest, TwoDimensionalBufferGivesItsOwnScanLineAndPitch)
{
    ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreate2DMediaBuffer(1920, 1080, 22 /* X8R8G8B8 */, TRUE, buffer.Out()));
    ComPtr<IMF2DBuffer> twoD;
    ASSERT_EQ(S_OK, buffer.As(twoD));
    BYTE* expected = nullptr;
    LONG expectedPitch = 0;
    ASSERT_EQ(S_OK, twoD->Lock2D(&expected, &expectedPitch));
    twoD->Unlock2D();
    ASSERT_EQ(-7680, expectedPitch) << "bottom-up";

    {
        MediaBufferLock lock(buffer.Get());
        BYTE* scanLine = nullptr;
        LONG stride = 0;
        ASSERT_EQ(S_OK, lock.LockBuffer(7680, 1080, &scanLine, &stride));
        EXPECT_EQ(expected, scanLine);
        EXPECT_EQ(-7680, stride) << "the buffer's pitch, not the default";
    }
    // The lock went with the object: a further unlock finds nothing to release.
    EXPECT_EQ(static_cast<HRESULT>(0x800702CB), twoD->Unlock2D());
}

TEST_F(MediaBufferLockTest, ObjectThatNeverLockedUnlocksNothing)
{
    ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreate2DMediaBuffer(64, 64, 22, FALSE, buffer.Out()));
    ComPtr<IMF2DBuffer> twoD;
    ASSERT_EQ(S_OK, buffer.As(twoD));
    BYTE* scanLine = nullptr;
    LONG pitch = 0;
    ASSERT_EQ(S_OK, twoD->Lock2D(&scanLine, &pitch));
    {
        MediaBufferLock lock(buffer.Get());
        lock.UnlockBuffer();
    }
    EXPECT_EQ(S_OK, twoD->Unlock2D()) << "the caller's own lock was still held";
    EXPECT_EQ(static_cast<HRESULT>(0x800702CB), twoD->Unlock2D());
}
