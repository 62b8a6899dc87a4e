#pragma once
// One row of a table of child windows: the child's design rectangle (in DIPs, before the UI
// scale) under a label. The main window's children are made from such a table.

struct LayoutEntry
{
    const wchar_t* name; // a label only: rows are used by position
    int x;
    int y;
    int width;
    int height;
};
