#pragma once
// COM on the calling thread for as long as the scope lives.

#include <objbase.h>

namespace testsupport
{
// Initialises COM on the calling thread (a single-threaded apartment unless told otherwise)
// and gives the initialisation back when it goes; a failed initialisation gives nothing back.
class ComScope
{
public:
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) : m_result(CoInitializeEx(nullptr, model)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // S_OK, S_FALSE when the thread was already in that apartment, or the failure.
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};
} // namespace testsupport
