// Start-up and idle cost of the demonstration build, side by side with a bare Qt window, on the
// X display of DISPLAY (e.g. Xvfb :94 -screen 0 1024x768x24).
//
//   startup_bench [rounds] [program]
//
// 1. Start-up: the time from starting a process to the mapping of its 800 x 600 window, for
//    bare_window and for the program (Tavorin_2k_DEMO beside this bench unless given), run in
//    turn; the program runs in a temporary program folder holding the sample data files.
// 2. Idle: while the program's start-up waits for the instrument warning's "Ok" (nobody presses
//    it), the wake-ups of its main thread per second (voluntary and involuntary context switches
//    from /proc) and its CPU time.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Watches the root window for new top-level windows being mapped.
class MapWatch {
public:
    MapWatch() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~MapWatch() {
        if (c_)
            xcb_disconnect(c_);
    }
    bool ok() const { return ok_; }

    // Waits until a window of the given size is mapped; false after the timeout.
    bool waitForMap(int width, int height, double timeoutMs, Clock::time_point t0) {
        std::map<xcb_window_t, std::pair<int, int>> sizes;
        const int fd = xcb_get_file_descriptor(c_);
        while (MsSince(t0) < timeoutMs) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                bool found = false;
                switch (e->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    auto* n = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    sizes[n->window] = {n->width, n->height};
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    sizes[n->window] = {n->width, n->height};
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    auto* n = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    const auto it = sizes.find(n->window);
                    found = it != sizes.end() && it->second == std::make_pair(width, height);
                    break;
                }
                default:
                    break;
                }
                free(e);
                if (found)
                    return true;
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 5);
        }
        return false;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

pid_t Spawn(const std::string& program, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Context switches of the main thread and CPU time of the process so far.
struct Usage {
    long switches = 0;
    double cpuSeconds = 0;
};
Usage ReadUsage(pid_t pid) {
    Usage u;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            u.switches += std::stol(line.substr(line.find(':') + 1));
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::vector<std::string> fields;
        size_t pos = close + 2;
        while (pos < text.size()) {
            const size_t space = text.find(' ', pos);
            fields.push_back(text.substr(pos, space - pos));
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        // fields[0] is the state (field 3); utime and stime are fields 14 and 15.
        if (fields.size() > 12)
            u.cpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
    }
    return u;
}

// CPU time of every thread of the process so far, in ms (from the scheduler's own count, which
// a machine busy with other work disturbs far less than the wall-clock time).
double CpuMs(pid_t pid) {
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream in(tasks.filePath(task + QStringLiteral("/schedstat")).toStdString());
        double onCpu = 0;
        if (in >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath()
                                     : here + QStringLiteral("/Tavorin_2k_DEMO");
    const QString bare = here + QStringLiteral("/bare_window");

    MapWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "No X display (set DISPLAY, e.g. to an Xvfb server).\n");
        return 1;
    }
    // The program folder: the program and the sample data files that lie beside it.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QFileInfo(program).fileName());
    QFile::copy(program, copy);
    for (const char* name : {"MCA.CFG", "NUKLIDY.DAT", "uzivatel.txt", "test.spk"})
        QFile::copy(QFileInfo(program).absolutePath() + u'/' + QLatin1String(name),
                    folder.filePath(QLatin1String(name)));

    double cpuMs = 0; // of the last start, until its window was mapped
    auto mapTime = [&](const QString& path, pid_t* keep) {
        const auto t0 = Clock::now();
        const pid_t pid = Spawn(path.toStdString(), folder.path().toStdString());
        if (pid < 0)
            return -1.0;
        const bool mapped = watch.waitForMap(800, 600, 10000, t0);
        const double ms = mapped ? MsSince(t0) : -1.0;
        cpuMs = CpuMs(pid);
        if (keep)
            *keep = pid;
        else
            Stop(pid);
        return ms;
    };

    // A first start of each fills the caches and lets the program create its databases.
    mapTime(bare, nullptr);
    mapTime(copy, nullptr);
    std::vector<double> bareMs, programMs, bareCpu, programCpu;
    for (int i = 0; i < rounds; ++i) {
        bareMs.push_back(mapTime(bare, nullptr));
        bareCpu.push_back(cpuMs);
        programMs.push_back(mapTime(copy, nullptr));
        programCpu.push_back(cpuMs);
    }
    auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("Start-up to the mapped 800 x 600 window, %d rounds:\n", rounds);
    std::printf("                   wall ms median / min    CPU ms median / min\n");
    std::printf("  bare Qt window   %7.1f / %7.1f         %7.1f / %7.1f\n", Median(bareMs),
                min(bareMs), Median(bareCpu), min(bareCpu));
    std::printf("  %-16s %7.1f / %7.1f         %7.1f / %7.1f\n",
                qPrintable(QFileInfo(program).fileName()), Median(programMs), min(programMs),
                Median(programCpu), min(programCpu));
    std::printf("  ratio            %7.2f / %7.2f         %7.2f / %7.2f\n",
                Median(programMs) / Median(bareMs), min(programMs) / min(bareMs),
                Median(programCpu) / Median(bareCpu), min(programCpu) / min(bareCpu));

    // Idle: the warning comes 2 s after the splash; measure while it waits for "Ok".
    pid_t pid = -1;
    const auto t0 = Clock::now();
    if (mapTime(copy, &pid) < 0) {
        std::fprintf(stderr, "The program's window did not appear.\n");
        return 1;
    }
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(3000));
    const Usage a = ReadUsage(pid);
    const auto ta = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Usage b = ReadUsage(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - ta).count();
    Stop(pid);
    std::printf("Waiting for the warning's \"Ok\" (%.1f s):\n", seconds);
    std::printf("  wake-ups of the main thread  %7.1f per second\n",
                double(b.switches - a.switches) / seconds);
    std::printf("  CPU                          %7.2f %%\n",
                100.0 * (b.cpuSeconds - a.cpuSeconds) / seconds);
    return 0;
}
