#pragma once
// The drawing tools of a surface; also the kind of a drawing operation.

enum DrawTool : int
{
    DrawToolNone = 0,
    DrawToolPencil = 1,    // freehand polyline, round caps and joins
    DrawToolArrow = 2,     // filled seven-point arrow from the first point (tail) to the last (tip)
    DrawToolEraser = 3,    // a transparent square around every point
    DrawToolEraseAll = 4,  // transparent rectangle from the first to the last point
    DrawToolLine = 5,      // straight line, round caps and joins
    DrawToolRectangle = 6, // filled rectangle with outline
    DrawToolEllipse = 7,   // filled ellipse with outline in the box of the two points
    DrawToolText = 8,      // text clipped to the box
    DrawToolSelection = 9, // nothing of its own: the surface draws the frame
    DrawToolCut = 10,      // transparent rectangle
    DrawToolCreate = 11,   // copy of a selection: picture stretched to the box
    // 12 names no tool.
    DrawToolPicture = 13, // imported picture stretched to the box
};
