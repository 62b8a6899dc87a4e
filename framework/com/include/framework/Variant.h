#pragma once
// A VARIANT or PROPVARIANT owned by value: initialised when made, cleared when it goes.

#include <windows.h>
#include <oleauto.h>
#include <propidl.h>

class UniqueVariant
{
public:
    UniqueVariant() noexcept { VariantInit(&m_value); }
    ~UniqueVariant() { VariantClear(&m_value); }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;

    // For an out parameter: whatever was held is cleared first.
    VARIANT* Out() noexcept
    {
        VariantClear(&m_value);
        return &m_value;
    }
    const VARIANT& Get() const noexcept { return m_value; }
    // The text of a VT_BSTR value, else null.
    const wchar_t* Text() const noexcept { return m_value.vt == VT_BSTR ? m_value.bstrVal : nullptr; }

private:
    VARIANT m_value;
};

class UniquePropVariant
{
public:
    UniquePropVariant() noexcept { PropVariantInit(&m_value); }
    ~UniquePropVariant() { PropVariantClear(&m_value); }
    UniquePropVariant(const UniquePropVariant&) = delete;
    UniquePropVariant& operator=(const UniquePropVariant&) = delete;

    PROPVARIANT* Out() noexcept
    {
        PropVariantClear(&m_value);
        return &m_value;
    }
    const PROPVARIANT& Get() const noexcept { return m_value; }
    // The text of a VT_LPWSTR value, else null.
    const wchar_t* Text() const noexcept { return m_value.vt == VT_LPWSTR ? m_value.pwszVal : nullptr; }

private:
    PROPVARIANT m_value;
};
