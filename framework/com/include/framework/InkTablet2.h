#pragma once
// IInkTablet2 of the ink automation library, which MinGW's msinkaut.h does not declare:
// it tells a tablet's device kind (mouse, pen or touch).

#include <msinkaut.h>

#ifndef VELTRIX_HAVE_IINKTABLET2
#define VELTRIX_HAVE_IINKTABLET2

enum TabletDeviceKind
{
    TDK_Mouse = 0,
    TDK_Pen = 1,
    TDK_Touch = 2,
};

struct IInkTablet2 : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_DeviceKind(TabletDeviceKind* kind) = 0;
};
__CRT_UUID_DECL(IInkTablet2, 0x90C91AD2, 0xFA36, 0x49D6, 0x95, 0x16, 0xCE, 0x8D, 0x57, 0x0F, 0x6F, 0x85)

#endif
