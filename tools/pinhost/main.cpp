// pinhost VERB [ARGS] — runs data and map plug-ins through the stand-in host.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "pinhost.h"
#include "platform/folder_lock.h"
#include "platform/module_startup.h"
#include "platform/shown_name.h"
#include "platform/write_set.h"
#include "stand_in_programs.h"

namespace {

std::string DefaultRegistryFile() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/pinhost/registry.reg";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/pinhost/registry.reg";
    return "pinhost-registry.reg";
}

std::string DefaultDir(const char* variable, const char* build_dir) {
    if (const char* dir = std::getenv(variable); dir && *dir) return dir;
    return build_dir;
}

void Usage(std::ostream& out) {
    out << "usage: pinhost [--registry FILE] [--plugin-dir DIR] [--map-dir DIR] [--trace] [--program NAME ...] VERB\n"
           "       [ARGS]\n"
           "       pinhost VERB --help   (or pinhost help VERB)\n"
           "       pinhost --version\n\n"
           "Runs the data and map plug-ins through the stand-in host. Plug-ins are named by file name (Alder) or\n"
           "display name, or given by path; they are looked for in --plugin-dir, $PINHOST_PLUGIN_DIR or the\n"
           "build's plug-in folder (" PINHOST_BUILD_PLUGIN_DIR "); map plug-ins in --map-dir, $PINHOST_MAP_PLUGIN_DIR\n"
           "or " PINHOST_BUILD_MAP_PLUGIN_DIR ". Settings live in a .reg file, by default\n"
           "$XDG_CONFIG_HOME/pinhost/registry.reg or ~/.config/pinhost/registry.reg. --trace prints every call\n"
           "the plug-ins made into the host to standard error when the command ends.\n\n"
           "Desktop map programs for Crane and Dunlin (stand-ins, alive for one command):\n"
        << pinhost::StandInPrograms::Usage() << "\nverbs:\n";
    for (const pinhost::Verb& v : pinhost::Verbs()) {
        std::string name = v.name;
        out << "  " << name << std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') << v.summary << "\n";
    }
}

bool IsGlobalOption(const std::string& word) {
    for (const char* option : {"--program", "--program-window-after", "--program-log", "--registry", "--plugin-dir",
                               "--map-dir", "--trace", "--version"})
        if (word == option) return true;
    return false;
}

// Ctrl-C, kill and a closed terminal end the command with every file it was writing as it was: the signals are
// taken by a thread of their own, which puts the open write set back before the process ends (exit 128 + signal).
void EndCleanlyOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        // One ignored when pinhost starts (nohup, a background job) stays ignored.
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&signals, s);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        platform::AbandonWriteSets();
        pinhost::RemovePipeCopy();
        _exit(128 + signal);
    }).detach();
}

// A command that stands still waiting for a folder says so, once, naming who holds it where the system tells.
void SayWhenAFolderIsWaitedFor() {
    platform::SetFolderWaitReport([](const std::string& folder, const std::vector<long>& holders) {
        std::string line = "pinhost: waiting for " + platform::ShownName(folder) + ": another command is reading or writing it";
        for (size_t i = 0; i < holders.size(); ++i)
            line += (i > 0 ? ", " : holders.size() == 1 ? " (process " : " (processes ") + std::to_string(holders[i]);
        line += holders.empty() ? "\n" : ")\n";
        // One write, from the waiting command's other thread: never interleaved with a line of the main one.
        (void)!::write(STDERR_FILENO, line.data(), line.size());
    });
}

// What was printed must have reached standard output: buffered, a small output's failure shows only now.
int EndOutput(int code) {
    if (std::cout.flush()) return code;
    if (code != 0) return code;  // the reason is printed already
    std::cerr << "pinhost: standard output: write failed\n";
    return 1;
}

// More than the C++ library's own reserve for exceptions.
constexpr size_t kExceptionRoom = 128 * 1024;

// Stack the commands may use without the stack having to grow any further.
constexpr size_t kStackReserve = 1024 * 1024;

// Uses the reserve once, from its far end, so that the stack has grown to it for good.
[[gnu::noinline]] bool GrowStack() {
    volatile char room[kStackReserve];
    for (size_t i = kStackReserve; i >= 4096; i -= 4096) room[i - 1] = 0;
    return room[kStackReserve - 1] == 0;
}

// The stack grows into the address space as it is used, and a growth that finds no room is a crash that nothing
// can catch. So it grows now, before anything, while room can still be told from none: false when the
// address-space limit leaves no room for it.
bool ReserveStack() {
    rlimit space{}, stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur < 2 * kStackReserve)
        return true;  // a stack that small is the user's choice, and its overflow the same as without a limit
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        char text[64] = {};
        const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
        if (fd >= 0) ::close(fd);
        const unsigned long long used = got > 0 ? std::strtoull(text, nullptr, 10) * ::getpagesize() : 0;
        if (used + kStackReserve + 64 * 1024 > space.rlim_cur) return false;
    }
    return GrowStack();
}

// The least stack pinhost is known to run every command on (tests/host runs the deepest, plug-ins' exports with
// memo files through the save, on it); every buffer of a size that matters lives on the heap.
constexpr rlim_t kLeastStack = 64 * 1024;

