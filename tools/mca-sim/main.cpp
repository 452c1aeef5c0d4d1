// mca-sim: a 1024-channel MCA on a pseudo-terminal (or a real serial device), for the end-to-end
// tests, for trying the instrument build without hardware, and for training. See --help.

#include "McaSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Printed unchanged for --help or -h, after which parse exits the process with status 0; the
// defaults it lists for line and fault options are the initial values in Options.
const char* const Help = R"(mca-sim - simulated MCA for Tavorin

Usage: mca-sim [options]

Opens a pseudo-terminal and prints its path as the first line on standard output, then answers
the MCA's text protocol on it until it is stopped (Ctrl+C). Point Tavorin at the printed path
with the port map PORTY.CFG in the program folder, for example "1=/dev/pts/4".

Line:
  --device PATH        use a serial device (e.g. /dev/ttyUSB1 with a null-modem cable) instead
                       of a pseudo-terminal
  --link PATH          also make PATH a symbolic link to the pseudo-terminal (a stable name for
                       PORTY.CFG); removed on exit
  --pace               send replies at the real line rate: 115200 baud, 10 bits per byte
  --baud N             line rate for --pace and --device (default 115200)
  --delay MS           time the MCA takes before it answers (default 2)

Instrument:
  --address NN         the MCA's address (default 01)
  --nuclide NAME       source on the detector (default Tc-99m): Tc-99m, I-131, In-111, Ga-67,
                       Tl-201, F-18, I-123, Lu-177, Cs-137, Co-57
  --no-source          start with no source on the detector (background only)
  --activity CPS       counts per second the source gives (default 2000)
  --background CPS     room background, counts per second (default 3)
  --kev-per-channel K  energy per channel at gain 1 (default 1: 140 keV in channel 140)
  --calibration N      force the outcome of the calibration: 0 done, 1 no peak, 2 gain out of
                       limits (default: the real search on the Cs-137 check source)
  --seed N             seed of the counting noise (default 1); a count grows in fixed steps,
                       so the same seed and counting times give the same final spectra

Faults (to see how the program copes):
  --fault MODE[:CMD]   MODE is one of
                         silent   no reply
                         split    replies in pieces of 1-16 bytes, a few ms apart
                         crlf     replies end in CR LF
                         garbage  random bytes instead of the reply
                         noise    random bytes before the reply
                         cut      only the first half of the reply, no CR
                         hangup   the first half of the reply, then the simulator exits
                         busy     "CST" answered with "CST;busy"
                         error    "CST" answered with "CST;E.." (see --error-code)
                       with :CMD only for commands starting with CMD (e.g. silent:GXT)
  --fault-count N      apply the fault to the first N matching commands only (default: all)
  --error-code CODE    code of the "error" fault (default E05)

Output:
  --log                print every frame received ("RX #01GS") and reply sent ("TX ...")

While it runs, the simulator takes these lines on standard input:
  source on | source off | nuclide NAME | activity CPS | background CPS | status | quit
  calibration 0 | calibration 1 | calibration 2 | calibration auto   (as --calibration)

The MCA counts in real time for the preset time of "CST", answers "GS" with its status word
(0100 hex while counting), "GXT;0"/"GXT;2,-1" with its spectrum, "GN;HW" with the settings
"SN;..." last set (also values no real MCA would take, such as a gain of 0.3; the counts use
the gain within 0.5-100), keeps the input impedance "R50R" and its own demonstration mode
"DEMO" (a Cs-137 source on the detector while it is on), "CSZ"/"GSZ" with a calibration on a Cs-137 check source, "CSP" with "CSP;NA" when
no count runs, and "CST" with "CST;busy" while one does. The high voltage is kept and reported
but does not change the counts.
)";

