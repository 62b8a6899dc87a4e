// Core Audio without an ALSA configuration lists no capture endpoint.

#include <engines/AudioDevices.h>

#include <gtest/gtest.h>

#include <mfapi.h>

// With COM and Media Foundation started, an empty list must also refuse index 0.
TEST(AudioEnumeratorWithoutEndpoints, ListIsEmpty)
{
    CoInitialize(nullptr);
    MFStartup(MF_VERSION, MFSTARTUP_FULL);
    AudioEnumerator* enumerator = GetAudioEnumerator();
    EXPECT_EQ(0, enumerator->GetDeviceCount());
    // Starts non-null so the null check below proves the failed GetDevice cleared it.
    AudioDevice* device = reinterpret_cast<AudioDevice*>(1);
    EXPECT_EQ(E_INVALIDARG, enumerator->GetDevice(0, &device));
    EXPECT_EQ(nullptr, device);
    ShutdownAudioEnumerator();
}
