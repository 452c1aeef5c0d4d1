#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QWidget;
class QLabel;

// Helpers shared by every screen: units, colours, fonts, the borderless dialog's title drag.
namespace Screen {

// 15 twips make one pixel.
constexpr int Twips(int twips) {
    return (twips + 7) / 15;
}
inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

// Colours are given as BGR hex values (BGR C0FFC0 is RGB 192, 255, 192).
inline QColor Bgr(unsigned bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline const QColor LightGreen = Bgr(0xC0FFC0);
inline const QColor LightRed = Bgr(0xC0C0FF);
inline const QColor DarkGreen = Bgr(0x008000);
inline const QColor TitleGreen = Bgr(0x00C000);
inline const QColor Yellow = Bgr(0x00FFFF);

// A font that carries Czech letters; size in points as the screens give them.
QFont UiFont(double pointSize, bool bold = false);

// Background colour of a widget (auto-filled).
void SetBackground(QWidget* widget, const QColor& colour);
void SetTextColour(QWidget* widget, const QColor& colour);

// Makes a dialog stay above all other windows and 220/255 opaque.
void MakeTopmostAndTranslucent(QWidget* dialog);

// Places a window centred over another one (the main window); over the screen when that one is
// not shown. Set before the window is shown, so that the window system does not place it.
void CentreOver(QWidget* window, const QWidget* over);

// Left button down on the title label moves the window that holds it, until the button is released.
void InstallTitleDrag(QLabel* label6);

} // namespace Screen