// Below the least stack a command may overflow it at any step, and an overflow is a crash that nothing can catch,
// so none is begun: one line, said with the little stack there is, and exit 1.
bool StackTooSmall() {
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur >= kLeastStack)
        return false;
    char line[160];
    const int n = std::snprintf(line, sizeof line,
                                "pinhost: a stack of %llu KB is too small: a command needs %llu KB (ulimit -s %llu)\n",
                                static_cast<unsigned long long>(stack.rlim_cur / 1024),
                                static_cast<unsigned long long>(kLeastStack / 1024),
                                static_cast<unsigned long long>(kLeastStack / 1024));
    if (n > 0) (void)!::write(STDERR_FILENO, line, static_cast<size_t>(n));
    return true;
}

// "pinhost: out of memory", said without allocating; exit 1.
int OutOfMemory() {
    static const char kLine[] = "pinhost: out of memory\n";
    std::cout.flush();
    (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    return 1;
}

int Run(int argc, char** argv) {
    // Past a file-size limit a write fails and the writer reports it, instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    EndCleanlyOnSignals();
    SayWhenAFolderIsWaitedFor();
    pinhost::StandInPrograms programs;  // outlives the plug-ins, which may still hold its objects
    pinhost::Context ctx(std::cout, std::cerr);
    ctx.registry_file = DefaultRegistryFile();
    ctx.plugin_dir = DefaultDir("PINHOST_PLUGIN_DIR", PINHOST_BUILD_PLUGIN_DIR);
    ctx.map_plugin_dir = DefaultDir("PINHOST_MAP_PLUGIN_DIR", PINHOST_BUILD_MAP_PLUGIN_DIR);
    ctx.progress = isatty(STDERR_FILENO) != 0;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string w = argv[i];
        if (w == "--program" || w == "--program-window-after") {
            std::string error;
            bool ok = i + 1 < argc && (w == "--program" ? programs.Add(argv[++i], &error)
                                                         : programs.SetWindowAfter(argv[++i], &error));
            if (!ok) {
                std::cerr << "pinhost: " << platform::ShownName(error.empty() ? w + " needs a value" : error) << "\n";
                return 2;
            }
            continue;
        }
        if (w == "--program-log") {
            programs.SetLog(true);
            continue;
        }
        std::string* global = w == "--registry" ? &ctx.registry_file
                              : w == "--plugin-dir" ? &ctx.plugin_dir
                              : w == "--map-dir" ? &ctx.map_plugin_dir
                                                 : nullptr;
        if (global && i + 1 < argc) {
            *global = argv[++i];
        } else if (w == "--trace") {
            ctx.trace = true;
        } else if (global) {
            std::cerr << "pinhost: " << platform::ShownName(w) << " needs a value\n";
            return 2;
        } else if (words.empty() && w == "--version") {
            std::cout << "pinhost " PINHOST_VERSION "\n";
            return EndOutput(0);
        } else if (words.empty() && (w == "--" || (w.find('=') != std::string::npos &&
                                                    IsGlobalOption(w.substr(0, w.find('=')))))) {
            std::cerr << "pinhost: " << platform::ShownName(w == "--" ? pinhost::kNoDoubleDash : pinhost::OptionWithEquals(w))
                      << "\n";
            return 2;
        } else if (words.empty() && w.size() > 1 && w[0] == '-' && w != "--help" && w != "-h") {
            // Before the verb, a word with a dash is one of pinhost's own options, never a verb.
            std::cerr << "pinhost: unknown option " << platform::ShownName(w) << " (pinhost --help lists them)\n";
            return 2;
        } else {
            words.push_back(w);
        }
    }
    ctx.map_programs = !programs.Empty();
    // "help VERB" is "VERB --help".
    if (words.size() >= 2 && words[0] == "help") words = {words[1], "--help"};
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        Usage(words.empty() ? std::cerr : std::cout);
        return EndOutput(words.empty() ? 2 : 0);
    }
    for (const pinhost::Verb& v : pinhost::Verbs()) {
        if (words[0] != v.name) continue;
        std::string error;
        int code = 0;
        try {
            if (!programs.Install(ctx, &error)) return pinhost::Fail(ctx, error);
            code = v.run(ctx, std::vector<std::string>(words.begin() + 1, words.end()));
            if (platform::TakeOutOfMemory()) throw std::bad_alloc();  // an entry ran out and answered a failure
        } catch (const std::exception& e) {
            // Unwinding aborted every write set: nothing was written.
            if (!platform::IsOutOfMemory(e)) throw;
            return OutOfMemory();
        }
        programs.PrintLog(ctx.out);
        ctx.UnloadPlugins();
        ctx.PrintTrace();
        if (!ctx.SaveRegistryIfChanged(&error)) return pinhost::Fail(ctx, error);
        return EndOutput(code);
    }
    std::cerr << "pinhost: unknown verb \"" << platform::ShownName(words[0]) << "\" (pinhost --help lists them)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (StackTooSmall()) return 1;
    // The C++ library sets memory aside for the exceptions thrown when memory runs out, before main; where even that
    // found no room, no failure could be thrown and the first would abort. Room for it now says there was room then.
    if (!ReserveStack()) return OutOfMemory();
    if (void* room = std::malloc(kExceptionRoom)) {
        std::free(room);
    } else {
        return OutOfMemory();
    }
    // Memory may run out anywhere, before a command runs too (the signal thread's stack, the words): never an
    // abort, always the one line.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        if (!platform::IsOutOfMemory(e)) throw;
        return OutOfMemory();
    }
}
