#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A server that takes every connection and never says a word.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd fd{fd_, POLLIN, 0};
                if (::poll(&fd, 1, 20) > 0) {
                    const int client = ::accept(fd_, nullptr, nullptr);
                    if (client >= 0) {
                        held_.push_back(client);
                        ++accepted;
                    }
                }
            }
        });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        for (int client : held_)
            ::close(client);
        ::close(fd_);
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

// The main thread's event loop while the worker waits: a 10 ms timer's ticks and the longest gap
// between two of them (printed, not asserted: speed is for the benchmarks).
struct LoopWatch {
    LoopWatch() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.restart());
            ++ticks;
        });
        timer.start(10);
    }
    ~LoopWatch() {
        std::cout << "event loop: " << ticks << " ticks, longest gap " << longest << " ms\n";
    }
    QTimer timer;
    QElapsedTimer clock;
    int ticks = 0;
    qint64 longest = 0;
};