// Seconds on the monotonic clock as a double. Only differences between two calls matter, so reply
// delays and pacing are not disturbed by changes to the wall clock.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Renders bytes for the log. CR and LF become \r and \n, and other control and non-ASCII bytes
// become \xHH. Output stops after `limit` input bytes and then gives the full length, so a
// 300-byte reply shows its first 120 bytes followed by "... (300 bytes)".
std::string escaped(const std::string& s, size_t limit = 120) {
    std::string out;
    for (size_t i = 0; i < s.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += char(c);
    }
    if (s.size() > limit)
        out += "... (" + std::to_string(s.size()) + " bytes)";
    return out;
}

// Maps the --baud number to a termios constant. Any rate not listed, such as 4800, falls back to
// B115200, while Line::flush still paces by the number given.
speed_t speedOf(long baud) {
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 230400:
        return B230400;
    default:
        return B115200;
    }
}

// Raw mode (no echo, no line editing, no CR/LF translation, 8-bit bytes) lets frames pass byte for
// byte. CLOCAL ignores the modem lines and CREAD enables the receiver. Returns false when reading
// or applying the attributes fails, and the caller then reports errno.
bool makeRaw(int fd, long baud) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, speedOf(baud));
    cfsetospeed(&t, speedOf(baud));
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// The mca member goes to the simulator; the other fields drive the port, the pacing and the fault
// injection in main.
struct Options {
    McaSimulator::Config mca;
    std::string device;
    std::string link;
    bool pace = false;
    long baud = 115200;
    // Seconds; --delay takes milliseconds and parse divides by 1000.
    double delay = 0.002;
    bool sourcePresent = true;
    std::string fault;
    std::string faultCommand;
    // -1 means every matching command. respond counts down only positive values, so a count of 0
    // never applies the fault.
    long faultCount = -1;
    std::string errorCode = "E05";
    bool log = false;
};

// Fills o from argv. It returns false with a message on stderr for an unknown option or an invalid
// value, and exits directly for --help (0) or an option missing its value (2). Numbers go through
// atol and atof, so a non-numeric value becomes 0. Zero keV per channel and a zero baud rate are
// rejected below; other zeros are kept.
bool parse(int argc, char** argv, Options& o) {
    // Consumes the argument after option i and advances i past it, so the for loop continues with
    // the next option.
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) {
            std::cerr << "mca-sim: " << argv[i] << " needs a value\n";
            std::exit(2);
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << Help;
            std::exit(0);
        } else if (a == "--device")
            o.device = value(i);
        else if (a == "--link")
            o.link = value(i);
        else if (a == "--pace")
            o.pace = true;
        else if (a == "--baud")
            o.baud = std::atol(value(i).c_str());
        else if (a == "--delay")
            o.delay = std::atof(value(i).c_str()) / 1000.0;
        else if (a == "--address")
            o.mca.address = value(i);
        else if (a == "--nuclide")
            o.mca.nuclide = value(i);
        else if (a == "--no-source")
            o.sourcePresent = false;
        else if (a == "--activity")
            o.mca.sourceCps = std::atof(value(i).c_str());
        else if (a == "--background")
            o.mca.backgroundCps = std::atof(value(i).c_str());
        else if (a == "--kev-per-channel")
            o.mca.kevPerChannelAtUnitGain = std::atof(value(i).c_str());
        else if (a == "--calibration")
            o.mca.forcedCalibrationOutcome = std::atoi(value(i).c_str());
        else if (a == "--seed")
            o.mca.seed = std::strtoull(value(i).c_str(), nullptr, 10);
        else if (a == "--fault") {
            // "silent:GXT" splits at the first colon into the mode "silent" and the command prefix
            // "GXT". Without a colon, faultCommand stays empty and the prefix test in respond
            // matches every command.
            o.fault = value(i);
            const size_t colon = o.fault.find(':');
            if (colon != std::string::npos) {
                o.faultCommand = o.fault.substr(colon + 1);
                o.fault.resize(colon);
            }
        } else if (a == "--fault-count")
            o.faultCount = std::atol(value(i).c_str());
        else if (a == "--error-code")
            o.errorCode = value(i);
        else if (a == "--log")
            o.log = true;
        else {
            std::cerr << "mca-sim: unknown option " << a << " (see --help)\n";
            return false;
        }
    }
    // The empty string is in the list so that a run without --fault passes the check.
    static const char* const modes[] = {"",      "silent", "split",  "crlf", "garbage",
                                        "noise", "cut",    "hangup", "busy", "error"};
    bool known = false;
    for (const char* m : modes)
        known = known || o.fault == m;
    if (!known) {
        std::cerr << "mca-sim: unknown fault mode " << o.fault << "\n";
        return false;
    }
    // Replies are built as "!" + address + ..., and respond takes the first two characters of each
    // frame as the address, so any other length would misalign both.
    if (o.mca.address.size() != 2) {
        std::cerr << "mca-sim: the address has two characters\n";
        return false;
    }
    // FindNuclide returns nullptr for an unknown name, so a misspelt nuclide fails at start-up
    // instead of inside the simulator.
    if (!SpectrumModel::FindNuclide(o.mca.nuclide)) {
        std::cerr << "mca-sim: unknown nuclide " << o.mca.nuclide << "\n";
        return false;
    }
    if (o.mca.kevPerChannelAtUnitGain <= 0 || o.baud <= 0) {
        std::cerr << "mca-sim: values must be positive\n";
        return false;
    }
    return true;
}

