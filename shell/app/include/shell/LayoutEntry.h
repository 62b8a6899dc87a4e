#pragma once
// One row of a table of child windows: a design rectangle (DIPs at 100 % UI scale) under a
// label. The main window's children and the bars' own controls are laid out from such tables.

struct LayoutEntry
{
    const wchar_t* name; // a label only: rows are used by position
    int x;
    int y;
    int width;
    int height;
};
