#pragma once
// The look the windows' designs were laid out for, on the faces this system has: the designs'
// two fonts, the tab padding of their system, controls grown to their texts where a face needs more
// room than a design gives, and windows centred once they have their final size.

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// "MS Sans Serif" at height -11: Liberation Sans at 11 pixels (the widths of the common Windows
// sans serif), else the desktop's sans serif at 11 pixels. In pixels, so never rescaled for the
// screen's density.
QFont DesignFont();
// "Courier" at height -13: Liberation Mono at 13 pixels, else the desktop's fixed face.
QFont DesignFixedFont();

// Gives a window the design font, which its children and its popup menus inherit (a control that
// the design makes bold stays bold), and its tab bars the designs' tab padding. Called once, where
// the window is made.
void ApplyDesignLook(QWidget& window);

// Grows each control that `panel` holds at a fixed place (labels, push buttons) to its text, never
// shrinking one; gives the room the panel needs to show them all, at least `room`.
QSize GrowToTexts(QWidget& panel, QSize room);

// Moves a window, as large as it now is, so that its centre lies on the centre of `area`, kept on
// its screen.
void CentreWindow(QWidget& window, const QRect& area);
