// A file descriptor closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace qv {

class TUniqueFd {
public:
    explicit TUniqueFd(int fd) : Fd(fd) {}
    ~TUniqueFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

} // namespace qv
