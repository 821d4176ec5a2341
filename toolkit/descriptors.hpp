#pragma once

// A program started with descriptor 0, 1 or 2 closed would hand that number to the first file
// it opens, and whatever it meant for the standard stream would land in that file.

namespace sepflash {

struct ClosedStandardDescriptors {
    bool in = false;
    bool out = false;
    bool err = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file can take
// its place, and says which were. Called first thing in main, before any thread or file.
ClosedStandardDescriptors guardStandardDescriptors() noexcept;

}  // namespace sepflash
