#pragma once
// The static layout tables of the bars: one row per control, its rectangle in design units
// (DIPs at 96 DPI before the UI scale) relative to the bar's client area. The rows' names are
// labels only; some differ from the control placed on them (the left bar's "FlipV" row holds
// the horizontal flip, the right bar's "Arrow", "Clear" and "Line" rows the eraser, the line
// and the arrow). Constant data, ready before the program's entry.

#include <shell/LayoutEntry.h>

constexpr unsigned kTopBarRowCount = 3;
constexpr unsigned kLeftBarRowCount = 11;
constexpr unsigned kRightBarRowCount = 10;
constexpr unsigned kLiveBarRowCount = 8;
constexpr unsigned kPlaybackBarRowCount = 6;
constexpr unsigned kDrawingBarRowCount = 4;
constexpr unsigned kAttributeBarRowCount = 4;
constexpr unsigned kFullScreenBarRowCount = 1;

// The top bar's mode buttons: live, playback, drawing.
extern const LayoutEntry TopBarTable[kTopBarRowCount];
// Undo, redo, erase all, snapshot, import, export, freeze, interval timer, horizontal flip,
// vertical flip, white balance.
extern const LayoutEntry LeftBarTable[kLeftBarRowCount];
// Freehand, eraser, line, arrow, rectangle, ellipse, text, selection, cut out, duplicate.
extern const LayoutEntry RightBarTable[kRightBarRowCount];
// The bottom bar's three rows of controls, one per mode.
extern const LayoutEntry LiveBarTable[kLiveBarRowCount];
extern const LayoutEntry PlaybackBarTable[kPlaybackBarRowCount];
extern const LayoutEntry DrawingBarTable[kDrawingBarRowCount];
// Stroke width, ink colour, fill colour, font.
extern const LayoutEntry AttributeBarTable[kAttributeBarRowCount];
// The show/hide toggle of the full-screen bar.
extern const LayoutEntry FullScreenBarTable[kFullScreenBarRowCount];
