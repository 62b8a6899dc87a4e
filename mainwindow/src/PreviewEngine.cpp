#include <mainwindow/PreviewEngine.h>

#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <engines/DShowPlay.h>
#include <engines/DShowPreview.h>
#include <engines/Preview.h>
#include <framework/ComPtr.h>
#include <framework/SharedObject.h>

namespace
{
// One of the program's engines behind the seam. `live` and `playback` point into the same
// object as `engine` when it is that kind of engine.
class EngineAdapter : public IPreviewEngine
{
public:
    using InterfaceList = Interfaces<IPreviewEngine>;

    EngineAdapter(CPreview* engine, DShowPreview* live, DShowPlay* playback) noexcept
        : m_engine(engine), m_live(live), m_playback(playback)
    {}

    void STDMETHODCALLTYPE ResetTool(bool active, const D2D1_COLOR_F* pageColour, bool dropPictures) override
    {
        m_engine->ResetTool(active, pageColour, dropPictures);
    }
    HRESULT STDMETHODCALLTYPE Render() override { return m_engine->Render(); }
    HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F color) override { return m_engine->SetBorderColor(color); }
    HRESULT STDMETHODCALLTYPE GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, DrawTool* type,
                                                  std::wstring* path) override
    {
        return m_engine->GetCurrentOperation(points, type, path);
    }
    HRESULT STDMETHODCALLTYPE RestoreOperation(std::vector<D2D1_POINT_2F> points, DrawTool type, DrawTool tool,
                                               std::wstring path, INT32 sourceWidth, INT32 sourceHeight) override
    {
        return m_engine->RestoreOperation(std::move(points), type, tool, std::move(path), sourceWidth, sourceHeight);
    }
    void STDMETHODCALLTYPE GetWorkingSize(UINT32* width, UINT32* height) override
    {
        *width = m_engine->Surface().GetWorkingWidth();
        *height = m_engine->Surface().GetWorkingHeight();
    }
    void STDMETHODCALLTYPE ClearFreeze() override { m_engine->Surface().ClearFreezeQuietly(); }
    HRESULT STDMETHODCALLTYPE NotifyOwner(UINT code, LPARAM value) override
    {
        return m_engine->NotifyOwner(code, value);
    }
    HRESULT STDMETHODCALLTYPE CloseCamera() override { return m_engine->CloseCamera(); }
    HRESULT STDMETHODCALLTYPE ReleaseReaderCallbacks() override { return m_engine->ReleaseReaderCallbacks(); }

    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override { return m_engine->SetRotation(degrees); }
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override { return m_engine->SetZoom(factor); }
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override { return m_engine->SetFillColor(color); }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override { return m_engine->SetLineColor(color); }
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override { return m_engine->SetStrokeWidth(width); }
    HRESULT STDMETHODCALLTYPE SetFreeze(bool frozen) override { return m_engine->SetFreeze(frozen); }
    HRESULT STDMETHODCALLTYPE NotifyWindowMoved() override { return m_engine->NotifyWindowMoved(); }
    HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo format) override { return m_engine->SetTextFormat(format); }
    HRESULT STDMETHODCALLTYPE TakeSnapshot(const std::wstring& folder, int mode) override
    {
        return m_engine->TakeSnapshot(folder, mode);
    }

    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(float x, float y) override { return m_engine->OnLeftButtonDown(x, y); }
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(float x, float y) override { return m_engine->OnLeftButtonUp(x, y); }
    HRESULT STDMETHODCALLTYPE OnMouseMove(float x, float y) override { return m_engine->OnMouseMove(x, y); }
    HRESULT STDMETHODCALLTYPE OnMouseEnter(float x, float y) override { return m_engine->OnMouseEnter(x, y); }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return m_engine->OnMouseLeave(); }
    HRESULT STDMETHODCALLTYPE OnContextMenu(float x, float y) override { return m_engine->OnContextMenu(x, y); }
    HRESULT STDMETHODCALLTYPE OnKeyDown(UINT key) override { return m_engine->OnKeyDown(key); }
    HRESULT STDMETHODCALLTYPE OnChar(WPARAM character, LPARAM keyData) override
    {
        return m_engine->OnChar(character, keyData);
    }
    HRESULT STDMETHODCALLTYPE OnStylusDown(float x, float y, const std::wstring& kind) override
    {
        return m_engine->OnStylusDown(x, y, kind);
    }
    HRESULT STDMETHODCALLTYPE OnStylusMove(float x, float y, const std::wstring& kind) override
    {
        return m_engine->OnStylusMove(x, y, kind);
    }
    HRESULT STDMETHODCALLTYPE OnStylusUp(float x, float y, const std::wstring& kind) override
    {
        return m_engine->OnStylusUp(x, y, kind);
    }

    HRESULT STDMETHODCALLTYPE OpenCamera(int videoIndex, int audioIndex) override
    {
        return m_live ? m_live->OpenCamera(videoIndex, audioIndex) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPowerLineFrequency(int value) override
    {
        return m_live ? m_live->SetPowerLineFrequency(value) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetAudioDeviceIndex(int index) override
    {
        return m_live ? m_live->SetAudioDeviceIndex(index) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE StartRecord(const std::wstring& folder, int quality) override
    {
        return m_live ? m_live->StartRecord(folder, quality) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return m_live ? m_live->StopRecord() : E_NOTIMPL; }
    bool STDMETHODCALLTYPE IsRecording() override { return m_live && m_live->IsRecording(); }

    HRESULT STDMETHODCALLTYPE Stop() override { return m_playback ? m_playback->Stop() : E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE OnEditCommand(UINT command) override { return m_engine->OnEditCommand(command); }
    HRESULT STDMETHODCALLTYPE Undo() override { return m_engine->Undo(); }
    HRESULT STDMETHODCALLTYPE Redo() override { return m_engine->Redo(); }
    HRESULT STDMETHODCALLTYPE SetFlipHorizontal(bool flip) override { return m_engine->SetFlipHorizontal(flip); }
    HRESULT STDMETHODCALLTYPE SetFlipVertical(bool flip) override { return m_engine->SetFlipVertical(flip); }
    HRESULT STDMETHODCALLTYPE ShowWhiteBalancePanel(bool show) override
    {
        return m_engine->ShowWhiteBalancePanel(show);
    }
    HRESULT STDMETHODCALLTYPE SetTool(DrawTool tool) override { return m_engine->SetTool(tool); }
    HRESULT STDMETHODCALLTYPE EraseAll() override { return m_engine->EraseAll(); }
    HRESULT STDMETHODCALLTYPE CutSelection() override { return m_engine->CutSelection(); }
    HRESULT STDMETHODCALLTYPE CreateFromSelection() override { return m_engine->CreateFromSelection(); }
    HRESULT STDMETHODCALLTYPE SetHorverBorderColor(D2D1_COLOR_F color) override
    {
        return m_engine->SetHorverBorderColor(color);
    }
    HRESULT STDMETHODCALLTYPE SetFrameSize(UINT32 width, UINT32 height) override
    {
        return m_engine->SetFrameSize(width, height);
    }
    HRESULT STDMETHODCALLTYPE SetAutoFocus(bool on) override { return m_engine->SetAutoFocus(on); }
    HRESULT STDMETHODCALLTYPE SetBrightness(int position) override { return m_engine->SetBrightness(position); }
    HRESULT STDMETHODCALLTYPE ZoomIn(bool pressed) override { return m_engine->ZoomIn(pressed); }
    HRESULT STDMETHODCALLTYPE ZoomOut(bool pressed) override { return m_engine->ZoomOut(pressed); }
    HRESULT STDMETHODCALLTYPE ImportPicture(const std::wstring& path) override { return m_engine->ImportPicture(path); }
    HRESULT STDMETHODCALLTYPE SaveImageAs(const std::wstring& path) override { return m_engine->SaveImageAs(path); }
    HRESULT STDMETHODCALLTYPE OpenPicture(const std::wstring& path) override { return m_engine->OpenPicture(path); }
    HRESULT STDMETHODCALLTYPE SetBarsVisible(bool visible) override
    {
        return m_engine->Surface().SetBarsVisible(visible ? TRUE : FALSE);
    }
    void STDMETHODCALLTYPE SetVideoActive(bool active) override
    {
        m_engine->Surface().SetVideoActive(active ? TRUE : FALSE);
    }

    HRESULT STDMETHODCALLTYPE OpenFile(const std::wstring& path) override
    {
        return m_playback ? m_playback->OpenFile(path) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Play() override { return m_playback ? m_playback->Play() : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return m_playback ? m_playback->Pause() : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(int phase, int perMille) override
    {
        return m_playback ? m_playback->Seek(phase, perMille) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetVolume(int index) override
    {
        return m_playback ? m_playback->SetVolume(index) : E_NOTIMPL;
    }

protected:
    virtual ~EngineAdapter() = default;

private:
    ComPtr<CPreview> m_engine;
    DShowPreview* const m_live;
    DShowPlay* const m_playback;
};

// Wraps a created engine (one reference, given to the adapter) or hands back the failure.
HRESULT Wrap(HRESULT created, CPreview* engine, DShowPreview* live, DShowPlay* playback, IPreviewEngine** out)
{
    *out = nullptr;
    if (FAILED(created)) return created;
    ComPtr<CPreview> held;
    held.Attach(engine);
    return SharedObject<EngineAdapter>::Create(out, held.Get(), live, playback);
}

class ProgramServices final : public PreviewServices
{
public:
    HRESULT CreateDrawingEngine(HWND window, IPreviewEngine** engine) override
    {
        CPreview* created = nullptr;
        const HRESULT hr = CPreview::CreateInstance(window, window, &created);
        return Wrap(hr, created, nullptr, nullptr, engine);
    }
    HRESULT CreatePlaybackEngine(HWND window, IPreviewEngine** engine) override
    {
        DShowPlay* created = nullptr;
        const HRESULT hr = DShowPlay::CreateInstance(window, window, &created);
        return Wrap(hr, created, nullptr, created, engine);
    }
    HRESULT CreateLiveEngine(HWND window, IPreviewEngine** engine) override
    {
        DShowPreview* created = nullptr;
        const HRESULT hr = DShowPreview::CreateInstance(window, window, &created);
        return Wrap(hr, created, created, nullptr, engine);
    }
    IDeviceEnumerator* DeviceEnumerator() override { return GetDeviceEnumerator(); }
    HRESULT AddAudioListener(IAudioChangeListener* listener) override
    {
        AudioEnumerator* audio = GetAudioEnumerator();
        return audio ? audio->AddListener(listener) : E_FAIL;
    }
    HRESULT RemoveAudioListener(IAudioChangeListener* listener) override
    {
        AudioEnumerator* audio = GetAudioEnumerator();
        return audio ? audio->RemoveListener(listener) : E_FAIL;
    }
    int AudioDeviceCount() override
    {
        AudioEnumerator* audio = GetAudioEnumerator();
        return audio ? audio->GetDeviceCount() : 0;
    }
    std::wstring AudioDeviceId(int index) override
    {
        AudioEnumerator* audio = GetAudioEnumerator();
        AudioDevice* device = nullptr;
        if (!audio || FAILED(audio->GetDevice(index, &device)) || !device) return std::wstring();
        return device->GetId();
    }
};
} // namespace

PreviewServices& ProgramPreviewServices()
{
    static ProgramServices services;
    return services;
}
