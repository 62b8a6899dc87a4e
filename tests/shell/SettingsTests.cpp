#include <shell/Settings.h>

#include <shell/Localization.h>

#include <framework/RegistryKey.h>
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

// A number is read from a 4-byte REG_DWORD only; anything else fails, so the caller's default
// applies, and the output stays as it was.
TEST_F(SettingsTest, DwordOfEachStoredTypeAndSize)
{
    struct Case
    {
        const char* label;
        DWORD type;
        std::string bytes;
        LONG status;
        DWORD value;
    };
    const Case cases[] = {
        {"number", REG_DWORD, std::string("\x34\x12\x00\x00", 4), ERROR_SUCCESS, 0x1234},
        {"two bytes", REG_DWORD, std::string("\x34\x12", 2), ERROR_INVALID_DATA, 7},
        {"no bytes", REG_DWORD, std::string(), ERROR_INVALID_DATA, 7},
        {"eight bytes", REG_DWORD, std::string("\x34\x12\x00\x00\x01\x00\x00\x00", 8), ERROR_MORE_DATA, 7},
        {"text of four bytes", REG_SZ, std::string("1\0\0\0", 4), ERROR_UNSUPPORTED_TYPE, 7},
        {"longer text", REG_SZ, std::string(reinterpret_cast<const char*>(L"12345"), 12), ERROR_UNSUPPORTED_TYPE, 7},
        {"two binary bytes", REG_BINARY, std::string("\x34\x12", 2), ERROR_UNSUPPORTED_TYPE, 7},
        {"four binary bytes", REG_BINARY, std::string("\x34\x12\x00\x00", 4), ERROR_UNSUPPORTED_TYPE, 7},
        {"big-endian number", REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x12\x34", 4), ERROR_UNSUPPORTED_TYPE, 7},
        {"wide number", REG_QWORD, std::string("\x34\x12\x00\x00\x00\x00\x00\x00", 8), ERROR_UNSUPPORTED_TYPE, 7},
        {"untyped", REG_NONE, std::string("\x34\x12\x00\x00", 4), ERROR_UNSUPPORTED_TYPE, 7},
    };
    for (const Case& c : cases) {
        WriteRaw(L"StrokeWidth", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        DWORD value = 7;
        EXPECT_EQ(c.status, m_store.GetDword(L"StrokeWidth", &value)) << c.label;
        EXPECT_EQ(c.value, value) << c.label;
    }
}

// A write the platform refuses is reported, for strings as for numbers: a value name longer
// than the registry's 16383 characters cannot be stored.
TEST_F(SettingsTest, AFailedWriteIsReported)
{
    const std::wstring tooLong(16384, L'n');
    const LONG stringStatus = m_store.SetString(tooLong.c_str(), L"C:\\Pictures");
    EXPECT_NE(ERROR_SUCCESS, stringStatus);
    EXPECT_NE(ERROR_SUCCESS, m_store.SetDword(tooLong.c_str(), 1));
    // The key itself was made and takes other values.
    EXPECT_TRUE(KeyExists(kTestKey));
    EXPECT_EQ(ERROR_SUCCESS, m_store.SetString(L"RecordPath", L"C:\\Pictures"));
}

// A string is read from a text value only; anything else fails, so the caller's default
// applies, and the output stays as it was.
TEST_F(SettingsTest, StringOfEachStoredType)
{
    SetEnvironmentVariableW(L"VELTRIX_SETTINGS_ROOT", L"D:\\Root");
    const std::wstring longRoot(400, L'r');
    SetEnvironmentVariableW(L"VELTRIX_SETTINGS_LONG", longRoot.c_str());
    const auto bytesOf = [](const wchar_t* text) {
        return std::string(reinterpret_cast<const char*>(text), (wcslen(text) + 1) * sizeof(wchar_t));
    };
    struct Case
    {
        const char* label;
        DWORD type;
        std::string bytes;
        LONG status;
        std::wstring text;
    };
    const Case cases[] = {
        {"text", REG_SZ, bytesOf(L"C:\\Pictures\\Veltrix"), ERROR_SUCCESS, L"C:\\Pictures\\Veltrix"},
        {"empty text", REG_SZ, bytesOf(L""), ERROR_SUCCESS, L""},
        {"no bytes at all", REG_SZ, std::string(), ERROR_SUCCESS, L""},
        {"text without its terminator", REG_SZ, std::string("A\0B\0", 4), ERROR_SUCCESS, L"AB"},
        {"expandable text", REG_EXPAND_SZ, bytesOf(L"%VELTRIX_SETTINGS_ROOT%\\Pictures\\Veltrix"), ERROR_SUCCESS,
         L"D:\\Root\\Pictures\\Veltrix"},
        {"expandable text without variables", REG_EXPAND_SZ, bytesOf(L"E:\\Videos"), ERROR_SUCCESS, L"E:\\Videos"},
        {"expanded past the limit", REG_EXPAND_SZ, bytesOf(L"%VELTRIX_SETTINGS_LONG%\\%VELTRIX_SETTINGS_LONG%"),
         ERROR_MORE_DATA, L"default"},
        {"odd byte count", REG_SZ, std::string("C\0:", 3), ERROR_INVALID_DATA, L"default"},
        {"odd expandable byte count", REG_EXPAND_SZ, std::string("C\0:\0\\", 5), ERROR_INVALID_DATA, L"default"},
        {"number", REG_DWORD, std::string("A\0A\0", 4), ERROR_UNSUPPORTED_TYPE, L"default"},
        {"three binary bytes", REG_BINARY, std::string("C\0:", 3), ERROR_UNSUPPORTED_TYPE, L"default"},
        {"binary text", REG_BINARY, bytesOf(L"C:\\"), ERROR_UNSUPPORTED_TYPE, L"default"},
        {"list of texts", REG_MULTI_SZ, bytesOf(L"C:\\") + std::string(2, '\0'), ERROR_UNSUPPORTED_TYPE, L"default"},
        {"wide number", REG_QWORD, std::string("A\0A\0A\0A\0", 8), ERROR_UNSUPPORTED_TYPE, L"default"},
        {"untyped", REG_NONE, bytesOf(L"C:\\"), ERROR_UNSUPPORTED_TYPE, L"default"},
    };
    for (const Case& c : cases) {
        WriteRaw(L"RecordPath", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        std::wstring text = L"default";
        EXPECT_EQ(c.status, m_store.GetString(L"RecordPath", &text)) << c.label;
        EXPECT_EQ(c.text, text) << c.label;
    }
    SetEnvironmentVariableW(L"VELTRIX_SETTINGS_ROOT", nullptr);
    SetEnvironmentVariableW(L"VELTRIX_SETTINGS_LONG", nullptr);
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
