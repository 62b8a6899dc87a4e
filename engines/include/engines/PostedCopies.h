#pragma once
// Which engine notifications carry a copy posted for their receiver.

#include <windows.h>

// True for the notifications whose lParam names a copy posted for the receiver (the tip, the
// playback and recording times, the picture height, the hover tool tip: PostEngineTip and
// PostEngineText), which the receiver takes with TakePostedTip.
bool CarriesPostedCopy(UINT16 code);
