// Test helpers on POSIX systems: the command run as a process with fork and exec.
#include "TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& stdoutPath) {
    ProcessOptions options;
    options.MbrStrStdoutPath = stdoutPath;
    return RunProcessWith(program, arguments, input, options);
}

ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input, const ProcessOptions& options) {
    const std::string& stdoutPath = options.MbrStrStdoutPath;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    // The argv pointers point into `words`, which must stay alive and unchanged until execv.
    std::vector<std::string> words = CommandWords(program, options.MbrVecEnvironment);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The child only sets up limits, descriptors and signals, then replaces itself with execv;
    // every exit path in it uses _exit.
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit cpu{static_cast<rlim_t>(options.MbrIntCpuSeconds),
                   static_cast<rlim_t>(options.MbrIntCpuSeconds)};
        setrlimit(RLIMIT_CPU, &cpu);
        // A signal that dumps core (SIGQUIT) leaves no core file behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (options.MbrLngFileSizeLimit > 0) {
            rlimit size{static_cast<rlim_t>(options.MbrLngFileSizeLimit),
                        static_cast<rlim_t>(options.MbrLngFileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        // Zero leaves the inherited stack limit as it is; a negative value makes it unlimited.
        if (options.MbrLngStackLimit != 0) {
            const rlim_t stack = options.MbrLngStackLimit < 0
                                     ? RLIM_INFINITY
                                     : static_cast<rlim_t>(options.MbrLngStackLimit);
            rlimit limit{stack, stack};
            setrlimit(RLIMIT_STACK, &limit);
        }
#ifdef __linux__
        if (options.MbrBoolOneProcessor) {
            // The child is pinned to the lowest-numbered processor in its current affinity mask;
            // if the mask cannot be read, the mask is left as is.
            cpu_set_t allowed;
            if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
                for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                    if (CPU_ISSET(cpu, &allowed)) {
                        cpu_set_t one;
                        CPU_ZERO(&one);
                        CPU_SET(cpu, &one);
                        sched_setaffinity(0, sizeof one, &one);
                        break;
                    }
                }
            }
        }
#endif
        if (options.MbrLngMemoryLimit > 0) {
            rlimit memory{static_cast<rlim_t>(options.MbrLngMemoryLimit),
                          static_cast<rlim_t>(options.MbrLngMemoryLimit)};
            setrlimit(RLIMIT_AS, &memory);
        }
        // Under the emulator these variables travel as -E words in argv instead, so the emulator
        // itself never sees them.
        for (const std::string& variable :
             Emulated(program) ? std::vector<std::string>() : options.MbrVecEnvironment) {
            const std::size_t equals = variable.find('=');
            setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        // Set explicitly both ways: the parent ignores SIGPIPE after earlier runs, and an ignored
        // signal stays ignored across exec, so without SIG_DFL the child would inherit it.
        signal(SIGPIPE, options.MbrBoolIgnoreSigpipe ? SIG_IGN : SIG_DFL);
        if (options.MbrBoolNonBlockingStdin) {
            fcntl(inPipe[0], F_SETFL, fcntl(inPipe[0], F_GETFL) | O_NONBLOCK);
        }
        // Ignored dispositions survive execv, so the command starts with these signals ignored.
        for (int ignored : options.MbrVecIgnored) {
            signal(ignored, SIG_IGN);
        }
        if (options.MbrStrStdinPath.empty()) {
            dup2(inPipe[0], 0);
        } else {
            const int fd = open(options.MbrStrStdinPath.c_str(), O_RDONLY);
            dup2(fd, 0);
            close(fd);
        }
        if (stdoutPath.empty()) {
            dup2(outPipe[1], 1);
        } else {
            const int flags = options.MbrIntStdoutFlags != 0 ? options.MbrIntStdoutFlags
                                                             : O_WRONLY | O_CREAT | O_TRUNC;
            const int fd = open(stdoutPath.c_str(), flags, 0644);
            dup2(fd, 1);
            close(fd);
        }
        dup2(errPipe[1], 2);
        // After the dup2 calls, the original pipe ends are closed in the child; a leftover write
        // end would keep the parent's reads from ever seeing end of file.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            close(fd);
        }
        // This runs after descriptors 0, 1 and 2 are set up, so a listed descriptor really ends up
        // closed in the command.
        for (int fd : options.MbrVecClosed) {
            close(fd);
        }
        // These are opened after the closes above and before root is dropped, so they open with
        // the test's own permissions.
        for (const auto& [number, path] : options.MbrVecInherited) {
            const int fd = open(path.c_str(), O_RDONLY);
            dup2(fd, number);
            close(fd);
        }
        // Dropping root makes file permissions count again; 126 if it cannot.
        if (options.MbrBoolAsNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            // setgroups and setgid must come before setuid, since after setuid the process can no
            // longer change its groups.
            _exit(126);
        }
        execv(words[0].c_str(), argv.data());
        // Reached only if execv fails; 127 marks a command that never started.
        _exit(127);
    }
    // Closing the child's ends here lets the parent's reads end when the child exits.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // Ignoring SIGPIPE makes a write to a child that has stopped reading fail with an error
    // instead of killing the test.
    signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    bool outOpen = true, errOpen = true;
    if (options.MbrBoolCloseStdout) {
        close(outPipe[0]);  // the reader goes away at once
        outOpen = false;
    }
    std::size_t written = 0;
    bool inOpen = true;
    // Empty input closes at once, so the child sees end of file on its first read.
    if (input.empty()) {
        close(inPipe[1]);
        inOpen = false;
    }
    char buffer[65536];
    // The loop lasts until both output pipes reach end of file or fail; polling all three stops a
    // full pipe from blocking the others.
    while (outOpen || errOpen) {
        pollfd fds[3];
        int count = 0;
        if (outOpen)
            fds[count++] = {outPipe[0], POLLIN, 0};
        if (errOpen)
            fds[count++] = {errPipe[0], POLLIN, 0};
        if (inOpen)
            fds[count++] = {inPipe[1], POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == inPipe[1]) {
                // A pause happens once, when written reaches MbrSizePauseAt. With 10 bytes and a
                // pause at 4, writes stop at 4, then wait 0.2 s, then go on to 10. Zero never
                // pauses, and a pause at or past the input's end never happens.
                if (written == options.MbrSizePauseAt && written > 0) {
                    // The input pauses: the reader finds nothing there for a while.
                    usleep(200000);
                }
                std::size_t end = input.size();
                if (written < options.MbrSizePauseAt && options.MbrSizePauseAt < end) {
                    end = options.MbrSizePauseAt;
                }
                const ssize_t n = write(inPipe[1], input.data() + written, end - written);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                // A failed write (for example with the child gone) or the last byte closes
                // standard input.
                if (n < 0 || written == input.size()) {
                    close(inPipe[1]);
                    inOpen = false;
                }
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outPipe[0] ? result.MbrOut : result.MbrErr;
            if (n > 0) {
                target.append(buffer, static_cast<std::size_t>(n));
            } else {
                (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
            }
        }
    }
    if (inOpen)
        close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal death is reported as 128 plus the signal, like a shell, so for example SIGKILL
    // gives 137.
    result.MbrStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
