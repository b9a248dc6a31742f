/*
 * Runs an outside program with posix_spawn, with its standard streams on /dev/null and in a
 * process group of its own. It then polls waitpid every 50 ms until the program ends, the stop
 * callback answers true or timeoutMs passes. A failed spawn returns the default result,
 * NotStarted. On a stop or a timeout, the whole group is killed and the child is reaped before
 * returning.
 */
#include "ChildProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The parent's environment, passed unchanged to the child.
extern char** environ;

ChildProcessResult RunChildProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                                   bool (*stop)())
{
    // Everything exec needs is prepared before the spawn: the child of a threaded program may only
    // make async-signal-safe calls.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // argv points into storage's arrays, which live until the function returns. The trailing null
    // ends the list, as exec requires.
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own, so a timeout kills the helpers it started too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's group id equal to its own pid, which is why kill(-pid) reaches the
    // whole group.
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ChildProcessResult result;
    if (spawned != 0)
        return result;

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        int status = 0;
        // WNOHANG keeps the loop polling, so the stop callback and the timeout are checked between
        // waits.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.outcome = ChildProcessResult::Outcome::Finished;
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Helpers the program left behind in its group go with it.
            kill(-pid, SIGKILL);
            return result;
        }
        // A waitpid error other than an interruption ends the wait as Finished, keeping exitCode
        // -1.
        if (done < 0 && errno != EINTR) {
            result.outcome = ChildProcessResult::Outcome::Finished;
            return result;
        }
        const bool stopped = stop && stop();
        // With timeoutMs 1000, the check runs about every 50 ms, so the kill comes at most about
        // 50 ms after the limit has passed.
        if (stopped || timer.elapsed() > timeoutMs) {
            kill(-pid, SIGKILL);
            // A blocking reap after SIGKILL, retried on EINTR, so the child is not left as a
            // zombie.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.outcome =
                stopped ? ChildProcessResult::Outcome::Stopped : ChildProcessResult::Outcome::TimedOut;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
