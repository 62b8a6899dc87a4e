#pragma once
// The two gesture calls of the platform, reached through a replaceable table so that the
// gesture dispatch can be driven where the platform does not implement them.

#include <windows.h>

namespace Corvane::WindowApiHelpers
{
struct GestureInfoApi
{
    BOOL(WINAPI* getGestureInfo)(HGESTUREINFO handle, PGESTUREINFO info);
    BOOL(WINAPI* closeGestureInfoHandle)(HGESTUREINFO handle);
};

// The calls in use: the platform's unless replaced.
const GestureInfoApi& CurrentGestureInfoApi();

// Replaces the calls (null puts the platform's back). User-interface thread only.
void SetGestureInfoApi(const GestureInfoApi* api);

// The zoom distance of the last zoom gesture a handler accepted, shared by all handlers
// of the process; 1.0 until then.
double PreviousZoomDistance();
void ResetPreviousZoomDistance();
} // namespace Corvane::WindowApiHelpers
