// velqor-bench BIN_DIR [EXE32]: measures Velqor against its floors and prints
// a table. Each figure is a median of repeated runs; each ratio is against a
// floor measured in the same run.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double millis;
    double cpuMillis;  // the process's own user and system time, not its children's
    long minorFaults;
    long maxRssKb;
    int status;
    std::string output;
};

// Starts the program with its own environment additions, waits for it, and
// returns the wall time, its CPU time, its page faults, its peak resident size
// and what it printed.
Run Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const std::string& add : env) {
        std::string name = add.substr(0, add.find('=') + 1);
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                          environment.end());
        if (add.back() != '=') environment.push_back(add);  // "NAME=" alone removes NAME
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    close(pipeFds[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(pipeFds[0]);
    posix_spawn_file_actions_destroy(&actions);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {millis, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_minflt, usage.ru_maxrss, status, output};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Busy loops on every core but the first, each pinned to its core, until
// Stop: the measured programs then share a core with each other.
class BusyCores {
public:
    BusyCores() {
        std::fflush(stdout);
        for (long cpu = 1; cpu < sysconf(_SC_NPROCESSORS_ONLN); ++cpu) {
            pid_t pid = fork();
            if (pid == 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (pid > 0) loops_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (pid_t pid : loops_) kill(pid, SIGKILL);
        for (pid_t pid : loops_) waitpid(pid, nullptr, 0);
    }
    std::size_t Count() const { return loops_.size(); }

private:
    std::vector<pid_t> loops_;
};

void Row(const char* what, double velqor, double floor, const char* unit, double goal) {
    double ratio = velqor / floor;
    std::printf("| %-36s | %9.2f %-2s | %9.2f %-2s | %5.2f | %4.1f | %-4s |\n", what, velqor, unit, floor, unit, ratio,
                goal, ratio <= goal ? "met" : "MISS");
}

void Check(const Run& run, const char* what) {
    if (run.status != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", what, run.status);
        std::exit(1);
    }
}

fs::path FreshRoot(const fs::path& bin) {
    char folder[] = "/tmp/velqor-bench-XXXXXX";
    if (!mkdtemp(folder)) std::exit(1);
    fs::path root = folder;
    fs::create_directories(root / "drive_c/ut/system");
    fs::create_directories(root / "drive_c/ut2003/system");
    std::ofstream(root / "drive_c/ut/system/unrealtournament.exe") << "ut";
    fs::copy_file("/bin/true", root / "drive_c/ut2003/system/UT2003.exe");
    fs::copy_file(bin / "velqor", root / "drive_c/ut2003/system/velqor.exe");
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velqor-bench BIN_DIR [VELQOR_EXE_32]\n");
        return 64;
    }
    const fs::path bin = fs::absolute(argv[1]);
    const int rounds = std::getenv("VELQOR_BENCH_ROUNDS") ? std::atoi(std::getenv("VELQOR_BENCH_ROUNDS")) : 200;

    std::printf("| %-36s | %12s | %12s | %5s | %4s | %-4s |\n", "measure", "velqor", "floor", "ratio", "goal", "");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(14, '-').c_str(),
                std::string(14, '-').c_str(), std::string(7, '-').c_str(), std::string(6, '-').c_str(),
                std::string(6, '-').c_str());

    // Link hand-off: the handler copy started with a link until it has started
    // the game and ended, against a launcher that only starts the game; in
    // wall time and in the process's own CPU time, with the machine otherwise
    // idle and with the other cores busy.
    fs::path root = FreshRoot(bin);
    const std::string handler = (root / "drive_c/ut2003/system/velqor.exe").string();
    const std::string game = (root / "drive_c/ut2003/system/UT2003.exe").string();
    const std::vector<std::string> linkEnv = {"VELQOR_SYSTEM_ROOT=" + root.string(), "DISPLAY="};
    long linkRss = 0, linkFaults = 0, floorFaults = 0;
    auto handOffs = [&](const char* wallRow, const char* cpuRow) {
        std::vector<double> wall[2], cpu[2];
        std::vector<double> faults[2];
        for (int i = 0; i < rounds; ++i) {
            Run v = Start({handler, "\"ut2k3://127.0.0.1:7777/\""}, linkEnv);
            Check(v, "link mode");
            Run f = Start({(bin / "bench-launcher").string(), game, "127.0.0.1:7777"}, linkEnv);
            Check(f, "launcher");
            for (int side = 0; side < 2; ++side) {
                const Run& r = side == 0 ? v : f;
                wall[side].push_back(r.millis);
                cpu[side].push_back(r.cpuMillis);
                faults[side].push_back(r.minorFaults);
            }
            linkRss = std::max(linkRss, v.maxRssKb);
        }
        Row(wallRow, Median(wall[0]), Median(wall[1]), "ms", 1.3);
        Row(cpuRow, Median(cpu[0]), Median(cpu[1]), "ms", 1.3);
        linkFaults = static_cast<long>(Median(faults[0]));
        floorFaults = static_cast<long>(Median(faults[1]));
    };
    handOffs("link hand-off wall, idle", "link hand-off CPU, idle");
    std::size_t busy = 0;
    {
        BusyCores cores;
        busy = cores.Count();
        if (busy > 0) handOffs("link hand-off wall, other core busy", "link hand-off CPU, other core busy");
    }
    if (busy == 0) std::printf("| %-36s | %s |\n", "link hand-off, other core busy", "skipped: one core");
    if (fs::exists(root / "registry.db")) std::printf("link mode opened the registry store\n");
    fs::remove_all(root);
    std::vector<double> velqorTimes, floorTimes;

    // Window mode: from start to the main window shown and drawn, against a
    // bare FLTK window of the same size.
    long windowRss = 0;
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
        root = FreshRoot(bin);
        velqorTimes.clear();
        floorTimes.clear();
        const std::vector<std::string> windowEnv = {"VELQOR_SYSTEM_ROOT=" + root.string(), "VELQOR_EXIT_WHEN_DRAWN=1"};
        for (int i = 0; i < std::max(10, rounds / 10); ++i) {
            Run v = Start({(bin / "velqor").string()}, windowEnv);
            Check(v, "window mode");
            Run f = Start({(bin / "bench-bare-window").string()}, windowEnv);
            Check(f, "bare window");
            velqorTimes.push_back(v.millis);
            floorTimes.push_back(f.millis);
            windowRss = std::max(windowRss, v.maxRssKb);
        }
        Row("window mode (start to drawn)", Median(velqorTimes), Median(floorTimes), "ms", 1.5);
        fs::remove_all(root);
    } else {
        std::printf("| %-36s | %s |\n", "window mode", "skipped: no DISPLAY");
    }

    // The patch: a whole RunPatch on the stand-in store (handler already in
    // place) against the same twelve writes made directly with SQLite, each
    // timed inside a fresh process on a fresh store holding the unreal key.
    velqorTimes.clear();
    floorTimes.clear();
    for (int i = 0; i < std::max(10, rounds / 4); ++i) {
        for (int side = 0; side < 2; ++side) {
            root = FreshRoot(bin);
            std::vector<std::string> env = {"VELQOR_SYSTEM_ROOT=" + root.string()};
            Check(Start({(bin / "velqor-reg").string(), "set", "unreal", "", "URL:Unreal Tournament Protocol"}, env),
                  "velqor-reg");
            Run r = side == 0 ? Start({(bin / "bench-patch-once").string(), "velqor", "c:\\ut", "c:\\ut2003"}, env)
                              : Start({(bin / "bench-patch-once").string(), "sqlite", "c:\\ut", "c:\\ut2003"}, env);
            Check(r, side == 0 ? "RunPatch" : "direct writes");
            (side == 0 ? velqorTimes : floorTimes).push_back(std::atof(r.output.c_str()) / 1000.0);
            fs::remove_all(root);
        }
    }
    Row("patch (12 writes, RunPatch)", Median(velqorTimes), Median(floorTimes), "ms", 2.0);

    // Reading a registry file: a value of 200,000 continued lines, as a
    // planted file may hold, against the same bytes on one line; reading
    // that grows faster than the file shows as a ratio far above 1.
    velqorTimes.clear();
    floorTimes.clear();
    for (int side = 0; side < 2; ++side) {
        std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\VelqorBench]\r\n\"v\"=hex:";
        for (int line = 0; line < 200000; ++line) text += side == 0 ? u"00,00,00,\\\r\n  " : u"00,00,00,";
        text += u"00\r\n";
        std::string bytes = "\xff\xfe";
        for (char16_t c : text) bytes += {static_cast<char>(c & 0xff), static_cast<char>(c >> 8)};
        for (int i = 0; i < 3; ++i) {
            root = FreshRoot(bin);
            std::ofstream(root / "big.reg", std::ios::binary) << bytes;
            Run r = Start({(bin / "velqor-reg").string(), "import", (root / "big.reg").string()},
                          {"VELQOR_SYSTEM_ROOT=" + root.string()});
            Check(r, "velqor-reg import");
            (side == 0 ? velqorTimes : floorTimes).push_back(r.millis);
            fs::remove_all(root);
        }
    }
    Row("import, 200,000 lines (one line)", Median(velqorTimes), Median(floorTimes), "ms", 3.0);

    std::printf("\n| %-36s | %12s |\n", "memory and size", "");
    std::printf("|%s|%s|\n", std::string(38, '-').c_str(), std::string(14, '-').c_str());
    std::printf("| %-36s | %9ld KB |\n", "peak resident size, link mode", linkRss);
    std::printf("| %-36s | %12s |\n", "page faults, link hand-off (floor)",
                (std::to_string(linkFaults) + " (" + std::to_string(floorFaults) + ")").c_str());
    if (windowRss) std::printf("| %-36s | %9ld KB |\n", "peak resident size, window mode", windowRss);
    std::printf("| %-36s | %9ju KB |\n", "Linux program velqor", fs::file_size(bin / "velqor") / 1024);
    if (argc > 2 && fs::exists(argv[2]))
        std::printf("| %-36s | %9ju KB |\n", "velqor.exe, 32-bit Windows", fs::file_size(argv[2]) / 1024);
    return 0;
}
