#include <mainwindow/BarTables.h>

const LayoutEntry TopBarTable[kTopBarRowCount] = {
    {L"LiveMode", 10, 5, 136, 40},
    {L"PlaybackMode", 146, 5, 136, 40},
    {L"DrawingMode", 282, 5, 136, 40},
};

const LayoutEntry LeftBarTable[kLeftBarRowCount] = {
    {L"Undo", 5, 5, 40, 40},     {L"Redo", 5, 50, 40, 40},          {L"Eraseall", 5, 95, 40, 40},
    {L"Snap", 5, 140, 40, 40},   {L"Import", 5, 185, 40, 40},       {L"Export", 5, 230, 40, 40},
    {L"Freeze", 5, 275, 40, 40}, {L"Interval", 5, 320, 40, 40},     {L"FlipV", 5, 365, 40, 40},
    {L"FlipH", 5, 410, 40, 40},  {L"WhiteBalance", 5, 455, 40, 40},
};

const LayoutEntry RightBarTable[kRightBarRowCount] = {
    {L"Freehand", 5, 5, 40, 40}, {L"Arrow", 5, 50, 40, 40},      {L"Clear", 5, 95, 40, 40},
    {L"Line", 5, 140, 40, 40},   {L"Rectangle", 5, 185, 40, 40}, {L"Ellipse", 5, 230, 40, 40},
    {L"Text", 5, 275, 40, 40},   {L"Selection", 5, 320, 40, 40}, {L"Cut", 5, 365, 40, 40},
    {L"Create", 5, 410, 40, 40},
};

const LayoutEntry LiveBarTable[kLiveBarRowCount] = {
    {L"Setting", 5, 5, 40, 40},       {L"Recording", 50, 5, 40, 40}, {L"RecordingTime", 95, 5, 80, 40},
    {L"AutoFocus", 180, 5, 40, 40},   {L"ZoomOut", 225, 5, 40, 40},  {L"ZoomIn", 270, 5, 40, 40},
    {L"Brightness", 315, 5, 140, 40}, {L"Rotate", 455, 5, 140, 40},
};

const LayoutEntry PlaybackBarTable[kPlaybackBarRowCount] = {
    {L"Open", 5, 5, 40, 40},         {L"Play", 50, 5, 40, 40},
    {L"PlayingTime", 95, 5, 60, 40}, {L"PlayingSlider", 160, 5, 300, 40},
    {L"StopTime", 465, 5, 60, 40},   {L"Volume", 530, 5, 100, 40},
};

const LayoutEntry DrawingBarTable[kDrawingBarRowCount] = {
    {L"AspectRatio", 5, 5, 40, 40},
    {L"SizeCombox", 50, 5, 120, 40},
    {L"White", 175, 5, 40, 40},
    {L"Black", 220, 5, 40, 40},
};

const LayoutEntry AttributeBarTable[kAttributeBarRowCount] = {
    {L"Width", 13, 5, 140, 40},
    {L"Line", 166, 5, 50, 40},
    {L"Fill", 229, 5, 50, 40},
    {L"Font", 292, 5, 40, 40},
};

const LayoutEntry FullScreenBarTable[kFullScreenBarRowCount] = {
    {L"FullScreenButton", 0, 0, 50, 50},
};
