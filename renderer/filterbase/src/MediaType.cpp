/*
 * Manages AM_MEDIA_TYPE values, which own a format block from the COM task allocator and a counted
 * reference in pUnk. The free functions copy, release, compare and match plain structures, and
 * MediaType wraps them so that ownership follows C++ copy, move and destruction. Copying can fail
 * for lack of memory: Set reports this, but the copy constructors and copy assignment drop the
 * result, leaving the target as it was before the copy.
 */
#include <filterbase/MediaType.h>

#include <cstring>

namespace filterbase
{
namespace
{

// Overwrites the pointers without freeing them, so the caller must first have released them or
// moved them elsewhere.
void ResetFields(AM_MEDIA_TYPE& type) noexcept
{
    std::memset(&type, 0, sizeof(type));
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = 1;
}

bool SameFormat(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) noexcept
{
    // A length without a block counts as zero: a null pbFormat with cbFormat 40 equals an empty
    // format.
    const ULONG lengthA = a.pbFormat ? a.cbFormat : 0;
    const ULONG lengthB = b.pbFormat ? b.cbFormat : 0;
    if (lengthA != lengthB) return false;
    return lengthA == 0 || std::memcmp(a.pbFormat, b.pbFormat, lengthA) == 0;
}

} // namespace

// The target is treated as raw storage: whatever it owned before is overwritten, not freed, so an
// owner must release it first. On success the target has its own format block and its own
// reference on pUnk.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept
{
    if (!target || !source) return E_POINTER;
    if (target == source) return S_OK;
    *target = *source;
    // The structure copy brought over the source's block pointer. Clearing it before the
    // allocation means a failure cannot leave two owners of one block.
    target->pbFormat = nullptr;
    target->cbFormat = 0;
    if (target->pUnk) target->pUnk->AddRef();
    if (source->pbFormat && source->cbFormat > 0) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            if (target->pUnk) target->pUnk->Release();
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
        target->cbFormat = source->cbFormat;
    }
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& type) noexcept
{
    if (type.pbFormat) CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk) {
        // The field is cleared before Release, so code run by the release does not find the old
        // pointer in the structure.
        IUnknown* unknown = type.pUnk;
        type.pUnk = nullptr;
        unknown->Release();
    }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source) noexcept
{
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!copy) return nullptr;
    // After a failed copy the block and pUnk fields are null, so freeing them does nothing and the
    // structure's own memory is what remains to return.
    if (FAILED(CopyMediaType(copy, &source))) {
        FreeMediaType(*copy);
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept
{
    if (!type) return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

// GUID_NULL in the pattern is a wildcard for that field. A pattern with video as major type and
// GUID_NULL elsewhere accepts a video type whatever its subtype and format. The wildcard works one
// way: GUID_NULL in the type does not match a specific pattern.
bool MediaTypeMatches(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern) noexcept
{
    if (pattern.majortype != GUID_NULL && pattern.majortype != type.majortype) return false;
    if (pattern.subtype != GUID_NULL && pattern.subtype != type.subtype) return false;
    if (pattern.formattype == GUID_NULL) return true;
    if (pattern.formattype != type.formattype) return false;
    // A pattern that names a format type without a block leaves the block open.
    return !pattern.pbFormat || pattern.cbFormat == 0 || SameFormat(type, pattern);
}

bool IsPartiallySpecified(const AM_MEDIA_TYPE& type) noexcept
{
    return type.majortype == GUID_NULL || type.subtype == GUID_NULL || type.formattype == GUID_NULL;
}

MediaType::MediaType() noexcept : AM_MEDIA_TYPE()
{
    ResetFields(*this);
}

// Delegating to the default constructor gives Set valid empty fields to free, and a valid empty
// value to keep if the copy fails.
MediaType::MediaType(const MediaType& other) noexcept : MediaType()
{
    Set(other);
}

MediaType::MediaType(const AM_MEDIA_TYPE& other) noexcept : MediaType()
{
    Set(other);
}

// The base copy takes over the pointers as they are. Resetting the source without freeing leaves
// this object as their single owner.
MediaType::MediaType(MediaType&& other) noexcept : AM_MEDIA_TYPE(other)
{
    ResetFields(other);
}

MediaType& MediaType::operator=(const MediaType& other) noexcept
{
    Set(other);
    return *this;
}

MediaType& MediaType::operator=(MediaType&& other) noexcept
{
    // Without this test a self-move would free the contents and then reset them.
    if (this != &other) {
        FreeMediaType(*this);
        static_cast<AM_MEDIA_TYPE&>(*this) = other;
        ResetFields(other);
    }
    return *this;
}

MediaType::~MediaType()
{
    FreeMediaType(*this);
}

HRESULT MediaType::Set(const AM_MEDIA_TYPE& other) noexcept
{
    if (&other == this) return S_OK;
    AM_MEDIA_TYPE copy;
    // The copy is finished before the old contents are freed, so a failure leaves the current
    // value intact.
    const HRESULT hr = CopyMediaType(&copy, &other);
    if (FAILED(hr)) {
        FreeMediaType(copy);
        return hr;
    }
    FreeMediaType(*this);
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    return S_OK;
}

void MediaType::Clear() noexcept
{
    FreeMediaType(*this);
    ResetFields(*this);
}

// Replaces the format block alone; formattype stays as it is. Size zero removes the block, and
// null data with a size gives a zeroed one.
HRESULT MediaType::SetFormat(const void* data, ULONG size) noexcept
{
    BYTE* block = nullptr;
    if (size > 0) {
        block = static_cast<BYTE*>(CoTaskMemAlloc(size));
        if (!block) return E_OUTOFMEMORY;
        if (data) {
            std::memcpy(block, data, size);
        } else {
            std::memset(block, 0, size);
        }
    }
    // The old block is freed after the new one is filled, so data may point into the current
    // block.
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = size;
    return S_OK;
}

bool MediaType::Equals(const AM_MEDIA_TYPE& other) const noexcept
{
    // Sample size, the fixed-size and compression flags and pUnk take no part in equality.
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
           SameFormat(*this, other);
}

bool MediaType::Matches(const AM_MEDIA_TYPE& pattern) const noexcept
{
    return MediaTypeMatches(*this, pattern);
}

bool MediaType::IsPartiallySpecified() const noexcept
{
    // The qualified name is needed because the member hides the free function of the same name.
    return filterbase::IsPartiallySpecified(*this);
}

} // namespace filterbase
