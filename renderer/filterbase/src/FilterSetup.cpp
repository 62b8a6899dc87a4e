/*
 * Writes and removes the registry entries through which COM and DirectShow find a module's
 * classes. UpdateServerRegistration walks a factory table: registering writes the server keys and
 * then the filter mapper entries, while unregistering takes the filter entries away first. Table
 * entries without a class identifier get no server key, and those without setup data get no filter
 * entry. The first failure ends the run, and steps already done stay done.
 */
#include <filterbase/FilterSetup.h>

#include <framework/ComPtr.h>
#include <framework/RegistryKey.h>

#include <cwchar>

namespace filterbase
{
namespace
{

// The 39 is 38 characters of identifier plus the terminator, so a key name fills exactly 45 wide
// characters.
constexpr size_t kClassKeyLength = 6 + 39; // "CLSID\" and the braced identifier

bool ClassKeyName(const CLSID& clsid, wchar_t (&key)[kClassKeyLength]) noexcept
{
    wcscpy(key, L"CLSID\\");
    // Writing starts at index 6, over the terminator that wcscpy left after the prefix.
    // StringFromGUID2 returns zero when the buffer is too small.
    return StringFromGUID2(clsid, key + 6, 39) != 0;
}

HRESULT FromRegistry(LONG status) noexcept
{
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

HRESULT SetString(HKEY key, const wchar_t* name, const wchar_t* value) noexcept
{
    // The size of a REG_SZ value is in bytes and includes the terminator: "Both" gives (4 + 1) * 2
    // = 10.
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return FromRegistry(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes));
}

// COM for the length of a registration call: uninitialised only when this call
// initialised it.
class ComInitialisation
{
public:
    ComInitialisation() noexcept : m_result(CoInitialize(nullptr)) {}
    ~ComInitialisation()
    {
        // S_FALSE, meaning COM was already initialised here in the same mode, counts as success
        // and must be balanced too. RPC_E_CHANGED_MODE took no reference, so nothing is undone for
        // it.
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComInitialisation(const ComInitialisation&) = delete;
    ComInitialisation& operator=(const ComInitialisation&) = delete;

    // S_OK when COM can be used on this thread: it is initialised by this call or was
    // already (in any apartment).
    HRESULT Usable() const noexcept { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE ? S_OK : m_result; }

private:
    const HRESULT m_result;
};

HRESULT UpdateFilterEntries(const FactoryTemplate* table, int count, bool doRegister) noexcept
{
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.Out());
    // A failed creation of the mapper skips the loop, so its null pointer is not used and the
    // creation error is returned.
    for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
        if (!table[i].setup) continue;
        hr = doRegister ? RegisterFilterSetup(mapper.Get(), *table[i].setup, CLSID_LegacyAmFilterCategory)
                        : UnregisterFilterSetup(mapper.Get(), *table[i].setup, CLSID_LegacyAmFilterCategory);
    }
    return hr;
}

} // namespace

HRESULT RegisterInprocServer(const CLSID& clsid, const wchar_t* name, const wchar_t* modulePath,
                             const wchar_t* threadingModel) noexcept
{
    if (!name || !modulePath || !threadingModel) return E_POINTER;
    wchar_t path[kClassKeyLength];
    if (!ClassKeyName(clsid, path)) return E_UNEXPECTED;

    RegistryKey classKey;
    HRESULT hr = classKey.Create(HKEY_CLASSES_ROOT, path);
    // A null value name sets the key's default value, which holds the display name here and the
    // module path under InprocServer32.
    if (SUCCEEDED(hr)) hr = SetString(classKey.Get(), nullptr, name);
    if (FAILED(hr)) return hr;

    RegistryKey serverKey;
    hr = serverKey.Create(classKey.Get(), L"InprocServer32");
    if (SUCCEEDED(hr)) hr = SetString(serverKey.Get(), nullptr, modulePath);
    if (SUCCEEDED(hr)) hr = SetString(serverKey.Get(), L"ThreadingModel", threadingModel);
    return hr;
}

HRESULT UnregisterInprocServer(const CLSID& clsid) noexcept
{
    wchar_t path[kClassKeyLength];
    if (!ClassKeyName(clsid, path)) return E_UNEXPECTED;
    // Deletes the class key together with its subkeys, so InprocServer32 needs no step of its own.
    return FromRegistry(RegDeleteTreeW(HKEY_CLASSES_ROOT, path));
}

HRESULT RegisterFilterSetup(IFilterMapper2* mapper, const FilterSetup& setup, const CLSID& category) noexcept
{
    if (!mapper || !setup.clsid) return E_POINTER;
    REGFILTER2 filter = {};
    // Version 1 tells the mapper to read the cPins and rgPins members of the structure's union.
    // The pin array is borrowed from the setup data for the call.
    filter.dwVersion = 1;
    filter.dwMerit = setup.merit;
    filter.cPins = setup.pinCount;
    filter.rgPins = setup.pins;
    return mapper->RegisterFilter(*setup.clsid, setup.name, nullptr, &category, nullptr, &filter);
}

HRESULT UnregisterFilterSetup(IFilterMapper2* mapper, const FilterSetup& setup, const CLSID& category) noexcept
{
    if (!mapper || !setup.clsid) return E_POINTER;
    return mapper->UnregisterFilter(&category, nullptr, *setup.clsid);
}

HRESULT UpdateServerRegistration(const FactoryTemplate* table, int count, const wchar_t* modulePath,
                                 bool doRegister) noexcept
{
    if (!table || !modulePath) return E_POINTER;
    HRESULT hr = S_OK;
    {
        // The block bounds the lifetime of COM: the mapper is local to UpdateFilterEntries and so
        // is released before this object's destructor can uninitialise COM.
        ComInitialisation com;
        hr = com.Usable();
        if (FAILED(hr)) return hr;

        for (int i = 0; doRegister && SUCCEEDED(hr) && i < count; ++i) {
            if (!table[i].clsid) continue;
            hr = RegisterInprocServer(*table[i].clsid, table[i].name, modulePath, L"Both");
        }
        if (SUCCEEDED(hr)) hr = UpdateFilterEntries(table, count, doRegister);
        // Runs after the filter entries are gone, and not at all if removing them failed.
        for (int i = 0; !doRegister && SUCCEEDED(hr) && i < count; ++i) {
            if (!table[i].clsid) continue;
            hr = UnregisterInprocServer(*table[i].clsid);
        }
        CoFreeUnusedLibraries();
    }
    return hr;
}

} // namespace filterbase
