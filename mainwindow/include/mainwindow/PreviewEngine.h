#pragma once
// What the working area asks of its three engines and of the device lists, as one small seam:
// the program reaches the real engines (<engines/Preview.h>, <engines/DShowPreview.h>,
// <engines/DShowPlay.h>), the process-wide camera list and the microphone list through
// ProgramPreviewServices(); tests hand WindowPreview their own services with engines that
// record their calls.
//
// Threading: as the engines' own contracts. OpenCamera and CloseCamera are serialised by the
// working area's camera lock and run on its start-up thread and mode worker; the stylus
// handlers run on the stylus thread; everything else on the GUI thread.

#include <drawing/DrawTool.h>
#include <drawing/TextFormatInfo.h>

#include <d2d1.h>
#include <unknwn.h>
#include <windows.h>

#include <string>
#include <vector>

struct IDeviceEnumerator;
struct IAudioChangeListener;

// One engine as the working area sees it. The live-engine and playback-engine operations
// answer E_NOTIMPL (false for IsRecording) on the other engines.
struct IPreviewEngine : public IUnknown
{
    // Surface and mode.
    virtual void STDMETHODCALLTYPE ResetTool(bool active, const D2D1_COLOR_F* pageColour, bool dropPictures) = 0;
    virtual HRESULT STDMETHODCALLTYPE Render() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, DrawTool* type,
                                                          std::wstring* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE RestoreOperation(std::vector<D2D1_POINT_2F> points, DrawTool type, DrawTool tool,
                                                       std::wstring path, INT32 sourceWidth, INT32 sourceHeight) = 0;
    // The working size of the engine's surface.
    virtual void STDMETHODCALLTYPE GetWorkingSize(UINT32* width, UINT32* height) = 0;
    // Clears the surface's frozen flag without a tip or a redraw.
    virtual void STDMETHODCALLTYPE ClearFreeze() = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyOwner(UINT code, LPARAM value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseCamera() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseReaderCallbacks() = 0;

    // Forwarders to the surface.
    virtual HRESULT STDMETHODCALLTYPE SetRotation(float degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZoom(float factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFreeze(bool frozen) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyWindowMoved() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo format) = 0;
    // Mode: 0 live, 1 playback, 2 drawing.
    virtual HRESULT STDMETHODCALLTYPE TakeSnapshot(const std::wstring& folder, int mode) = 0;

    // Input, in DIPs of the working window.
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonDown(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonUp(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseMove(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseEnter(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnContextMenu(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnKeyDown(UINT key) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChar(WPARAM character, LPARAM keyData) = 0;
    // kind "Pen" or "Eraser"; on the stylus thread.
    virtual HRESULT STDMETHODCALLTYPE OnStylusDown(float x, float y, const std::wstring& kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStylusMove(float x, float y, const std::wstring& kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStylusUp(float x, float y, const std::wstring& kind) = 0;

    // The live engine.
    virtual HRESULT STDMETHODCALLTYPE OpenCamera(int videoIndex, int audioIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPowerLineFrequency(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAudioDeviceIndex(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartRecord(const std::wstring& folder, int quality) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecord() = 0;
    // A recording runs now.
    virtual bool STDMETHODCALLTYPE IsRecording() = 0;

    // The playback engine.
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;

    // The working area's commands (GUI thread).
    // The context menu's Copy, Paste and Cut (32771 to 32773).
    virtual HRESULT STDMETHODCALLTYPE OnEditCommand(UINT command) = 0;
    virtual HRESULT STDMETHODCALLTYPE Undo() = 0;
    virtual HRESULT STDMETHODCALLTYPE Redo() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlipHorizontal(bool flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlipVertical(bool flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowWhiteBalancePanel(bool show) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTool(DrawTool tool) = 0;
    virtual HRESULT STDMETHODCALLTYPE EraseAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE CutSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFromSelection() = 0;
    // The page colour of white-board and black-board pages (the surface stores it).
    virtual HRESULT STDMETHODCALLTYPE SetHorverBorderColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFrameSize(UINT32 width, UINT32 height) = 0;
    // The camera's own controls (S_OK without effect on engines without a camera).
    virtual HRESULT STDMETHODCALLTYPE SetAutoFocus(bool on) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBrightness(int position) = 0;
    // pressed: the zoom button went down (true) or up.
    virtual HRESULT STDMETHODCALLTYPE ZoomIn(bool pressed) = 0;
    virtual HRESULT STDMETHODCALLTYPE ZoomOut(bool pressed) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImportPicture(const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveImageAs(const std::wstring& path) = 0;
    // Closes the engine's camera first: called under the working area's camera lock.
    virtual HRESULT STDMETHODCALLTYPE OpenPicture(const std::wstring& path) = 0;
    // The engine's surface: whether the main window's bars are shown, and whether video (not
    // a picture) fills it.
    virtual HRESULT STDMETHODCALLTYPE SetBarsVisible(bool visible) = 0;
    virtual void STDMETHODCALLTYPE SetVideoActive(bool active) = 0;

    // The playback engine's file, play and pause, position (phase 0 drag start, 1 drag end;
    // per mille of the duration) and volume step.
    virtual HRESULT STDMETHODCALLTYPE OpenFile(const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE Play() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(int phase, int perMille) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(int index) = 0;
};
__CRT_UUID_DECL(IPreviewEngine, 0x6B0E2F4C, 0x93D1, 0x4A57, 0x8E, 0x2B, 0x51, 0xC7, 0x0D, 0x94, 0xA3, 0x6E)

// Where the working area gets its engines and device lists. The object must outlive every
// WindowPreview made with it.
class PreviewServices
{
public:
    // Each engine has its own drawing surface bound to `window`, and notifies `window`.
    // Called on the start-up thread; the live engine's creation may wait for the system
    // assessment.
    virtual HRESULT CreateDrawingEngine(HWND window, IPreviewEngine** engine) = 0;
    virtual HRESULT CreatePlaybackEngine(HWND window, IPreviewEngine** engine) = 0;
    virtual HRESULT CreateLiveEngine(HWND window, IPreviewEngine** engine) = 0;
    // The camera list (no reference added), or null.
    virtual IDeviceEnumerator* DeviceEnumerator() = 0;
    // The microphone list: registration, count and endpoint id of an entry (empty past the
    // end). May be called from any thread.
    virtual HRESULT AddAudioListener(IAudioChangeListener* listener) = 0;
    virtual HRESULT RemoveAudioListener(IAudioChangeListener* listener) = 0;
    virtual int AudioDeviceCount() = 0;
    virtual std::wstring AudioDeviceId(int index) = 0;

protected:
    ~PreviewServices() = default;
};

// The real engines, GetDeviceEnumerator() and GetAudioEnumerator().
PreviewServices& ProgramPreviewServices();
