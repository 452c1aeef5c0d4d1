#include "ui/Buttons.h"

#include "ui/Screen.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyle>
#include <QStyleOptionButton>

#include <optional>

namespace Buttons {

namespace {

// What a button shows in one state: its fill, its frame and the colour of its caption (invalid:
// the widget's own).
struct Face {
    QBrush fill;
    QColor frame;
    int frameWidth = 1;
    QColor caption;
};

// Every state of a kind of button: pressing changes the fill, disabling the fill, frame and
// caption, checking (where the button has a checked look) the whole face.
struct Look {
    Face normal;
    QBrush pressedFill;
    Face disabled;
    std::optional<Face> checked;
    int radius = 0;  // of the corners; -1: half the width (a round button)
    int padding = 0; // between the frame and the caption
};

// Gradients are given over the unit square and stretched over what they fill.
QBrush VerticalGradient(const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// The round buttons' light: white from the top left corner to green around the middle.
QBrush RoundLight() {
    QRadialGradient gradient(QPointF(0.4, 0.35), 0.8, QPointF(0, 0));
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0xff, 0xff, 0xff));
    gradient.setColorAt(1, QColor(0x90, 0xc0, 0x90));
    return gradient;
}

Look PlainLook() {
    Look look;
    look.normal = {VerticalGradient(QColor(0xff, 0xff, 0xff), QColor(0xc8, 0xd8, 0xc8)),
                   QColor(0x40, 0x60, 0x40), 1, Qt::black};
    look.pressedFill = QColor(0xa0, 0xc0, 0xa0);
    look.disabled = {QColor(0xe0, 0xe0, 0xe0), QColor(0xa0, 0xa0, 0xa0), 1,
                     QColor(0x90, 0x90, 0x90)};
    look.radius = 6;
    look.padding = 2;
    return look;
}

Look RoundLook() {
    Look look;
    look.normal = {RoundLight(), QColor(0x30, 0x60, 0x30), 2, QColor()};
    look.pressedFill = QColor(0x70, 0xa0, 0x70);
    look.disabled = {QColor(0xd0, 0xd0, 0xd0), QColor(0xa0, 0xa0, 0xa0), 2, QColor()};
    look.radius = -1;
    return look;
}

Face CheckedFace(CheckedLook look) {
    if (look == CheckedLook::Selected)
        return {QColor(0x2f, 0x7f, 0x2f), QColor(0x10, 0x30, 0x10), 2, Qt::white};
    return {VerticalGradient(QColor(0x90, 0xb0, 0x90), QColor(0xc8, 0xe0, 0xc8)),
            QColor(0x20, 0x40, 0x20), 2, QColor()};
}

// The outline through the middle of the frame, corners rounded.
QPainterPath Outline(const QRectF& r, qreal frame, qreal radius) {
    const qreal half = frame / 2;
    const qreal arc = 2 * radius - frame; // the corners' circles, measured inside the frame
    const qreal top = r.y() + half;
    const qreal bottom = r.bottom() - half;
    const qreal left = r.left() + half;
    const qreal right = r.right() - half;
    QPainterPath path;
    path.moveTo(r.x() + radius, top);
    path.lineTo(r.right() - radius, top);
    path.arcTo(right - arc, top, arc, arc, 90, -90);
    path.lineTo(right, r.bottom() - radius);
    path.arcTo(right - arc, bottom - arc, arc, arc, 0, -90);
    path.lineTo(r.x() + radius, bottom);
    path.arcTo(left, r.bottom() - 2 * radius + half, arc, arc, 270, -90);
    path.lineTo(left, r.top() + radius);
    path.arcTo(left, top, arc, arc, 180, -90);
    path.closeSubpath();
    return path;
}

// The frame: the four straight sides filled between the corners, each corner two arcs drawn with
// a pen of the frame's width.
void PaintFrame(QPainter& p, const QRectF& r, const QColor& colour, qreal width, qreal radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal straightWidth = r.width() - 2 * radius;
    const qreal straightHeight = r.height() - 2 * radius;
    p.drawRect(QRectF(r.x() + radius, r.bottom() - width, straightWidth, width));
    p.drawRect(QRectF(r.right() - width, r.y() + radius, width, straightHeight));
    p.drawRect(QRectF(r.x(), r.y() + radius, width, straightHeight));
    p.drawRect(QRectF(r.x() + radius, r.y(), straightWidth, width));
    if (radius <= 0)
        return;
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    const qreal size = 2 * radius - width;
    const qreal left = r.x() + half;
    const qreal top = r.y() + half;
    const qreal right = r.right() - 2 * radius + half;
    const qreal bottom = r.bottom() - 2 * radius + half;
    // Each corner is met by the arcs of its two sides, 45 degrees each.
    p.drawArc(QRectF(left, bottom, size, size), -90 * 16, -45 * 16);
    p.drawArc(QRectF(right, bottom, size, size), -90 * 16, 45 * 16);
    p.drawArc(QRectF(right, top, size, size), 45 * 16, -45 * 16);
    p.drawArc(QRectF(right, bottom, size, size), 315 * 16, 45 * 16);
    p.drawArc(QRectF(left, top, size, size), 135 * 16, 45 * 16);
    p.drawArc(QRectF(left, bottom, size, size), 180 * 16, 45 * 16);
    p.drawArc(QRectF(left, top, size, size), 135 * 16, -45 * 16);
    p.drawArc(QRectF(right, top, size, size), 45 * 16, 45 * 16);
}

class PaintedButton final : public QPushButton {
public:
    PaintedButton(Look look, QWidget* parent) : QPushButton(parent), look_(std::move(look)) {}

