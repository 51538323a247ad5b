#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ombrix::test {

using Arguments = std::vector<std::string>;

/// Changes to this process's environment; an empty value removes the variable.
using Environment = std::map<std::string, std::string>;

/// A child process. It is ended with this object, and at the latest with the test.
class Process {
public:
    struct Setup {
        Environment environment;
        std::string directory;
        std::string outputFile;  // empty: the test's own
        std::string errorFile;
    };

    Process(const Arguments& command, const Setup& setup);
    Process(const Process&) = delete;
    ~Process();

    pid_t id() const { return pid; }
    void signal(int number);

    /// None while it runs; 128 and the signal's number when one killed it.
    std::optional<int> exitCode();

    /// None when it has not ended in all the time that a test waits.
    std::optional<int> waitForExit();

    /// Waits for as long as it takes.
    int join();

private:
    std::optional<int> reap(int flags);

    pid_t pid;
    std::optional<int> code;
};

/// Runs a shell command and returns its standard output. Throws when it fails.
std::string shell(const std::string& command, const Environment& environment = {});

}  // namespace ombrix::test