// Set only by the SIGINT and SIGTERM handler; a sig_atomic_t write is all a handler may do here.
// The main loop tests the flag before each poll.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

// Bytes waiting to go out, each piece not before its time.
struct Piece {
    std::string bytes;
    // A time on the now() clock.
    double notBefore;
    // Set for the hangup fault: flush returns false once this piece is fully written, which ends
    // the program.
    bool exitAfter = false;
};

// Outgoing queue for the port. respond queues pieces with their earliest send times, and the main
// loop calls flush on each pass and uses waitMs as the poll timeout, so delayed, split and paced
// replies need no extra thread. Pieces leave strictly in queue order; a later piece waits behind
// an unfinished earlier one even when its own time has come.
class Line {
public:
    Line(int fd, const Options& o) : fd_(fd), options_(o) {}

    void queue(std::string bytes, double notBefore, bool exitAfter = false) {
        out_.push_back({std::move(bytes), notBefore, exitAfter});
    }
    bool pending() const { return !out_.empty(); }

    // Writes what may go now; false when the simulator is to exit.
    bool flush(double t) {
        // Bytes per second: 115200 baud gives 11520 bytes/s.
        const double rate = options_.baud / 10.0; // 10 bits per byte on the line
        while (!out_.empty() && out_.front().notBefore <= t) {
            Piece& p = out_.front();
            size_t n = p.bytes.size();
            if (options_.pace) {
                // With pacing, nothing is written while earlier bytes still occupy the line.
                // Otherwise as many bytes go as the elapsed time allows, and at least one: 5 ms
                // after the line freed at 11520 B/s, 1 + 57.6 truncates to 58 bytes.
                if (lineFreeAt_ > t)
                    return true;
                n = std::min(n, size_t(1 + (t - lineFreeAt_) * rate));
            }
            const ssize_t written = ::write(fd_, p.bytes.data(), n);
            // The descriptor is non-blocking. EAGAIN (port buffer full) or EINTR leaves the piece
            // queued for the next pass; any other error ends the program.
            if (written < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return true;
                std::perror("mca-sim: write");
                return false;
            }
            if (options_.pace)
                lineFreeAt_ = std::max(lineFreeAt_, t - 0.002) + double(written) / rate;
            // After a partial write, the rest stays at the front and goes out first on the next
            // pass.
            p.bytes.erase(0, size_t(written));
            if (p.bytes.empty()) {
                const bool exitAfter = p.exitAfter;
                out_.pop_front();
                if (exitAfter)
                    return false;
            }
        }
        return true;
    }