    void setCheckedFace(const Face& face) {
        look_.checked = face;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Face face = currentFace();
        const QRect r = rect();
        int radius = look_.radius < 0 ? width() / 2 : look_.radius;
        // Corners that do not fit make a plain rectangle.
        if (2 * radius > r.width() || 2 * radius > r.height())
            radius = 0;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (radius > 0)
            p.fillPath(Outline(QRectF(r), face.frameWidth, radius), face.fill);
        else
            p.fillRect(r, face.fill);
        PaintFrame(p, QRectF(r), face.frame, face.frameWidth, radius);
        p.setRenderHint(QPainter::Antialiasing, false);

        QStyleOptionButton option;
        initStyleOption(&option);
        const int inset = face.frameWidth + look_.padding;
        option.rect = r.adjusted(inset, inset, -inset, -inset);
        if (face.caption.isValid())
            option.palette.setColor(QPalette::ButtonText, face.caption);
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &p, this);
    }

private:
    Face currentFace() const {
        Face face = look_.normal;
        if (isDown())
            face.fill = look_.pressedFill;
        if (!isEnabled()) {
            face.fill = look_.disabled.fill;
            face.frame = look_.disabled.frame;
            if (look_.disabled.caption.isValid())
                face.caption = look_.disabled.caption;
        }
        if (look_.checked && isChecked()) {
            face.fill = look_.checked->fill;
            face.frame = look_.checked->frame;
            face.frameWidth = look_.checked->frameWidth;
            if (look_.checked->caption.isValid())
                face.caption = look_.checked->caption;
        }
        return face;
    }

    Look look_;
};

} // namespace

QPushButton* Make(QWidget* parent, const QString& objectName, const QString& caption,
                  const QRect& geometryPx, const QString& toolTip) {
    auto* button = new PaintedButton(PlainLook(), parent);
    button->setText(caption);
    button->setObjectName(objectName);
    button->setGeometry(geometryPx);
    button->setToolTip(toolTip);
    button->setFont(Screen::UiFont(10, true));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* MakeRound(QWidget* parent, const QString& objectName, const QIcon& icon,
                       const QRect& geometryPx, const QString& toolTip) {
    auto* button = new PaintedButton(RoundLook(), parent);
    button->setObjectName(objectName);
    button->setGeometry(geometryPx);
    button->setToolTip(toolTip);
    button->setIcon(icon);
    button->setIconSize(geometryPx.size() * 0.7);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void SetCheckedLook(QPushButton* button, CheckedLook look) {
    if (auto* painted = dynamic_cast<PaintedButton*>(button))
        painted->setCheckedFace(CheckedFace(look));
}

} // namespace Buttons
