// Runs the built program as a process, with its standard streams set up the
// way a shell, a pipeline or a full disk would leave them.
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// An anonymous temporary file, for feeding or capturing a stream.
class TempFile {
public:
    TempFile() : file_(std::tmpfile()) {}
    explicit TempFile(const std::string& contents) : TempFile()
    {
        std::fwrite(contents.data(), 1, contents.size(), file_);
        std::fflush(file_);
        std::rewind(file_);
    }
    ~TempFile() { std::fclose(file_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&&) = delete;
    TempFile& operator=(TempFile&&) = delete;

    [[nodiscard]] int fd() const { return fileno(file_); }
    [[nodiscard]] std::string contents() const
    {
        std::string text;
        std::array<char, 4096> chunk{};
        for (ssize_t got = 0;
             (got = pread(fd(), chunk.data(), chunk.size(), static_cast<off_t>(text.size()))) > 0;) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    std::FILE* file_;
};

constexpr int closed = -1;

struct Outcome {
    bool exited = false;
    int status = -1; // the exit status, or the signal that ended it
    std::string err;
};

// Starts the program with stdin_fd and stdout_fd as its standard input and
// output (closed where they are `closed`), captures its standard error and
// waits for it to end.
Outcome run(int stdin_fd, int stdout_fd, const std::vector<std::string>& args = {})
{
    const TempFile err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd == closed) {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    }
    if (stdout_fd == closed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);

    std::string program = HANOI_PROGRAM;
    std::vector<std::string> words = args;
    std::vector<char*> argv{program.data()};
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawn_error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawn_error != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawn_error);
        return outcome;
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    outcome.exited = WIFEXITED(wait_status);
    outcome.status = outcome.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
    outcome.err = err.contents();
    return outcome;
}

// Runs the program with the given input and expects the one correct result:
// the seven lines, exit status 0, nothing on standard error.
void expectCleanRun(int stdin_fd, const std::vector<std::string>& args = {})
{
    const TempFile out;
    const Outcome outcome = run(stdin_fd, out.fd(), args);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(out.contents(), expectedOutput());
    EXPECT_EQ(outcome.err, "");
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
};

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, ChangeNothing)
{
    const TempFile in;
    expectCleanRun(in.fd(), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Program, Arguments,
                         testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"AnOption", {"--help"}},
                                         ArgumentCase{"Several", {"5", "X", "Y", "Z", "-v", "--", "extra"}},
                                         ArgumentCase{"AnEmptyOne", {""}},
                                         ArgumentCase{"NotUtf8", {"\xff\xfe\x80", "caf\xc3"}}),
                         NameField());

TEST(Program, IgnoresClosedStandardInput)
{
    expectCleanRun(closed);
}

TEST(Program, IgnoresStandardInputFullOfData)
{
    const TempFile in(std::string(1 << 20, 'x') + "\n3\nA C B\n");
    expectCleanRun(in.fd());
}

TEST(Program, IgnoresATerminalOnStandardInput)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    expectCleanRun(terminal);
    close(terminal);
    close(master);
}

// Each line must leave the program as a write of its own. A sequenced-packet
// socket keeps the boundaries of every write, so the reader sees them.
TEST(Program, WritesEachLineAsItIsMade)
{
    std::array<int, 2> sockets{};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets.data()), 0);
    const TempFile in;
    const Outcome outcome = run(in.fd(), sockets[1]);
    close(sockets[1]);

    std::vector<std::string> writes;
    std::array<char, 4096> packet{};
    for (ssize_t got = 0; (got = recv(sockets[0], packet.data(), packet.size(), 0)) > 0;) {
        writes.emplace_back(packet.data(), static_cast<std::size_t>(got));
    }
    close(sockets[0]);

    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> lines;
    const std::string expected = expectedOutput();
    for (std::size_t start = 0, end = 0; start < expected.size(); start = end + 1) {
        end = expected.find('\n', start);
        lines.push_back(expected.substr(start, end - start + 1));
    }
    EXPECT_EQ(writes, lines);
}

// Keeps SIGPIPE ignored while it lives; a child started meanwhile inherits that.
class IgnoreSigpipe {
public:
    IgnoreSigpipe()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &saved_, nullptr); }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe(IgnoreSigpipe&&) = delete;
    IgnoreSigpipe& operator=(IgnoreSigpipe&&) = delete;

private:
    struct sigaction saved_ = {};
};

enum class Sink { DevFull, Closed, PipeWithoutReader };

struct WriteFailure {
    const char* name;
    Sink sink;
    int error;
};

class WriteFailures : public testing::TestWithParam<WriteFailure> {};

TEST_P(WriteFailures, AreReportedOnStandardErrorWithExitStatusOne)
{
    const WriteFailure& failure = GetParam();
    const TempFile in;
    Outcome outcome;
    switch (failure.sink) {
    case Sink::DevFull: {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        outcome = run(in.fd(), full);
        close(full);
        break;
    }
    case Sink::Closed:
        outcome = run(in.fd(), closed);
        break;
    case Sink::PipeWithoutReader: {
        std::array<int, 2> pipe_fds{};
        ASSERT_EQ(pipe2(pipe_fds.data(), O_CLOEXEC), 0);
        close(pipe_fds[0]);
        const IgnoreSigpipe ignore;
        outcome = run(in.fd(), pipe_fds[1]);
        close(pipe_fds[1]);
        break;
    }
    }
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, std::string("hanoi: write error: ") + std::strerror(failure.error) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Program, WriteFailures,
                         testing::Values(WriteFailure{"DevFull", Sink::DevFull, ENOSPC},
                                         WriteFailure{"StdoutClosed", Sink::Closed, EBADF},
                                         WriteFailure{"PipeWithoutReader", Sink::PipeWithoutReader, EPIPE}),
                         NameField());

} // namespace
