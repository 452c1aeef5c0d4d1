#pragma once

#include "core/Clock.h"
#include "instrument/SerialPort.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// The far end of an in-memory serial line, kept by the test: it records what the program opens
// and writes, and delivers scripted replies in virtual time (whole, in pieces, late, never), an
// endless stream, or a port that vanishes.
class FakeLine {
public:
    explicit FakeLine(Clock& clock) : clock_(clock) {}

    // Scripting.
    bool openFails = false;
    bool writeFails = false;
    QString failure = QStringLiteral("Port nenalezen");
    double vanishAt = std::numeric_limits<double>::infinity(); // virtual time of a hang-up
    std::function<QByteArray()> stream;                        // endless input, if set
    // Called with every frame written; typically queues the reply.
    std::function<void(FakeLine&, const QByteArray& frame)> responder;

    // Bytes that arrive `after` seconds from now.
    void send(const QByteArray& bytes, double after = 0.0) {
        incoming_.emplace_back(clock_.elapsedSeconds() + after, bytes);
    }
    // The bytes in pieces of the given sizes (the rest in a last piece), `gap` seconds apart.
    void sendInPieces(const QByteArray& bytes, const std::vector<int>& sizes, double gap) {
        int at = 0;
        double after = 0.0;
        for (int size : sizes) {
            send(bytes.mid(at, size), after);
            at += size;
            after += gap;
        }
        if (at < bytes.size())
            send(bytes.mid(at), after);
    }

    // Record.
    std::vector<QByteArray> written;
    std::vector<std::pair<int, QString>> opens; // port number, settings
    int closes = 0;
    bool isOpen = false;
    QString error;

    SerialPortFactory factory() {
        return [this] { return std::make_unique<Port>(*this); };
    }

private:
    class Port final : public SerialPort {
    public:
        explicit Port(FakeLine& line) : line_(line) {}
        bool open(int portNumber, const QString& settingsText) override {
            line_.opens.emplace_back(portNumber, settingsText);
            if (line_.openFails) {
                line_.error = line_.failure;
                return false;
            }
            line_.isOpen = true;
            line_.error.clear();
            return true;
        }
        void close() override {
            ++line_.closes;
            line_.isOpen = false;
        }
        bool isOpen() const override {
            line_.checkVanished();
            return line_.isOpen;
        }
        bool write(const QByteArray& bytes) override {
            if (!isOpen() || line_.writeFails) {
                line_.error = line_.failure;
                return false;
            }
            line_.written.push_back(bytes);
            if (line_.responder)
                line_.responder(line_, bytes);
            return true;
        }
        qint64 bytesWaiting() override {
            if (!isOpen())
                return 0;
            qint64 n = 0;
            for (const auto& [due, bytes] : line_.incoming_)
                if (due <= line_.clock_.elapsedSeconds())
                    n += bytes.size();
            return n + (line_.stream ? 1 : 0);
        }
        QByteArray readAll() override {
            QByteArray out;
            if (!isOpen())
                return out;
            auto& in = line_.incoming_;
            for (auto it = in.begin(); it != in.end();) {
                if (it->first <= line_.clock_.elapsedSeconds()) {
                    out += it->second;
                    it = in.erase(it);
                } else {
                    ++it;
                }
            }
            if (line_.stream)
                out += line_.stream();
            return out;
        }
        QString errorString() const override { return line_.error; }

    private:
        FakeLine& line_;
    };

    void checkVanished() {
        if (isOpen && clock_.elapsedSeconds() >= vanishAt) {
            isOpen = false;
            error = QStringLiteral("Zařízení zmizelo");
            vanishAt = std::numeric_limits<double>::infinity();
        }
    }

    Clock& clock_;
    std::deque<std::pair<double, QByteArray>> incoming_;
};
