// Start-up and idle cost of the demonstration build, side by side with a bare Qt window that
// draws one label, on the X display of DISPLAY (e.g. Xvfb :94 -screen 0 1024x768x24).
//
//   startup_bench [--rounds N] [--idle SECONDS] [PROGRAM...]
//
// 1. Start-up: the time from starting a process to the first paint of its 800 x 600 window (the
//    first drawing into the window after it was mapped, seen through the X server's DAMAGE
//    extension), and the CPU time the process had used by then (it is stopped at that moment).
//    bare_window and each program (Tavorin_2k_DEMO beside this bench unless given; several may be
//    given, e.g. an older build beside a newer) run in turn, N rounds; medians and ratios. Each
//    program runs in a program folder of its own laid as the build lays it: the program, the
//    sample data files and test.spk.
// 2. Idle, for the first program: the wake-ups of its main thread per second (voluntary and
//    involuntary context switches from /proc) and its CPU, first while start-up waits for the
//    instrument warning's "Ok", then at the main window once "Ok" has been pressed (a click made
//    through the XTEST extension).
//
// Every process it starts is ended on every path: by the bench when it is done with it, and by
// the kernel (parent-death signal) when the bench itself ends in any other way.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The prompt dialog (Form7) of the instrument warning and the centre of its one button "Ok".
constexpr int PromptWidth = 473;
constexpr int PromptHeight = 249;
constexpr int PromptOkX = PromptWidth / 2;
constexpr int PromptOkY = 212;

// A started process, ended (SIGKILL) and reaped when the object goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts the program in the folder, output to /dev/null. The child gets SIGKILL when the
    // bench ends, however it ends.
    bool start(const std::string& program, const std::string& folder) {
        stop();
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            setpriority(PRIO_PROCESS, 0, 0); // not the bench's own priority
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_ = pid;
        return true;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    void pause() const {
        if (pid_ > 0)
            kill(pid_, SIGSTOP);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

struct WindowInfo {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    bool painted = false;
};

// Watches the root window: new top-level windows, their geometry, mapping and drawing.
class ScreenWatch {
public:
    ScreenWatch() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c_, &xcb_test_id);
        if (!damage || !damage->present || !xtest || !xtest->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~ScreenWatch() {
        if (c_)
            xcb_disconnect(c_);
    }
    bool ok() const { return ok_; }

    // Forgets the windows seen so far (they belonged to a process that has ended).
    void reset() {
        drain();
        for (const auto& w : windows_)
            xcb_damage_destroy(c_, w.second.damage);
        windows_.clear();
        xcb_flush(c_);
    }

    // Waits until a window of the size was mapped and then drawn into; its id, or nothing after
    // the time-out.
    std::optional<xcb_window_t> waitForPaint(int width, int height, double timeoutMs,
                                             Clock::time_point t0, double* mappedMs) {
        return waitFor(timeoutMs, t0, [&](xcb_window_t id, const Tracked& w, bool paintEvent) {
            if (w.info.width != width || w.info.height != height || !w.info.mapped)
                return false;
            if (!paintEvent && mappedMs && *mappedMs < 0)
                *mappedMs = MsSince(t0);
            (void)id;
            return paintEvent;
        });
    }

    // Waits until a window of the size is mapped; its geometry.
    std::optional<WindowInfo> waitForMap(int width, int height, double timeoutMs) {
        const auto t0 = Clock::now();
        xcb_window_t found = 0;
        // A window mapped before this call counts too.
        for (const auto& w : windows_)
            if (w.second.info.mapped && w.second.info.width == width &&
                w.second.info.height == height)
                return w.second.info;
        if (!waitFor(timeoutMs, t0, [&](xcb_window_t id, const Tracked& w, bool) {
                if (w.info.mapped && w.info.width == width && w.info.height == height) {
                    found = id;
                    return true;
                }
                return false;
            }))
            return std::nullopt;
        return windows_[found].info;
    }

    // Waits until no window of the size is mapped any more.
    bool waitForUnmap(int width, int height, double timeoutMs) {
        const auto t0 = Clock::now();
        auto anyMapped = [&] {
            for (const auto& w : windows_)
                if (w.second.info.mapped && w.second.info.width == width &&
                    w.second.info.height == height)
                    return true;
            return false;
        };
        while (anyMapped()) {
            if (MsSince(t0) > timeoutMs)
                return false;
            waitFor(20, Clock::now(), [](xcb_window_t, const Tracked&, bool) { return false; });
        }
        return true;
    }

    // A click of the first mouse button at a point of the screen.
    void click(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x),
                            int16_t(y), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    struct Tracked {
        WindowInfo info;
        xcb_damage_damage_t damage = 0;
    };

    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            handle(e, [](xcb_window_t, const Tracked&, bool) { return false; });
            free(e);
        }
    }

    // Handles one event; true when the condition holds for the window it concerns.
    template <typename Condition> bool handle(xcb_generic_event_t* e, Condition&& condition) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* n = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (n->parent != root_)
                return false;
            Tracked& w = windows_[n->window];
            w.info = WindowInfo{n->x, n->y, n->width, n->height};
            // Watched from its creation on, so that no drawing after the mapping is missed.
            w.damage = xcb_generate_id(c_);
            xcb_damage_create(c_, w.damage, n->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c_);
            return condition(n->window, w, false);
        }
        if (type == XCB_CONFIGURE_NOTIFY) {
            auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            const auto it = windows_.find(n->window);
            if (it == windows_.end())
                return false;
            it->second.info.x = n->x;
            it->second.info.y = n->y;
            it->second.info.width = n->width;
            it->second.info.height = n->height;
            return condition(n->window, it->second, false);
        }
        if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
            auto* n = reinterpret_cast<xcb_map_notify_event_t*>(e);
            const auto it = windows_.find(n->window);
            if (it == windows_.end())
                return false;
            it->second.info.mapped = type == XCB_MAP_NOTIFY;
            return condition(n->window, it->second, false);
        }
        if (type == XCB_DESTROY_NOTIFY) {
            auto* n = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
            windows_.erase(n->window);
            return false;
        }
        if (type == damageEvent_) {
            auto* n = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            const auto it = windows_.find(n->drawable);
            if (it == windows_.end() || !it->second.info.mapped || it->second.info.painted)
                return false;
            it->second.info.painted = true;
            return condition(n->drawable, it->second, true);
        }
        return false;
    }

    template <typename Condition>
    std::optional<xcb_window_t> waitFor(double timeoutMs, Clock::time_point t0,
                                        Condition&& condition) {
        const int fd = xcb_get_file_descriptor(c_);
        while (MsSince(t0) < timeoutMs) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const bool met = handle(e, condition);
                const uint8_t type = e->response_type & 0x7f;
                xcb_window_t id = 0;
                if (met) {
                    if (type == damageEvent_)
                        id = reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable;
                    else
                        id = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
                }
                free(e);
                if (met)
                    return id;
            }
            if (xcb_connection_has_error(c_))
                return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 5);
        }
        return std::nullopt;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    bool ok_ = false;
    std::map<xcb_window_t, Tracked> windows_;
};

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