    // Milliseconds until the next piece may be written, for poll().
    int waitMs(double t) const {
        // With an empty queue the loop still wakes every 100 ms. Otherwise it waits until the
        // later of the piece's time and, when pacing, the moment the line is free. The extra 1 ms
        // keeps truncation to whole milliseconds from waking poll too early; a piece already due
        // gives 0.
        if (out_.empty())
            return 100;
        const double next = std::max(out_.front().notBefore, options_.pace ? lineFreeAt_ : 0.0);
        return std::max(0, int((next - t) * 1000.0) + 1);
    }

private:
    int fd_;
    // A reference: the Options object must outlive the Line, as o does in main.
    const Options& options_;
    std::deque<Piece> out_;
    // now() time when the last paced byte has left the line. The initial 0 never holds back the
    // first piece.
    double lineFreeAt_ = 0;
};

// Never produces '!' or '#', the bytes that start a reply or a frame. CR and LF are excluded
// unless mayEndLines is set; both callers here set it.
std::string randomBytes(std::mt19937_64& random, size_t n, bool mayEndLines) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    while (s.size() < n) {
        const char c = char(byte(random));
        if (c == '!' || c == '#' || (!mayEndLines && (c == '\r' || c == '\n')))
            continue;
        s += c;
    }
    return s;
}

// Handles one line from standard input. The first word is the command and the second its argument;
// further words are ignored, and atof turns a non-numeric activity or background into 0. Every
// recognised command except quit, and also status, prints mca.Describe() afterwards. An
// unrecognised non-empty line prints the list of commands instead, and an empty line does nothing.
void console(const std::string& line, McaSimulator& mca, bool& quit) {
    std::istringstream in(line);
    std::string word, arg;
    in >> word >> arg;
    if (word == "source" && (arg == "on" || arg == "off"))
        mca.SetSourcePresent(arg == "on");
    else if (word == "nuclide") {
        // SetNuclide returns false for an unknown name. The state is still printed below.
        if (!mca.SetNuclide(arg))
            std::cout << "unknown nuclide " << arg << std::endl;
    } else if (word == "activity")
        mca.SetSourceCps(std::atof(arg.c_str()));
    else if (word == "background")
        mca.SetBackgroundCps(std::atof(arg.c_str()));
    else if (word == "calibration" && (arg == "auto" || arg == "0" || arg == "1" || arg == "2"))
        mca.SetCalibrationOutcome(arg == "auto" ? -1 : std::atoi(arg.c_str()));
    else if (word == "quit")
        quit = true;
    else if (!word.empty() && word != "status") {
        std::cout << "commands: source on|off, nuclide NAME, activity CPS, background CPS, "
                     "calibration 0|1|2|auto, status, quit"
                  << std::endl;
        return;
    }
    // A failed nuclide change also ends up here, so the current state follows the error message.
    if (!word.empty() && word != "quit")
        std::cout << mca.Describe() << std::endl;
}

} // namespace

