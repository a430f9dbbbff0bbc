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

// Keeps a copy of one of the process's own descriptors and puts it back when
// it goes.
class SavedDescriptor {
public:
    explicit SavedDescriptor(int fd) : fd_(fd), copy_(dup(fd))
    {
        if (copy_ < 0) {
            throw std::runtime_error(std::string("dup: ") + std::strerror(errno));
        }
    }
    ~SavedDescriptor()
    {
        dup2(copy_, fd_);
        close(copy_);
    }
    SavedDescriptor(const SavedDescriptor&) = delete;
    SavedDescriptor& operator=(const SavedDescriptor&) = delete;
    SavedDescriptor(SavedDescriptor&&) = delete;
    SavedDescriptor& operator=(SavedDescriptor&&) = delete;

private:
    int fd_;
    int copy_;
};
