#pragma once
// Media types of the filter layer: helpers over AM_MEDIA_TYPE whose format block is
// allocated with CoTaskMemAlloc, and a value class that owns its format block.

#include <windows.h>
#include <dshow.h>

namespace filterbase
{

// Deep copy of `source` into `target` (whose own fields are overwritten, not freed): the
// format block is allocated with CoTaskMemAlloc and pUnk gains a reference. On failure
// `target` holds neither a format block nor pUnk, and E_OUTOFMEMORY comes back.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept;
// Frees the format block and releases pUnk; the structure itself stays.
void FreeMediaType(AM_MEDIA_TYPE& type) noexcept;
// A deep copy in memory from CoTaskMemAlloc (null on failure), and its release.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source) noexcept;
void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept;

class MediaType : public AM_MEDIA_TYPE
{
public:
    MediaType() noexcept;
    // Deep copies; when the format block cannot be allocated the copy has none (use Set()
    // to see the failure).
    MediaType(const MediaType& other) noexcept;
    explicit MediaType(const AM_MEDIA_TYPE& other) noexcept;
    MediaType(MediaType&& other) noexcept;
    MediaType& operator=(const MediaType& other) noexcept;
    MediaType& operator=(MediaType&& other) noexcept;
    ~MediaType();

    // Replaces this type by a deep copy of `other`.
    HRESULT Set(const AM_MEDIA_TYPE& other) noexcept;
    // Back to the empty type.
    void Clear() noexcept;

    // Replaces the format block by a copy of `size` bytes (null data: zeroed bytes).
    HRESULT SetFormat(const void* data, ULONG size) noexcept;
    const BYTE* Format() const noexcept { return pbFormat; }
    ULONG FormatLength() const noexcept { return pbFormat ? cbFormat : 0; }

    // The format block read as T when it is at least sizeof(T) bytes long, else null.
    template <class T>
    const T* FormatAs() const noexcept
    {
        return FormatLength() >= sizeof(T) ? reinterpret_cast<const T*>(pbFormat) : nullptr;
    }

    // Same major type, subtype, format type and format bytes.
    bool Equals(const AM_MEDIA_TYPE& other) const noexcept;
    // Matches a pattern in which GUID_NULL stands for any major type, subtype or format
    // type; a pattern with a format type and format block must also match those bytes.
    bool Matches(const AM_MEDIA_TYPE& pattern) const noexcept;
    // Major type, subtype or format type left open.
    bool IsPartiallySpecified() const noexcept;
};

// Same rule as MediaType::Matches, for any pair of structures.
bool MediaTypeMatches(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern) noexcept;
bool IsPartiallySpecified(const AM_MEDIA_TYPE& type) noexcept;

} // namespace filterbase
