#pragma once

// What the tests and the benchmark share; no GoogleTest here, so that the
// benchmark can include it too.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <unistd.h>

// From main.cpp, compiled with its entry point renamed.
void towerOfHanoi(int n, char from_rod, char to_rod, char aux_rod);
void setUpStdout();
int hanoi_main();

// Points std::cout at another buffer for the lifetime of the object. Setting
// a buffer also clears the stream's state, so a caller's failed writes do not
// outlive it.
class CoutRedirect {
public:
    explicit CoutRedirect(std::streambuf* buffer) : saved_buffer_(std::cout.rdbuf(buffer)) {}
    ~CoutRedirect() { std::cout.rdbuf(saved_buffer_); }
    CoutRedirect(const CoutRedirect&) = delete;
    CoutRedirect& operator=(const CoutRedirect&) = delete;
    CoutRedirect(CoutRedirect&&) = delete;
    CoutRedirect& operator=(CoutRedirect&&) = delete;

private:
    std::streambuf* saved_buffer_;
};

// A descriptor of its own, closed when it goes. Given the result of a call
// that failed (a negative one), it throws, with errno's reason and WHAT.
class Descriptor {
public:
    Descriptor(int fd, const char* what) : fd_(fd)
    {
        if (fd_ < 0) {
            throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
        }
    }
    ~Descriptor() { close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;

    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

// Keeps a copy of one of the process's own descriptors and puts it back when
// it goes.
class SavedDescriptor {
public:
    explicit SavedDescriptor(int fd) : fd_(fd), copy_(dup(fd), "dup") {}
    ~SavedDescriptor() { dup2(copy_.fd(), fd_); }
    SavedDescriptor(const SavedDescriptor&) = delete;
    SavedDescriptor& operator=(const SavedDescriptor&) = delete;
    SavedDescriptor(SavedDescriptor&&) = delete;
    SavedDescriptor& operator=(SavedDescriptor&&) = delete;

private:
    int fd_;
    Descriptor copy_;
};