// The bench ends on Ctrl+C or a kill like on any other path: the children go with it.
void EndOnSignal(int) {
    std::_Exit(2);
}

struct Subject {
    QString name;
    QString executable; // in its folder
    std::unique_ptr<QTemporaryDir> folder;
    std::vector<double> paintMs, mapMs, cpuMs;
};

// A program folder as the build lays it: the program, the sample data files and test.spk.
bool LayFolder(Subject& s, const QString& program) {
    s.folder = std::make_unique<QTemporaryDir>();
    if (!s.folder->isValid())
        return false;
    const QFileInfo info(program);
    s.name = info.fileName();
    s.executable = s.folder->filePath(s.name);
    if (!QFile::copy(program, s.executable))
        return false;
    const QStringList files = QString::fromLatin1(TAVORIN_SAMPLE_FILES).split(u',')
                              << QStringLiteral("test.spk");
    for (const QString& name : files) {
        const QString from = info.absolutePath() + u'/' + name;
        if (!QFile::copy(from, s.folder->filePath(name))) {
            std::fprintf(stderr, "%s is missing beside %s.\n", qPrintable(name),
                         qPrintable(program));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::signal(SIGINT, EndOnSignal);
    std::signal(SIGTERM, EndOnSignal);
    std::signal(SIGHUP, EndOnSignal);
    // The watcher answers the X server's events before the processes it measures run on (its
    // children get the normal priority back); without the right to do so it runs as it is.
    setpriority(PRIO_PROCESS, 0, -10);

    int rounds = 10;
    double idleSeconds = 5;
    QStringList programs;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--idle") && i + 1 < args.size())
            idleSeconds = std::max(0.5, args[++i].toDouble());
        else if (args[i].startsWith(u'-')) {
            std::fprintf(stderr,
                         "usage: startup_bench [--rounds N] [--idle SECONDS] [PROGRAM...]\n");
            return 2;
        } else
            programs << QFileInfo(args[i]).absoluteFilePath();
    }
    const QString here = QCoreApplication::applicationDirPath();
    if (programs.isEmpty())
        programs << here + QStringLiteral("/Tavorin_2k_DEMO");

    ScreenWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "No X display with the DAMAGE and XTEST extensions (set DISPLAY, "
                             "e.g. to an Xvfb server).\n");
        return 1;
    }

    std::vector<Subject> subjects(size_t(programs.size() + 1));
    subjects[0].name = QStringLiteral("bare Qt window");
    subjects[0].executable = here + QStringLiteral("/bare_window");
    subjects[0].folder = std::make_unique<QTemporaryDir>();
    for (qsizetype i = 0; i < programs.size(); ++i)
        if (!LayFolder(subjects[size_t(i + 1)], programs[i]))
            return 1;

    // One start up to the first paint; false when the window was not painted in time.
    auto measure = [&](Subject& s) {
        watch.reset();
        Child child;
        const auto t0 = Clock::now();
        if (!child.start(s.executable.toStdString(), s.folder->path().toStdString()))
            return false;
        double mappedMs = -1;
        const auto painted = watch.waitForPaint(800, 600, 15000, t0, &mappedMs);
        const double ms = MsSince(t0);
        child.pause();
        if (!painted) {
            std::fprintf(stderr, "%s: no painted 800 x 600 window within 15 s.\n",
                         qPrintable(s.name));
            return false;
        }
        s.paintMs.push_back(ms);
        s.mapMs.push_back(mappedMs);
        s.cpuMs.push_back(CpuMs(child.pid()));
        return true;
    };

    // A first start of each fills the caches and lets the programs create their databases.
    for (Subject& s : subjects) {
        if (!measure(s))
            return 1;
        s.paintMs.clear();
        s.mapMs.clear();
        s.cpuMs.clear();
    }
    for (int i = 0; i < rounds; ++i)
        for (Subject& s : subjects)
            if (!measure(s))
                return 1;

    const Subject& bare = subjects[0];
    std::printf("Start-up to the first paint of the 800 x 600 window, %d rounds, interleaved:\n",
                rounds);
    std::printf("                     to paint ms         CPU ms            to map ms\n");
    std::printf("                     median    min     median    min      median\n");
    for (const Subject& s : subjects)
        std::printf("  %-18s %7.1f %7.1f   %7.1f %7.1f    %7.1f\n", qPrintable(s.name),
                    Median(s.paintMs), *std::min_element(s.paintMs.begin(), s.paintMs.end()),
                    Median(s.cpuMs), *std::min_element(s.cpuMs.begin(), s.cpuMs.end()),
                    Median(s.mapMs));
    for (size_t k = 1; k < subjects.size(); ++k)
        std::printf("  ratio %-12s %7.2f           %7.2f\n", qPrintable(subjects[k].name),
                    Median(subjects[k].paintMs) / Median(bare.paintMs),
                    Median(subjects[k].cpuMs) / Median(bare.cpuMs));

    // Idle: the warning comes 2 s after the splash; measured while it waits for "Ok", then at
    // the main window after "Ok".
    Subject& program = subjects[1];
    watch.reset();
    Child child;
    const auto t0 = Clock::now();
    if (!child.start(program.executable.toStdString(), program.folder->path().toStdString()) ||
        !watch.waitForPaint(800, 600, 15000, t0, nullptr)) {
        std::fprintf(stderr, "The program's window did not appear.\n");
        return 1;
    }
    const std::optional<WindowInfo> prompt = watch.waitForMap(PromptWidth, PromptHeight, 10000);
    if (!prompt) {
        std::fprintf(stderr, "The instrument warning did not appear.\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto idle = [&](const char* what) {
        const Usage a = ReadUsage(child.pid());
        const auto ta = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        const Usage b = ReadUsage(child.pid());
        const double seconds = std::chrono::duration<double>(Clock::now() - ta).count();
        std::printf("%s (%.1f s):\n", what, seconds);
        std::printf("  wake-ups of the main thread  %7.1f per second\n",
                    double(b.switches - a.switches) / seconds);
        std::printf("  CPU                          %7.2f %%\n",
                    100.0 * (b.cpuSeconds - a.cpuSeconds) / seconds);
    };
    idle("Waiting for the warning's \"Ok\"");
    watch.click(prompt->x + PromptOkX, prompt->y + PromptOkY);
    if (!watch.waitForUnmap(PromptWidth, PromptHeight, 5000)) {
        std::fprintf(stderr, "The warning did not close on \"Ok\".\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    idle("At the main window after \"Ok\"");
    return 0;
}
