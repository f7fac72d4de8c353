#include "host/process_end.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRIX_PROCESS_END_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OMBRIX_PROCESS_END_ASAN 1
#endif
#ifdef OMBRIX_PROCESS_END_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace ombrix {

void returnEndedProcessMemory() {
#ifdef OMBRIX_PROCESS_END_ASAN
    // The checking allocator holds freed blocks back before it reuses them; they go back too.
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

}  // namespace ombrix
