#include <shell/Settings.h>

#include <shell/Localization.h>
#include "ShellTestSupport.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ShellTest;

namespace
{
const wchar_t kTestKey[] = L"Software\\Veltrix Pro Settings Tests";

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

    static bool KeyExists(const wchar_t* subkey) { return testsupport::KeyExists(HKEY_CURRENT_USER, subkey); }
    static void WriteRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, name, type, data, size));
    }

    SettingsStore m_store{kTestKey};
};

TEST_F(SettingsTest, FirstWriteCreatesTheKeyAndValuesReadBack)
{
    ASSERT_FALSE(KeyExists(kTestKey));
    EXPECT_EQ(ERROR_SUCCESS, m_store.SetDword(L"VideoQuality", 2));
    EXPECT_TRUE(KeyExists(kTestKey));
    DWORD value = 0;
    EXPECT_EQ(ERROR_SUCCESS, m_store.GetDword(L"VideoQuality", &value));
    EXPECT_EQ(2u, value);

    EXPECT_EQ(ERROR_SUCCESS, m_store.SetString(L"RecordPath", L"C:\\Users\\\x0416\x65E5\\Videos"));
    std::wstring text;
    EXPECT_EQ(ERROR_SUCCESS, m_store.GetString(L"RecordPath", &text));
    EXPECT_EQ(L"C:\\Users\\\x0416\x65E5\\Videos", text);

    DWORD type = 0, size = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kTestKey, L"VideoQuality", RRF_RT_ANY, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(4u, size);
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kTestKey, L"RecordPath", RRF_RT_ANY, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ((text.size() + 1) * 2, size);
}

TEST_F(SettingsTest, MissingValuesLeaveTheOutputAlone)
{
    DWORD value = 0xABCD;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, m_store.GetDword(L"VolumeValue", &value));
    EXPECT_EQ(0xABCDu, value);
    std::wstring text = L"default";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, m_store.GetString(L"TextFont", &text));
    EXPECT_EQ(L"default", text);
}

TEST_F(SettingsTest, StringLimitIs511Characters)
{
    struct Case
    {
        size_t length;
        LONG status;
    };
    for (const Case c :
         {Case{0, ERROR_SUCCESS}, Case{511, ERROR_SUCCESS}, Case{512, ERROR_MORE_DATA}, Case{600, ERROR_MORE_DATA}}) {
        std::wstring stored(c.length, L'r');
        if (c.length) stored[c.length - 1] = L'!';
        ASSERT_EQ(ERROR_SUCCESS, m_store.SetString(L"RecordPath", stored));
        std::wstring read = L"as before";
        EXPECT_EQ(c.status, m_store.GetString(L"RecordPath", &read)) << c.length;
        EXPECT_EQ(c.status == ERROR_SUCCESS ? stored : L"as before", read) << c.length;
    }
}

TEST_F(SettingsTest, DwordOfAnotherType)
{
    // A value stored with another type is read as its first bytes when they fit.
    WriteRaw(L"StrokeWidth", REG_SZ, L"12345", 12);
    DWORD value = 7;
    EXPECT_EQ(ERROR_MORE_DATA, m_store.GetDword(L"StrokeWidth", &value));
    EXPECT_EQ(7u, value);
    const BYTE two[] = {0x34, 0x12};
    WriteRaw(L"StrokeWidth", REG_BINARY, two, sizeof two);
    EXPECT_EQ(ERROR_SUCCESS, m_store.GetDword(L"StrokeWidth", &value));
    EXPECT_EQ(0x1234u, value);
}

TEST(ColorPacking, KnownColourAndClamping)
{
    EXPECT_EQ(0x3F7FFFFFu, PackColor(D2D1_COLOR_F{1.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(0x000000FFu, PackColor(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(0xFF000000u, PackColor(D2D1_COLOR_F{0.0f, 0.0f, 1.0f, 0.0f}));
    // Out of range: each channel stays in its own byte.
    EXPECT_EQ(0x00FF00FFu, PackColor(D2D1_COLOR_F{-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 7.0f}));

    const D2D1_COLOR_F color = UnpackColor(0x3F7FFFFFu);
    EXPECT_FLOAT_EQ(1.0f, color.r);
    EXPECT_FLOAT_EQ(127.0f / 255.0f, color.g);
    EXPECT_FLOAT_EQ(63.0f / 255.0f, color.b);
    EXPECT_FLOAT_EQ(1.0f, color.a);
}

TEST(ColorPacking, EveryStoredByteSurvivesReadAndStore)
{
    for (DWORD b = 0; b < 256; ++b) {
        const DWORD packed = b | (255 - b) << 8 | ((b * 7) & 0xFF) << 16 | ((b * 13 + 5) & 0xFF) << 24;
        EXPECT_EQ(packed, PackColor(UnpackColor(packed))) << b;
    }
}

// The program's store follows the product name of the localisation tables.
TEST_F(SettingsTest, ProgramStoreIsNamedByTheProductName)
{
    // Before any table is loaded the name is empty: the store is still the product's own key.
    EXPECT_EQ(L"Software\\Veltrix Pro", ProgramSettingsKey());

    TestFolder resources(L"veltrix-settings");
    CreateDirectoryW((resources / L"en.lproj").c_str(), nullptr);
    ASSERT_TRUE(
        WriteBytes(resources / L"en.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"Veltrix Pro Settings Tests\";\n"));
    ProcessLocalization().SetResourcesFolder(resources.Path());
    ProcessLocalization().LoadInfoPlist();
    EXPECT_EQ(std::wstring(kTestKey), ProgramSettingsKey());

    const DWORD stored = PackColor(D2D1_COLOR_F{1.0f, 0.5f, 0.25f, 1.0f});
    EXPECT_EQ(ERROR_SUCCESS, SetRegistryDword(L"LineColor", stored));
    DWORD raw = 0, size = sizeof raw;
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kTestKey, L"LineColor", RRF_RT_REG_DWORD, nullptr, &raw, &size));
    EXPECT_EQ(0x3F7FFFFFu, raw);
    DWORD read = 0;
    EXPECT_EQ(ERROR_SUCCESS, GetRegistryDword(L"LineColor", &read));
    EXPECT_EQ(PackColor(UnpackColor(read)), read);

    EXPECT_EQ(ERROR_SUCCESS, SetRegistryString(L"PreviewResolution", L"1920 x 1080"));
    std::wstring resolution;
    EXPECT_EQ(ERROR_SUCCESS, GetRegistryString(L"PreviewResolution", &resolution));
    EXPECT_EQ(L"1920 x 1080", resolution);

    // A table that empties the name does not move the settings into "Software" itself.
    ASSERT_TRUE(WriteBytes(resources / L"en.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"\";\n"));
    ProcessLocalization().LoadInfoPlist();
    EXPECT_EQ(L"Software\\Veltrix Pro", ProgramSettingsKey());
}
} // namespace