// Opens the port and prints its path first on stdout. It then runs a single-threaded poll loop:
// bytes from the port are split into '#'...CR frames and answered through respond, lines on stdin
// go to console, and queued replies are flushed. Returns 2 for bad options, 1 when the port cannot
// be opened or poll fails, and 0 otherwise.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o))
        return 2;

    int fd = -1;
    int slave = -1;
    std::string path;
    if (!o.device.empty()) {
        // O_NONBLOCK keeps reads and writes in the loop from stalling, and O_NOCTTY keeps the
        // device from becoming the controlling terminal.
        fd = ::open(o.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 || !makeRaw(fd, o.baud)) {
            std::perror(("mca-sim: " + o.device).c_str());
            return 1;
        }
        path = o.device;
    } else {
        // posix_openpt, grantpt and unlockpt must all succeed before the far end, named by
        // ptsname, can be opened.
        fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
            std::perror("mca-sim: pseudo-terminal");
            return 1;
        }
        path = ::ptsname(fd);
        // Holding the far end open ourselves keeps the line up while the program closes and
        // reopens it, and sets it raw before anybody else opens it.
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0 || !makeRaw(slave, o.baud)) {
            std::perror(("mca-sim: " + path).c_str());
            return 1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // An existing file at the link path is removed first, so an old link is replaced. A
        // failure to create the link is reported but does not stop the simulator.
        if (!o.link.empty()) {
            ::unlink(o.link.c_str());
            if (::symlink(path.c_str(), o.link.c_str()) != 0)
                std::perror(("mca-sim: " + o.link).c_str());
        }
    }
    // std::endl flushes at once, so a script reading stdout gets the path as its first line before
    // any log output.
    std::cout << path << std::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // A write to a closed pipe, such as a stdout whose reader has gone, then fails with EPIPE
    // instead of terminating the process.
    std::signal(SIGPIPE, SIG_IGN);

    McaSimulator mca(o.mca);
    mca.SetSourcePresent(o.sourcePresent);
    Line line(fd, o);
    // Used only for garbage and noise bytes and for split sizes and gaps. It is not passed to the
    // simulator.
    std::mt19937_64 random(o.mca.seed + 17);
    // Bytes read from the port that do not yet form a complete frame.
    std::string in;
    long faultsLeft = o.faultCount;
    bool stdinOpen = true;
    // Console input up to its next newline.
    std::string stdinBuffer;
    bool quit = false;
    int result = 0;

    // Answers one frame, the text between '#' and CR. The command is the frame without its two
    // address characters, so "01CST;60" gives "CST;60"; "GA" and frames shorter than two
    // characters are matched whole. A fault applies when a mode is set, the count is not used up
    // and the command starts with the :CMD prefix. busy and error also need a command starting
    // with "CST;".
    auto respond = [&](const std::string& frame) {
        const std::string command =
            frame == "GA" || frame.size() < 2 ? frame : frame.substr(2); // without the address
        const bool faultApplies =
            !o.fault.empty() && faultsLeft != 0 &&
            command.compare(0, o.faultCommand.size(), o.faultCommand) == 0 &&
            ((o.fault != "busy" && o.fault != "error") || command.compare(0, 4, "CST;") == 0);
        // The reply's send time. The simulator itself is handed now() without the delay.
        const double t = now() + o.delay;
        std::optional<std::string> reply;
        if (faultApplies && o.fault == "busy")
            reply = "!" + mca.Address() + "CST;busy\r";
        else if (faultApplies && o.fault == "error")
            reply = "!" + mca.Address() + "CST;" + o.errorCode + "\r";
        else
            reply = mca.Handle(frame, now());
        // When Handle gives no reply, nothing is queued and no fault use is counted.
        if (!reply)
            return;
        // Only positive counts are decremented, so -1 stays unlimited.
        if (faultApplies && faultsLeft > 0)
            --faultsLeft;
        std::string r = *reply;
        const std::string mode = faultApplies ? o.fault : std::string();
        // The reply was still computed, so the simulator's state moves on as if it had answered;
        // only the bytes are dropped. This counts as one use of the fault.
        if (mode == "silent") {
            if (o.log)
                std::cout << "TX (silent)" << std::endl;
            return;
        }
        // crlf appends LF after the reply's own ending. garbage swaps in random bytes of the same
        // length. noise prepends 8 to 31 bytes (8 + size % 24). cut and hangup keep the first
        // half, so a 21-byte reply keeps 10 bytes and a reply ending in CR loses it.
        if (mode == "crlf")
            r += '\n';
        else if (mode == "garbage")
            r = randomBytes(random, r.size(), true);
        else if (mode == "noise")
            r = randomBytes(random, 8 + r.size() % 24, true) + r;
        else if (mode == "cut" || mode == "hangup")
            r.resize(r.size() / 2);
        // The log shows the bytes as they go on the line, after any fault has changed them.
        if (o.log)
            std::cout << "TX " << escaped(r) << std::endl;
        // Pieces of 1 to 16 bytes: the first is due at t, and each later one 2 to 20 ms after the
        // one before. Because flush keeps queue order, the pieces never overtake each other.
        if (mode == "split") {
            std::uniform_int_distribution<int> size(1, 16);
            std::uniform_real_distribution<double> gap(0.002, 0.02);
            double at = t;
            for (size_t i = 0; i < r.size();) {
                const size_t n = std::min(r.size() - i, size_t(size(random)));
                line.queue(r.substr(i, n), at);
                i += n;
                at += gap(random);
            }
        } else {
            // For hangup, exitAfter makes flush end the program once the half reply is out.
            line.queue(r, t, mode == "hangup");
        }
    };

    while (!stopRequested && !quit) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // POLLOUT is requested only when something is queued. A writable port would otherwise make
        // poll return at once and the loop would spin.
        if (line.pending())
            fds[0].events |= POLLOUT;
        // Once stdin has closed it leaves the poll set, since it would otherwise report POLLHUP on
        // every pass. The timeout from waitMs wakes the loop when the next queued piece is due.
        const int n = ::poll(fds, stdinOpen ? 2 : 1, line.waitMs(now()));
        // EINTR from a signal is not an error: the loop goes round and tests stopRequested.
        if (n < 0 && errno != EINTR) {
            std::perror("mca-sim: poll");
            result = 1;
            break;
        }
        // A failed or empty read is ignored here; the next poll tries again.
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                in.append(buffer, size_t(got));
        }
        // Frames: "#" ... CR. Anything outside a frame is noise on the line.
        for (;;) {
            // Without a '#', nothing buffered can belong to a frame, so it is logged as line noise
            // and dropped.
            const size_t hash = in.find('#');
            if (hash == std::string::npos) {
                if (!in.empty() && o.log)
                    std::cout << "RX? " << escaped(in) << std::endl;
                in.clear();
                break;
            }
            // Dropping the bytes before '#' keeps every buffered frame starting at in[0].
            if (hash > 0) {
                if (o.log)
                    std::cout << "RX? " << escaped(in.substr(0, hash)) << std::endl;
                in.erase(0, hash);
            }
            const size_t cr = in.find('\r');
            if (cr == std::string::npos) {
                // An unfinished frame waits for its CR. More than 512 bytes without a CR are
                // discarded, so a lost CR cannot grow the buffer without bound.
                if (in.size() > 512) {
                    if (o.log)
                        std::cout << "RX? " << escaped(in) << std::endl;
                    in.clear();
                }
                break;
            }
            // "#01GS\r" gives "01GS". A second '#' before the CR stays inside the frame.
            const std::string frame = in.substr(1, cr - 1);
            in.erase(0, cr + 1);
            if (o.log)
                std::cout << "RX #" << escaped(frame) << std::endl;
            respond(frame);
        }
        // POLLHUP is included so a closed stdin is seen: read then returns 0 and stdin is dropped
        // from polling.
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                stdinOpen = false;
            } else {
                stdinBuffer.append(buffer, size_t(got));
                size_t eol;
                // console gets each complete line without its '\n'. A partial line stays buffered
                // until the rest arrives.
                while ((eol = stdinBuffer.find('\n')) != std::string::npos) {
                    console(stdinBuffer.substr(0, eol), mca, quit);
                    stdinBuffer.erase(0, eol + 1);
                }
            }
        }
        // Flushing after the input has been handled lets a reply with zero delay go out in the
        // same pass. flush returns false after a write error or a hangup piece.
        if (!line.flush(now())) {
            if (o.log)
                std::cout << "hang-up" << std::endl;
            break;
        }
    }
    // Reached on Ctrl+C, quit, a hangup, a write error or a poll failure alike, so the link is
    // always removed.
    if (!o.link.empty())
        ::unlink(o.link.c_str());
    if (slave >= 0)
        ::close(slave);
    ::close(fd);
    return result;
}
