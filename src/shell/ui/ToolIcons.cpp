/*
 * Draws the tool-bar icons and the logo with QPainter onto transparent pixmaps, with antialiasing.
 * Every picture is drawn in a 64×64 coordinate grid. ForCommand picks one drawing function per
 * command and paints at 64 pixels; Logo scales that grid to the requested size.
 */
#include "shell/ui/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace ToolIcons {

namespace {

const QColor kInk(20, 70, 40);

void DrawExit(QPainter& p) {
    // Power symbol.
    QPen pen(QColor(170, 20, 20), 6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Qt arc angles are in sixteenths of a degree. Starting at 120° and sweeping 300° ends at 60°,
    // leaving a gap at the top around 90° for the vertical stroke.
    p.drawArc(QRectF(14, 16, 36, 36), 120 * 16, 300 * 16);
    // The stroke runs from y 8 down to y 32, into the gap above the circle's centre at (32, 34).
    p.drawLine(QPointF(32, 8), QPointF(32, 32));
}

void DrawService(QPainter& p) {
    // A small spectrum with its peak.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 200));
    // Twelve bars, 4 units apart from x 8 to 55.5, all standing on y 54; the tallest (42) is at
    // index 6, the peak.
    const int heights[] = {6, 8, 10, 14, 20, 30, 42, 30, 18, 12, 10, 8};
    for (int i = 0; i < 12; ++i)
        p.drawRect(QRectF(8 + i * 4, 54 - heights[i], 3.5, heights[i]));
    p.setPen(QPen(kInk, 2));
    // Baseline drawn at y 55, just under the bars' bottoms.
    p.drawLine(6, 55, 58, 55);
}

void DrawHelp(QPainter& p) {
    QFont font(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawKit(QPainter& p) {
    // A vial with its liquid.
    p.setPen(QPen(kInk, 3));
    p.setBrush(Qt::NoBrush);
    // Outline of the vial; the liquid inside fills its lower part from y 32 to 52.
    p.drawRoundedRect(QRectF(22, 14, 20, 40), 5, 5);
    p.setBrush(QColor(220, 40, 120));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(24.5, 32, 15, 20), 3, 3);
    p.setBrush(kInk);
    // The cap, 24 wide from y 8 to 15, overlaps the vial's top edge.
    p.drawRect(QRectF(20, 8, 24, 7));
}

void DrawUser(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QRectF(22, 8, 20, 20));
    QPainterPath body;
    body.moveTo(12, 56);
    // The shoulders: a cubic curve from (12, 56) to (52, 56) with both control points raised to y
    // 30, closed along the bottom.
    body.cubicTo(12, 30, 52, 30, 52, 56);
    body.closeSubpath();
    p.drawPath(body);
}

void DrawResults(QPainter& p) {
    // A sheet with lines.
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14, 8, 36, 48));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(19, 18 + i * 8), QPointF(45, 18 + i * 8));
}

} // namespace

QIcon ForCommand(Command command) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (command) {
    case Command::Exit:
        DrawExit(p);
        break;
    case Command::ServiceMca:
        DrawService(p);
        break;
    case Command::Help:
        DrawHelp(p);
        break;
    case Command::KitMeasurement:
        DrawKit(p);
        break;
    case Command::Login:
        DrawUser(p);
        break;
    case Command::Results:
        DrawResults(p);
        break;
    // Any other command gets the plain transparent 64×64 pixmap.
    default:
        break;
    }
    return QIcon(pixmap);
}

QPixmap Logo(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 64-unit grid onto the requested size; for example size 128 gives a factor of 2.
    p.scale(size / 64.0, size / 64.0);
    // The trefoil of radioactivity in green.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 140, 90));
    const QRectF outer(4, 4, 56, 56);
    for (int k = 0; k < 3; ++k) {
        QPainterPath blade;
        blade.moveTo(32, 32);
        // arcTo angles are in degrees: the three 60° sectors cover 60–120°, 180–240° and 300–360°,
        // with 60° gaps between them.
        blade.arcTo(outer, 60 + k * 120, 60);
        blade.closeSubpath();
        p.drawPath(blade);
    }
    // A white disc of radius 9 under a green hub of radius 6 leaves a white ring 3 units wide
    // between the hub and the blades.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 32), 9, 9);
    p.setBrush(QColor(40, 140, 90));
    p.drawEllipse(QPointF(32, 32), 6, 6);
    return pixmap;
}

} // namespace ToolIcons
