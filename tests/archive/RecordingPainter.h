/*
 * A test double of ReportPainter that appends each call to calls. Each record keeps the call's
 * arguments, the page it fell on and the colour, line width or font current at that moment, so
 * tests can check what a report drew and where. of, texts and text filter the record. failAtCall
 * makes the call at that index return false, so tests can see how a report handles a failing
 * painter.
 */
#pragma once

#include "printing/ReportFont.h"
#include "printing/ReportPainter.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// Records every call of the report; can be told to fail one call.
class RecordingPainter final : public ReportPainter {
public:
    enum class Kind { NewPage, Font, Colour, LineWidth, Text, FillRect, Frame, EndJob };
    struct Call {
        Kind kind = Kind::NewPage;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        QString text;
        QColor colour; // Colour; for Text the colour it was drawn in
        bool bold = false;
        double points = 0;
        int dots = 0;
        // This is 0 for calls made before the first newPage.
        int page = 0; // page the call belongs to (1-based)
    };
    std::vector<Call> calls;
    // -1 matches no index, and 0 fails the very first call.
    int failAtCall = -1; // index of the call that fails

    std::vector<Call> of(Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    // The texts drawn on a page, in order.
    std::vector<Call> texts(int page) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == Kind::Text && c.page == page)
                out.push_back(c);
        return out;
    }
    std::optional<Call> text(const QString& s, int page = 1) const {
        for (const Call& c : texts(page))
            if (c.text == s)
                return c;
        // The first matching text on the page wins, so later repeats are never returned.
        return std::nullopt;
    }
    int pages() const { return page_; }

    static Call make(Kind kind, double x1 = 0, double y1 = 0, double x2 = 0, double y2 = 0) {
        Call c;
        c.kind = kind;
        c.x1 = x1;
        c.y1 = y1;
        c.x2 = x2;
        c.y2 = y2;
        return c;
    }

    bool newPage() override { return add(make(Kind::NewPage), true); }
    bool setFont(bool bold, double points) override {
        Call c = make(Kind::Font);
        c.bold = bold;
        c.points = points;
        return add(c);
    }
    bool setColour(const QColor& colour) override {
        Call c = make(Kind::Colour);
        c.colour = colour;
        return add(c);
    }
    bool setLineWidth(int dots) override {
        Call c = make(Kind::LineWidth);
        c.dots = dots;
        return add(c);
    }
    bool text(double x, double y, const QString& s) override {
        Call c = make(Kind::Text, x, y);
        c.text = s;
        return add(c);
    }
    bool fillRect(double x1, double y1, double x2, double y2) override {
        return add(make(Kind::FillRect, x1, y1, x2, y2));
    }
    bool frame(double x1, double y1, double x2, double y2) override {
        Call c = make(Kind::Frame, x1, y1, x2, y2);
        // A frame records the line width set last, which is 1 before any setLineWidth.
        c.dots = dots_;
        return add(c);
    }
    bool endJob() override { return add(make(Kind::EndJob)); }
    // Cut as the printer's painter cuts it, in the font set last.
    QString elided(const QString& s, double widthMm) const override {
        // Before any setFont, this uses regular 10-point text.
        return ReportFont::Elided(ReportFont::Make(bold_, points_), s, widthMm);
    }
    QString error() const override { return QStringLiteral("papír došel"); }

private:
    bool add(Call c, bool page = false) {
        // The page count rises before the record is stamped, so the NewPage record already carries
        // its new page number.
        if (page)
            ++page_;
        if (c.kind == Kind::Colour)
            colour_ = c.colour;
        if (c.kind == Kind::LineWidth)
            dots_ = c.dots;
        if (c.kind == Kind::Font) {
            bold_ = c.bold;
            points_ = c.points;
        }
        // Text records the colour set last, which is black before any setColour.
        if (c.kind == Kind::Text)
            c.colour = colour_;
        c.page = page_;
        // The index is taken before the push, so the failing call is still recorded and still
        // changes the tracked colour, width or font.
        const bool ok = int(calls.size()) != failAtCall;
        calls.push_back(c);
        return ok;
    }
    int page_ = 0;
    int dots_ = 1;
    bool bold_ = false;
    double points_ = 10;
    QColor colour_ = Qt::black;
};
