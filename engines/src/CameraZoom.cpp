// Zoom inside the camera, through the extension unit of the models that have one.

#include <engines/Preview.h>

#include <shell/Localization.h>

#include <shell/Log.h>

#include <cwchar>
#include <string>

// {63610682-5070-49AB-B8CC-B3855E8D221D}
const GUID kZoomExtensionUnit = {0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};

// Placeholders (VID_FFFF is no vendor's id), to be replaced by the ids of the camera models
// with this extension unit as they become known. No test camera's id is here: the tests give
// theirs through SetCameraZoomModels.
const wchar_t* const ExtensionZoomModels[9] = {
    L"VID_FFFF&PID_FF01", L"VID_FFFF&PID_FF02", L"VID_FFFF&PID_FF03", L"VID_FFFF&PID_FF04", L"VID_FFFF&PID_FF05",
    L"VID_FFFF&PID_FF06", L"VID_FFFF&PID_FF07", L"VID_FFFF&PID_FF08", L"VID_FFFF&PID_FF09",
};

void CPreview::SetCameraZoomModels(const wchar_t* const* models, size_t count)
{
    m_zoomModels = models;
    m_zoomModelCount = models ? count : 0;
}

bool CPreview::DetectCameraZoom(const wchar_t* devicePath)
{
    bool found = false;
    if (devicePath) {
        std::wstring path(devicePath);
        for (wchar_t& character : path) character = static_cast<wchar_t>(towupper(character));
        for (size_t i = 0; i < m_zoomModelCount; ++i) {
            if (m_zoomModels[i] && path.find(m_zoomModels[i]) != std::wstring::npos) {
                found = true;
                break;
            }
        }
    }
    // Always what the camera being opened is: a camera without the unit uses the digital zoom
    // even after one with it.
    m_cameraZoom = found;
    return found;
}

HRESULT CPreview::CameraZoomOrFallBack(int direction, bool pressed)
{
    const HRESULT hr = CameraZoom(direction, pressed);
    if (FAILED(hr)) {
        // The camera refused its extension unit: this and every later press of the zoom
        // buttons go to the digital zoom, until another camera is opened.
        WriteLog("Camera zoom failed, hr = 0x%x: the digital zoom takes over.", static_cast<unsigned>(hr));
        m_cameraZoom = false;
    }
    return hr;
}

HRESULT CPreview::CameraZoom(int direction, bool pressed)
{
    const bool zoomIn = direction == 0;
    const EngineTip& tip = zoomIn ? kCameraZoomInTip : kCameraZoomOutTip;
    PostTip(MakeTip(tip, GetLocalizedString(zoomIn ? L"Zoom In" : L"Zoom Out")));

    UINT32 command = zoomIn ? kZoomInCommand : kZoomOutCommand;
    HRESULT hr = ExtensionUnitControl(kZoomExtensionUnit, kZoomCommandControl, kZoomExtensionNode, &command,
                                      sizeof(command), false);
    if (SUCCEEDED(hr)) {
        UINT32 pressedFlag = pressed ? 1 : 0;
        hr = ExtensionUnitControl(kZoomExtensionUnit, kZoomPressedControl, kZoomExtensionNode, &pressedFlag,
                                  sizeof(pressedFlag), false);
    }
    return hr;
}
