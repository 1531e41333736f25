#pragma once
// Pictures the installer draws itself.

#include <QImage>

// The folder button's glyph: two 30 x 30 images side by side, normal and
// greyed; an open yellow folder holding a sheet of paper, with a red arrow
// leaving it toward the upper left. White is the transparent colour.
QImage FolderGlyph();

// The program's icon, 32 x 32 in 16 colours: "ZR" in red outlined in black
// above two blue arrows that point at each other.
QImage ProgramIcon();
