// Runs a program to its end as a user starts it (offscreen platform) and
// reports what the program itself cost: wall time, CPU time and peak memory.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qv::bench {

struct TProcessSample {
    bool Ok = false;
    double Seconds = 0;    // wall, from the start to the end of the process
    double CpuSeconds = 0; // user and system time of the process
    long PeakKb = 0;       // its own peak resident set
};

// The peak resident set of a stopped process, from /proc; 0 when unknown.
inline long PeakOfProcess(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return 0;
    long kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// The peak is read at the moment the program exits (it is traced for that
// one event): the rusage of a child also counts the memory of the process
// that forked it, which here is the benchmark with everything it holds.
inline TProcessSample RunProcess(const std::string& program,
                                 const std::vector<std::string>& args = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            std::string(*e).rfind("QV_SNAPSHOT_DIR=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    TProcessSample sample;
    int status = 0;
    rusage usage{};
    // The first stop comes with the exec; from then on only the exit stops
    // it. Where tracing is not allowed the program just runs, and its rusage
    // (an upper bound) has to do for the peak.
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    if (!WIFEXITED(status)) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr,
               reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        while (wait4(pid, &status, 0, &usage) == pid) {
            if (WIFEXITED(status) || WIFSIGNALED(status))
                break;
            if (!WIFSTOPPED(status))
                continue;
            int signal = WSTOPSIG(status);
            if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
                sample.PeakKb = PeakOfProcess(pid);
                signal = 0;
            }
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
    }
    sample.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    sample.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (sample.PeakKb == 0)
        sample.PeakKb = usage.ru_maxrss;
    sample.Ok = true;
    return sample;
}

template <class T> double Median(std::vector<T> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

} // namespace qv::bench
