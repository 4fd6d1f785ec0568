#pragma once
// K40_ASAN is defined where AddressSanitizer is built in, under g++ and clang++ alike.

#if defined(__SANITIZE_ADDRESS__)
#define K40_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K40_ASAN 1
#endif
#endif
