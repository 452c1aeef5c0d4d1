/*
 * Tries the console tone request on each listed device in turn and stops at the first that opens
 * and accepts it. If every attempt fails, or the pitch or length is not positive, it falls back to
 * QApplication::beep.
 */
#include "ui/Beep.h"

#include <QApplication>
#include <QThread>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

void Beep(int frequencyHz, int durationMs) {
    if (frequencyHz > 0 && durationMs > 0) {
        for (const char* device : {"/dev/console", "/dev/tty0"}) {
            const int fd = ::open(device, O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                continue;
            // KDMKTONE: low word the timer divisor, high word the length in ticks (ms).
            const unsigned long divisor = 1193180UL / unsigned(frequencyHz);
            const bool ok = ::ioctl(fd, KDMKTONE, (unsigned long)(durationMs) << 16 | divisor) == 0;
            ::close(fd);
            if (ok)
                return;
        }
    }
    // Reached after every failed attempt, and directly for invalid arguments.
    QApplication::beep();
}
