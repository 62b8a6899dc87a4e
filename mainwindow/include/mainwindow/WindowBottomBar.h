#pragma once
// The bar along the bottom edge of the main window, left of the attribute bar, with one row
// of controls per mode of the working area:
//   live: settings, record, recording time, auto focus, zoom out, zoom in, brightness and
//         rotation sliders;
//   playback: open file, then play/pause, playing time, position slider, total time and
//         volume slider (shown from the first duration notification of a file on);
//   drawing: aspect-ratio icon, drawing-size list, white board, black board.
// Each row is a RowGroup, used only to show or hide its controls together; the controls keep
// the positions of their table rows. Clicks and slider moves become commands for the main
// window (rotation, brightness and zoom in posted, the others sent); notifications show the
// recording, camera and playback state. The record button is Disabled until the camera
// reports itself open (notification 16) and its icon changes only with notifications 14 and
// 15. Texts given with notifications belong to their senders and are copied by the controls
// during the send. GUI thread only.

#include <mainwindow/WindowBar.h>

#include <controls/LinearLayout.h>
#include <controls/Text.h>

// A row of controls shown or hidden together.
using RowGroup = ILinearLayout;

class WindowBottomBar : public WindowBarBase, public IWindowBar
{
public:
    using InterfaceList =
        Interfaces<IWindowLayoutChild, IInitializable, IWindowBar, WindowMessageHandler::InterfaceList>;

    static HRESULT Create(IWindowMessageHandler** handler);

    // Reads "VolumeValue" (the volume slider's starting value, 50 when it cannot be read; never
    // written here). The Win32 status of the read: 0 when found, a positive code otherwise.
    HRESULT STDMETHODCALLTYPE Initialize() override;
    // Releases the bar's window and the live-row and open-file groups. S_OK.
    HRESULT STDMETHODCALLTYPE Finalize() override;

    // Shows the row of the mode (0 live, 1 playback, 2 drawing) and hides the record time;
    // entering live or drawing mode resets the play icon and sends 109 (pause). Nothing
    // happens when the mode is the current one. S_OK.
    HRESULT STDMETHODCALLTYPE SetMode(INT32 mode) override;

    // Builds the three rows; a failed control is left out and the next one still made. The
    // result of the last step.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowBottomBar() = default;
    ~WindowBottomBar() override;

private:
    void BuildLiveRow(HRESULT& hr);
    void BuildPlaybackRow(HRESULT& hr);
    void BuildDrawingRow(HRESULT& hr);
    void BuildDrawingSizeDialog(HRESULT& hr);
    HRESULT MakeGroup(ComPtr<RowGroup>& group, std::initializer_list<IWindow*> windows);
    void OnNotification(WORD code, LPARAM value);
    void OnClicked(WPARAM wParam, IWindow* clicked, HWND parent);
    void SetPlayIcon(const wchar_t* relativePath);

    ComPtr<RowGroup> m_liveGroup;
    ComPtr<RowGroup> m_openGroup;
    ComPtr<RowGroup> m_playbackGroup;
    ComPtr<RowGroup> m_drawingGroup;

    ComPtr<IWindow> m_settings;
    ComPtr<IWindow> m_record;
    ComPtr<IWindow> m_recordTime;
    ComPtr<IText> m_recordTimeText;
    ComPtr<IWindow> m_autoFocus;
    ComPtr<IWindow> m_brightness;
    ComPtr<IWindow> m_rotation;
    ComPtr<IWindow> m_zoomOut;
    ComPtr<IWindow> m_zoomIn;

    ComPtr<IWindow> m_open;
    ComPtr<IWindow> m_play;
    ComPtr<IWindow> m_playingTime;
    ComPtr<IWindow> m_position;
    ComPtr<IWindow> m_totalTime;
    ComPtr<IWindow> m_volume;

    ComPtr<IWindow> m_aspectRatio;
    ComPtr<IWindow> m_drawingSize;
    ComPtr<IWindow> m_whiteBoard;
    ComPtr<IWindow> m_blackBoard;
    // The font of the drawing-size list; deleted with the bar.
    HFONT m_listFont = nullptr;

    // 1 from the first duration notification of a played file until the playback reset.
    int m_fileOpened = 0;
    int m_mode = 0;
    float m_volumeValue = 50.0f;
};
