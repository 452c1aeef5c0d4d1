/*
 * Implements the shared screen helpers: fonts, palette colours, window placement and the title
 * drag. Colours go through the palette, so SetBackground also turns on auto-fill. TitleDrag is an
 * event filter owned by its label; it first asks the window system to move the window and
 * otherwise follows the mouse itself.
 */
#include "ui/Screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace Screen {

QFont UiFont(double pointSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Window, Base and Button all take the colour, so plain widgets, text fields and buttons fill
    // alike; auto-fill makes the Window colour actually painted.
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

void MakeTopmostAndTranslucent(QWidget* dialog) {
    // Setting a window flag on a visible window hides it, so this belongs before showing; the
    // opacity comes to about 0.86.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->setWindowOpacity(220.0 / 255.0);
}

void CentreOver(QWidget* window, const QWidget* over) {
    QRect area;
    if (over && over->isVisible())
        area = over->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize size = window->frameGeometry().size();
    // The halves use integer division: a 1024 x 768 area at the origin and a 400 x 300 window give
    // the position (312, 234).
    window->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

namespace {

// Moves the label's window with the mouse while the left button is held on the label.
class TitleDrag final : public QObject {
public:
    // The filter is parented to the label, so it is deleted together with it.
    explicit TitleDrag(QLabel* label) : QObject(label), label_(label) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            QWidget* window = label_->window();
            // Let the window system move it where it can; otherwise follow the mouse ourselves.
            if (window->windowHandle() && window->windowHandle()->startSystemMove()) {
                // The window system now runs the move, and dragging_ stays false so later move
                // events pass through untouched.
                dragging_ = false;
                return true;
            }
            dragging_ = true;
            // offset_ is the press point relative to the frame's corner. A press at (500, 300)
            // with the corner at (400, 280) gives (100, 20), and a move to (600, 350) then puts
            // the window at (500, 330).
            offset_ = e->globalPosition().toPoint() - window->frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (dragging_ && (e->buttons() & Qt::LeftButton)) {
                label_->window()->move(e->globalPosition().toPoint() - offset_);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (dragging_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                dragging_ = false;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QLabel* label_;
    bool dragging_ = false;
    QPoint offset_;
};

} // namespace

void InstallTitleDrag(QLabel* label6) {
    label6->installEventFilter(new TitleDrag(label6));
}

} // namespace Screen
