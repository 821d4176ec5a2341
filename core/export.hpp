#pragma once

// Marks what the installed library shows: built as a shared library, everything else is
// hidden. The exception type needs it too, so that a consumer can catch it by type.
#if defined(__GNUC__) || defined(__clang__)
#define SEPFLASH_API __attribute__((visibility("default")))
#else
#define SEPFLASH_API
#endif
