/*
 * Starts child processes through env, with their output sent to files, and makes sure that each is
 * ended and reaped. The exit code is stored at the first successful wait, and the other methods
 * work from it. shell builds on this for commands that run to their end.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "support/files.h"
#include "support/waiting.h"

namespace ombrix::test {
namespace {

void redirect(int descriptor, const std::string& file, int flags) {
    // An empty name keeps the inherited descriptor. The copy made by dup2 lacks the close-on-exec
    // flag and so survives into the program.
    if (!file.empty()) dup2(open(file.c_str(), flags | O_CLOEXEC, 0666), descriptor);
}

Arguments underEnv(const Arguments& command, const Environment& environment) {
    Arguments words = {"env"};
    for (const auto& [name, value] : environment) {
        // Options must come before assignments, hence two passes: A="" and B=1 become env
        // --unset=A B=1.
        if (value.empty()) words.push_back("--unset=" + name);
    }
    for (const auto& [name, value] : environment) {
        if (!value.empty()) words.push_back(name + "=" + value);
    }
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

}  // namespace

Process::Process(const Arguments& command, const Setup& setup) {
    Arguments words = underEnv(command, setup.environment);
    std::vector<char*> argv;
    // These pointers lead into words, which must not change any more. All this is built before the
    // fork to keep allocation out of the child.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + command[0]);
    if (pid > 0) return;
    // The kernel kills the child when the thread that started it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    redirect(STDOUT_FILENO, setup.outputFile, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(STDERR_FILENO, setup.errorFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (setup.directory.empty() || chdir(setup.directory.c_str()) == 0) execvp("env", argv.data());
    _exit(127);
}

Process::~Process() {
    signal(SIGTERM);
    if (!eventually([this] { return exitCode(); }, std::chrono::seconds(3))) signal(SIGKILL);
    join();
}

void Process::signal(int number) {
    // Once reaped, the pid may belong to another process.
    if (!code) kill(pid, number);
}

std::optional<int> Process::reap(int flags) {
    if (int status = 0; !code && waitpid(pid, &status, flags) == pid) {
        // Death by a signal is reported as in a shell: SIGKILL, 9, gives 137.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return code;
}

std::optional<int> Process::exitCode() {
    return reap(WNOHANG);
}

std::optional<int> Process::waitForExit() {
    return eventually([this] { return exitCode(); }) ? code : std::nullopt;
}

int Process::join() {
    return reap(0).value_or(-1);
}

std::string shell(const std::string& command, const Environment& environment) {
    const TempDir files;
    Process process({"sh", "-c", command}, {environment, "", files / "out", files / "err"});
    if (process.join() != 0) throw std::runtime_error(command + ": " + readText(files / "err"));
    return readText(files / "out");
}

}  // namespace ombrix::test
