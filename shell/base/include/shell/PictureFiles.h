#pragma once
// Pictures from files that the user opens or imports: decoded through the imaging
// component's scaler to a bounded size, so that any picture a camera or a phone makes opens,
// and the memory it takes stays bounded whatever size its file states. A picture within the
// bound keeps its size.
//
// Threads: as the loaders of GraphicsFactories.h, only a thread that initialised COM itself.

#include <d2d1.h>
#include <wincodec.h>

// The longest side, in pixels, a picture is decoded to unless the drawing is larger.
constexpr UINT kPictureLongestSide = 4096;

// The size a picture of width x height is decoded to: as it is when neither side exceeds
// longestSide, otherwise scaled down with its aspect kept, each side rounded and at least
// one pixel.
D2D1_SIZE_U BoundedPictureSize(UINT width, UINT height, UINT longestSide) noexcept;

// The longest side pictures are decoded to for a target: kPictureLongestSide, or the
// target's own longest side in pixels when that is larger (a drawing larger than the bound),
// but never more than the largest bitmap the target takes.
UINT PictureLongestSide(ID2D1RenderTarget* target);

// Frame 0 of the image file, scaled to at most longestSide on either side and converted to
// 32-bit premultiplied BGRA, as a bitmap in memory. fileSize, when given, receives the size
// the file states. The first failing step's result is returned and *picture left untouched.
HRESULT DecodePictureFile(PCWSTR path, UINT longestSide, IWICBitmap** picture, D2D1_SIZE_U* fileSize = nullptr);

// A bitmap on the target of the image file decoded to PictureLongestSide(target); fileSize as
// above. On failure *bitmap is left untouched.
HRESULT LoadPictureFromFile(ID2D1RenderTarget* target, PCWSTR path, ID2D1Bitmap** bitmap,
                            D2D1_SIZE_U* fileSize = nullptr);
