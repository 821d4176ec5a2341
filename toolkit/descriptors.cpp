#include "toolkit/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sepflash {

ClosedStandardDescriptors guardStandardDescriptors() noexcept {
    ClosedStandardDescriptors closed;
    bool* const flags[] = {&closed.in, &closed.out, &closed.err};
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        *flags[descriptor] = true;
        // The lowest free number is the one closed, since those below are open by now.
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
    return closed;
}

}  // namespace sepflash
